#pragma once
// The delivered database file: created only by the delivery tool, never by the programs.

#include <filesystem>
#include <string_view>

namespace data {

// Creates `file` (mode 0600, WAL journal) with the tables `reminder` and `personal` empty,
// `pass` holding the no-password marker "QZ", and the database password kept as a hash.
// Refuses an existing file: throws Error(kCannotOpen) and leaves it untouched.
void createDatabaseFile(const std::filesystem::path& file, std::string_view databasePassword);

}  // namespace data
