#pragma once
// quillory-db backup and restore: a consistent copy of a program folder's address.mdb, and
// putting one back into it through SQLite. `backup --daily DIR` makes the copy Quillory
// makes at its first start of the day, DIR/backups/address-YYYY-MM-DD.mdb for the local
// date unless it is there, and rotates the older ones (see common/data/daily_backups.h);
// a failure is told every time.

namespace tools {

// argv after the verb; the exit code: 0 when done, 1 when refused or failed (the files as
// they were), 2 for a usage error.
int backupCommand(int argc, char** argv);
int restoreCommand(int argc, char** argv);

inline constexpr const char* kBackupUsage = "       quillory-db backup DIR FILE\n"
                                            "       quillory-db backup --daily DIR\n"
                                            "       quillory-db restore DIR FILE\n";

}  // namespace tools
