#pragma once
// The factories of the login and change-password windows, as the records window opens them:
// each window is made and loaded, and none is given when its Load found it cannot open.

#include "common/settings/install_settings.h"
#include "records/windows.h"

namespace personal {

void addPersonalWindows(records::Windows& windows, const settings::InstallSettings& settings);

}  // namespace personal
