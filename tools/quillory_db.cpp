// quillory-db: lays out a program folder's delivered files and exchanges its contacts.
//
//   quillory-db create DIR   creates DIR/address.mdb (empty contact tables, the delivered
//                            personal password in `pass`); refuses to replace an existing
//                            address.mdb, whatever it is
//   quillory-db ensure DIR   the same, but an existing address.mdb is kept: without a word
//                            when it is one of ours, else with a word on what it is
//
//   quillory-db export ... DIR FILE, quillory-db import ... DIR FILE
//                            contacts to and from vCard, CSV and vdir (see exchange_command.h)
//
// create and ensure first copy the settings file delivered beside quillory-db into DIR when DIR has
// none; the database password hashed into the new file is the one of DIR/quillory.conf.
// A build of address.mdb that was killed leaves only a file named address.mdb.incomplete-*,
// which the next create or ensure in DIR removes.

#include "common/data/database_file.h"
#include "common/data/error.h"
#include "common/settings/install_settings.h"
#include "tools/exchange_command.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace {

namespace fs = std::filesystem;

int usage() {
    std::cerr << "usage: quillory-db create DIR\n"
                 "       quillory-db ensure DIR\n"
              << tools::kExchangeUsage;
    return 2;
}

bool isThere(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// DIR's own settings file, or else a copy of the one delivered beside quillory-db.
bool settingsInPlace(const fs::path& folder) {
    const fs::path programs = settings::programFolder();
    const fs::path delivered = programs.empty() ? fs::path() : programs / settings::kSettingsFileName;
    if (settings::InstallSettings::writeDeliveredIfMissing(folder, delivered)) return true;
    if (isThere(folder / settings::kSettingsFileName)) return true;
    std::error_code ec;
    if (fs::is_regular_file(delivered, ec)) {
        std::cerr << "quillory-db: cannot copy " << delivered.string() << " into " << folder.string() << "\n";
    } else {
        std::cerr << "quillory-db: " << folder.string() << " has no " << settings::kSettingsFileName
                  << ", and there is none beside quillory-db to copy\n";
    }
    return false;
}

int keepIfOurs(const fs::path& database) {
    const std::optional<std::string> found = data::whyNotOurDatabase(database);
    if (!found) return 0;
    std::cerr << "quillory-db: " << database.string() << " is " << *found
              << ", not a Quillory database; it was left as it is\n";
    return 1;
}

int createDatabase(const fs::path& folder, const fs::path& database) {
    const settings::InstallSettings installed = settings::InstallSettings::load(folder);
    if (installed.databasePassword().empty()) {  // a file no program could open
        std::cerr << "quillory-db: no database password in " << (folder / settings::kSettingsFileName).string() << "\n";
        return 1;
    }
    try {
        data::createDatabaseFile(database, installed.databasePassword());
    } catch (const data::Error& e) {
        std::cerr << "quillory-db: cannot create " << database.string() << ": " << e.what() << "\n";
        return 1;
    }
    std::cout << "created " << database.string() << "\n";
    return 0;
}

int layOut(const fs::path& folder, bool keepExisting) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        std::cerr << "quillory-db: " << folder.string() << " is not a folder\n";
        return 1;
    }
    const fs::path database = folder / settings::kDatabaseFileName;
    data::removeAbandonedBuilds(database);
    if (!settingsInPlace(folder)) return 1;
    if (!isThere(database)) return createDatabase(folder, database);
    if (keepExisting) return keepIfOurs(database);
    std::cerr << "quillory-db: " << database.string() << " exists already; it was left as it is\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string_view verb = argv[1];
    if (verb == "export") return tools::exportCommand(argc - 2, argv + 2);
    if (verb == "import") return tools::importCommand(argc - 2, argv + 2);
    if (argc != 3) return usage();
    if (verb == "create") return layOut(argv[2], false);
    if (verb == "ensure") return layOut(argv[2], true);
    return usage();
}
