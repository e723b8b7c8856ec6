/*
 * Checks the records window as a user meets it: its layout and colours, the focus order, the
 * clock, the ways to leave, and the menu and toolbar, which act through the window's buttons. Rows
 * are stored first, then the window is started over them, and the tests click, type or call Load
 * and read the result back from labels and widget states. Message boxes, today's date and the time
 * come from the fixture's shell, so a test sets or inspects them without a real dialog or clock.
 * Tests that change the data behind the window must make it load or count again before the change
 * shows.
 */
#include "tests/records/records_fixture.h"

#include "common/toolkit/clock_text.h"
#include "common/toolkit/multi_line_box.h"
#include "common/toolkit/system_menu.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

using namespace records_test;

namespace {

struct StartedWindow : RecordsWindow {
    StartedWindow() {
        db.addContact("reminder", asha());
        db.addContact("reminder", ravi());
        start();
        // The keyboard and focus tests need an active window, since Qt gives the keyboard focus to
        // widgets of the active window. A constructor cannot hold an ASSERT, so a failure here is
        // recorded and the test goes on.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    records::form1& w() { return *window; }
};

}  // namespace

TEST(RecordsWindow, LayoutAsDesigned) {
    StartedWindow s;
    records::form1& w = s.w();
    // The central widget is measured, so the menu bar's height, which varies with the style, does
    // not count.
    EXPECT_EQ(w.centralWidget()->size(), QSize(591, 332));
    EXPECT_EQ(w.Frame2->geometry(), QRect(491, 41, 97, 287));
    EXPECT_EQ(w.Command5->text(), "&Add New");
    EXPECT_EQ(w.Command10->toolTip(), "Exit");
    EXPECT_FALSE(w.Command8->isEnabled());
    EXPECT_FALSE(w.Command9->isEnabled());
    EXPECT_FALSE(w.rec1->isEnabled());
    EXPECT_EQ(w.Label1[22]->text(), "Country");
    EXPECT_EQ(w.Label1[10]->text(), "City") << "the entry frame repeats the captions";
    EXPECT_EQ(w.Toolbar1->count(), 8);
    EXPECT_FALSE(w.Toolbar1->button(2)->isEnabled());
    // Button 7 starts pressed, which means the clock is shown.
    EXPECT_TRUE(w.Toolbar1->button(7)->pressed());
    EXPECT_TRUE(w.Toolbar1->button(8)->isHidden());
    EXPECT_EQ(w.exit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));
    EXPECT_EQ(w.login->text(), "L&ogin To Personal Mode");
    EXPECT_FALSE(w.Label45->isVisible());
    for (int i = 1; i <= 6; ++i) EXPECT_FALSE(w.ImageList1.picture(i).isNull()) << i;
}

// The mode colour belongs to the window and its four frames; what they hold keeps its own.
TEST(RecordsWindow, ModeColourStaysOnTheWindowAndItsFrames) {
    StartedWindow s;
    records::form1& w = s.w();
    for (QWidget* frame : std::initializer_list<QWidget*>{&w, w.Frame1, w.Frame2, w.Frame3, w.Frame5}) {
        EXPECT_EQ(toolkit::backColor(frame), records::kPublicColor) << frame->objectName().toStdString();
    }
    // The expected colours are read from the application's palette and not written as numbers, so
    // the test holds under any desktop theme.
    const QPalette system = QApplication::palette();
    for (QWidget* box : std::initializer_list<QWidget*>{w.rec1, w.tnam, w.txtyr, w.tadd1, w.web1}) {
        SCOPED_TRACE(box->objectName().toStdString());
        const QPalette::ColorGroup group = box->palette().currentColorGroup();  // rec1 is disabled
        EXPECT_EQ(toolkit::backColor(box), toolkit::refFromColor(system.color(group, QPalette::Base)));
        EXPECT_EQ(toolkit::foreColor(box), toolkit::refFromColor(system.color(group, QPalette::Text)));
    }
    EXPECT_EQ(w.Command11->palette().color(QPalette::Button), system.color(QPalette::Button));
    for (QWidget* bar : std::initializer_list<QWidget*>{w.menuBar(), w.Toolbar1, w.Frame4}) {
        EXPECT_EQ(bar->palette().color(QPalette::Window), system.color(QPalette::Window))
            << bar->objectName().toStdString();
    }
}

TEST(RecordsWindow, ValueLabelsShowTheirWholeTextAsTooltip) {
    StartedWindow s;
    records::form1& w = s.w();
    for (QLabel* label : {w.label32[2], w.label32[9], w.Label2}) {
        // The tooltip is read after the mouse has moved over the label, the way a user comes to
        // see it.
        QTest::mouseMove(label, QPoint(2, 2));
        EXPECT_EQ(label->toolTip(), label->text()) << label->objectName().toStdString();
    }
    // Fixes one real text, as the loop above would also pass if both strings were empty.
    EXPECT_EQ(w.label32[2]->toolTip(), "ASHA RAO");
}

// Imports number records above 9999: a six-digit number is shown whole in the record
// number's box, which keeps its designed place and size; a short one is shown at the
// box's own size again.
TEST(RecordsWindow, ASixDigitRecordNumberIsShownWhole) {
    // Uses the plain fixture because the rows, with their own record numbers, must be in place
    // before the window starts.
    RecordsWindow r;
    r.db.addContact("reminder", Contact{7, "SHORT", "1985-11-07"});
    r.db.addContact("reminder", Contact{100999, "IMPORTED", "1985-11-07"});
    r.db.addContact("reminder", Contact{999999, "WIDEST", "1985-11-07"});
    ASSERT_TRUE(r.start());
    records::form1& w = *r.window;
    QLabel* number = w.label32[0];
    // Taken while the short number 7 is shown, so this is the font to which the box must return.
    const QFont own = number->font();
    // Goes 7, 100999, 999999 and back to 7. A null button means that the row is checked as the
    // window opened, without a click.
    const struct {
        const char* step;
        QPushButton* button;
        const char* shown;
    } steps[] = {
        {"the first record", nullptr, "7"},
        {"next", w.Command3, "100999"},
        {"next", w.Command3, "999999"},
        {"first", w.Command1, "7"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.shown);
        if (step.button) step.button->click();
        ASSERT_EQ(number->text(), step.shown);
        EXPECT_EQ(number->geometry(), toolkit::twipsRect(1560, 240, 570, 210));
        // The text must fit the inside of the box at its current font; as the geometry is fixed,
        // the font has to give way.
        EXPECT_LE(QFontMetrics(number->font()).horizontalAdvance(number->text()), number->contentsRect().width());
        EXPECT_EQ(number->font().family(), own.family());
    }
    // Back at record 7 the whole font must equal the first one, so a reduction made for 999999 may
    // not stick.
    EXPECT_EQ(number->font(), own);
}

// In an entry state (set up here by hand): the age and sex boxes are disabled and skipped.
TEST(RecordsWindow, TabGoesThroughTheEntryBoxesInTheirOrderThenToUpdateAndCancel) {
    StartedWindow s;
    records::form1& w = s.w();
    w.Frame5->hide();
    w.Frame1->show();
    w.Frame1->raise();
    for (QWidget* c : std::initializer_list<QWidget*>{w.rec1, w.Command8, w.Command9}) c->setEnabled(true);
    for (QWidget* c : std::initializer_list<QWidget*>{w.tage, w.cmbsex}) c->setEnabled(false);

    // Fifteen stops, so fourteen Tabs. tage and cmbsex are left out because Qt passes over
    // disabled widgets.
    const std::vector<QWidget*> order = {w.rec1, w.cat1, w.tnam, w.cmbdd, w.cmbmm, w.txtyr, w.tph,     w.mob1,
                                         w.tadd1, w.tcty, w.tcry, w.tem1, w.web1, w.Command8, w.Command9};
    // A compound control may hand the focus to a child inside it, so a focused descendant counts
    // as the control itself.
    const auto holdsFocus = [](QWidget* c) {
        QWidget* focus = QApplication::focusWidget();
        return focus && (focus == c || c->isAncestorOf(focus));
    };
    w.rec1->setFocus();
    // Waits for the first focus to arrive; a Tab sent earlier would start from some other widget
    // and shift every later step.
    ASSERT_TRUE(QTest::qWaitFor([&] { return holdsFocus(w.rec1); }));
    for (std::size_t i = 1; i < order.size(); ++i) {
        // The key goes to whichever widget really has the focus, so one wrong stop also shows up
        // in the checks after it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(holdsFocus(order[i])) << "after " << order[i - 1]->objectName().toStdString();
    }
}

TEST(RecordsWindow, ClockButtonHidesAndBringsBackTheClock) {
    StartedWindow s;
    records::form1& w = s.w();
    toolkit::ToolbarButton* clock = w.Toolbar1->button(7);

    clock->click();  // released
    EXPECT_FALSE(w.Frame4->isVisible());
    // With the clock off, the labels fall back to their captions and the timer stops, so no later
    // tick can overwrite them.
    EXPECT_EQ(w.Label18->text(), "DATE");
    EXPECT_EQ(w.Label19->text(), "TIME");
    EXPECT_FALSE(w.Timer1->isActive());

    w.Toolbar1->button(3)->click();  // any toolbar click re-applies the clock button's state
    EXPECT_FALSE(w.Frame4->isVisible());

    // The date and time are changed while the clock is off, so the labels can match below only if
    // pressing the button reads both anew.
    s.shell.todayDate = QDate(2027, 1, 2);
    s.shell.nowTime = QTime(8, 9, 10);
    clock->click();  // pressed again
    EXPECT_TRUE(w.Frame4->isVisible());
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_EQ(w.Label18->text(), toolkit::dateText(QDate(2027, 1, 2), toolkit::DatePattern::DayMonthYear));
    EXPECT_EQ(w.Label19->text(), toolkit::timeText(QTime(8, 9, 10)));
}

TEST(RecordsWindow, ClockTicksTheTime) {
    StartedWindow s;
    EXPECT_EQ(s.w().Timer1->interval(), 400);
    s.shell.nowTime = QTime(23, 59, 58);
    const QString expected = toolkit::timeText(QTime(23, 59, 58));
    // qWaitFor gives up after five seconds by default, which leaves room for about twelve ticks of
    // 400 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.w().Label19->text() == expected; }));
}

TEST(RecordsWindow, ExitEndsTheProgram) {
    StartedWindow s;
    s.w().Command10->click();
    EXPECT_FALSE(s.w().isVisible());
}

TEST(RecordsWindow, CloseBoxEndsTheProgramUnlessCloseIsTakenAway) {
    StartedWindow s;
    records::form1& w = s.w();
    // After noclose() the window refuses the close event, so close() returns false and the window
    // stays; close1() lifts that.
    w.noclose();
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    w.close1();
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
}

TEST(RecordsWindow, CtrlXInABoxIsExitNotCut) {
    StartedWindow s;
    records::form1& w = s.w();
    w.t2->setFocus();
    // With the whole text selected, a cut would empty the box, so the unchanged text shows that
    // the key went to Exit.
    w.t2->selectAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.t2->hasFocus(); }));
    QTest::keyClick(w.t2, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(w.t2->text(), "1 MAIN STREET");
    EXPECT_FALSE(w.isVisible());
}

TEST(RecordsWindow, MenuItemsActOnlyWhileTheirButtonIsEnabled) {
    StartedWindow s;
    records::form1& w = s.w();
    // The item itself stays enabled; it is the button's state that decides whether the item acts.
    w.Command10->setEnabled(false);  // as in an entry state
    w.exit->trigger();
    EXPECT_TRUE(w.isVisible());
    w.Command10->setEnabled(true);
    w.exit->trigger();
    EXPECT_FALSE(w.isVisible());
}

TEST(RecordsWindow, EveryGuardedMenuItemRunsItsButton) {
    const char* items[][2] = {
        {"addn", "Command5"},  {"edt", "Command6"},  {"del", "Command7"},  {"fnd", "Command12"},
        {"mfirst", "Command1"}, {"mpre", "Command2"}, {"mnext", "Command3"}, {"mlast", "Command4"},
    };
    for (const auto& [itemName, buttonName] : items) {
        SCOPED_TRACE(itemName);
        StartedWindow s;  // each click may leave the window in another state
        // Found by object name, so these names are part of what the test relies on. A renamed
        // control gives null and stops at the ASSERT.
        auto* item = s.w().findChild<QAction*>(itemName);
        auto* button = s.w().findChild<QPushButton*>(buttonName);
        ASSERT_TRUE(item && button);
        QSignalSpy clicks(button, &QPushButton::clicked);
        button->setEnabled(false);
        item->trigger();
        EXPECT_EQ(clicks.count(), 0);
        // Enabled by hand, so the item is tested whatever state the freshly opened window gave its
        // button.
        button->setEnabled(true);
        item->trigger();
        EXPECT_EQ(clicks.count(), 1);
    }
}

TEST(RecordsWindow, ToolbarButtonsRunTheButtonsOfTheirKeys) {
    StartedWindow s;
    records::form1& w = s.w();
    // The spies watch the window's buttons while the toolbar is clicked, so a count shows that the
    // toolbar went through the button and did not do the work by itself.
    QSignalSpy add(w.Command5, &QPushButton::clicked);
    QSignalSpy save(w.Command8, &QPushButton::clicked);
    QSignalSpy remove(w.Command7, &QPushButton::clicked);
    w.Toolbar1->button(2)->click();  // disabled in the browse state, as Update is
    w.Toolbar1->button(3)->click();  // the confirmation is answered No
    EXPECT_EQ(save.count(), 0);
    EXPECT_EQ(remove.count(), 1);

    // Add New enters the entry state, which enables button 2; the same click that was ignored
    // above now reaches Update.
    w.Toolbar1->button(1)->click();
    EXPECT_EQ(add.count(), 1);
    w.Toolbar1->button(2)->click();
    EXPECT_EQ(save.count(), 1);
    EXPECT_TRUE(w.Frame4->isVisible()) << "any button keeps the clock as button 7 says";
}

TEST(RecordsWindow, LoadInPersonalModeOpensThePersonalTable) {
    StartedWindow s;
    records::form1& w = s.w();
    // The personal row has to be stored before Load, which reads the table and counts it.
    s.db.addContact("personal", mohan());
    w.Label45->setText("11");
    w.setWindowTitle("Personal Quillory !");  // as the login leaves it
    w.Load();
    EXPECT_TRUE(s.shell.boxes.empty());
    EXPECT_EQ(w.label32[0]->text(), "12");
    EXPECT_EQ(w.Toolbar1->button(5)->image(), 4);
    EXPECT_EQ(w.Toolbar1->button(5)->toolTip(), "Change Password");
    EXPECT_TRUE(w.chpass->isVisible());
    EXPECT_EQ(w.Label15->text(), "1") << "counted in the personal table";
    // This is the window's second Load: a day list filled again without being cleared would hold
    // 62 entries.
    EXPECT_EQ(w.cmbdd->count(), 31);
}

TEST(RecordCounter, TotalRecordsShowsTheCountInTheWindowsTitle) {
    StartedWindow s;
    records::form1& w = s.w();
    s.db.addContact("reminder", mohan());  // stored behind the window's back: a new count sees it
    w.Command11->click();
    ASSERT_EQ(s.shell.boxes.size(), 1u);
    EXPECT_EQ(s.shell.boxes[0].text, "Total Records :: 3");
    EXPECT_EQ(s.shell.boxes[0].title, "Public Quillory !");
    EXPECT_EQ(s.shell.boxes[0].icon, toolkit::Icon::Information);
    // The label moves from 2 to 3 along with the message, so both show the new count.
    EXPECT_EQ(w.Label15->text(), "3");
}

TEST(RecordCounter, AFailedCountKeepsTheLastCountAndTheWindow) {
    StartedWindow s;
    records::form1& w = s.w();
    // Dropping the table makes the next count fail. The label must keep the 2 from the start, and
    // no message may appear.
    s.db.runSql("DROP TABLE reminder");
    w.Command11->click();
    EXPECT_TRUE(s.shell.boxes.empty());
    EXPECT_EQ(w.Label15->text(), "2");
    EXPECT_TRUE(w.isVisible());
}

// Screen readers: every control that can take the focus has a name of words, not of
// symbols such as "|<--".
TEST(RecordsWindow, EveryFocusableControlHasAName) {
    StartedWindow s;
    // An empty text has no letters either, so a control without a name fails the check too.
    const auto hasLetters = [](const QString& text) {
        return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
    };
    for (QWidget* control : s.w().findChildren<QWidget*>()) {
        // A combo box's drop-down list is a child in the object tree but has a window of its own,
        // which window() tells apart.
        if (!(control->focusPolicy() & Qt::TabFocus) || control->window() != &s.w()) continue;  // not a list's popup
        if (qobject_cast<QLineEdit*>(control->parentWidget()) || qobject_cast<QComboBox*>(control->parentWidget()))
            continue;  // a combo box's own line edit, a scroll area's inner widget
        if (control->objectName() == "qt_scrollarea_viewport") continue;
        auto* button = qobject_cast<QAbstractButton*>(control);
        // The accessible name comes first; a button without one is judged by its text, so a symbol
        // caption such as "|<--" needs an accessible name to pass.
        const QString name = control->accessibleName().isEmpty() && button ? button->text() : control->accessibleName();
        EXPECT_TRUE(hasLetters(name)) << control->objectName().toStdString() << " is named '" << name.toStdString() << "'";
    }
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(s.w().Toolbar1->button(i)->accessibleName(), s.w().Toolbar1->button(i)->toolTip()) << i;
}
