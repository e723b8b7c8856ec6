/*
 * Installs two factories that build a window, run its Load and return the window or null.
 */
#include "access/personal_windows.h"

#include "access/form2.h"
#include "access/form7.h"

#include <memory>

namespace personal {
namespace {

template <typename Window, typename... Args>
QWidget* loaded(Args&... args) {
    // The unique_ptr destroys the window when Load fails; on success release hands ownership to
    // the caller.
    auto window = std::make_unique<Window>(args...);
    return window->Load() ? window.release() : nullptr;
}

}  // namespace

void addPersonalWindows(records::Windows& windows, const settings::InstallSettings& settings) {
    // Settings are captured by reference and kept so by the windows, so they must outlive both.
    windows.login = [&settings](records::form1& records) { return loaded<Form2>(records, settings); };
    windows.changePassword = [&settings](records::form1&) { return loaded<Form7>(settings); };
}

}  // namespace personal
