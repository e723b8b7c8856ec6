#pragma once
// The factory of the reminder window, as the records window opens it: the window is made
// and loaded, and none is given when its Load ended the program.

#include "common/settings/install_settings.h"
#include "records/windows.h"

namespace reminder_window {

void addReminderWindow(records::Windows& windows, const settings::InstallSettings& settings);

}  // namespace reminder_window
