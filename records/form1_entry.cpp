// form1: entry — Add New, Modify, Delete and Cancel, and the states they switch between.

#include "records/form1.h"

namespace records {

void form1::Command5_Click() {}

void form1::Command6_Click() {}

void form1::Command7_Click() {}

void form1::Command9_Click() {}

}  // namespace records
