// reminder: today's birthdays in the public table. Everything happens in the window's Load,
// before the window shows: a second copy ends silently, no birthday is said in a message,
// and some are offered with a question. On Yes, or when the reading stopped short, the
// window lists them until its "THANK U !" label ends the program. A missing database file
// or table ends it at once, with exit code 1, after its message.

#include "common/settings/install_settings.h"
#include "reminder/form1.h"

#include <QApplication>

int main(int, char** argv) {
    // The program takes no arguments: Qt is not given any of them either.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    const settings::InstallSettings settings = settings::InstallSettings::load(settings::programFolder());

    reminder::Form1 window(settings);
    if (!window.Load()) return 0;
    window.show();
    window.activateWindow();  // no window manager may be there to do it
    return app.exec();
}
