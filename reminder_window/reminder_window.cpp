/*
 * Stores a callback that builds a Form3 at each call; ownership passes to the caller only if Load
 * returns true.
 */
#include "reminder_window/reminder_window.h"

#include "reminder_window/form3.h"

#include <memory>

namespace reminder_window {

void addReminderWindow(records::Windows& windows, const settings::InstallSettings& settings) {
    windows.reminder = [&settings](records::form1& records) -> QWidget* {
        auto window = std::make_unique<Form3>(records, settings);
        return window->Load() ? window.release() : nullptr;
    };
}

}  // namespace reminder_window
