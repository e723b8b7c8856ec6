// The reminder program's run: what its Load says, asks and ends with, and the window it
// leaves to be shown.

#include "reminder/form1.h"

#include "common/toolkit/clock_text.h"
#include "common/toolkit/system_menu.h"
#include "common/toolkit/units.h"
#include "tests/reminder/birthday_window_support.h"
#include "tests/support/database_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

using namespace birthday_window_test;
using testing_support::Contact;
using toolkit::Answer;

namespace {

// Runs Form1 against a test database and a fake shell, so that boxes, answers, started addresses
// and exit codes can be compared as plain data. Each test first sets the rows, the date and the
// answers, then calls load, which builds the window and runs its Load. The returned bool says
// whether the window is to be shown; showing it is left to the caller. The window is the last
// member and is therefore destroyed first, while the shell and the database still exist.
struct ProgramRun {
    testing_support::DatabaseFixture db;
    testing_support::FakeShell shell;
    std::unique_ptr<reminder::Form1> window;

    // 5 March is a date whose day and month can be exchanged: the row SWAPPED, born 1990-05-03,
    // would count as a birthday if the two were mixed up.
    ProgramRun() { shell.todayDate = QDate(2025, 3, 5); }
    bool load() {
        window = std::make_unique<reminder::Form1>(db.settings());
        return window->Load();
    }
    // Three birthdays today, stored out of text order, between rows that are not.
    void addBirthdays(const std::string& table) const {
        db.addContact(table, Contact{2, "BINA", "1990-03-05"});
        db.addContact(table, Contact{4, "SWAPPED", "1990-05-03"});
        db.addContact(table, Contact{10, "TARA", "1985-03-05"});
        // Born on the very day of the run: an age of zero still counts as a birthday.
        db.addContact(table, Contact{9, "NEHA", "2025-03-05"});
    }
};

// Boxes are compared as one line each: text, title, icon and buttons.
const std::string kNoRecord = "None of The Persons Celebrating Their Birthday Today ! | No Record ! | information | ok";
const std::string kQuestion =
    "Someone is Celebrating Their Birthday Today ! | Do You Like To See The Record ? | information | yes/no";
// Ordered as text, not by number: "1" sorts before "2" and "2" before "9", so record 10 stands
// ahead of record 2.
const QStringList kTodays = {"10.   TARA", "2.   BINA", "9.   NEHA"};

}  // namespace

TEST(ReminderProgram, WhatARunComesTo) {
    const struct {
        const char* name;
        std::function<void(ProgramRun&)> setUp;
        std::vector<Answer> answers;
        std::vector<std::string> boxes;
        bool shown;
        QStringList listed;
        std::vector<int> ends;
    } cases[] = {
        {"an empty table", [](ProgramRun&) {}, {}, {kNoRecord}, false, {}, {}},
        {"nobody today",
         [](ProgramRun& r) {
             r.db.addContact("reminder", Contact{4, "SWAPPED", "1990-05-03"});
             // The row goes in with today's day and month and then loses its DOB, so only the NULL
             // keeps it from being found.
             r.db.addContact("reminder", Contact{5, "NO DATE", "1990-03-05"});
             r.db.runSql("UPDATE reminder SET DOB = NULL WHERE RecNo = 5");
             r.db.addContact("reminder", Contact{6, "NOT A DATE", "someday"});
         },
         {},
         {kNoRecord},
         false,
         {},
         {}},
        {"birthdays only in the personal table", [](ProgramRun& r) { r.addBirthdays("personal"); }, {}, {kNoRecord}, false,
         {}, {}},
        {"birthdays, answered No", [](ProgramRun& r) { r.addBirthdays("reminder"); }, {Answer::No}, {kQuestion}, false, {},
         {}},
        {"birthdays, answered Yes", [](ProgramRun& r) { r.addBirthdays("reminder"); }, {Answer::Yes}, {kQuestion}, true,
         kTodays, {}},
        {"while Quillory runs",
         [](ProgramRun& r) {
             // A running Quillory does not hold the reminder back, whereas a running copy of the
             // reminder itself, in the next case, does.
             r.shell.running.insert("Quillory");
             r.addBirthdays("reminder");
         },
         {Answer::Yes},
         {kQuestion},
         true,
         kTodays,
         {}},
        {"a second copy, the database gone too",
         [](ProgramRun& r) {
             r.shell.running.insert("reminder");
             r.addBirthdays("reminder");
             // With both files gone, a reading would bring the kFileMissing box and the exit code
             // 1. Neither comes, so the check for a running copy is made before the database is
             // used.
             std::filesystem::remove(r.db.database());
             std::filesystem::remove(r.db.registryFile());
         },
         {},
         {},
         false,
         {},
         {}},
        {"address.mdb missing", [](ProgramRun& r) { std::filesystem::remove(r.db.database()); }, {}, {kFileMissing}, false,
         {}, {1}},
        {"the data source not registered", [](ProgramRun& r) { std::filesystem::remove(r.db.registryFile()); }, {},
         {kFileMissing}, false, {}, {1}},
        {"the table missing", [](ProgramRun& r) { r.db.runSql("DROP TABLE reminder"); }, {}, {kTableMissing}, false, {},
         {1}},
        // A table that cannot be read: another failure, which shows the window unasked.
        {"a reading that fails on the way", [](ProgramRun& r) { r.db.breakTable("reminder"); },
         {},
         {},
         true,
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun r;
        c.setUp(r);
        // The replies must be queued before load, because Load asks its question while it runs.
        r.shell.answers.assign(c.answers.begin(), c.answers.end());
        EXPECT_EQ(r.load(), c.shown);
        EXPECT_EQ(boxLines(r.shell.boxes), c.boxes);
        EXPECT_EQ(r.shell.ends, c.ends);
        // A failed reading passes this line too: its list is empty, but the date must still be
        // filled in.
        if (!c.shown) continue;
        EXPECT_EQ(entries(r.window->List1), c.listed);
        const QString sep = toolkit::dateSeparator();
        // Day before month: 5 March 2025 gives 05, 03 and 2025 around the separator the toolkit
        // reports.
        EXPECT_EQ(r.window->Label3->text(), "05" + sep + "03" + sep + "2025");
        EXPECT_TRUE(toolkit::closeCommandRemoved(r.window.get()));
    }
}

// Someone born on 29 February has a birthday on 28 February of a common year only.
TEST(ReminderProgram, TwentyNinthOfFebruaryByTheYearOfToday) {
    // 2026 has no 29 February, so LEAP joins EVE on the 28th; 2024 has one, so LEAP waits for the
    // 29th. On 1 March only MARCH is listed in both years: the birthday moves back a day, not
    // forward.
    const struct {
        QDate today;
        QStringList listed;
    } cases[] = {
        {QDate(2026, 2, 28), {"3.   LEAP", "4.   EVE"}},
        {QDate(2024, 2, 28), {"4.   EVE"}},
        {QDate(2024, 2, 29), {"3.   LEAP"}},
        {QDate(2026, 3, 1), {"5.   MARCH"}},
        {QDate(2024, 3, 1), {"5.   MARCH"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString());
        ProgramRun r;
        r.shell.todayDate = c.today;
        r.db.addContact("reminder", Contact{3, "LEAP", "1984-02-29"});
        r.db.addContact("reminder", Contact{4, "EVE", "1985-02-28"});
        r.db.addContact("reminder", Contact{5, "MARCH", "1986-03-01"});
        // With birthdays found, Load returns true only after a Yes; a No would stop the test at
        // the assertion below.
        r.shell.answers = {Answer::Yes};
        ASSERT_TRUE(r.load());
        EXPECT_EQ(entries(r.window->List1), c.listed);
    }
}

// A run that answered Yes, with its window shown.
struct ShownWindow : ProgramRun {
    ShownWindow() {
        addBirthdays("reminder");
        shell.answers = {Answer::Yes};
        // A constructor cannot use ASSERT_TRUE, which returns from its function, so a failed load
        // is recorded and construction carries on.
        EXPECT_TRUE(load());
        // Needed before the frames are looked at: isVisible is false for each child of a hidden
        // window.
        window->show();
    }
    reminder::Form1& w() { return *window; }
};

TEST(ReminderProgram, ThePointerOverTheClosingLabelAndTheHomepage) {
    ShownWindow s;
    reminder::Form1& w = s.w();
    const QPoint background(5, 5);
    // Inside the outer frame but off the label: the window's own background.
    const QPoint betweenTheFrames = w.Shape2->geometry().topLeft() + QPoint(2, 2);
    // The steps run in order on one window, so each starts from what the last one left. The labels
    // and the list bring up the inner frame and the closer's second colour. The underline belongs
    // to the homepage alone: it goes when the pointer reaches the e-mail address, while the frame
    // stays.
    const struct {
        const char* step;
        std::function<void()> move;
        bool innerFrame;
        toolkit::ColorRef closerText;
        bool underlined;
    } steps[] = {
        {"at the start", [] {}, false, 0xC00000, false},
        {"onto THANK U !", [&] { moveOver(w.Label8); }, true, 0x0000C0, false},
        {"onto the list's caption", [&] { moveOver(w.Label1); }, true, 0x0000C0, false},
        {"onto the list", [&] { moveOver(w.List1->viewport()); }, true, 0x0000C0, false},
        {"onto the homepage", [&] { moveOver(w.Label7); }, true, 0x0000C0, true},
        {"onto the e-mail address", [&] { moveOver(w.Label6); }, true, 0x0000C0, false},
        {"onto the homepage again", [&] { moveOver(w.Label7); }, true, 0x0000C0, true},
        {"onto the background", [&] { moveOver(&w, background); }, false, 0xC00000, false},
        {"onto THANK U ! again", [&] { moveOver(w.Label8); }, true, 0x0000C0, false},
        {"between the frames", [&] { moveOver(&w, betweenTheFrames); }, false, 0xC00000, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        step.move();
        EXPECT_EQ(w.Shape1->isVisible(), step.innerFrame);
        EXPECT_EQ(toolkit::foreColor(w.Label8), step.closerText);
        EXPECT_EQ(w.Label7->font().underline(), step.underlined);
    }
}

TEST(ReminderProgram, TheHomepageOpensAndOnlyThankYouCloses) {
    ShownWindow s;
    reminder::Form1& w = s.w();
    EXPECT_EQ(w.Label6->toolTip(), w.Label6->text());
    EXPECT_EQ(w.Label7->cursor().hotSpot(), QPoint(5, 0));

    QTest::mouseClick(w.Label7, Qt::LeftButton);
    EXPECT_EQ(s.shell.started, std::vector<QString>{"https://quillory.example.org/"});
    EXPECT_TRUE(w.isVisible());

    // close returns false when the window refuses the close event, so it stays open here and after
    // Escape.
    EXPECT_FALSE(w.close()) << "no Close command";
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());

    QTest::mouseClick(w.Label8, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(s.shell.ends.empty()) << "an ordinary end, by its last window";
}

TEST(ReminderProgram, ThankYouIsInTheMiddleOfItsFrame) {
    ShownWindow s;
    expectCentredInItsFrame(s.w().Label8, s.w().Shape2, 3150);
}

TEST(ReminderProgram, TheKeyboardLeavesThroughThankYouOnly) {
    // The helper gets bare pointers, so this vector keeps each run alive until the test ends. Held
    // by unique_ptr, the runs do not move when the vector grows.
    std::vector<std::unique_ptr<ShownWindow>> runs;
    expectTheKeyboardLeavesOnlyThroughTheCloser(
        [&]() -> QWidget* { return runs.emplace_back(std::make_unique<ShownWindow>())->window.get(); }, "Label8");
}
