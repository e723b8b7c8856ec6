// quillory-db: lays out a program folder's delivered files.
//
//   quillory-db create DIR   creates DIR/address.mdb (empty contact tables, the delivered
//                            personal password in `pass`) and DIR/quillory.conf when
//                            missing; refuses to replace an existing address.mdb
//   quillory-db ensure DIR   the same, but an existing address.mdb is kept without a word
//
// The database password hashed into the new file is the one of DIR/quillory.conf.

#include "common/data/database_file.h"
#include "common/data/error.h"
#include "common/settings/install_settings.h"

#include <filesystem>
#include <iostream>
#include <string_view>
#include <system_error>

namespace {

int usage() {
    std::cerr << "usage: quillory-db create DIR\n"
                 "       quillory-db ensure DIR\n";
    return 2;
}

int layOut(const std::filesystem::path& folder, bool keepExisting) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        std::cerr << "quillory-db: " << folder.string() << " is not a folder\n";
        return 1;
    }
    settings::InstallSettings::writeDeliveredIfMissing(folder);
    const std::filesystem::path database = folder / settings::kDatabaseFileName;
    if (std::filesystem::exists(std::filesystem::symlink_status(database, ec))) {
        if (keepExisting) return 0;
        std::cerr << "quillory-db: " << database.string() << " exists already; it was left as it is\n";
        return 1;
    }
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return usage();
    const std::string_view verb = argv[1];
    if (verb == "create") return layOut(argv[2], false);
    if (verb == "ensure") return layOut(argv[2], true);
    return usage();
}
