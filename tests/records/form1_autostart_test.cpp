// Check Birthdays At Login: off until turned on; on writes an autostart entry that starts
// reminder, off removes it, and the check mark follows the file, whoever made it.

#include "common/settings/install_settings.h"
#include "common/xdg/autostart.h"
#include "tests/records/records_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>

#include <filesystem>
#include <fstream>

namespace records_test {
namespace {

namespace fs = std::filesystem;

// Works the login item of the records window and checks the result on disk under XDG_CONFIG_HOME,
// then checks the text of the entry by itself. The fixture starts a window, notes how many
// messages that start left, and builds the path where the entry belongs. Window tests change the
// file by a click or by hand, then ask the menu again, since the check mark is brought up to date
// when the menu is about to show. The tests at the end need no window: one hands the entry's text
// to an external validator, the other compares quoted programs with a table.
struct AtLogin : ::testing::Test {
    RecordsWindow w;
    fs::path entry;
    std::size_t boxesAtStart = 0;  // the empty table's message

    void SetUp() override {
        ASSERT_TRUE(w.start());
        boxesAtStart = w.shell.boxes.size();
        entry = fs::path(std::getenv("XDG_CONFIG_HOME")) / "autostart" / "org.quillory.Reminder.desktop";
    }
    bool shownChecked() {
        // The menu is not really opened, so its signal is raised by hand; reading the mark without
        // it could show the state from before the file changed.
        emit w.window->rem->aboutToShow();
        return w.window->atLogin->isChecked();
    }
    void click() { w.window->atLogin->trigger(); }
};

TEST_F(AtLogin, IsOffUntilTurnedOnAndFollowsTheItem) {
    EXPECT_TRUE(w.window->atLogin->isCheckable());
    EXPECT_FALSE(shownChecked());
    EXPECT_FALSE(fs::exists(entry));

    click();
    ASSERT_TRUE(fs::is_regular_file(entry));
    EXPECT_TRUE(shownChecked());
    std::ifstream in(entry);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("[Desktop Entry]\nType=Application\n"), std::string::npos) << text;
    EXPECT_NE(text.find("/reminder\"\n"), std::string::npos) << text;
    // Started through a link, which leads to the reminder program beside this one.
    const fs::path link = entry.parent_path().parent_path() / "quillory" / "reminder";
    // The entry is CONFIG/autostart/NAME.desktop, so two parents up is CONFIG and the link is
    // CONFIG/quillory/reminder.
    EXPECT_NE(text.find("Exec=\"" + link.string() + "\"\n"), std::string::npos) << text;
    EXPECT_EQ(fs::read_symlink(link), settings::programFolder() / "reminder");

    click();
    EXPECT_FALSE(fs::exists(entry));
    // symlink_status looks at the link itself; a plain exists() would follow it and also report
    // false for a link left behind with no target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_FALSE(shownChecked());
    EXPECT_EQ(w.shell.boxes.size(), boxesAtStart);
}

TEST_F(AtLogin, TheCheckMarkShowsTheFileWhoeverMadeOrRemovedIt) {
    fs::create_directories(entry.parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // menu looks.
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=x\nExec=reminder\n";
    EXPECT_TRUE(shownChecked());
    fs::remove(entry);
    EXPECT_FALSE(shownChecked());
}

TEST_F(AtLogin, AnEntryThatCannotBeWrittenIsSaidAndLeftOff) {
    fs::create_directories(entry.parent_path().parent_path());
    // A regular file takes the folder's name, so no entry can be created below it.
    std::ofstream(entry.parent_path()) << "a file where the autostart folder should be";
    click();
    ASSERT_EQ(w.shell.boxes.size(), boxesAtStart + 1);
    EXPECT_TRUE(w.shell.boxes.back().text.startsWith("Could Not Change The Birthday Check At Login !"));
    EXPECT_EQ(w.shell.boxes.back().title, "Error !");
    EXPECT_FALSE(shownChecked());
}

TEST(AutostartEntry, IsAValidDesktopEntryWhateverTheProgramsFolderIsCalled) {
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty()) GTEST_SKIP() << "desktop-file-validate is not installed";
    testing_support::TempDir dir;
    for (const char* folder : {"/usr/bin", "/home/a b/odd \"$HOME\" `x` \\ 100% folder"}) {
        const xdg::AutostartEntry reminder("org.quillory.Reminder", "Quillory Birthday Reminder",
                                           fs::path(folder) / "reminder");
        const fs::path file = dir / "org.quillory.Reminder.desktop";
        std::ofstream(file) << reminder.text();
        QProcess check;
        check.start(validator, {QString::fromStdString(file.string())});
        ASSERT_TRUE(check.waitForFinished(60000));
        EXPECT_EQ(check.exitCode(), 0) << folder << ": " << check.readAllStandardOutput().toStdString();
    }
}

struct ExecCase {
    const char* program;
    const char* exec;  // as it stands after "Exec="
};

TEST(AutostartEntry, QuotesTheProgramSoThatNoCharacterChangesTheCommand) {
    // The right side is raw text, so its backslashes stand as written in the file. Two layers of
    // escaping add up: a dollar sign, backtick or quote gets two backslashes, and one backslash
    // becomes four. A percent sign is doubled, because a single one would begin a field code; a
    // space needs nothing beyond the quotes.
    const ExecCase cases[] = {
        {"/usr/bin/reminder", R"("/usr/bin/reminder")"},
        {"/home/a b/reminder", R"("/home/a b/reminder")"},
        {"/x/$HOME/reminder", R"("/x/\\$HOME/reminder")"},
        {"/x/`id`/reminder", R"("/x/\\`id\\`/reminder")"},
        {"/x/\"q\"/reminder", R"("/x/\\"q\\"/reminder")"},
        {"/x/back\\slash/reminder", R"("/x/back\\\\slash/reminder")"},
        {"/x/%f/reminder", R"("/x/%%f/reminder")"},
    };
    for (const ExecCase& c : cases) EXPECT_EQ(xdg::execArgument(c.program), c.exec) << c.program;
}

}  // namespace
}  // namespace records_test
