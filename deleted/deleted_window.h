#pragma once
// The factory of the deleted records window, as the records window opens it: when the mode
// has no deleted records, only a message says so and no window is given.

#include "common/settings/install_settings.h"
#include "records/windows.h"

namespace deleted {

void addDeletedRecordsWindow(records::Windows& windows, const settings::InstallSettings& settings);

}  // namespace deleted
