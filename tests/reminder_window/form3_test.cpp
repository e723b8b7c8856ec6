// The records window's list of today's birthdays, opened with Ctrl+R in either mode.

#include "reminder_window/form3.h"

#include "common/toolkit/clock_text.h"
#include "common/toolkit/system_menu.h"
#include "common/toolkit/units.h"
#include "reminder_window/reminder_window.h"
#include "tests/records/records_fixture.h"
#include "tests/reminder/birthday_window_support.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace birthday_window_test;
using records_test::Contact;
using reminder_window::Form3;

namespace {

// Opens the reminder window from the records window through its Ctrl+R action and checks what it
// lists, how it looks and how it closes or fails. Each test builds a Register, calls startIn and
// then open, in that order, because open triggers an action of the window that startIn made. The
// text of Label45 picks the table: 10 for the public one, 11 for the personal one. Opened windows
// are collected in the shell's modals, from which open takes its result and the destructor deletes
// what is left.
struct Register : records_test::RecordsWindow {
    // A birthday today (22 December) in each table, and one that is not.
    Register() {
        db.addContact("reminder", Contact{9, "NINE", "1970-12-22"});
        db.addContact("reminder", Contact{10, "TEN", "2001-12-22"});
        db.addContact("reminder", Contact{11, "NOT TODAY", "2001-12-21"});
        db.addContact("personal", Contact{3, "PERSONAL", "1999-12-22"});
    }
    // A window left open would outlive the records window it reads.
    ~Register() {
        // A window already destroyed has left a null QPointer, and deleting null does nothing.
        for (const QPointer<QWidget>& modal : shell.modals) delete modal.data();
    }
    // The records window as main starts it, in the mode of `flag`.
    void startIn(const char* flag) {
        make();
        records::Windows windows;
        reminder_window::addReminderWindow(windows, db.settings());
        window->setWindows(windows);
        window->showWindow();
        window->Label45->setText(QLatin1String(flag));
        // Whatever the start has said is dropped, so the boxes compared later come from what the
        // test does next.
        shell.boxes.clear();
    }
    // Ctrl+R: the reminder window it opened, or nothing.
    Form3* open() {
        // The count before the trigger tells a newly opened window from one left by an earlier
        // call, which must not be returned when Ctrl+R opens nothing.
        const qsizetype before = shell.modals.size();
        window->vtrem->trigger();
        return shell.modals.size() > before ? qobject_cast<Form3*>(shell.modals.back().data()) : nullptr;
    }
};

// The day these tests run on, 22 December 2026, as the window writes it: day, month, year.
QString today() {
    const QString sep = toolkit::dateSeparator();
    return "22" + sep + "12" + sep + "2026";
}

}  // namespace

TEST(ReminderWindow, ListsTheTableOfTheMode) {
    // In the last case record 11, born on the 21st, stays in the table: there is a row but none
    // for today, and the window still opens, with an empty list and no message. In the first, 10
    // comes before 9 because the entries are ordered as text.
    const struct {
        const char* name;
        const char* flag;
        std::function<void(Register&)> setUp;
        QString caption;
        toolkit::ColorRef colour;
        QStringList listed;
    } cases[] = {
        {"public", "10", [](Register&) {}, "Public Quillory - Reminder !", 0x404000, {"10.   TEN", "9.   NINE"}},
        {"personal", "11", [](Register&) {}, "Personal Quillory - Reminder !", 0x694525, {"3.   PERSONAL"}},
        {"public, nobody today", "10", [](Register& r) { r.db.runSql("DELETE FROM reminder WHERE RecNo < 11"); },
         "Public Quillory - Reminder !", 0x404000, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Register r;
        c.setUp(r);
        r.startIn(c.flag);
        Form3* form = r.open();
        ASSERT_TRUE(form);
        EXPECT_TRUE(r.shell.boxes.empty());
        EXPECT_EQ(form->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(form->windowTitle(), c.caption);
        EXPECT_EQ(entries(form->List1), c.listed);
        EXPECT_EQ(form->Label3->text(), today());
        // The element type is spelled out because the form and its labels are pointers to
        // different classes, from which no single list type could be deduced.
        for (QWidget* part : std::initializer_list<QWidget*>{form, form->Label1, form->Label2, form->Label3, form->Label4})
            EXPECT_EQ(toolkit::backColor(part), c.colour) << part->objectName().toStdString();
        EXPECT_EQ(toolkit::backColor(form->List1), 0xC0C0FFu) << "the list keeps its own colour";
        EXPECT_EQ(toolkit::backColor(form->Text1), 0xC0E0FFu) << "the heading box keeps its own colour";
        EXPECT_FALSE(form->close()) << "no Close command";
        EXPECT_TRUE(form->isVisible());
    }
}

TEST(ReminderWindow, ThankYouClosesItAndEveryOpeningReadsTheTableAnew) {
    Register r;
    r.startIn("10");
    // A QPointer turns null when its object is deleted, so it tells a destroyed window from one
    // that is only hidden.
    QPointer<Form3> first = r.open();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->List1->count(), 2);
    QTest::mouseClick(first->Label4, Qt::LeftButton);
    // A deletion on closing waits for the event loop; qWait lets it happen before the pointer is
    // tested.
    QTest::qWait(0);
    EXPECT_FALSE(first) << "gone with its closing";
    EXPECT_TRUE(r.window->isVisible());

    // Added after the first window is gone, so TWELVE can appear only if the second opening reads
    // the table again. As text, 12 falls between 10 and 9.
    r.db.addContact("reminder", Contact{12, "TWELVE", "1980-12-22"});
    Form3* second = r.open();
    ASSERT_TRUE(second);
    EXPECT_EQ(entries(second->List1), QStringList({"10.   TEN", "12.   TWELVE", "9.   NINE"}));
    EXPECT_TRUE(r.shell.ends.empty());
}

TEST(ReminderWindow, WaitsWhileAnEntryIsUnderWay) {
    Register r;
    r.startIn("10");
    // After this click Ctrl+R adds no modal window and open returns null, until Command9 ends the
    // entry.
    r.window->Command5->click();
    EXPECT_FALSE(r.open());
    r.window->Command9->click();
    EXPECT_TRUE(r.open());
}

TEST(ReminderWindow, AMissingFileOrTableEndsTheProgram) {
    // A missing file or table gives one message and the exit code 1, and no window opens. A
    // reading that fails in another way gives neither message nor exit code.
    const struct {
        const char* name;
        const char* flag;
        std::function<void(Register&)> breakIt;
        std::vector<std::string> boxes;
        bool opens;
        std::vector<int> ends;
    } cases[] = {
        {"address.mdb missing", "10", [](Register& r) { std::filesystem::remove(r.db.database()); }, {kFileMissing},
         false, {1}},
        {"the personal table missing", "11", [](Register& r) { r.db.runSql("DROP TABLE personal"); },
         {kTableMissing}, false, {1}},
        // Another failure: no message, and the window opens with what it has.
        {"a reading that fails on the way", "11",
         [](Register& r) { r.db.breakTable("personal"); },
         {}, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Register r;
        r.startIn(c.flag);
        // Broken only after the start, so the records window comes up as usual and the failure
        // meets the reading that Ctrl+R makes.
        c.breakIt(r);
        Form3* form = r.open();
        EXPECT_EQ(boxLines(r.shell.boxes), c.boxes);
        EXPECT_EQ(r.shell.ends, c.ends);
        ASSERT_EQ(form != nullptr, c.opens);
        // Only the failed reading gets past this line, and it runs in personal mode, which is why
        // the caption below can be a fixed text. Date and caption are filled in although the list
        // has no rows.
        if (!form) continue;
        EXPECT_EQ(form->List1->count(), 0);
        EXPECT_EQ(form->Label3->text(), today());
        EXPECT_EQ(form->windowTitle(), "Personal Quillory - Reminder !");
    }
}

TEST(ReminderWindow, ThePointerOverThankYou) {
    Register r;
    r.startIn("10");
    Form3* form = r.open();
    ASSERT_TRUE(form);
    // The closer's text starts in the same colour it has under the pointer and takes the other one
    // only once the pointer has been over the background. The first and fourth steps therefore
    // expect different colours, though the inner frame is hidden in both.
    const struct {
        const char* step;
        std::function<void()> move;
        bool innerFrame;
        toolkit::ColorRef closerText;
    } steps[] = {
        {"at the start", [] {}, false, 0xC0FFC0},
        {"onto THANK U !", [&] { moveOver(form->Label4); }, true, 0xC0FFC0},
        {"onto the list's caption", [&] { moveOver(form->Label1); }, true, 0xC0FFC0},
        {"onto the background", [&] { moveOver(form, QPoint(5, 5)); }, false, 0xFFFFC0},
        {"onto THANK U ! again", [&] { moveOver(form->Label4); }, true, 0xC0FFC0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        step.move();
        EXPECT_EQ(form->Shape1->isVisible(), step.innerFrame);
        EXPECT_EQ(toolkit::foreColor(form->Label4), step.closerText);
    }
}

TEST(ReminderWindow, ThankYouIsInTheMiddleOfItsFrame) {
    Register r;
    r.startIn("10");
    Form3* form = r.open();
    ASSERT_TRUE(form);
    expectCentredInItsFrame(form->Label4, form->Shape2, 2430);
}

TEST(ReminderWindow, TheKeyboardLeavesThroughThankYouOnly) {
    std::vector<std::unique_ptr<Register>> registers;
    expectTheKeyboardLeavesOnlyThroughTheCloser(
        [&]() -> QWidget* {
            // The reference stays good when the vector grows, since only the unique_ptrs move.
            Register& r = *registers.emplace_back(std::make_unique<Register>());
            r.startIn("10");
            return r.open();
        },
        "Label4");
    // Each Register is still alive here, so its records window can be checked after the reminder
    // window has been left.
    for (const auto& r : registers) EXPECT_TRUE(r->window->isVisible()) << "the records window carries on";
}
