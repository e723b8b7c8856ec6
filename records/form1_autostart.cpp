// form1: Check Birthdays At Login — the reminder program started at the user's login
// through an XDG autostart entry, off until the user turns it on.

#include "records/form1.h"

#include "common/settings/install_settings.h"
#include "common/toolkit/shell.h"
#include "common/xdg/autostart.h"

#include <QAction>

namespace records {
namespace {

// The reminder program beside this one: in a program folder and in an installed bin/ alike.
xdg::AutostartEntry reminderAtLogin() {
    return xdg::AutostartEntry("org.quillory.Reminder", "Quillory Birthday Reminder",
                               settings::programFolder() / "reminder");
}

}  // namespace

void form1::showAtLogin() { atLogin->setChecked(reminderAtLogin().isOn()); }

void form1::atLogin_Click(bool on) {
    xdg::AutostartEntry entry = reminderAtLogin();
    try {
        if (on) {
            entry.turnOn();
        } else {
            entry.turnOff();
        }
    } catch (const xdg::AutostartError& e) {
        toolkit::shell().messageBox(QStringLiteral("Could Not Change The Birthday Check At Login !\n\n") +
                                        QString::fromStdString(e.what()),
                                    QStringLiteral("Error !"), toolkit::Icon::Critical);
    }
    showAtLogin();
}

}  // namespace records
