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
//   quillory-db sync ... DIR VDIR
//                            one two-way pass between the table and a vdir (see sync_command.h)
//   quillory-db check [--repair] DIR
//                            whether DIR/address.mdb holds only what Quillory made; with
//                            --repair, a copy kept first, the triggers of someone else's
//                            dropped (see check_command.h)
//   quillory-db backup DIR FILE, quillory-db restore DIR FILE
//                            a consistent copy of DIR/address.mdb as the new FILE; FILE put
//                            back into it, the current one kept first (see backup_command.h)
//   quillory-db backup --daily DIR
//                            today's automatic copy in DIR/backups/, the older ones rotated
//   quillory-db deleted ... DIR, quillory-db undelete ... DIR ID
//                            deleted records listed and brought back (see deleted_command.h)
//   quillory-db birthdays ... DIR [--days N], quillory-db show ... DIR N|UID
//                            the birthdays to come; one record whole (see birthdays_command.h)
//   quillory-db list ... DIR [TEXT], quillory-db query ... DIR TEXT
//                            contacts listed, all or as found; e-mail addresses for a mail
//                            program's address completion (see find_command.h)
//
// create and ensure first copy the delivered settings file (beside quillory-db, or in an
// installed share/quillory/) into DIR when DIR has none; the database password hashed into the new file is the one of DIR/quillory.conf.
// A build of address.mdb that was killed leaves only a file named address.mdb.incomplete-*,
// which the next create or ensure in DIR removes.

#include "common/settings/folder_layout.h"
#include "common/settings/install_settings.h"
#include "common/settings/program_folder.h"
#include "tools/backup_command.h"
#include "tools/birthdays_command.h"
#include "tools/check_command.h"
#include "tools/deleted_command.h"
#include "tools/exchange_command.h"
#include "tools/find_command.h"
#include "tools/sync_command.h"

#include <filesystem>
#include <iostream>
#include <string_view>

namespace {

namespace fs = std::filesystem;

int usage() {
    std::cerr << "usage: quillory-db create DIR\n"
                 "       quillory-db ensure DIR\n"
              << tools::kExchangeUsage << tools::kSyncUsage << tools::kCheckUsage << tools::kBackupUsage << tools::kDeletedUsage
              << tools::kBirthdaysUsage << tools::kFindUsage;
    return 2;
}

int layOut(const fs::path& folder, bool keepExisting) {
    try {
        const settings::Layout done =
            settings::layOutFolder(folder, settings::deliveredSettingsFile(settings::programFolder()), keepExisting);
        if (done == settings::Layout::Created)
            std::cout << "created " << (folder / settings::kDatabaseFileName).string() << "\n";
        return 0;
    } catch (const settings::LayoutError& e) {
        std::cerr << "quillory-db: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string_view verb = argv[1];
    if (verb == "export") return tools::exportCommand(argc - 2, argv + 2);
    if (verb == "import") return tools::importCommand(argc - 2, argv + 2);
    if (verb == "sync") return tools::syncCommand(argc - 2, argv + 2);
    if (verb == "check") return tools::checkCommand(argc - 2, argv + 2);
    if (verb == "backup") return tools::backupCommand(argc - 2, argv + 2);
    if (verb == "restore") return tools::restoreCommand(argc - 2, argv + 2);
    if (verb == "deleted") return tools::deletedCommand(argc - 2, argv + 2);
    if (verb == "undelete") return tools::undeleteCommand(argc - 2, argv + 2);
    if (verb == "birthdays") return tools::birthdaysCommand(argc - 2, argv + 2);
    if (verb == "show") return tools::showCommand(argc - 2, argv + 2);
    if (verb == "list") return tools::listCommand(argc - 2, argv + 2);
    if (verb == "query") return tools::queryCommand(argc - 2, argv + 2);
    if (argc != 3) return usage();
    if (verb == "create") return layOut(argv[2], false);
    if (verb == "ensure") return layOut(argv[2], true);
    return usage();
}
