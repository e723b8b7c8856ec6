#pragma once
// quillory-db birthdays and show: the register read from a terminal, one table at a time.
//
// birthdays lists today's birthdays and the next N days' by the one birthday rule, a day at
// a time in date order and in the reminder's order within a day, one line each:
// "dd/mm<TAB>RecNo<TAB>Name<TAB>age turned" (the age empty when the birth year is not known).
// Today is the local date; `--today YYYY-MM-DD`, left out of the usage, sets another one
// for tests.
//
// show prints one record, by its record number or else its UID: "Field: value" a line for
// each column (further lines of a value indented by two spaces), its UID, then the
// properties kept from its card as vCard lines. Exit code 1 when there is no such record.

namespace tools {

// argv after the verb; the exit code: 0 when it ran, 1 when it could not, 2 for a usage error.
int birthdaysCommand(int argc, char** argv);
int showCommand(int argc, char** argv);

inline constexpr const char* kBirthdaysUsage =
    "       quillory-db birthdays [--personal] [--password-file FILE] DIR [--days N]\n"
    "       quillory-db show [--personal] [--password-file FILE] DIR N|UID\n";

}  // namespace tools
