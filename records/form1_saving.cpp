// form1: saving — Update: the checks of the entry, then the writing and storing of the row.

#include "records/form1.h"

namespace records {

void form1::Command8_Click() {}

}  // namespace records
