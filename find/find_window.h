#pragma once
// The factory of the find window, as the records window opens it: when the mode's table
// cannot be read, only a message says so and no window is given.

#include "common/settings/install_settings.h"
#include "records/windows.h"

namespace find {

void addFindWindow(records::Windows& windows, const settings::InstallSettings& settings);

}  // namespace find
