// Quillory: the contact register. The splash window's Load is the whole start-up; after it
// the records window is the program, until Exit or its close box ends it.

#include "access/personal_windows.h"
#include "common/registry/registry.h"
#include "common/settings/folder_layout.h"
#include "common/settings/install_settings.h"
#include "common/settings/program_folder.h"
#include "credits/credits_window.h"
#include "deleted/deleted_window.h"
#include "find/find_window.h"
#include "records/form1.h"
#include "reminder_window/reminder_window.h"
#include "search/search_window.h"
#include "startup/daily_backup.h"
#include "startup/form5.h"

#include <QApplication>

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

namespace {

// Without a home folder there is nowhere to register the data sources; the start goes on.
std::optional<registry::Registry> userRegistry() {
    try {
        return registry::Registry(registry::Registry::currentUserFile());
    } catch (const registry::Error&) {
        return std::nullopt;
    }
}

// The windows the records window opens.
records::Windows windowsOf(const settings::InstallSettings& settings) {
    records::Windows windows;
    personal::addPersonalWindows(windows, settings);
    reminder_window::addReminderWindow(windows, settings);
    credits::addCreditsWindow(windows);
    search::addSearchWindow(windows, settings);
    deleted::addDeletedRecordsWindow(windows, settings);
    find::addFindWindow(windows, settings);
    return windows;
}

// The folder of the programs' files; an installed copy lays out the user's own at its
// first start. When that cannot be done, the data sources still point there, and the
// records window's Load says the file cannot be found and ends the program. A folder that
// is not the user's own is not used at all: the data sources point at the program's own
// folder, which holds no database. Either way standard error says why.
std::filesystem::path dataFolderOfThisCopy() {
    const std::filesystem::path programs = settings::programFolder();
    const std::optional<std::filesystem::path> folder = settings::dataFolderOf(programs);
    if (!folder) return programs;  // no home: nothing to register either
    if (settings::isInstalledCopy(programs)) {
        try {
            settings::layOutUserFolder(*folder, settings::deliveredSettingsFile(programs));
        } catch (const settings::FolderRefused& e) {
            std::cerr << "Quillory: " << e.what() << "\n";
            return programs;
        } catch (const settings::LayoutError& e) {
            std::cerr << "Quillory: " << e.what() << "\n";
        }
    }
    return *folder;
}

}  // namespace

int main(int, char** argv) {
    // The program takes no arguments: Qt is not given any of them either.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    // Never through QString: a folder name that is not UTF-8 must still name the folder.
    const std::filesystem::path folder = dataFolderOfThisCopy();
    const settings::InstallSettings settings = settings::InstallSettings::load(folder);

    std::unique_ptr<records::form1> records;
    startup::Form5 splash(folder, userRegistry(), [&] {
        records = std::make_unique<records::form1>(settings);
        records->setWindows(windowsOf(settings));
        return records->showWindow();
    });
    if (!splash.Load()) return 0;
    // Only now that the records window shows: it never waits for the copy. Of the file the
    // splash registered; made after the window, so ended before it.
    const startup::DailyBackup backup(folder / settings::kDatabaseFileName);
    return app.exec();
}
