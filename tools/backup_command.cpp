/*
 * Turns the arguments of the backup and restore commands into calls on the database functions, and
 * the outcome into a message and an exit code: 0 for done, 1 for failed, 2 for wrong arguments.
 * Both take a program folder, from which the database's path is built, and a second path for the
 * copy. Backup has a second form that makes the dated copy of the day. A data::Error ends in a
 * message on stderr; success is told on stdout.
 */
#include "tools/backup_command.h"

#include "common/data/daily_backups.h"
#include "common/data/database_file.h"
#include "common/data/error.h"
#include "common/settings/install_settings.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

namespace tools {
namespace {

namespace fs = std::filesystem;

int usageError(const std::string& verb) {
    std::cerr << "quillory-db: " << verb << " takes a program folder and a file\nusage:\n" << kBackupUsage;
    return 2;
}

// The folder's database, and whether the arguments name one.
bool parse(int argc, char** argv, fs::path& file, fs::path& other) {
    // The arguments start after the verb, so argv[0] is the folder. On false neither path has been
    // set.
    if (argc != 2) return false;
    file = fs::path(argv[0]) / settings::kDatabaseFileName;
    other = argv[1];
    return true;
}

data::Day localToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0: 124 and 2 stand for March 2024.
    return {std::chrono::year(local.tm_year + 1900), std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
            std::chrono::day(static_cast<unsigned>(local.tm_mday))};
}

int dailyBackup(const fs::path& folder) {
    const fs::path file = folder / settings::kDatabaseFileName;
    // The day is read once, so a run across midnight still reports the copy that it made.
    const data::Day today = localToday();
    try {
        if (data::makeDailyBackup(file, today) == data::DailyCopy::AlreadyThere) {
            std::cout << "today's copy " << data::dailyBackupOf(file, today).string() << " is there already\n";
            // A second run on the same day counts as success.
            return 0;
        }
    } catch (const data::Error& e) {
        std::cerr << "quillory-db: today's copy of " << file.string() << " could not be made: " << e.what()
                  << "; the older copies were kept\n";
        return 1;
    }
    std::cout << "backed up " << file.string() << " as " << data::dailyBackupOf(file, today).string() << "\n";
    return 0;
}

}  // namespace

int backupCommand(int argc, char** argv) {
    // This comes before parse(), which would accept the same two arguments and take "--daily" for
    // a folder.
    if (argc == 2 && std::string_view(argv[0]) == "--daily") return dailyBackup(argv[1]);
    fs::path file, copy;
    if (!parse(argc, argv, file, copy)) return usageError("backup");
    std::error_code ec;
    // A link counts as existing even when its target is gone. If the look itself fails, the backup
    // goes ahead and reports its own error.
    if (fs::exists(fs::symlink_status(copy, ec))) {
        std::cerr << "quillory-db: " << copy.string() << " exists already; nothing was written\n";
        return 1;
    }
    try {
        data::backUpDatabaseFile(file, copy);
    } catch (const data::Error& e) {
        std::cerr << "quillory-db: " << file.string() << " could not be backed up: " << e.what() << "\n";
        return 1;
    }
    std::cout << "backed up " << file.string() << " as " << copy.string() << "\n";
    return 0;
}

int restoreCommand(int argc, char** argv) {
    fs::path file, backup;
    if (!parse(argc, argv, file, backup)) return usageError("restore");
    fs::path kept;
    try {
        // The password comes from the settings beside the database. They are loaded before the
        // restore is called, so a failure there leaves the database untouched.
        kept = data::restoreDatabaseFile(file, backup, settings::InstallSettings::load(file.parent_path()).databasePassword());
    } catch (const data::Error& e) {
        std::cerr << "quillory-db: " << file.string() << " was not restored"
                  << (e.number() == data::kCurrentlyLocked ? ": another program is writing to it; try again once it is done"
                                                           : std::string(": ") + e.what())
                  << "; it was left as it is\n";
        return 1;
    }
    std::cout << "kept the previous " << file.string() << " as " << kept.string() << "\n"
              << "restored " << file.string() << " from " << backup.string() << "\n";
    return 0;
}

}  // namespace tools
