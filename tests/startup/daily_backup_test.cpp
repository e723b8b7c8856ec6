// The start's copy of the day, by the shell's clock, off the window thread: a failure is
// told in one box, not again at later starts while it keeps failing, and again once a copy
// was made in between.

#include "startup/daily_backup.h"

#include "common/data/database_file.h"
#include "tests/support/fake_shell.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using testing_support::FakeShell;

struct Start {
    Start() { data::createDatabaseFile(file(), "wexlunod4736"); }
    fs::path file() const { return dir / "address.mdb"; }
    fs::path backups() const { return dir / "backups"; }

    // A start of the program on `day`, its copy waited for and what it tells let through.
    void on(const QDate& day) {
        shell.todayDate = day;
        startup::DailyBackup backup(file());
        backup.wait();
        toolkit::letEventsRun();
    }
    // Every copy fails: the backup folder's name taken by a file.
    void breakCopies() const {
        fs::remove_all(backups());
        std::ofstream(backups()) << "not a folder";
    }

    testing_support::TempDir dir;
    FakeShell shell;
};

TEST(DailyBackupAtStart, AFailureIsToldOnceUntilACopyIsMadeAgain) {
    Start s;
    s.breakCopies();
    s.on(QDate(2026, 12, 22));
    ASSERT_EQ(s.shell.boxes.size(), 1u);
    EXPECT_TRUE(s.shell.boxes[0].text.startsWith("Today's Backup Could Not Be Made: ")) << s.shell.boxes[0].text.toStdString();
    EXPECT_TRUE(s.shell.boxes[0].text.contains("is not a folder")) << "with the reason";
    EXPECT_EQ(s.shell.boxes[0].title, "Back Up !");
    EXPECT_EQ(s.shell.boxes[0].icon, toolkit::Icon::Critical);

    s.on(QDate(2026, 12, 22));
    s.on(QDate(2026, 12, 23));
    EXPECT_EQ(s.shell.boxes.size(), 1u) << "the same failure at later starts is not told again";

    fs::remove(s.backups());
    s.on(QDate(2026, 12, 24));
    EXPECT_EQ(s.shell.boxes.size(), 1u);
    EXPECT_TRUE(fs::is_regular_file(s.backups() / "address-2026-12-24.mdb")) << "named by the shell's today";

    s.breakCopies();
    s.on(QDate(2026, 12, 25));
    EXPECT_EQ(s.shell.boxes.size(), 2u) << "after a copy was made, a failure is told again";
}

TEST(DailyBackupAtStart, NothingIsToldOnceTheProgramHasEnded) {
    Start s;
    s.breakCopies();
    { startup::DailyBackup backup(s.file()); }
    toolkit::letEventsRun();
    EXPECT_TRUE(s.shell.boxes.empty());
}

}  // namespace
