#pragma once
// quillory-db deleted and undelete: the deleted records of a program folder's table, listed
// and brought back.

namespace tools {

// argv after the verb; the exit code: 0 when it ran, 1 when it could not, 2 for a usage error.
int deletedCommand(int argc, char** argv);
int undeleteCommand(int argc, char** argv);

inline constexpr const char* kDeletedUsage =
    "       quillory-db deleted [--personal] [--password-file FILE] DIR\n"
    "       quillory-db undelete [--personal] [--password-file FILE] DIR ID\n";

}  // namespace tools
