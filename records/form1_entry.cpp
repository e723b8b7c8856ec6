// form1: entry — Add New, Modify, Delete and Cancel, and the states they switch between.

#include "records/form1.h"

#include "common/data/error.h"
#include "common/data/recordset.h"
#include "common/toolkit/multi_line_box.h"
#include "common/toolkit/shell.h"
#include "common/toolkit/spoken.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace records {
namespace {

constexpr int kRecordNumberDigits = 4;

// Whether a control is enabled in the browse, add and modify states.
struct Availability {
    bool browse, add, modify;
    bool in(form1::State s) const {
        return s == form1::State::Browse ? browse : s == form1::State::Add ? add : modify;
    }
};
constexpr Availability kBrowseOnly{true, false, false};
constexpr Availability kEntryOnly{false, true, true};
// rec1 is enabled again on the way back, ready for the next add; modify locks it.
constexpr Availability kRecordNumber{true, true, false};
// The program fills the age and sex boxes; the user never types in them.
constexpr Availability kNever{false, false, false};

}  // namespace

void form1::applyState(State state) {
    const bool entry = state != State::Browse;
    const std::pair<QWidget*, Availability> controls[] = {
        {Frame3, kBrowseOnly},     {Command5, kBrowseOnly},  {Command6, kBrowseOnly},
        {Command7, kBrowseOnly},   {Command8, kEntryOnly},   {Command9, kEntryOnly},
        {Command10, kBrowseOnly},  {Command11, kBrowseOnly}, {Command12, kBrowseOnly},
        {Toolbar1->button(1), kBrowseOnly}, {Toolbar1->button(2), kEntryOnly},
        {Toolbar1->button(3), kBrowseOnly}, {Toolbar1->button(5), kBrowseOnly},
        {rec1, kRecordNumber},     {tage, kNever},           {cmbsex, kNever},
    };
    for (const auto& [control, availability] : controls) control->setEnabled(availability.in(state));
    for (QAction* item : {login, undel, deleted, findItem, imp, expo, sync, syncFolder, bkup, rstr}) item->setEnabled(!entry);

    Frame1->setVisible(entry);
    Frame5->setVisible(!entry);
    (entry ? Frame1 : Frame5)->raise();
    if (state == State::Add) Label17->setText(QStringLiteral("an"));
    if (state == State::Modify) Label17->setText(QStringLiteral("md"));
    if (entry) {
        cat1->setFocus();
        noclose();
    } else {
        close1();
    }
}

// Add New
void form1::Command5_Click() {
    proposeRecordNumber();
    try {
        rs_->addNew();
    } catch (const data::Error&) {
        return;  // no cursor to add to (its table could not be opened): no add state without its row
    }
    cat1->setCurrentIndex(-1);
    cat1->setEditText(QString());
    clearfield();
    applyState(State::Add);
    showRecordNumber(proposedRecNo);
    toolkit::say(this, QStringLiteral("New Record, Number %1").arg(proposedRecNo));
}

// Four digits are what can be typed; a proposal or a stored number may be longer and is
// shown whole.
void form1::showRecordNumber(const QString& number) {
    rec1->setMaxLength(std::max<int>(kRecordNumberDigits, number.size()));
    rec1->setText(number);
}

// One more than the last row's number; gaps are not looked for. An empty table, or a
// last number that is not a number, starts again at 1; so does one that another tool made
// too large to have a next one (a number is held as a double: 2^63 is out of range).
void form1::proposeRecordNumber() {
    long long next = 1;
    try {
        rs_->moveLast();
        const double last = rs_->field(0).number();
        if (last >= -9223372036854775808.0 && last < 9223372036854775808.0) next = static_cast<long long>(last) + 1;
    } catch (const data::Error&) {
    }
    proposedRecNo = QString::number(next);
}

// Modify
void form1::Command6_Click() {
    if (recordCount() <= 0) {
        toolkit::shell().messageBox(QStringLiteral("No Records To Modify !"), QStringLiteral("No Records !"),
                                    toolkit::Icon::Information);
        return;
    }
    copyDisplayToEntry();
    applyState(State::Modify);
    sayShownRecord(QStringLiteral("Modifying"));
}

// The entry starts from what the display shows (so typing into the address display
// carries over), the date from the displayed date of birth.
void form1::copyDisplayToEntry() {
    showRecordNumber(label32[0]->text());
    cat1->setEditText(label32[1]->text());
    tnam->setText(label32[2]->text());
    tage->setText(label32[4]->text());
    cmbsex->setText(label32[5]->text());
    tph->setText(label32[6]->text());
    mob1->setText(label32[7]->text());
    tadd1->setText(t2->text());
    tcty->setText(label32[8]->text());
    tcry->setText(label32[9]->text());
    tem1->setText(t1->text());
    web1->setText(Label2->text());

    const QString dmy = label32[3]->text();  // dd/mm/yyyy, or blank
    cmbdd->setCurrentIndex(dmy.isEmpty() ? -1 : dmy.mid(0, 2).toInt() - 1);
    cmbmm->setCurrentIndex(dmy.isEmpty() ? -1 : dmy.mid(3, 2).toInt() - 1);
    txtyr->setText(dmy.right(4));
}

// Delete
void form1::Command7_Click() {
    if (recordCount() <= 0) {
        toolkit::shell().messageBox(QStringLiteral("No Records To Delete !"), QStringLiteral("Records !"),
                                    toolkit::Icon::Information);
        return;
    }
    try {
        deleteCurrentRow();
    } catch (const data::Error& e) {
        if (reportedAsInUse(e)) return;  // the row and its display stay, to delete again
        if (e.number() == data::kNoCurrentRow) {
            toolkit::shell().messageBox(QStringLiteral("No Records To Delete !"), QStringLiteral("Records !"),
                                        toolkit::Icon::Information);
        }
        clearfield();
    }
}

void form1::deleteCurrentRow() {
    const toolkit::Answer answer =
        toolkit::shell().messageBox(QStringLiteral("Are You Sure Want To Delete The Current Record ?"),
                                    QStringLiteral("Confirm ?"), toolkit::Icon::Information, toolkit::Buttons::YesNo);
    if (answer == toolkit::Answer::Yes) {
        rs_->remove();
        setRecordCount(recordCount() - 1);  // only once the row is gone
        rs_->moveNext();
    }
    if (rs_->eof()) rs_->moveLast();
    movefields();
    if (answer == toolkit::Answer::Yes) sayShownRecord(QStringLiteral("Deleted"));
}

// Cancel
void form1::Command9_Click() {
    try {
        rs_->cancelUpdate();
    } catch (const data::Error&) {
        // nothing was pending on a cursor that never opened
    }
    if (Label17->text() == QLatin1String("an")) showLastRowAfterCancel();
    applyState(State::Browse);
    sayShownRecord(QStringLiteral("Cancelled"));
}

// The row shown before Add New is not brought back: the last row is. When there is none to
// show, the labels stay blank.
void form1::showLastRowAfterCancel() {
    try {
        rs_->moveLast();
        movefields();
    } catch (const data::Error&) {
        clearfield();
    }
}

int form1::recordCount() const { return Label15->text().toInt(); }

void form1::setRecordCount(int count) { Label15->setText(QString::number(count)); }

}  // namespace records
