#pragma once
// The previous-instance test: an flock on a per-user, per-program lock file. The kernel
// drops the lock when the process ends, however it ends.

#include <filesystem>
#include <string>

namespace toolkit {

// The per-user folder for lock files: $XDG_RUNTIME_DIR/quillory when that folder is ours
// and private, otherwise /tmp/quillory-<uid> (created 0700, checked to be ours).
std::filesystem::path lockFolder();

// True when another process holds the lock of `program`. Otherwise this process takes it
// and keeps it until it ends. A lock that cannot be made at all counts as no other copy.
bool anotherCopyRunning(const std::string& program);
bool anotherCopyRunning(const std::string& program, const std::filesystem::path& folder);

}  // namespace toolkit
