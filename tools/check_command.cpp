/*
 * Checks the database file of one program folder, prints each thing in it that does not belong,
 * and gives the verdict as the exit code. The findings of the check are passed along unchanged:
 * first printed, then either judged or, with --repair, used to decide whether there is anything to
 * mend. A repair is followed by a second check, and the verdict comes from that one. Triggers are
 * kept apart from other foreign objects throughout, because a repair drops triggers but leaves
 * views and reshaped tables alone.
 */
#include "tools/check_command.h"

#include "common/data/database_file.h"
#include "common/data/error.h"
#include "common/files/atomic_file.h"
#include "common/settings/install_settings.h"

#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tools {
namespace {

namespace fs = std::filesystem;

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// Gives a phrase that fits both "... is not Quillory's" and "dropped ...". A foreign table is one
// whose shape differs, and a trigger is named with its table; another type goes in by its own
// name, as in: the view "x".
std::string inWords(const data::ForeignObject& o) {
    if (o.type == "trigger") return "the trigger " + quoted(o.name) + " on " + o.table;
    if (o.type == "table") return "the table " + quoted(o.name) + ", not of the shape Quillory makes it";
    return "the " + o.type + " " + quoted(o.name);
}

// Prints nothing when the three lists are empty; the verdict is a separate step, so that it can be
// given again after a repair.
void sayFound(const fs::path& file, const data::FileCheck& found) {
    for (const data::ForeignObject& o : found.foreign)
        std::cout << file.string() << ": " << inWords(o) << " is not Quillory's\n";
    for (const data::UidsOfDeletedRows& left : found.uidsLeft)
        std::cout << file.string() << ": the table " << quoted(left.table) << " has no trigger to forget the UIDs of "
                  << "deleted rows; it keeps " << left.count << " of them\n";
    for (const std::string& table : found.findIndexesOutOfStep)
        std::cout << file.string() << ": the find index of the table " << quoted(table)
                  << " is not in step with it; the next find builds it anew\n";
}

// With true it asks for a foreign trigger, with false for a foreign object of any other type. A
// file with one trigger and one view answers yes to both.
bool holds(const data::FileCheck& found, bool triggers) {
    for (const data::ForeignObject& o : found.foreign) {
        if ((o.type == "trigger") == triggers) return true;
    }
    return false;
}

bool hasTriggers(const data::FileCheck& found) { return holds(found, true); }

// The parts match the three conditions sayVerdict tests before calling this, so the sentence there
// has at least one part. A new kind of repair has to be added in both places, and in the early
// return of repair.
std::string repairInWords(const data::FileCheck& found) {
    std::vector<std::string> parts;
    if (hasTriggers(found)) parts.emplace_back("drops the triggers that are not Quillory's");
    if (!found.uidsLeft.empty()) parts.emplace_back("mends the UIDs");
    if (!found.findIndexesOutOfStep.empty()) parts.emplace_back("builds the find index anew");
    std::string out;
    // Nothing before the first part, " and " before the last, a comma before those between: three
    // parts read "a, b and c", two read "a and b".
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return out;
}

// Prints the verdict and returns the exit code. With repaired set, the hint to run --repair is
// left out, since a repair has just been done or could do nothing.
int sayVerdict(const fs::path& folder, const fs::path& file, const data::FileCheck& found, bool repaired) {
    if (found.sound()) {
        std::cout << file.string() << " is sound\n";
        return 0;
    }
    std::cout << file.string() << " is not sound" << (found.foreign.empty() ? "" : "; the programs refuse it as not Quillory's")
              << "\n";
    if (!repaired && (hasTriggers(found) || !found.uidsLeft.empty() || !found.findIndexesOutOfStep.empty()))
        std::cout << "quillory-db check --repair " << folder.string() << " keeps a copy of it, then " << repairInWords(found)
                  << "\n";
    // This is said after a repair too: these objects are still there, so the file stays unsound
    // and the code stays 1.
    if (holds(found, false))
        std::cout << "views and reshaped contact tables are never dropped: remove them yourself, or put back a copy "
                     "of the file from before they came\n";
    return 1;
}

// Beside the file, named for the moment of the repair; a second repair in the same second
// gets a name of its own.
int repair(const fs::path& folder, const fs::path& file, const data::FileCheck& found) {
    if (found.sound()) {
        std::cout << file.string() << " is sound; there is nothing to repair\n";
        return 0;
    }
    // Only views or reshaped tables were found, which a repair does not touch, so no copy is made
    // and the verdict is given at once.
    if (!hasTriggers(found) && found.uidsLeft.empty() && found.findIndexesOutOfStep.empty())
        return sayVerdict(folder, file, found, true);
    const fs::path copy = files::datedFreeName(file.string() + ".before-repair-");
    // Outside the try block, because the report below reads it once the repair has succeeded.
    data::RepairDone done;
    try {
        done = data::repairDatabaseFile(file, copy);
    } catch (const data::Error& e) {
        std::cerr << "quillory-db: " << file.string() << " could not be repaired: " << e.what()
                  << "; nothing was changed\n";
        return 1;
    }
    // Said only after the repair has returned: on failure the function has already left with the
    // message that nothing was changed.
    std::cout << "kept a copy of " << file.string() << " as " << copy.string() << "\n";
    for (const data::ForeignObject& o : done.dropped) std::cout << "dropped " << inWords(o) << "\n";
    for (const data::UidsOfDeletedRows& m : done.mended)
        std::cout << "made the UID trigger of the table " << quoted(m.table) << " and dropped the " << m.count
                  << " UIDs of its deleted rows\n";
    for (const std::string& table : done.rebuilt)
        std::cout << "built the find index of the table " << quoted(table) << " anew\n";
    // The earlier findings describe the file before the repair, so it is checked anew; whatever is
    // still wrong is printed and decides the exit code.
    const data::FileCheck after = data::checkDatabaseFile(file, true);
    sayFound(file, after);
    return sayVerdict(folder, file, after, true);
}

int usageError(const std::string& what) {
    std::cerr << "quillory-db: " << what << "\nusage:\n" << kCheckUsage;
    return 2;
}

}  // namespace

int checkCommand(int argc, char** argv) {
    bool repairing = false;
    std::vector<fs::path> folders;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--repair") {
            // The option may stand before or after the folder.
            repairing = true;
        } else if (arg.size() > 1 && arg.front() == '-') {
            // A lone "-" is too short to be an option and counts as a folder name.
            return usageError("no option " + std::string(arg));
        } else {
            folders.emplace_back(arg);
        }
    }
    if (folders.size() != 1) return usageError("check takes one program folder");
    const fs::path folder = folders.front();
    const fs::path file = folder / settings::kDatabaseFileName;
    std::error_code ec;
    // The link itself is looked at, not its target, so a link that leads nowhere counts as there
    // and goes on to the check. The error code keeps a failed look from throwing.
    if (!fs::exists(fs::symlink_status(file, ec))) {
        std::cout << file.string() << " is not there\n";
        return 1;
    }
    const data::FileCheck found = data::checkDatabaseFile(file, true);
    // Tested before the findings are used, so a file of another kind is neither reported on nor
    // repaired, even with --repair.
    if (found.notOurs) {
        std::cout << file.string() << " is " << *found.notOurs << ", not a Quillory database; it was left as it is\n";
        return 1;
    }
    sayFound(file, found);
    return repairing ? repair(folder, file, found) : sayVerdict(folder, file, found, false);
}

}  // namespace tools
