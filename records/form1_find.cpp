// form1: the find window's side — Find... opens it, the record picked there is shown, and
// the find index of a large table is made once the table is loaded, so that a find never
// waits for it.

#include "records/form1.h"

#include "common/data/contact_finder.h"
#include "common/data/error.h"
#include "common/data/modes.h"
#include "common/data/recordset.h"
#include "records/find_index_progress.h"

#include <QPushButton>

namespace records {

void form1::findItem_Click() {
    if (Command8->isEnabled()) return;  // an entry is under way
    openModal(windows_.find);
}

bool form1::showFound(std::int64_t row) {
    try {
        rs_->moveTo(data::Recordset::Bookmark{row});
    } catch (const data::Error&) {
        return false;  // gone since it was found: the display stays as it was
    }
    movefields();
    sayShownRecord();
    return true;
}

// Only a table whose index would keep the find window waiting: the load of a smaller one
// leaves the file as it is, and the find window indexes it as it opens.
void form1::prepareFind() {
    if (preparingFind_ || recordCount() <= data::kFindIndexSliceRows) return;
    preparingFind_ = true;
    try {
        makeFindIndexWithProgress(this, *cn_, modes::tableOf(currentMode()));
    } catch (const data::Error&) {
        // a busy or unreadable file: the find window makes the index when it opens
    }
    preparingFind_ = false;
}

}  // namespace records
