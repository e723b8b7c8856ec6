#pragma once
// The previous-instance test: an flock on a per-user, per-program lock file. The kernel
// drops the lock when the process ends, however it ends.

#include <filesystem>
#include <string>

namespace toolkit {

// The per-user folder for lock files: $XDG_RUNTIME_DIR/quillory when that folder is ours
// and private, otherwise the per-user configuration folder beside the registry file
// (created 0700), never a shared folder that someone else could have made first. Empty
// when the user has no home folder.
std::filesystem::path lockFolder();

// True when another process holds the lock of `program`. Otherwise this process takes it
// and keeps it until it ends. A lock that cannot be made at all counts as no other copy.
bool anotherCopyRunning(const std::string& program);
bool anotherCopyRunning(const std::string& program, const std::filesystem::path& folder);

}  // namespace toolkit
