// The credits window, opened from the records window's Credits menu in every state.

#include "credits/form4.h"

#include "common/toolkit/maker.h"
#include "common/toolkit/units.h"
#include "credits/credits_window.h"
#include "credits/drawn_line.h"
#include "tests/records/records_fixture.h"
#include "tests/reminder/birthday_window_support.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

using credits::DrawnLine;
using credits::form4;

namespace {

// Opens the records window with the credits window plugged in, and keeps hold of what the menu
// opens through shell.modals.
struct Register : records_test::RecordsWindow {
    Register() {
        db.addContact("reminder", records_test::asha());
        make();
        records::Windows windows;
        // The credits window has to be in the set before setWindows hands it over, and the test
        // does both before the records window shows.
        credits::addCreditsWindow(windows);
        window->setWindows(windows);
        window->showWindow();
    }
    ~Register() {
        // A window that has already closed and been deleted leaves a null pointer here, and
        // deleting null does nothing. The rest go while the records window, their parent, still
        // exists.
        for (const QPointer<QWidget>& modal : shell.modals) delete modal.data();
    }
    // The menu item cred: the credits window it opened, or nothing.
    form4* open() {
        // The count from before the click tells a new window from an older one: if the menu item
        // opens nothing, the result is null and not the window opened last time. The cast also
        // gives null for a window of another class.
        const qsizetype before = shell.modals.size();
        window->cred->trigger();
        return shell.modals.size() > before ? qobject_cast<form4*>(shell.modals.back().data()) : nullptr;
    }
};

// A move of the pointer to `at`, within `widget`, delivered as the desktop does.
void moveTo(QWidget* widget, QPoint at) { birthday_window_test::moveOver(widget, at); }

// Where a line lies across its length, in pixels.
int across(const DrawnLine* line) { return line->horizontal() ? line->y() : line->x(); }

struct Frame {
    int line5, line6, line7, line8;  // in twips, as designed
};
constexpr Frame kRest{2475, 1860, 3900, 3285};
// Each line moves 120 twips, from 60 outside the inner box to 60 inside it. Line5 goes from 2475
// to 2355 around Line2 at 2415, Line6 from 1860 to 1980 around Line1 at 1920; Line7 and Line8 do
// the same around Line4 and Line3.
constexpr Frame kHover{2355, 1980, 3780, 3405};

void expectFrame(const form4& f, const Frame& frame) {
    EXPECT_EQ(across(f.Line5), toolkit::px(frame.line5));
    EXPECT_EQ(across(f.Line6), toolkit::px(frame.line6));
    EXPECT_EQ(across(f.Line7), toolkit::px(frame.line7));
    EXPECT_EQ(across(f.Line8), toolkit::px(frame.line8));
}

// The inner box, which never moves.
void expectInnerBox(const form4& f) {
    // The ends are turned into pixels one by one and then subtracted, since converting the length
    // in one go could round differently. The 1 added counts both end pixels.
    EXPECT_EQ(f.Line1->geometry(), QRect(toolkit::px(1920), toolkit::px(3360), 1, toolkit::px(3840) - toolkit::px(3360) + 1));
    EXPECT_EQ(across(f.Line2), toolkit::px(2415));
    EXPECT_EQ(across(f.Line3), toolkit::px(3345));
    EXPECT_EQ(across(f.Line4), toolkit::px(3840));
}

// A spot on the bare window: level with the OK box, but far to the left of the frame, whose
// leftmost line rests at 1860.
QPoint background() { return QPoint(toolkit::px(300), toolkit::px(3600)); }

}  // namespace

TEST(CreditsWindow, OpensModallyOverTheRecordsWindowInEveryState) {
    const struct {
        const char* name;
        std::function<void(records::form1&)> enter;
    } cases[] = {
        {"browse", [](records::form1&) {}},
        {"add", [](records::form1& w) { w.Command5->click(); }},
        {"modify", [](records::form1& w) { w.Command6->click(); }},
    };
    // Every case gets a fresh Register, so an entry begun in one state cannot carry over into the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Register r;
        c.enter(*r.window);
        form4* f = r.open();
        ASSERT_TRUE(f);
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(r.window->form4.data(), f);
        EXPECT_EQ(f->objectName(), "form4");
        EXPECT_EQ(f->windowTitle(), "Credits !");
        EXPECT_TRUE(f->isWindow());
        EXPECT_TRUE(f->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(f->parentWidget(), r.window.get()) << "a dialog of the records window, out of the taskbar";
        EXPECT_EQ(f->size(), QSize(toolkit::px(4110), toolkit::px(4110)));
        EXPECT_EQ(toolkit::backColor(f), 0x000040u);
        EXPECT_TRUE(r.shell.boxes.empty());
    }
}

TEST(CreditsWindow, ShowsTheTextsAndNeverTheMobileNumber) {
    Register r;
    form4* f = r.open();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Label1->text(), "Credits");
    EXPECT_EQ(f->Label8->text(), "Email Id :");
    EXPECT_EQ(f->Label9->text(), maker::kEmail);
    EXPECT_EQ(f->Label9->toolTip(), maker::kEmail);
    EXPECT_EQ(f->Label10->text(), "Homepage :");
    EXPECT_EQ(f->Label11->text(), maker::kHomepage);
    EXPECT_EQ(f->Label11->toolTip(), maker::kHomepageToolTip);
    EXPECT_EQ(f->Label11->cursor().hotSpot(), QPoint(12, 1));
    EXPECT_EQ(f->Label12->text(), "OK");
    EXPECT_TRUE(f->Label5->text().isEmpty());
    EXPECT_EQ(toolkit::foreColor(f->Label11), 0xFF8080u);
    EXPECT_EQ(toolkit::foreColor(f->Label1), 0xC0C0FFu);
    EXPECT_EQ(toolkit::foreColor(f->Label2), 0xC0E0FFu);
    // The label does hold its text; what counts is that it stays hidden. The moves below are those
    // that swap the faces and shift the frame, so a handler that showed it along the way would be
    // caught.
    EXPECT_TRUE(f->Label7->text().startsWith("Mobile Number : "));

    EXPECT_FALSE(f->Label7->isVisible());
    moveTo(f, background());
    moveTo(f->Image1, QPoint(5, 5));
    moveTo(f->Label12, QPoint(2, 2));
    EXPECT_FALSE(f->Label7->isVisible()) << "nothing shows it";
}

TEST(CreditsWindow, EnterClosesItAndNoOtherKeyDoes) {
    const struct {
        const char* name;
        Qt::Key key;
        bool closes;
    } cases[] = {
        {"Return", Qt::Key_Return, true}, {"keypad Enter", Qt::Key_Enter, true}, {"Escape", Qt::Key_Escape, false},
        {"Space", Qt::Key_Space, false},  {"letter O", Qt::Key_O, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Register r;
        // A QPointer turns null when its window is deleted, so isNull below tells that the window
        // is gone and not merely hidden.
        QPointer<form4> f = r.open();
        ASSERT_TRUE(f);
        QTest::keyClick(f.data(), c.key);
        // Lets the event loop run, so that a deletion put off until then has happened before the
        // pointer is read.
        QTest::qWait(0);
        EXPECT_EQ(f.isNull(), c.closes);
        if (f) {
            EXPECT_TRUE(f->isVisible());
        }
        EXPECT_TRUE(r.window->isVisible()) << "the records window carries on";
    }
}

TEST(CreditsWindow, AClickOnOkOrItsBoxClosesIt) {
    // Label12 carries the text "OK" and Label5 is the empty box around it; both have to react, or
    // a click beside the letters would do nothing.
    for (const char* name : {"Label12", "Label5"}) {
        SCOPED_TRACE(name);
        Register r;
        QPointer<form4> f = r.open();
        ASSERT_TRUE(f);
        QLabel* ok = f->findChild<QLabel*>(name);
        ASSERT_TRUE(ok);
        QTest::mouseClick(ok, Qt::LeftButton, {}, QPoint(2, 2));
        QTest::qWait(0);
        EXPECT_TRUE(f.isNull());
        EXPECT_TRUE(r.window->isVisible());
    }
}

TEST(CreditsWindow, TheFrameAroundOkMovesInsideOnItAndBackOutsideOnTheBackground) {
    Register r;
    form4* f = r.open();
    ASSERT_TRUE(f);
    expectFrame(*f, kRest);
    // Back and forth, twice, over both controls of the box.
    const struct {
        const char* name;
        QWidget* target;
        QPoint at;
        Frame frame;
    } steps[] = {
        {"onto OK", f->Label12, QPoint(2, 2), kHover},
        {"background", f, background(), kRest},
        {"onto the empty box", f->Label5, QPoint(1, 1), kHover},
        {"a label that is not OK", f->Label2, QPoint(2, 2), kHover},
        {"background again", f, background(), kRest},
    };
    // The steps share one window and build on each other. Label2 expects the hover frame because
    // the step before left it so: moving onto another label changes nothing, and the background
    // brings the lines back.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        moveTo(s.target, s.at);
        expectFrame(*f, s.frame);
        expectInnerBox(*f);
    }
    EXPECT_TRUE(f->isVisible()) << "a move never closes";
}

TEST(CreditsWindow, TheFacesSwapOnThePointer) {
    Register r;
    form4* f = r.open();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Image1->geometry(), f->Image2->geometry()) << "one place";
    EXPECT_EQ(f->Image1->pixmap().size(), QSize(32, 32));
    EXPECT_EQ(f->Image2->pixmap().size(), QSize(32, 32));
    const struct {
        const char* name;
        QWidget* target;
        QPoint at;
        bool laughing;
    } steps[] = {
        {"at opening", nullptr, {}, true},
        {"onto the face", f->Image1, QPoint(10, 10), false},
        {"resting on the smiling face", f->Image2, QPoint(12, 12), false},
        {"onto OK", f->Label12, QPoint(2, 2), false},
        {"background", f, background(), true},
        {"onto the face again", f->Image1, QPoint(10, 10), false},
    };
    // The order matters here too: after the face has changed, moving onto OK keeps it changed, and
    // the background restores it. Image2 lies exactly where Image1 was, so a pointer at rest is
    // then over Image2, which must not swap them back.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        // The first step has no target: it checks the state at opening, before the pointer has
        // moved.
        if (s.target) moveTo(s.target, s.at);
        EXPECT_EQ(f->Image1->isVisible(), s.laughing);
        EXPECT_EQ(f->Image2->isVisible(), !s.laughing);
    }
}

TEST(CreditsWindow, TheHomepageGoesToTheStartCommandAndTheWindowStays) {
    Register r;
    QPointer<form4> f = r.open();
    ASSERT_TRUE(f);
    QTest::mouseClick(f->Label9, Qt::LeftButton);
    EXPECT_TRUE(r.shell.started.empty()) << "the e-mail address opens nothing";
    QTest::mouseClick(f->Label11, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::qWait(0);
    // Stops the test here if nothing was started, as the next line reads the first entry.
    ASSERT_EQ(r.shell.started.size(), 1u);
    EXPECT_EQ(r.shell.started[0], maker::kHomepageAddress);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->isVisible());
}

TEST(CreditsWindow, ExitUnloadsIt) {
    Register r;
    QPointer<form4> f = r.open();
    ASSERT_TRUE(f);
    r.window->Command10->click();
    QTest::qWait(0);
    EXPECT_TRUE(f.isNull());
    // The records window is hidden but not deleted, since the Register still owns it and can be
    // asked.
    EXPECT_FALSE(r.window->isVisible());
}
