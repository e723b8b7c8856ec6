#pragma once
// Files that exist only while a writer works on them: created locked (flock) and kept locked
// until they are renamed into place or removed, so that one nobody holds locked is surely a
// dead writer's, however fresh, and can be removed by the next writer.

#include "common/files/descriptor.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace files {

// The folder a file name is in: "." for a bare name.
std::filesystem::path folderOf(const std::filesystem::path& file);

// A new file named after `pattern`, whose trailing XXXXXX are replaced in place: mode 0600
// (less the umask), locked for as long as the Descriptor stays open. Error(System) when
// it cannot be made.
Descriptor createLocked(std::string& pattern);

// Its lock, when nobody held it: a regular file (not a link) whose writer has ended without
// putting it in place. Remove it while the Descriptor is held, so that a writer that has
// just made it and not yet locked it sees it gone. Invalid for whatever cannot be looked at.
[[nodiscard]] Descriptor lockIfAbandoned(const std::filesystem::path& file);

// ".NAME.tmp-XXXXXX" beside `target` named NAME: the name every atomic write of it uses.
std::string tempFilePattern(const std::filesystem::path& target);

// The file name NAME whose temporary file `name` is ("registry.reg" of
// ".registry.reg.tmp-Ab3xY9"), or empty when `name` is no such name.
std::string targetOfTempName(std::string_view name);

// Removes the abandoned temporary files in `folder` of the targets `isOurs` accepts (by
// file name). Best effort: what cannot be looked at stays.
void removeDeadTempFiles(const std::filesystem::path& folder, const std::function<bool(std::string_view)>& isOurs);
// ... of `target` alone.
void removeDeadTempFiles(const std::filesystem::path& target);

}  // namespace files
