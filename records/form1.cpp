// form1: loading — the table of the mode, the first row, the clock and the count;
// the display of the current row and the blanking of the fields.

#include "records/form1.h"

#include "common/data/connection.h"
#include "common/data/error.h"
#include "common/data/modes.h"
#include "common/data/recordset.h"
#include "common/toolkit/clock_text.h"
#include "common/toolkit/database_messages.h"
#include "common/toolkit/fitted_text.h"
#include "common/toolkit/multi_line_box.h"
#include "common/toolkit/shell.h"
#include "common/toolkit/units.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace records {
namespace {

// A shown value is named by its caption; what it shows reaches a screen reader as its
// description.
void describeByShownText(const form1& w) {
    for (QLabel* value : w.label32) value->setAccessibleDescription(value->text());
    w.Label2->setAccessibleDescription(w.Label2->text());
}

QString fieldText(const data::Recordset& rs, int index) {
    return QString::fromStdString(rs.field(index).text());
}

// A date of birth that is no date (an imported contact without a birthday has an empty
// one) shows as none.
QDate fieldDate(const data::Recordset& rs, int index) {
    const data::Value value = rs.field(index);
    if (value.isNull()) return QDate();
    try {
        const data::Date d = value.date();
        return QDate(d.year, d.month, d.day);
    } catch (const data::Error&) {
        return QDate();
    }
}

}  // namespace

bool form1::showWindow() {
    const bool first = !loaded_;
    if (first) {
        loaded_ = true;
        Load();
    }
    if (ended_) return false;
    if (first) toolkit::centreOnScreen(this);  // later shows keep where the user put it
    show();
    activateWindow();  // no window manager may be there to do it
    return true;
}

void form1::Load() {
    Frame5->raise();
    fillDateLists();
    try {
        openModeTable();
        movefields();
    } catch (const data::Error& e) {
        reportLoadFailure(e.number());  // other numbers: the window goes on with what was filled
        if (ended_) return;
    }
    startClock();
    try {
        counter_->count11();
    } catch (const data::Error&) {
        // the count keeps its previous value; the window stays usable
    }
    // A switch of mode, with the window shown: what it switched to.
    sayShownRecord(currentMode() == modes::Mode::Public ? QStringLiteral("Public Mode") : QStringLiteral("Personal Mode"));
    // Once the window shows, so that a progress dialog has it to stand over.
    QTimer::singleShot(0, this, &form1::prepareFind);
}

void form1::fillDateLists() {
    if (cmbdd->count() > 0) return;
    for (int day = 1; day <= 31; ++day) cmbdd->addItem(QStringLiteral(" %1").arg(day));
    cmbmm->addItems({"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"});
    cmbdd->setCurrentIndex(-1);
    cmbmm->setCurrentIndex(-1);
}

modes::Mode form1::currentMode() const {
    return Label45->text() == QLatin1String("10") ? modes::Mode::Public : modes::Mode::Personal;
}

void form1::openModeTable() {
    cn_ = std::make_unique<data::Connection>();
    rs_ = std::make_unique<data::Recordset>();  // the previous pair is released here
    toolkit::ToolbarButton* button5 = Toolbar1->button(5);
    const modes::Mode mode = currentMode();
    cn_->open(settings_.connectionString(modes::dataSourceOf(mode)));
    rs_->open(modes::selectAllFrom(modes::tableOf(mode)), *cn_);
    if (mode == modes::Mode::Public) {
        button5->setImage(5);
        chpass->setVisible(false);
        button5->setToolTip(QStringLiteral("Login To Personal Mode"));
        setDisplayColor(kPublicColor);
    } else {
        // the login has set the colours
        button5->setImage(4);
        chpass->setVisible(true);
        button5->setToolTip(QStringLiteral("Change Password"));
    }
}

void form1::setFrameColor(toolkit::ColorRef color) {
    for (QWidget* w : std::initializer_list<QWidget*>{this, Frame1, Frame2, Frame3, Frame5}) toolkit::setBackColor(w, color);
}

void form1::setDisplayColor(toolkit::ColorRef color) {
    for (QLabel* label : label32) toolkit::setBackColor(label, color);
    for (QWidget* w : std::initializer_list<QWidget*>{Label2, t1, t2}) toolkit::setBackColor(w, color);
}

void form1::reportLoadFailure(long long number) {
    switch (number) {
    case data::kCannotOpen: endProgram(messages::kFileMessage); break;
    case data::kTableNotFound: endProgram(messages::kTableMessage); break;
    case data::kNoCurrentRow:
        clearfield();
        toolkit::shell().messageBox(QStringLiteral("No Records To List !"), QStringLiteral("Records !"),
                                    toolkit::Icon::Information);
        break;
    default: break;
    }
}

void form1::endProgram(const QString& message) {
    toolkit::shell().messageBox(message, QStringLiteral("Error !"), toolkit::Icon::Critical);
    ended_ = true;
    hide();
    Timer1->stop();
    toolkit::shell().endNow(1);
}

void form1::startClock() {
    Toolbar1->button(7)->setChecked(true);
    Timer1->start();
    Label18->setText(toolkit::dateText(toolkit::shell().today(), toolkit::DatePattern::DayMonthYear));
    Label18->adjustSize();
    Timer1_Timer();
}

void form1::movefields() {
    const data::Recordset& rs = *rs_;
    const QDate born = fieldDate(rs, 2);
    cmbmm->setCurrentIndex(born.isValid() ? born.month() - 1 : -1);
    cmbdd->setCurrentIndex(born.isValid() ? born.day() - 1 : -1);
    txtyr->setText(born.isValid() ? toolkit::dateText(born, toolkit::DatePattern::Year) : QString());

    label32[0]->setText(fieldText(rs, 0));
    // A number above 9999 (imports give them) is wider than the box made for four digits;
    // the other values can be read whole in their tooltips.
    toolkit::fitCaption(label32[0]);
    label32[2]->setText(fieldText(rs, 1));
    label32[3]->setText(born.isValid() ? toolkit::dateText(born, toolkit::DatePattern::DayMonthYear) : QString());
    label32[4]->setText(fieldText(rs, 3));
    label32[5]->setText(fieldText(rs, 4));
    label32[6]->setText(fieldText(rs, 5));
    label32[7]->setText(fieldText(rs, 6));
    t2->setText(fieldText(rs, 7));
    label32[8]->setText(fieldText(rs, 8));
    label32[9]->setText(fieldText(rs, 9));
    t1->setText(fieldText(rs, 10));
    Label2->setText(fieldText(rs, 11));
    label32[1]->setText(fieldText(rs, 12));
    describeByShownText(*this);
}

void form1::clearfield() {
    for (QLineEdit* box : {tnam, tage, cmbsex, rec1, tcty, tcry, tph, txtyr, mob1}) box->clear();
    for (toolkit::MultiLineBox* box : {tadd1, tem1, web1}) box->clear();
    cmbdd->setCurrentIndex(-1);
    cmbmm->setCurrentIndex(-1);
    for (QLabel* label : label32) label->clear();
    t2->clear();
    t1->clear();
    Label2->clear();
    describeByShownText(*this);
}

}  // namespace records
