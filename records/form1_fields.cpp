// form1: field rules — what each entry box takes as it is typed into, what happens when it
// receives the focus, and the choice of a form of address.

#include "records/form1.h"

namespace records {

void form1::installFieldRules() {}

}  // namespace records
