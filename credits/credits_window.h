#pragma once
// The factory of the credits window, as the records window opens it: the window always opens.

#include "records/windows.h"

namespace credits {

void addCreditsWindow(records::Windows& windows);

}  // namespace credits
