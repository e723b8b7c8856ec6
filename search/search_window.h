#pragma once
// The factory of the search window, as the records window opens it: with no record to
// search, only the no-records message is shown and no window is given.

#include "common/settings/install_settings.h"
#include "records/windows.h"

namespace search {

void addSearchWindow(records::Windows& windows, const settings::InstallSettings& settings);

}  // namespace search
