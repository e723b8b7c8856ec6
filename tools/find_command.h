#pragma once
// quillory-db list and query: a program folder's contacts, all or those found by a text, as
// lines for the terminal and for a mail program's address completion.

namespace tools {

// argv after the verb. list: 0 when it ran. query: 0 when an address was found, 1 when
// none was (or it could not run). 2 for a usage error.
int listCommand(int argc, char** argv);
int queryCommand(int argc, char** argv);

inline constexpr const char* kFindUsage =
    "       quillory-db list [--personal] [--password-file FILE] DIR [TEXT]\n"
    "       quillory-db query [--personal] [--password-file FILE] DIR TEXT\n";

}  // namespace tools
