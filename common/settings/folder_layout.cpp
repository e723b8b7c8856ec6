/*
 * Gives a folder its settings file and a database made with the password in it. layOutFolder
 * settles the settings first because creating the database reads them back from the folder.
 * layOutUserFolder makes the folder if needed and checks whose it is before handing over, so a
 * refused folder gets no files.
 */
#include "common/settings/folder_layout.h"

#include "common/data/database_file.h"
#include "common/data/error.h"
#include "common/settings/install_settings.h"
#include "common/settings/program_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

namespace settings {
namespace {

namespace fs = std::filesystem;

bool isThere(const fs::path& path) {
    std::error_code ec;
    // The link itself is examined, so a dangling one still counts as there and nothing is created
    // in its place.
    return fs::exists(fs::symlink_status(path, ec));
}

// The folder's own settings file, or else a copy of the delivered one.
void requireSettings(const fs::path& folder, const fs::path& delivered) {
    if (InstallSettings::writeDeliveredIfMissing(folder, delivered)) return;
    // The copy also reports false when the file was there already, so only its absence now is an
    // error.
    if (isThere(folder / kSettingsFileName)) return;
    std::error_code ec;
    if (fs::is_regular_file(delivered, ec))
        throw LayoutError("cannot copy " + delivered.string() + " into " + folder.string());
    throw LayoutError(folder.string() + " has no " + kSettingsFileName + ", and " + delivered.string() +
                      " is not there to copy");
}

void createDatabase(const fs::path& folder, const fs::path& database) {
    const InstallSettings installed = InstallSettings::load(folder);
    // The password comes from the folder's own settings, which may differ from the delivered ones.
    if (installed.databasePassword().empty())  // a file no program could open
        throw LayoutError("no database password in " + (folder / kSettingsFileName).string());
    try {
        data::createDatabaseFile(database, installed.databasePassword());
    } catch (const data::Error& e) {
        throw LayoutError("cannot create " + database.string() + ": " + e.what());
    }
}

}  // namespace

Layout layOutFolder(const fs::path& folder, const fs::path& deliveredSettings, bool keepExisting) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) throw LayoutError(folder.string() + " is not a folder");
    const fs::path database = folder / kDatabaseFileName;
    data::removeAbandonedBuilds(database);
    requireSettings(folder, deliveredSettings);
    if (!isThere(database)) {
        createDatabase(folder, database);
        return Layout::Created;
    }
    if (!keepExisting) throw LayoutError(database.string() + " exists already; it was left as it is");
    // Reached only when keeping is allowed; an empty result means the database is ours.
    if (const std::optional<std::string> found = data::whyNotOurDatabase(database))
        throw LayoutError(database.string() + " is " + *found + ", not a Quillory database; it was left as it is");
    return Layout::Kept;
}

Layout layOutUserFolder(const fs::path& folder, const fs::path& deliveredSettings) {
    std::error_code ec;
    if (!isThere(folder)) {
        // An error here is not looked at, because mkdir then fails too and reports the reason.
        fs::create_directories(folder.parent_path(), ec);
        if (::mkdir(folder.c_str(), 0700) != 0) {
            const int why = errno;
            // Another process may have made the folder meanwhile, which is fine. errno was saved
            // first because this check can overwrite it.
            if (!isThere(folder)) throw LayoutError("cannot make " + folder.string() + ": " + std::strerror(why));
        }
    }
    if (const std::optional<std::string> why = whyNotOwnFolder(folder)) throw FolderRefused(*why);
    return layOutFolder(folder, deliveredSettings, true);
}

}  // namespace settings
