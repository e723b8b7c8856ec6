#pragma once
// quillory-db sync: one two-way pass between a program folder's table and a vdir (see
// exchange/sync.h); the folder's versions of conflicts are kept in DIR/sync-conflicts/.

namespace tools {

// argv after the verb; the exit code: 0 when it ran, 1 when it could not, 2 for a usage error.
int syncCommand(int argc, char** argv);

inline constexpr const char* kSyncUsage = "       quillory-db sync [--personal] [--password-file FILE] DIR VDIR\n";

}  // namespace tools
