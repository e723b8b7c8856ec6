#pragma once
// The delivered database file: created only by the delivery tool, never by the programs.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace data {

// Creates `file` (mode 0600, WAL journal) with the tables `reminder` and `personal` empty,
// `pass` holding the no-password marker "QZ", and the database password kept as a hash.
// The file is built under a temporary name beside it and only takes its name once it is
// complete and on disk, so that no one ever sees it half made.
// Refuses an existing file: throws Error(kCannotOpen) and leaves it untouched.
void createDatabaseFile(const std::filesystem::path& file, std::string_view databasePassword);

// The temporary name of a build in progress starts with this, after the file's own name.
inline constexpr std::string_view kIncompleteSuffix = ".incomplete-";

// Removes what builds of `file` that were killed left behind; a build still running is
// left alone.
void removeAbandonedBuilds(const std::filesystem::path& file);

// Nothing when the existing `file` is a database file of ours; otherwise what it is instead,
// in words for its owner ("an empty file", "not an SQLite database", ...). Only looks.
std::optional<std::string> whyNotOurDatabase(const std::filesystem::path& file);

}  // namespace data
