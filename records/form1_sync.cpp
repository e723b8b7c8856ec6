// form1: Sync and Sync Folder — the mode's table and a vdir folder (which a sync engine
// carries to a CardDAV server) brought level in one pass, run as Import is run. The folder
// is chosen once per mode and kept in the user's registry under the program's key.

#include "records/form1.h"
#include "records/exchange_words.h"

#include "common/data/connection.h"
#include "common/data/modes.h"
#include "common/registry/registry.h"
#include "common/toolkit/shell.h"
#include "exchange/sync.h"

#include <QPushButton>

#include <optional>
#include <string>
#include <system_error>

namespace records {
namespace {

// Value names: the mode's table.
constexpr const char* kSyncKey = "SOFTWARE\\Quillory\\Sync";
// Beside the database, outside the vdir, so that the engine never uploads what is kept there.
constexpr const char* kConflictsFolder = "sync-conflicts";

const ExchangeWords kSyncWords{
    QStringLiteral("Sync !"),
    QStringLiteral("Syncing Contacts..."),
    QStringLiteral("Sync Cancelled ! The Records Were Not Changed."),
    QStringLiteral("Sync Failed ! The Records Were Not Changed."),
    QStringLiteral("The Contacts Could Not Be Synced: "),
};

std::string valueNameOf(modes::Mode mode) { return std::string(modes::tableOf(mode)); }

// Nothing when none was chosen, or the registry cannot be read (then it is asked for again).
QString storedSyncFolder(modes::Mode mode) {
    try {
        const registry::Registry store(registry::Registry::currentUserFile());
        if (const std::optional<std::string> folder = store.readText(kSyncKey, valueNameOf(mode)))
            return QFile::decodeName(QByteArray::fromStdString(*folder));
    } catch (const registry::Error&) {
    }
    return QString();
}

// The registry's reason when the choice could not be kept.
std::optional<std::string> storeSyncFolder(modes::Mode mode, const QString& folder) {
    try {
        const registry::Registry store(registry::Registry::currentUserFile());
        store.createKey(kSyncKey).setValue(valueNameOf(mode), registry::Value::text(QFile::encodeName(folder).toStdString()));
        return std::nullopt;
    } catch (const registry::Error& e) {
        return std::string(e.what());
    }
}

modes::Mode otherMode(modes::Mode mode) {
    return mode == modes::Mode::Public ? modes::Mode::Personal : modes::Mode::Public;
}

// One folder for both modes would carry the personal records into the public table.
bool sameFolder(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) return false;
    std::error_code failed;
    const std::filesystem::path x = std::filesystem::weakly_canonical(pathOf(a), failed);
    if (failed) return a == b;
    const std::filesystem::path y = std::filesystem::weakly_canonical(pathOf(b), failed);
    return failed ? a == b : x == y;
}

std::string syncReportWithConflicts(const exchange::SyncSummary& summary, const std::filesystem::path& conflicts) {
    std::string report = exchange::syncReport(summary);
    if (summary.conflicts > 0)
        report += "\nThe folder's versions of the conflicting contacts are kept in " + conflicts.string() + ".\n";
    return report;
}

}  // namespace

void form1::syncFolder_Click() {
    if (Command8->isEnabled()) return;  // an entry is under way
    chooseSyncFolder();
}

QString form1::chooseSyncFolder() {
    toolkit::Shell& shell = toolkit::shell();
    const modes::Mode mode = currentMode();
    const QString folder = shell.folderName(this, QStringLiteral("Sync Folder"), storedSyncFolder(mode));
    if (folder.isEmpty()) return folder;
    if (sameFolder(folder, storedSyncFolder(otherMode(mode)))) {
        shell.messageBox(QStringLiteral("This Folder Syncs The Records Of The Other Mode ! Choose Another One."),
                         kSyncWords.title, toolkit::Icon::Critical);
        return QString();
    }
    if (const std::optional<std::string> why = storeSyncFolder(mode, folder))
        shell.messageBox(QStringLiteral("The Sync Folder Could Not Be Kept For The Next Time: ") +
                             QString::fromStdString(*why),
                         kSyncWords.title, toolkit::Icon::Critical);
    return folder;
}

void form1::sync_Click() {
    if (Command8->isEnabled()) return;
    QString folder = storedSyncFolder(currentMode());
    if (folder.isEmpty()) folder = chooseSyncFolder();
    if (folder.isEmpty()) return;
    const std::filesystem::path conflicts = databaseFile().parent_path() / kConflictsFolder;
    const bool done =
        runExchange(kSyncWords, folder, [&](data::ContactTable& table, const exchange::Options& options) {
            const exchange::SyncSummary summary = exchange::syncVdir(table, pathOf(folder), {options, conflicts});
            return summary.cancelled ? std::nullopt
                                     : std::optional<std::string>(syncReportWithConflicts(summary, conflicts));
        });
    if (done) Load();
}

}  // namespace records
