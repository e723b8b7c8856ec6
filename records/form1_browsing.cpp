// form1: browsing — the four moves, the record count button, the web page and the tooltips
// of the value labels.

#include "records/form1.h"

#include "common/data/error.h"

#include <QLabel>

namespace records {

// Browsing: first, previous, next, last.
void form1::Command1_Click() {}

void form1::Command2_Click() {}

void form1::Command3_Click() {}

void form1::Command4_Click() {}

void form1::Command11_Click() {
    try {
        counter_->count1();
    } catch (const data::Error&) {
        // the count keeps its previous value
    }
}

// Opening the record's web page.
void form1::Label2_Click() {}

// A long value that does not fit its label can still be read whole.
void form1::Label2_MouseMove() { Label2->setToolTip(Label2->text()); }

void form1::label32_MouseMove(int index) { label32[index]->setToolTip(label32[index]->text()); }

}  // namespace records
