// Today's copy at each day's first start, the rotation of the older ones by the day given
// (any day: the clock is the caller's), and failures that never cost an older copy.

#include "common/data/daily_backups.h"
#include "common/data/error.h"
#include "common/files/temp_files.h"
#include "tests/data/data_folder.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using data_tests::DataFolder;
using data_tests::RawFile;
using Names = std::vector<std::string>;
using std::chrono::sys_days;

// "2026-12-22" gives year 2026, month 12, day 22. A text that does not parse is recorded as a test
// failure, and the function goes on with zeros for what is missing. Whether such a day exists in
// the calendar is not checked.
data::Day dayOf(const std::string& text) {
    int y = 0;
    unsigned m = 0, d = 0;
    EXPECT_EQ(std::sscanf(text.c_str(), "%d-%u-%u", &y, &m, &d), 3) << text;
    return {std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)};
}

// "first..last" as every day from first to last; a plain day as itself.
std::vector<data::Day> daysOf(const std::vector<std::string>& texts) {
    // "2026-11-29..2026-12-02" gives four days, both ends included and across the month's end; a
    // range whose last day lies before its first gives none.
    std::vector<data::Day> days;
    for (const std::string& text : texts) {
        const std::size_t range = text.find("..");
        if (range == std::string::npos) {
            days.push_back(dayOf(text));
            continue;
        }
        // A year_month_day cannot be advanced by days, so the loop counts in sys_days. The `+ 2`
        // steps over the two dots.
        for (sys_days d{dayOf(text.substr(0, range))}; d <= sys_days{dayOf(text.substr(range + 2))}; d += std::chrono::days(1))
            days.emplace_back(d);
    }
    return days;
}

// The file names expected for these days, sorted like the result of namesIn so that the two can be
// compared directly. Because month and day are padded with zeros, the order by name is also the
// order by date.
Names copyNames(const std::vector<std::string>& texts) {
    Names names;
    for (const data::Day day : daysOf(texts)) {
        char name[32];
        std::snprintf(name, sizeof name, "address-%04d-%02u-%02u.mdb", static_cast<int>(day.year()),
                      static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A directory is listed in no particular order, hence the sort. Everything in the folder is named,
// hidden files and subfolders included, so a temporary file left behind makes a comparison fail.
Names namesIn(const fs::path& folder) {
    Names names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Opens the copy as a database of its own. integrity_check answers with the single row "ok" when
// it finds no damage; the count is compared as text because rows gives text.
bool isWholeCopy(const fs::path& copy, const std::string& rows) {
    RawFile raw(copy);
    return raw.rows("PRAGMA integrity_check") == Names{"ok"} && raw.rows("SELECT count(*) FROM reminder") == Names{rows};
}

// A delivered file with 20 contacts, and its backup folder.
struct Folder {
    // Twenty contacts give the copies a known count: a copy that still has 20 after the live file
    // has grown is the earlier one.
    Folder() { f.seed(1, 20); }
    // Only the path; the folder is not there until a test or a backup makes it.
    fs::path backups() const { return f.folder() / "backups"; }
    // Older copies put there by hand, as earlier days' starts would have made them.
    void placeCopies(const std::vector<std::string>& days) const {
        // An existing folder is no error here. The copies placed in it are all of the live file as
        // it is now and differ only in their names.
        fs::create_directory(backups());
        for (const std::string& name : copyNames(days)) fs::copy_file(f.database(), backups() / name);
    }

    DataFolder f;
};

// Each case starts the program on its days in turn, then looks at which copies are left.
TEST(DailyBackups, RotationKeepsTheSevenNewestAndTheNewestOfFourOlderWeeks) {
    // The 40 days show the rule. On 30 December the seven newest are the 24th to the 30th. They
    // already stand for the weeks of the 21st and the 28th, so the 21st to 23rd go. The next four
    // weeks back keep their newest copy, the Sundays 20, 13 and 6 December and 29 November; 22
    // November would be a fifth week and goes. In the case with gaps, four weeks are counted among
    // those that have copies, which is how 15 October stays and 1 October does not.
    const struct {
        const char* name;
        std::vector<std::string> starts;
        std::vector<std::string> kept;
    } cases[] = {
        {"a week of starts: all kept", {"2026-12-01..2026-12-07"}, {"2026-12-01..2026-12-07"}},
        {"40 days in a row: the last 7, then each older week's Sunday, four of them",
         {"2026-11-21..2026-12-30"},
         {"2026-11-29", "2026-12-06", "2026-12-13", "2026-12-20", "2026-12-24..2026-12-30"}},
        {"gaps of days and weeks: a week without a copy counts for nothing",
         {"2026-10-01", "2026-10-15", "2026-11-02", "2026-11-03", "2026-11-10", "2026-11-20", "2026-11-25",
          "2026-12-01", "2026-12-02", "2026-12-09", "2026-12-20", "2026-12-21", "2026-12-22"},
         {"2026-10-15", "2026-11-03", "2026-11-10", "2026-11-20", "2026-11-25", "2026-12-01", "2026-12-02",
          "2026-12-09", "2026-12-20..2026-12-22"}},
        {"ISO week 53 of 2020 runs into 2021: one weekly copy for it",
         {"2020-12-21", "2020-12-24", "2020-12-29", "2020-12-31", "2021-01-02", "2021-01-11..2021-01-17"},
         {"2020-12-24", "2021-01-02", "2021-01-11..2021-01-17"}},
        {"a week already among the seven gets no weekly copy",
         {"2026-12-07..2026-12-16"},  // Monday to the next week's Wednesday
         {"2026-12-10..2026-12-16"}},
        {"the clock set back: the later copies stay, today's is made",
         {"2026-12-10..2026-12-16", "2026-12-01"},
         {"2026-12-01", "2026-12-10..2026-12-16"}},
        {"the clock set back, then right again",
         {"2026-12-10..2026-12-16", "2026-12-01", "2026-12-17"},
         {"2026-12-01", "2026-12-11..2026-12-17"}},
        {"a second start on the same day", {"2026-12-01", "2026-12-01"}, {"2026-12-01"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DataFolder folder;
        // Each start rotates what the earlier ones left, so `kept` is the result of trimming day
        // after day and not of one rotation over all the days.
        for (const data::Day day : daysOf(c.starts)) data::makeDailyBackup(folder.database(), day);
        EXPECT_EQ(namesIn(folder.folder() / "backups"), copyNames(c.kept));
    }
}

// The copy's count, modes and inode are noted after the first start and compared after the second,
// with the live file changed in between.
TEST(DailyBackups, TodaysCopyIsWholeWithTheModesAndASecondStartMakesNothingNew) {
    const Folder t;
    const DataFolder& f = t.f;
    const data::Day today = dayOf("2026-12-22");
    EXPECT_EQ(data::makeDailyBackup(f.database(), today), data::DailyCopy::Made);
    const fs::path copy = t.backups() / "address-2026-12-22.mdb";
    EXPECT_EQ(data::dailyBackupOf(f.database(), today), copy);
    EXPECT_TRUE(isWholeCopy(copy, "20"));
    struct stat folder {}, made {};
    ASSERT_EQ(::stat(t.backups().c_str(), &folder), 0);
    ASSERT_EQ(::stat(copy.c_str(), &made), 0);
    // The mask drops the file type bits that st_mode also holds and keeps the permissions with the
    // setuid, setgid and sticky bits. Only the owner may enter the folder or read a copy.
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    EXPECT_EQ(made.st_mode & 07777, 0600u);

    // What a copy that was killed left, under its temporary name: gone at the next start,
    // though that start makes no copy.
    std::string dead = files::tempFilePattern(copy);
    (void)files::createLocked(dead);  // closed at once: its writer is gone
    // The live file now has 30 contacts, so a copy made anew would no longer count 20.
    f.seed(21, 30);
    EXPECT_EQ(data::makeDailyBackup(f.database(), today), data::DailyCopy::AlreadyThere);
    struct stat again {};
    ASSERT_EQ(::stat(copy.c_str(), &again), 0);
    // The same inode number shows that the file itself stayed, and that no new one was renamed
    // over it.
    EXPECT_EQ(again.st_ino, made.st_ino);
    EXPECT_TRUE(isWholeCopy(copy, "20")) << "the morning's copy is not replaced";
    EXPECT_EQ(namesIn(t.backups()), Names{"address-2026-12-22.mdb"});
}

// The names in `others` each miss the pattern in one way: a capital letter, something after the
// ending, an impossible date, a missing zero, missing dashes. Rotation over three months must pass
// them all by.
TEST(DailyBackups, OnlyTheCopiesOwnNamesAreEverRemoved) {
    const Folder t;
    const DataFolder& f = t.f;
    const Names others = {"Address-2026-01-01.mdb",
                          "address-2026-01-01.mdb.bak",
                          "address-2026-02-30.mdb",  // no such day
                          "address-2026-1-01.mdb",
                          "address-20260101.mdb",
                          "address-before-restore-20260101-101010.mdb",
                          "notes.txt"};
    fs::create_directory(t.backups());
    // Real databases, so that nothing but the name can tell them from the daily copies.
    for (const std::string& name : others) fs::copy_file(f.database(), t.backups() / name);
    // Of the copies' names, yet no copy: a link (left as it is, never followed) and a folder.
    fs::create_directory_symlink(f.folder(), t.backups() / "address-2025-12-30.mdb");
    // Its date is older than every start below, so by name alone rotation would choose it; being a
    // folder, it has to stay.
    fs::create_directory(t.backups() / "address-2025-12-31.mdb");

    // The first of these 90 starts makes address-2026-01-01.mdb, which rotation later removes
    // while the .bak of the same name stays.
    for (const data::Day day : daysOf({"2026-01-01..2026-03-31"})) data::makeDailyBackup(f.database(), day);

    // The seven newest run from 25 to 31 March and cover the week that ends on Sunday the 29th.
    // The four older weeks before it end on 22, 15, 8 and 1 March.
    Names expected = copyNames({"2026-03-01", "2026-03-08", "2026-03-15", "2026-03-22", "2026-03-25..2026-03-31"});
    expected.insert(expected.end(), others.begin(), others.end());
    expected.insert(expected.end(), {"address-2025-12-30.mdb", "address-2025-12-31.mdb"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(t.backups()), expected);
    EXPECT_TRUE(fs::exists(f.database())) << "the link's target";
}

// Each case breaks the start of the day's copy; the older copies, which that day's rotation
// would thin out, are all kept, nothing is left behind, and the live file is as it was.
TEST(DailyBackups, ACopyThatCannotBeMadeKeepsEveryOlderCopy) {
    // Thirty copies are far more than the eleven that rotation leaves at most, so a rotation run
    // in spite of the failure would show at once.
    const std::vector<std::string> older = {"2026-11-01..2026-11-30"};
    const struct {
        const char* name;
        std::function<void(const Folder&)> breakIt;
    } cases[] = {
        {"today's name taken by a folder", [](const Folder& t) { fs::create_directory(t.backups() / "address-2026-12-01.mdb"); }},
        {"today's name taken by a link",
         [](const Folder& t) { fs::create_symlink(t.f.folder() / "elsewhere.mdb", t.backups() / "address-2026-12-01.mdb"); }},
        {"the stop asked for before the copy", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Folder t;
        t.placeCopies(older);
        std::stop_source stop;
        // An empty function marks the stop case; calling it would throw, so it is tested first.
        if (c.breakIt) {
            c.breakIt(t);
        } else {
            // Requested before the call, so the token already reports the stop when the backup
            // begins.
            stop.request_stop();
        }
        // Listed after the breakage, so the folder or link in the way belongs to what must still
        // be there afterwards.
        const Names before = namesIn(t.backups());
        const std::string live = testing_support::readFile(t.f.database());
        EXPECT_THROW(data::makeDailyBackup(t.f.database(), dayOf("2026-12-01"), stop.get_token()), data::Error);
        EXPECT_EQ(namesIn(t.backups()), before);
        EXPECT_EQ(testing_support::readFile(t.f.database()), live);
        // The link points to a file that does not exist; a copy written through it would have
        // created that file.
        EXPECT_FALSE(fs::exists(t.f.folder() / "elsewhere.mdb"));
    }
}

// The backup folder must be a real directory. In the two link cases the target lies in or at
// `elsewhere`, so anything written through the link would turn up there.
TEST(DailyBackups, ABackupFolderThatIsNoFolderIsRefusedAndNeverFollowed) {
    const struct {
        const char* name;
        std::function<void(const fs::path& backups, const fs::path& elsewhere)> make;
    } cases[] = {
        {"a file", [](const fs::path& b, const fs::path&) { std::ofstream(b) << "not a folder"; }},
        {"a link to a folder", [](const fs::path& b, const fs::path& e) { fs::create_directory_symlink(e, b); }},
        {"a dangling link", [](const fs::path& b, const fs::path& e) { fs::create_symlink(e / "gone", b); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DataFolder folder;
        const fs::path elsewhere = folder.folder() / "elsewhere";
        fs::create_directory(elsewhere);
        c.make(folder.folder() / "backups", elsewhere);
        EXPECT_THROW(data::makeDailyBackup(folder.database(), dayOf("2026-12-01")), data::Error);
        EXPECT_EQ(namesIn(elsewhere), Names{});
    }
}

// SQLite by default creates a database that is missing when it opens it. Here the missing file
// must stay missing, and the backup folder must not be made for it either.
TEST(DailyBackups, AMissingFileMakesNothing) {
    const Folder t;
    const DataFolder& f = t.f;
    fs::remove(f.database());
    EXPECT_THROW(data::makeDailyBackup(f.database(), dayOf("2026-12-01")), data::Error);
    EXPECT_FALSE(fs::exists(f.database()));
    EXPECT_FALSE(fs::exists(t.backups()));
}

// A full disk, for real: in a child whose file size limit is below the copy's size, every
// write past it fails with EFBIG as a full disk's fails with ENOSPC.
TEST(DailyBackups, AFullDiskKeepsTheOlderCopiesAndTheLiveFileAndIsToldOnce) {
    const Folder t;
    const DataFolder& f = t.f;
    f.seed(21, 3000);
    // hex of 200 random bytes is 400 characters, so 3000 rows hold about 1.2 million characters,
    // well above the child's limit of 100000 bytes.
    f.exec("UPDATE reminder SET Address = hex(randomblob(200))");
    t.placeCopies({"2026-11-01..2026-11-30"});
    const std::string live = testing_support::readFile(f.database());
    // Makes sure the copy cannot fit under the limit; with a smaller file the backup would succeed
    // and the test would show nothing.
    ASSERT_GT(live.size(), 200000u);
    const Names before = namesIn(t.backups());
    // Runs one start in a child, because the lowered limit lasts as long as the process and would
    // hamper the tests after it. The child succeeds only if the backup failed and its `tell`
    // matches `told`.
    const auto onFullDisk = [&](const char* day, bool told) {
        return testing_support::runInChild(
            [&] {
                // By default SIGXFSZ kills a process that writes past the limit; when it is
                // ignored, the write returns EFBIG and the backup code can deal with it.
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit small{100000, 100000};
                if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return false;
                const data::DailyBackupOutcome outcome = data::runDailyBackup(f.database(), dayOf(day));
                return outcome.failure.has_value() && outcome.tell == told;
            },
            std::chrono::seconds(60));
    };
    // Run after each failed start: the same thirty names, and the live file the same byte for
    // byte.
    const auto checkKept = [&] {
        EXPECT_EQ(namesIn(t.backups()), before) << "no copy removed, no temporary file left";
        EXPECT_EQ(testing_support::readFile(f.database()), live);
    };
    const testing_support::ChildRun first = onFullDisk("2026-12-01", true);
    EXPECT_TRUE(first.finished && first.succeeded) << "the first failure is to be told";
    checkKept();
    // This is a new process, so the fact that the failure was already told must be kept outside
    // the first one. checkKept shows that it is not kept as an extra file in the backup folder.
    const testing_support::ChildRun second = onFullDisk("2026-12-01", false);
    EXPECT_TRUE(second.finished && second.succeeded) << "the same failure at the next start is not told again";
    checkKept();

    // Runs in the test process itself, where no limit was set, so the day's copy can now be made.
    const data::DailyBackupOutcome made = data::runDailyBackup(f.database(), dayOf("2026-12-01"));
    EXPECT_FALSE(made.failure) << *made.failure;
    EXPECT_TRUE(isWholeCopy(t.backups() / "address-2026-12-01.mdb", "3000"));
    // Of 31 copies, the seven newest are 25 November to 1 December. The four older weeks keep 22,
    // 15, 8 and 1 November, which makes eleven.
    EXPECT_EQ(namesIn(t.backups()).size(), 11u) << "rotated once the copy is made";
    const testing_support::ChildRun later = onFullDisk("2026-12-02", true);
    EXPECT_TRUE(later.finished && later.succeeded) << "after a copy was made, a failure is told again";
}

}  // namespace
