// reminder: today's birthdays in the public table. Everything happens in the window's Load,
// before the window shows: a second copy ends silently, no birthday is said in a message,
// and some are offered with a question. On Yes, or when the reading stopped short, the
// window lists them until its "THANK U !" label ends the program. A missing database file
// or table ends it at once, with exit code 1, after its message.

#include "common/settings/install_settings.h"
#include "common/settings/program_folder.h"
#include "reminder/form1.h"

#include <QApplication>

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

int main(int, char** argv) {
    // The program takes no arguments: Qt is not given any of them either.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    // Its data sources point wherever Quillory registered them; the password comes from the
    // same folder's settings file. A user's folder that is not the user's own gives none, so
    // that the table is not found.
    std::optional<std::filesystem::path> folder = settings::dataFolder();
    if (folder && settings::isInstalledCopy(settings::programFolder())) {
        if (const std::optional<std::string> why = settings::whyNotOwnFolder(*folder)) {
            std::cerr << "reminder: " << *why << "\n";
            folder.reset();
        }
    }
    const settings::InstallSettings settings =
        folder ? settings::InstallSettings::load(*folder) : settings::InstallSettings();

    reminder::Form1 window(settings);
    if (!window.Load()) return 0;
    window.show();
    window.activateWindow();  // no window manager may be there to do it
    return app.exec();
}
