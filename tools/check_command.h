#pragma once
// quillory-db check: whether a program folder's address.mdb holds only what Quillory made,
// and with --repair the removal of what can go without losing a contact.

namespace tools {

// argv after the verb; the exit code: 0 when the file is sound (after the repair, with
// --repair), 1 when it is not or could not be looked at, 2 for a usage error.
int checkCommand(int argc, char** argv);

inline constexpr const char* kCheckUsage = "       quillory-db check [--repair] DIR\n";

}  // namespace tools
