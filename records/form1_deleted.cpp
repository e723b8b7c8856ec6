// form1: deleted records back, and whole copies of the records — Undo Delete, Deleted
// Records, Back Up and Restore.

#include "records/form1.h"

#include "common/data/connection.h"
#include "common/data/deleted_records.h"
#include "common/data/database_file.h"
#include "common/data/error.h"
#include "common/data/modes.h"
#include "common/data/recordset.h"
#include "common/toolkit/shell.h"
#include "records/file_names.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <vector>

namespace records {
namespace {

const QString kUndoTitle = QStringLiteral("Undo Delete !");
const QString kBackupTitle = QStringLiteral("Back Up !");
const QString kRestoreTitle = QStringLiteral("Restore !");
const QString kDatabaseFilter = QStringLiteral("Quillory Databases (*.mdb);;All Files (*)");

void say(const QString& text, const QString& title, toolkit::Icon icon = toolkit::Icon::Information) {
    toolkit::shell().messageBox(text, title, icon);
}

}  // namespace

void form1::showRestored(const data::Restored& restored) {
    setRecordCount(recordCount() + 1);  // the row is stored already
    try {
        rs_->moveTo(data::Recordset::Bookmark{restored.row});
        movefields();
        sayShownRecord(QStringLiteral("Restored"));
    } catch (const data::Error&) {
        // removed again meanwhile: the display stays as it was
    }
    if (!restored.sameRecNo)
        say(QStringLiteral("Its Record Number Was Taken, The Record Came Back As Number %1 !").arg(restored.recNo),
            kUndoTitle);
}

void form1::undel_Click() {
    if (Command8->isEnabled()) return;  // an entry is under way
    try {
        data::DeletedRecords kept(*cn_, modes::tableOf(currentMode()));
        const std::vector<data::DeletedRecord> records = kept.list(std::nullopt, 1);  // the newest only
        if (records.empty()) return say(QStringLiteral("There Is No Deleted Record To Bring Back !"), kUndoTitle);
        showRestored(kept.restore(records.front().id));
    } catch (const data::Error& e) {
        if (reportedAsInUse(e)) return;
        say(QStringLiteral("The Record Could Not Be Brought Back: ") + QString::fromStdString(e.what()), kUndoTitle,
            toolkit::Icon::Critical);
    }
}

void form1::deleted_Click() {
    if (Command8->isEnabled()) return;
    openModal(windows_.deletedRecords);
}

std::filesystem::path form1::databaseFile() const { return cn_->file(); }

void form1::bkup_Click() {
    if (Command8->isEnabled()) return;
    QString file = toolkit::shell().saveFileName(this, QStringLiteral("Back Up The Records"), kDatabaseFilter, nullptr);
    if (file.isEmpty()) return;
    if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".mdb");
    try {
        // The dialog asked before a file of that name was replaced.
        data::backUpDatabaseFile(databaseFile(), pathOf(file), data::BackupTarget::Replace);
    } catch (const data::Error& e) {
        return say(QStringLiteral("The Backup Was Not Made: ") + QString::fromStdString(e.what()), kBackupTitle,
                   toolkit::Icon::Critical);
    }
    say(QStringLiteral("The Records Were Backed Up As ") + file + QStringLiteral(" !"), kBackupTitle);
}

void form1::rstr_Click() {
    if (Command8->isEnabled()) return;
    toolkit::Shell& shell = toolkit::shell();
    const QString file = shell.openFileName(this, QStringLiteral("Restore The Records"), kDatabaseFilter);
    if (file.isEmpty()) return;
    if (shell.messageBox(QStringLiteral("Are You Sure Want To Replace All The Records With Those Of ") + file +
                             QStringLiteral(" ?"),
                         QStringLiteral("Confirm ?"), toolkit::Icon::Information,
                         toolkit::Buttons::YesNo) != toolkit::Answer::Yes)
        return;
    std::filesystem::path kept;
    try {
        kept = data::restoreDatabaseFile(databaseFile(), pathOf(file), settings_.databasePassword());
    } catch (const data::Error& e) {
        if (reportedAsInUse(e)) return;
        return say(QStringLiteral("The Records Were Not Restored: ") + QString::fromStdString(e.what()), kRestoreTitle,
                   toolkit::Icon::Critical);
    }
    say(QStringLiteral("The Records Were Restored ! The Records As They Were Are Kept As ") + textOf(kept) +
            QStringLiteral(" !"),
        kRestoreTitle);
    // The restored file has a personal password of its own: personal mode is left.
    if (currentMode() == modes::Mode::Personal) return switchToPublicMode();
    Load();
}

}  // namespace records
