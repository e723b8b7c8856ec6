/*
 * Lets the user pick a deleted record and restore it or remove it, with DeletedList as the model
 * between the view and the stored records. The constructor only builds the widgets; Load() has to
 * follow and return true before the window is used, because it opens the connection and makes
 * list_. Both actions take one path: selectedRow() finds the row, the list acts on it, and
 * selectAfter() moves the selection or closes the window. A data::Error goes to refused() instead,
 * which picks the message by error number.
 */
#include "deleted/deleted_records_window.h"

#include "common/data/deleted_records.h"
#include "common/data/error.h"
#include "common/data/modes.h"
#include "common/settings/install_settings.h"
#include "common/toolkit/database_messages.h"
#include "common/toolkit/fitted_text.h"
#include "common/toolkit/shell.h"
#include "common/toolkit/units.h"
#include "deleted/deleted_list.h"
#include "records/form1.h"
#include "records/read_failure.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>

#include <algorithm>
#include <memory>

namespace deleted {
namespace {

using toolkit::place;

constexpr toolkit::ColorRef kListText = 0x80FFFF;
const QString kTitle = QStringLiteral("Deleted Records !");
const QString kErrorTitle = QStringLiteral("Error !");

QFont verdana(double points) { return toolkit::font(QStringLiteral("Verdana"), points, true); }

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // The "&" only marks the shortcut letter, so "Remove For &Good" is announced as "Remove For
    // Good".
    button->setAccessibleName(QString(caption).remove(u'&'));
    button->setFont(verdana(9.75));
    return button;
}

void say(const QString& text, const QString& title, toolkit::Icon icon) { toolkit::shell().messageBox(text, title, icon); }

// A failure to reach the records at all.
void sayReadFailure(const data::Error& e) {
    say(records::readFailureText(e, QStringLiteral("The Deleted Records Could Not Be Read: ")), kErrorTitle,
        toolkit::Icon::Critical);
}

}  // namespace

DeletedRecordsWindow::DeletedRecordsWindow(records::form1& records, const settings::InstallSettings& settings)
    : QDialog(nullptr), records_(records), settings_(settings) {
    setObjectName(QStringLiteral("DeletedRecords"));
    setWindowTitle(QStringLiteral("Deleted Records"));
    setWindowIcon(toolkit::programIcon());
    // CustomizeWindowHint turns off the default title bar hints, so just the ones listed here
    // apply: title, system menu and close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(toolkit::px(6855), toolkit::px(4560));
    makeList();
    makeButtons();
    // A first colour only; Load() sets the one for the actual mode.
    setModeColour(false);
    toolkit::fitCaptions(this);
}

void DeletedRecordsWindow::makeList() {
    List1 = new QTreeView(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setAccessibleName(QStringLiteral("Deleted Records"));
    // The tree view serves as a flat table, so it shows no branch marks and nothing expands.
    List1->setRootIsDecorated(false);
    List1->setItemsExpandable(false);
    List1->setUniformRowHeights(true);  // a long list stays quick to scroll
    List1->setAllColumnsShowFocus(true);
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    List1->setSelectionBehavior(QAbstractItemView::SelectRows);
    List1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List1->setFont(verdana(9.75));
    List1->header()->setFont(verdana(9));
    List1->header()->setSectionsMovable(false);
    toolkit::setForeColor(List1, kListText);
    place(List1, 120, 120, 6615, 3735);
}

void DeletedRecordsWindow::makeButtons() {
    Command1 = makeButton(this, "Command1", QStringLiteral("&Restore"));
    Command1->setDefault(true);
    place(Command1, 120, 4020, 1575, 405);
    Command2 = makeButton(this, "Command2", QStringLiteral("Remove For &Good"));
    place(Command2, 1815, 4020, 2535, 405);
    Command3 = makeButton(this, "Command3", QStringLiteral("&Close"));
    place(Command3, 5160, 4020, 1575, 405);
    setTabOrder(List1, Command1);
    setTabOrder(Command1, Command2);
    setTabOrder(Command2, Command3);
    connect(Command1, &QPushButton::clicked, this, &DeletedRecordsWindow::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &DeletedRecordsWindow::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &QDialog::close);
}

void DeletedRecordsWindow::setModeColour(bool personal) {
    const toolkit::ColorRef colour = personal ? records::kPersonalColor : records::kPublicColor;
    for (QWidget* widget : std::initializer_list<QWidget*>{this, List1}) toolkit::setBackColor(widget, colour);
}

bool DeletedRecordsWindow::Load() {
    // Read once and used for both colour and table, so the two agree.
    const modes::Mode mode = records_.currentMode();
    setModeColour(mode == modes::Mode::Personal);
    try {
        connection_.open(settings_.connectionString(modes::kBothTablesDataSource));
        // The window is the list's parent and deletes it, also when Load() returns false.
        list_ = new DeletedList(std::make_unique<data::DeletedRecords>(connection_, modes::tableOf(mode)),
                                sayReadFailure, this);
        // Read here rather than left to the view, so that a failure reaches this catch and empty()
        // can be judged before the window is shown.
        list_->readSlice();
    } catch (const data::Error& e) {
        sayReadFailure(e);
        return false;
    }
    if (list_->empty()) {
        say(QStringLiteral("There Are No Deleted Records !"), kTitle, toolkit::Icon::Information);
        return false;
    }
    List1->setModel(list_);
    // Widths can be set only after setModel(), since the header has no columns before it.
    List1->setColumnWidth(DeletedList::kNumber, toolkit::px(1320));
    List1->setColumnWidth(DeletedList::kName, toolkit::px(3060));
    List1->setCurrentIndex(list_->index(0, 0));
    List1->setFocus();
    toolkit::centreOnScreen(this);
    return true;
}

std::optional<int> DeletedRecordsWindow::selectedRow() const {
    const QModelIndex current = List1->currentIndex();
    // The current row can be unselected, for instance by Ctrl+click; then nothing is highlighted
    // and the buttons must not act.
    if (!current.isValid() || !List1->selectionModel()->isSelected(current)) return std::nullopt;
    return current.row();
}

// Restore
void DeletedRecordsWindow::Command1_Click() {
    const std::optional<int> row = selectedRow();
    if (!row) return;
    try {
        records_.showRestored(list_->restore(*row));
    } catch (const data::Error& e) {
        // Skips selectAfter() below: unless refused() finds the record gone, the row stays listed
        // and selected.
        return refused(e, *row, QStringLiteral("The Record Could Not Be Brought Back: "));
    }
    selectAfter(*row);
}

// Remove For Good
void DeletedRecordsWindow::Command2_Click() {
    const std::optional<int> row = selectedRow();
    if (!row) return;
    // Any answer but Yes leaves the record where it is.
    if (toolkit::shell().messageBox(QStringLiteral("Are You Sure Want To Remove The Selected Record For Good ?"),
                                    QStringLiteral("Confirm ?"), toolkit::Icon::Information,
                                    toolkit::Buttons::YesNo) != toolkit::Answer::Yes)
        return;
    try {
        list_->removeForGood(*row);
    } catch (const data::Error& e) {
        return refused(e, *row, QStringLiteral("The Record Could Not Be Removed: "));
    }
    selectAfter(*row);
}

void DeletedRecordsWindow::refused(const data::Error& e, int row, const QString& whatFailed) {
    switch (e.number()) {
    // The record is still there, so its row stays and the user can try again.
    case data::kCurrentlyLocked: return say(messages::kInUseMessage, kErrorTitle, toolkit::Icon::Critical);
    case data::kNoCurrentRow:
        say(QStringLiteral("The Selected Record Was Restored Or Removed By Another Program !"), kTitle,
            toolkit::Icon::Information);
        // Nothing is left to act on, so the row goes, and the selection moves as after a
        // successful action.
        list_->drop(row);
        return selectAfter(row);
    case data::kIntegrityViolation:
        return say(whatFailed + QStringLiteral("Its Record Number Is Taken And No Higher Number Is Left !"), kErrorTitle,
                   toolkit::Icon::Critical);
    default: return say(whatFailed + QString::fromStdString(e.what()), kErrorTitle, toolkit::Icon::Critical);
    }
}

void DeletedRecordsWindow::selectAfter(int row) {
    // Dropping the last listed row has already tried the next slice, so an empty list here has no
    // more to give. Past this point at least one row is listed, and the index below cannot become
    // -1.
    if (list_->empty()) {
        close();
        return;
    }
    // The record after the removed one has moved up into its row. If the last of five went, row is
    // 4 and four rows remain, so min(4, 3) selects row 3.
    const int next = std::min(row, list_->rowCount() - 1);
    List1->setCurrentIndex(list_->index(next, 0));
}

}  // namespace deleted
