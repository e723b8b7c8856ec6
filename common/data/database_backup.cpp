// Copies of the live file on request, and putting one back (see database_file.h).

#include "common/data/database.h"
#include "common/data/database_file.h"
#include "common/data/database_password.h"
#include "common/data/error.h"
#include "common/files/atomic_file.h"
#include "common/files/error.h"
#include "common/files/temp_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace data {
namespace {

namespace fs = std::filesystem;

std::int64_t fileVersion(Database& db) {
    Statement version(db, "PRAGMA user_version");
    version.step();
    return version.integer(0);
}

// Named for the moment; a second one in the same second gets a name of its own. The copy
// itself refuses a name that appears meanwhile.
std::shared_ptr<Database> openedBackup(const fs::path& backup, std::string_view databasePassword) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(backup, ec))) throw Error(kCannotOpen, backup.string() + " is not there");
    if (const std::optional<std::string> why = whyNotOurDatabase(backup))
        throw Error(kCannotOpen, backup.string() + " is not a Quillory database: it is " + *why);
    std::shared_ptr<Database> source = Database::open(backup);
    if (fileVersion(*source) > kFileVersion)
        throw Error(kCannotOpen, backup.string() + " was made by a newer Quillory (file version " +
                                     std::to_string(fileVersion(*source)) + "; this one reads up to " +
                                     std::to_string(kFileVersion) + ")");
    if (!acceptsDatabasePassword(*source, databasePassword))
        throw Error(kCannotOpen, backup.string() + " was made for another database password");
    return source;
}

}  // namespace

void backUpDatabaseFile(const fs::path& file, const fs::path& copy, BackupTarget target) {
    Database::open(file)->copyTo(copy, target == BackupTarget::Replace ? IfThere::Replace : IfThere::Refuse);
}

fs::path backupFolder(const fs::path& file) { return files::folderOf(file) / "backups"; }

// A folder already there is used as it is.
fs::path madeBackupFolder(const fs::path& file) {
    const fs::path folder = backupFolder(file);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw Error(kCannotOpen, folder.string() + " cannot be made: " + files::systemError());
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(folder, ec)))
        throw Error(kCannotOpen, folder.string() + " is not a folder");
    files::removeDeadTempFiles(folder, [](std::string_view) { return true; });  // of copies that were killed
    return folder;
}

fs::path restoreDatabaseFile(const fs::path& file, const fs::path& backup, std::string_view databasePassword) {
    const std::shared_ptr<Database> source = openedBackup(backup, databasePassword);
    const std::shared_ptr<Database> live = Database::open(file);
    const fs::path folder = madeBackupFolder(file);
    fs::path kept;
    // The copy is read through a second connection while the write lock is held, so it
    // holds exactly what the restore replaces.
    live->replaceWith(*source, [&] {
        kept = files::datedFreeName((folder / file.stem()).string() + "-before-restore-", file.extension().string());
        Database::open(file)->copyTo(kept);
    });
    return kept;
}

}  // namespace data
