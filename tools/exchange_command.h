#pragma once
// quillory-db export and import: contacts of a program folder's table to and from vCard,
// CSV and vdir.

#include "common/data/connection.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// argv after the verb; the exit code: 0 when it ran, 1 when it could not, 2 for a usage error.
int exportCommand(int argc, char** argv);
int importCommand(int argc, char** argv);

// The program folder's database; with `personal`, the personal-mode password asked for (or
// read from `passwordFile`) and checked as export and import check it. The reason when it
// cannot be opened or the password is wrong: OpenFailure.
struct OpenFailure {
    std::string what;
};
data::Connection openContacts(const std::filesystem::path& folder, bool personal,
                              const std::optional<std::filesystem::path>& passwordFile);

// A wrong command line: said with the usage, exit code 2.
struct UsageError {
    std::string what;
};

// The options that name a mode's table (--personal, --password-file FILE) and the operands,
// of which `needed` must be given, else UsageError `missing`. A command's own options go to
// `extra`, which says whether it took the option (reading its value through the second
// argument); any other option is a UsageError. "-" is an operand, and so is all after "--".
struct ModeArguments {
    bool personal = false;
    std::optional<std::filesystem::path> passwordFile;
    std::vector<std::string> operands;
};
using OptionValue = std::function<std::string()>;
using ExtraOption = std::function<bool(std::string_view option, const OptionValue& value)>;
ModeArguments parseModeArguments(int argc, char** argv, std::size_t needed, const std::string& missing,
                                 const ExtraOption& extra = {});

int currentYear();  // local time, for ages as a save derives them

inline constexpr const char* kExchangeUsage =
    "       quillory-db export [--personal] [--password-file FILE] [--format vcard|vcard3|csv|vdir] DIR FILE\n"
    "       quillory-db import [--personal] [--password-file FILE] [--format vcard|vcard3|csv|vdir] DIR FILE\n";

}  // namespace tools
