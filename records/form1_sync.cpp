// form1: Sync and Sync Folder — the mode's table and a vdir folder (which a sync engine
// carries to a CardDAV server) brought level, run as Import is run. The folder, and the
// command that carries it to the server (run between two passes, so that one Sync is a
// whole round), are chosen once per mode and kept in the user's registry under the
// program's key.

#include "records/form1.h"
#include "records/exchange_words.h"

#include "common/data/connection.h"
#include "common/data/modes.h"
#include "common/registry/registry.h"
#include "common/toolkit/progress.h"
#include "common/toolkit/shell.h"
#include "exchange/sync.h"

#include <QProcess>
#include <QPushButton>
#include <QStringList>

#include <optional>
#include <string>
#include <system_error>

namespace records {
namespace {

// Value names: the mode's table for its folder, the table and " command" for its command.
constexpr const char* kSyncKey = "SOFTWARE\\Quillory\\Sync";
// Beside the database, outside the vdir, so that the engine never uploads what is kept there.
constexpr const char* kConflictsFolder = "sync-conflicts";
// What a failed command said, at most: its last lines are the ones that tell why.
constexpr qsizetype kOutputShown = 2000;

const ExchangeWords kSyncWords{
    QStringLiteral("Sync !"),
    QStringLiteral("Syncing Contacts..."),
    QStringLiteral("Sync Cancelled ! The Records Were Not Changed."),
    QStringLiteral("Sync Failed ! The Records Were Not Changed."),
    QStringLiteral("The Contacts Could Not Be Synced: "),
};

// After the command: the first pass has stored its changes already.
const ExchangeWords kSecondPassWords{
    QStringLiteral("Sync !"),
    QStringLiteral("Syncing Contacts..."),
    QStringLiteral("Sync Cancelled ! The Folder's New Changes Come In At The Next Sync."),
    QStringLiteral("Sync Failed ! The Folder's New Changes Were Not Stored."),
    QStringLiteral("The Contacts Could Not Be Synced: "),
};

const QString kCommandLabel =
    QStringLiteral("Command That Carries The Folder To The Server, Run Between Two Passes (Empty For None):");

std::string folderValue(modes::Mode mode) { return std::string(modes::tableOf(mode)); }
std::string commandValue(modes::Mode mode) { return folderValue(mode) + " command"; }

// Empty when none was chosen, or the registry cannot be read (the folder is then asked again).
QString storedText(const std::string& name) {
    try {
        const registry::Registry store(registry::Registry::currentUserFile());
        if (const std::optional<std::string> text = store.readText(kSyncKey, name))
            return QFile::decodeName(QByteArray::fromStdString(*text));
    } catch (const registry::Error&) {
    }
    return QString();
}

// The registry's reason when the text could not be kept.
std::optional<std::string> storeText(const std::string& name, const QString& text) {
    try {
        const registry::Registry store(registry::Registry::currentUserFile());
        store.createKey(kSyncKey).setValue(name, registry::Value::text(QFile::encodeName(text).toStdString()));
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

// Two passes count as one; the files passed over are the last pass's.
exchange::SyncSummary together(const exchange::SyncSummary& a, const exchange::SyncSummary& b) {
    exchange::SyncSummary sum = b;
    sum.addedToTable += a.addedToTable;
    sum.updatedInTable += a.updatedInTable;
    sum.deletedFromTable += a.deletedFromTable;
    sum.addedToFolder += a.addedToFolder;
    sum.updatedInFolder += a.updatedInFolder;
    sum.deletedFromFolder += a.deletedFromFolder;
    sum.merged += a.merged;
    sum.conflicts += a.conflicts;
    return sum;
}

QString reportOf(const exchange::SyncSummary& summary, const std::filesystem::path& conflicts) {
    std::string report = exchange::syncReport(summary);
    if (summary.conflicts > 0)
        report += "\nThe folder's versions of the conflicting contacts are kept in " + conflicts.string() + ".\n";
    return QString::fromStdString(report).trimmed();
}

}  // namespace

void form1::syncFolder_Click() {
    if (Command8->isEnabled()) return;  // an entry is under way
    chooseSyncFolder();
}

QString form1::chooseSyncFolder() {
    toolkit::Shell& shell = toolkit::shell();
    const modes::Mode mode = currentMode();
    const QString folder = shell.folderName(this, QStringLiteral("Sync Folder"), storedText(folderValue(mode)));
    if (folder.isEmpty()) return folder;
    if (sameFolder(folder, storedText(folderValue(otherMode(mode))))) {
        shell.messageBox(QStringLiteral("This Folder Syncs The Records Of The Other Mode ! Choose Another One."),
                         kSyncWords.title, toolkit::Icon::Critical);
        return QString();
    }
    std::optional<std::string> why = storeText(folderValue(mode), folder);
    // A cancel keeps the command there was.
    if (const std::optional<QString> command =
            shell.askText(this, QStringLiteral("Sync Folder"), kCommandLabel, storedText(commandValue(mode)));
        command && !why)
        why = storeText(commandValue(mode), command->trimmed());
    if (why)
        shell.messageBox(QStringLiteral("The Sync Folder Could Not Be Kept For The Next Time: ") +
                             QString::fromStdString(*why),
                         kSyncWords.title, toolkit::Icon::Critical);
    return folder;
}

void form1::sync_Click() {
    if (Command8->isEnabled()) return;
    const modes::Mode mode = currentMode();
    QString folder = storedText(folderValue(mode));
    if (folder.isEmpty()) folder = chooseSyncFolder();
    if (folder.isEmpty()) return;
    const QString command = storedText(commandValue(mode));
    const std::filesystem::path conflicts = databaseFile().parent_path() / kConflictsFolder;
    const auto passInto = [&](exchange::SyncSummary& summary) -> ExchangeWork {
        return [&, into = &summary](data::ContactTable& table,
                                    const exchange::Options& options) -> std::optional<std::string> {
            *into = exchange::syncVdir(table, pathOf(folder), {options, conflicts});
            if (into->cancelled) return std::nullopt;
            return std::string();
        };
    };
    exchange::SyncSummary first;
    exchange::SyncSummary second;
    if (!runWithProgress(kSyncWords, folder, passInto(first))) return;
    const bool round = !command.isEmpty() && runSyncCommand(command);
    if (round && !runWithProgress(kSecondPassWords, folder, passInto(second))) return Load();
    if (command.isEmpty() || round)
        toolkit::shell().messageBox(reportOf(round ? together(first, second) : first, conflicts), kSyncWords.title,
                                    toolkit::Icon::Information);
    Load();  // the display and the count of what the table now holds
}

bool form1::runSyncCommand(const QString& command) {
    toolkit::Shell& shell = toolkit::shell();
    const QString done = QStringLiteral("The Records And The Folder Were Synced, ");
    QStringList arguments = QProcess::splitCommand(command);  // no shell: the words as typed
    if (arguments.isEmpty()) return false;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(arguments.takeFirst(), arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted()) {
        shell.messageBox(done + QStringLiteral("But The Command Could Not Be Started:\n\n") + command +
                             QStringLiteral("\n") + process.errorString(),
                         kSyncWords.title, toolkit::Icon::Critical);
        return false;
    }
    QByteArray output;
    const auto keepOutput = [&] { output = (output + process.readAll()).right(kOutputShown); };
    {
        const std::unique_ptr<toolkit::Progress> progress =
            shell.progress(this, kSyncWords.title, QStringLiteral("Running ") + command + QStringLiteral("..."));
        while (process.state() != QProcess::NotRunning && !process.waitForFinished(100)) {
            keepOutput();
            if (!progress->step(-1)) {
                process.kill();
                process.waitForFinished();
                shell.messageBox(done + QStringLiteral("But The Command Was Stopped."), kSyncWords.title,
                                 toolkit::Icon::Information);
                return false;
            }
        }
        keepOutput();
    }
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) return true;
    const QString how = process.exitStatus() == QProcess::NormalExit
                            ? QStringLiteral("It Ended With Code ") + QString::number(process.exitCode())
                            : QStringLiteral("It Crashed");
    shell.messageBox(done + QStringLiteral("But The Command Failed. ") + how + QStringLiteral(":\n\n") + command +
                         QStringLiteral("\n\n") + QString::fromLocal8Bit(output).trimmed(),
                     kSyncWords.title, toolkit::Icon::Critical);
    return false;
}

}  // namespace records
