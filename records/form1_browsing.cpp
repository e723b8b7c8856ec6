// form1: browsing — the four moves, the record count button, the web page and the tooltips
// of the value labels.

#include "records/form1.h"

#include "common/data/error.h"
#include "common/data/recordset.h"
#include "common/toolkit/shell.h"
#include "common/toolkit/spoken.h"
#include "records/field_rules.h"

#include <QLabel>

#include <algorithm>
#include <cstdint>

namespace records {

// First, previous, next, last. Previous and next turn back at the ends, so a move never
// leaves the cursor outside the table.
void form1::Command1_Click() { move(&data::Recordset::moveFirst); }

void form1::Command2_Click() {
    move(&data::Recordset::movePrevious, &data::Recordset::bof, &data::Recordset::moveFirst);
}

void form1::Command3_Click() { move(&data::Recordset::moveNext, &data::Recordset::eof, &data::Recordset::moveLast); }

void form1::Command4_Click() { move(&data::Recordset::moveLast); }

void form1::move(void (data::Recordset::*step)(), bool (data::Recordset::*outside)() const,
                 void (data::Recordset::*back)()) {
    try {
        (*rs_.*step)();
        if (outside && (*rs_.*outside)()) (*rs_.*back)();
        movefields();
        sayShownRecord();
    } catch (const data::Error& e) {
        if (e.number() == data::kNoCurrentRow) {
            toolkit::shell().messageBox(QStringLiteral("No Records To List"), QStringLiteral("Records...."),
                                        toolkit::Icon::Information);
        }
        clearfield();
    }
}

// "Record 5 of 12, BOB SMITH": the place among the rows, the count the window keeps (never
// less than the place, should another program have added rows), and the name shown.
void form1::sayShownRecord(const QString& lead) {
    // Nobody to tell: the place is not counted for nothing.
    if (!isVisible() || !toolkit::shell().screenReaderOn()) return;
    QString phrase;
    try {
        const std::int64_t place = rs_->absolutePosition();
        phrase = QStringLiteral("Record %1 of %2").arg(place).arg(std::max<std::int64_t>(place, recordCount()));
        if (const QString name = label32[2]->text(); !name.isEmpty()) phrase += QStringLiteral(", ") + name;
    } catch (const data::Error&) {
        phrase = QStringLiteral("No Records");
    }
    toolkit::say(this, lead.isEmpty() ? phrase : lead + QStringLiteral(", ") + phrase);
}

void form1::Command11_Click() {
    try {
        counter_->count1();
    } catch (const data::Error&) {
        // the count keeps its previous value
    }
}

// The web page goes to the user's browser as one argument, never through a shell.
void form1::Label2_Click() {
    if (isNoWebpage(Label2->text())) return;
    toolkit::shell().startCommand(addressOfWebpage(Label2->text()));
}

// A long value that does not fit its label can still be read whole.
void form1::Label2_MouseMove() { Label2->setToolTip(Label2->text()); }

void form1::label32_MouseMove(int index) { label32[index]->setToolTip(label32[index]->text()); }

}  // namespace records
