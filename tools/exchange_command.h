#pragma once
// quillory-db export and import: contacts of a program folder's table to and from vCard,
// CSV and vdir.

namespace tools {

// argv after the verb; the exit code: 0 when it ran, 1 when it could not, 2 for a usage error.
int exportCommand(int argc, char** argv);
int importCommand(int argc, char** argv);

inline constexpr const char* kExchangeUsage =
    "       quillory-db export [--personal] [--password-file FILE] [--format vcard|vcard3|csv|vdir] DIR FILE\n"
    "       quillory-db import [--personal] [--password-file FILE] [--format vcard|vcard3|csv|vdir] DIR FILE\n";

}  // namespace tools
