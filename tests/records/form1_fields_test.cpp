// The field entry rules in the records window, driven by keys and clicks in an add state:
// what each box takes as it is typed into, what the focus does, the age on entering the
// phone box and the sex chosen with the category.

#include "tests/records/records_fixture.h"

#include "common/toolkit/multi_line_box.h"
#include "common/toolkit/shell.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace records_test;
using records::form1;

namespace {

bool holdsFocus(QWidget* box) {
    QWidget* focus = QApplication::focusWidget();
    return focus && (focus == box || box->isAncestorOf(focus));
}

// Lets posted events run, the queued selection keys among them.
// Until every queued selection has landed: on a busy machine one may wait for the window
// to take the keyboard.
void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    if (!QTest::qWaitFor([] { return toolkit::selectionsWaiting() == 0; })) ADD_FAILURE() << "a queued selection never landed";
}

QString textOf(QWidget* box) {
    if (auto* line = qobject_cast<QLineEdit*>(box)) return line->text();
    if (auto* list = qobject_cast<QComboBox*>(box)) return list->currentText();
    return static_cast<toolkit::MultiLineBox*>(box)->text();
}

void setTextOf(QWidget* box, const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(box)) return line->setText(text);
    if (auto* list = qobject_cast<QComboBox*>(box)) return list->setEditText(text);
    static_cast<toolkit::MultiLineBox*>(box)->setText(text);
}

QString selectedTextOf(QWidget* box) {
    if (auto* line = qobject_cast<QLineEdit*>(box)) return line->selectedText();
    return static_cast<toolkit::MultiLineBox*>(box)->textCursor().selectedText();
}

// Types into the box that has the focus, key by key; "\n" is the Enter key. A character
// that no key of a test keyboard has arrives with the key unknown, as a layout's own key.
void type(const QString& text) {
    for (const QChar c : text) {
        QWidget* focus = QApplication::focusWidget();
        if (c == u'\n') {
            QTest::keyClick(focus, Qt::Key_Return);
        } else if (c.unicode() < 0x80) {
            QTest::keyClick(focus, c.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// A started window in the add state, as Add New leaves it: the focus in the category box.
struct AddingWindow : RecordsWindow {
    AddingWindow() {
        db.addContact("reminder", asha());
        start();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        window->Command5->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return holdsFocus(window->cat1); }));
        settle();
    }
    form1& w() { return *window; }
    QWidget* box(const char* name) { return window->findChild<QWidget*>(name); }
    // The focus to `box` as a program gives it, its focus rule's selection run.
    bool focus(QWidget* box) {
        box->setFocus();
        const bool arrived = QTest::qWaitFor([&] { return holdsFocus(box); });
        settle();
        return arrived;
    }
    // Empties the entry boxes (a year left behind would run the age rule on the way into
    // the phone box), gives `box` the focus and forgets the beeps so far.
    bool startTyping(QWidget* box) {
        for (const char* name :
             {"rec1", "cat1", "tnam", "txtyr", "tph", "mob1", "tadd1", "tcty", "tcry", "tem1", "web1"})
            setTextOf(this->box(name), QString());
        const bool arrived = focus(box);
        shell.beeps = 0;
        return arrived;
    }
};

struct TypingCase {
    const char* box;
    QString typed;
    QString holds;
    int beeps;
};

}  // namespace

TEST(FieldEntry, EachBoxKeepsWhatItsRuleTakesOfTheTypedKeys) {
    const TypingCase cases[] = {
        {"rec1", "12a3", "123", 1},
        {"rec1", "12\b3", "13", 0},
        {"rec1", "98765", "9876", 0},
        {"cat1", "Dr. m", "Dr. m", 0},
        {"cat1", "M", "M", 0},  // no completion to an item of the list
        {"tnam", "ravi k. rao", "RAVI K. RAO", 0},
        {"tnam", "o'neil-2", "ONEIL", 3},
        {"tnam", QStringLiteral("jos\u00e9"), "JOS", 1},
        {"tnam", QString(45, u'a'), QString(40, u'A'), 0},
        {"txtyr", "19x80", "1980", 1},
        {"txtyr", "19801", "1980", 0},
        {"tph", "022-555,1234", "022-555,1234", 0},
        {"tph", "+91 (22) 555", "9122555", 5},
        {"mob1", "98,76-54 3.2", "98,76-5432", 2},
        {"tadd1", "12 main st., pune\nindia", "12 MAIN ST., PUNE\nINDIA", 0},
        {"tadd1", QStringLiteral("caf\u00e9 \u03c9"), QStringLiteral("CAF\u00c9 \u03a9"), 0},
        {"tadd1", QString(260, u'x'), QString(250, u'X'), 0},
        {"tcty", "new york", "NEWYORK", 1},
        {"tcty", "st.-louis", "STLOUIS", 2},
        {"tcry", "sri lanka", "SRILANKA", 1},
        {"tcry", QStringLiteral("\u00f6sterreich"), "STERREICH", 1},
        {"tem1", "Asha.Rao@Example.COM", "asha.rao@example.com", 0},
        {"tem1", QStringLiteral("\u03a9MEGA@X"), QStringLiteral("\u03c9mega@x"), 0},
        {"tem1", QString(60, u'A'), QString(50, u'a'), 0},
        {"web1", "Www.Example.com/A B", "Www.Example.com/A B", 0},
        {"web1", QString(60, u'w'), QString(50, u'w'), 0},
    };
    AddingWindow s;
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " typed " + c.typed.left(20).toStdString());
        QWidget* box = s.box(c.box);
        ASSERT_TRUE(s.startTyping(box));
        type(c.typed);
        EXPECT_EQ(textOf(box), c.holds);
        EXPECT_EQ(s.shell.beeps, c.beeps);
    }
}

// Text an input method composes (accented letters from dead keys) is typed too.
TEST(FieldEntry, ComposedTextFollowsTheSameRules) {
    const TypingCase cases[] = {
        {"tnam", QStringLiteral("\u00e9"), "", 1},
        {"tnam", "ab", "AB", 0},
        {"rec1", "1x", "1", 1},
        {"tadd1", QStringLiteral("\u00e9"), QStringLiteral("\u00c9"), 0},
        {"tem1", QStringLiteral("\u03a9"), QStringLiteral("\u03c9"), 0},
    };
    AddingWindow s;
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " composed " + c.typed.toStdString());
        QWidget* box = s.box(c.box);
        ASSERT_TRUE(s.startTyping(box));
        QInputMethodEvent composed;
        composed.setCommitString(c.typed);
        QApplication::sendEvent(box, &composed);
        EXPECT_EQ(textOf(box), c.holds);
        EXPECT_EQ(s.shell.beeps, c.beeps);
    }
}

TEST(FieldEntry, EnterBeepsAndKeepsTheFocusInBoxesWithASet) {
    AddingWindow s;
    for (const char* name : {"rec1", "tnam", "txtyr", "tph", "mob1", "tcty", "tcry"}) {
        SCOPED_TRACE(name);
        QWidget* box = s.box(name);
        ASSERT_TRUE(s.startTyping(box));
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier);
        settle();
        EXPECT_EQ(s.shell.beeps, 2);
        EXPECT_TRUE(holdsFocus(box));
        EXPECT_EQ(textOf(box), "");
    }
}

TEST(FieldEntry, EnterStartsANewLineInTheMultiLineBoxes) {
    AddingWindow s;
    for (const auto& [name, holds] : {std::pair{"tadd1", "A\nB"}, {"tem1", "a\nb"}, {"web1", "a\nb"}}) {
        SCOPED_TRACE(name);
        QWidget* box = s.box(name);
        ASSERT_TRUE(s.startTyping(box));
        type("a\nb");
        EXPECT_EQ(textOf(box), holds);
        EXPECT_EQ(s.shell.beeps, 0);
        EXPECT_TRUE(holdsFocus(box));
    }
}

// Undo, copy and paste each beep and do nothing where a set is given; where none is, the
// box does as it always does, and pastes without a change of case.
TEST(FieldEntry, CopyPasteAndUndoKeysBeepAndDoNothingInBoxesWithASet) {
    AddingWindow s;
    QClipboard* clipboard = QApplication::clipboard();
    for (const char* name : {"rec1", "tnam", "txtyr", "tph", "mob1", "tcty", "tcry"}) {
        SCOPED_TRACE(name);
        auto* box = qobject_cast<QLineEdit*>(s.box(name));
        ASSERT_TRUE(s.startTyping(box));
        clipboard->setText("99");
        box->setText("12");
        QTest::keyClick(box, Qt::Key_Backspace);  // something to undo
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        box->selectAll();
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(box->text(), "1");
        EXPECT_EQ(clipboard->text(), "99");
        EXPECT_EQ(s.shell.beeps, 3);
    }

    ASSERT_TRUE(s.startTyping(s.w().tem1));
    clipboard->setText("Mail@X.COM");
    QTest::keyClick(s.w().tem1, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(s.w().tem1->text(), "Mail@X.COM");
    EXPECT_EQ(s.shell.beeps, 0);
}

// Ctrl+X is the Exit item's key, which the entry state disables: no box ever cuts.
TEST(FieldEntry, CtrlXNeverCuts) {
    AddingWindow s;
    QClipboard* clipboard = QApplication::clipboard();
    for (const char* name : {"tnam", "tadd1"}) {
        SCOPED_TRACE(name);
        QWidget* box = s.box(name);
        ASSERT_TRUE(s.startTyping(box));
        clipboard->setText("99");
        setTextOf(box, "ASHA");
        if (auto* line = qobject_cast<QLineEdit*>(box)) {
            line->selectAll();
        } else {
            static_cast<toolkit::MultiLineBox*>(box)->selectAll();
        }
        QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
        EXPECT_EQ(textOf(box), "ASHA");
        EXPECT_EQ(clipboard->text(), "99");
        EXPECT_EQ(s.shell.beeps, 0) << "the key never reaches the box";
        EXPECT_TRUE(s.w().isVisible());
    }
}

// The context menu's Paste runs the box's paste(): no key is typed, so no rule acts.
TEST(FieldEntry, PastedTextIsTakenUnchanged) {
    const std::pair<const char*, QString> cases[] = {
        {"rec1", "12ab"},
        {"tnam", QStringLiteral("o'neil-2 \u00e9")},
        {"tcty", "new york"},
        {"tadd1", "lane 1"},
        {"tem1", "MAIL@X.COM"},
    };
    AddingWindow s;
    for (const auto& [name, pasted] : cases) {
        SCOPED_TRACE(name);
        QWidget* box = s.box(name);
        ASSERT_TRUE(s.startTyping(box));
        QApplication::clipboard()->setText(pasted);
        QMetaObject::invokeMethod(box, "paste");
        EXPECT_EQ(textOf(box), pasted);
        EXPECT_EQ(s.shell.beeps, 0);
    }
}

TEST(FieldEntry, TabMovesTheFocusOnAndTypesNothing) {
    AddingWindow s;
    form1& w = s.w();
    const struct {
        QWidget* from;
        Qt::Key key;
        QWidget* to;
    } cases[] = {
        {w.tph, Qt::Key_Tab, w.mob1},
        {w.tadd1, Qt::Key_Tab, w.tcty},
        {w.tem1, Qt::Key_Backtab, w.tcry},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from->objectName().toStdString());
        ASSERT_TRUE(s.startTyping(c.from));
        setTextOf(c.from, "1");
        QTest::keyClick(c.from, c.key, c.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return holdsFocus(c.to); }));
        EXPECT_EQ(textOf(c.from), "1");
        EXPECT_EQ(s.shell.beeps, 0);
    }
}

// A click puts the caret where it lands; the queued Home and Shift+End then select all of
// a box whose rule says so. The year box, reached by Tab, keeps its caret too.
TEST(FieldEntry, SomeBoxesSelectTheirWholeTextOnTheFocus) {
    const std::pair<const char*, bool> cases[] = {
        {"rec1", true},  {"tnam", true},   {"mob1", true},  {"tcty", true}, {"tcry", true},
        {"txtyr", false}, {"tadd1", false}, {"tem1", false}, {"web1", false},
    };
    AddingWindow s;
    for (const auto& [name, selects] : cases) {
        SCOPED_TRACE(name);
        QWidget* box = s.box(name);
        setTextOf(box, "1234");
        ASSERT_TRUE(s.focus(s.w().cmbmm));
        const int selections = s.shell.selections;
        auto* area = qobject_cast<QAbstractScrollArea*>(box);
        QTest::mouseClick(area ? area->viewport() : box, Qt::LeftButton, {}, QPoint(4, 6));
        settle();
        ASSERT_TRUE(holdsFocus(box));
        EXPECT_EQ(s.shell.selections - selections, selects ? 1 : 0);
        EXPECT_EQ(selectedTextOf(box), selects ? "1234" : "");
    }

    form1& w = s.w();
    for (QWidget* box : std::initializer_list<QWidget*>{w.cat1, w.cmbdd, w.cmbmm}) {
        SCOPED_TRACE(box->objectName().toStdString());
        ASSERT_TRUE(s.focus(w.web1));
        const int selections = s.shell.selections;
        ASSERT_TRUE(s.focus(box));
        EXPECT_EQ(s.shell.selections, selections);
    }

    w.txtyr->setText("1980");
    w.txtyr->setCursorPosition(2);
    ASSERT_TRUE(s.focus(w.cmbmm));
    QTest::keyClick(w.cmbmm, Qt::Key_Tab);
    settle();
    ASSERT_TRUE(holdsFocus(w.txtyr));
    EXPECT_FALSE(w.txtyr->hasSelectedText());
    EXPECT_EQ(w.txtyr->cursorPosition(), 2);
}

TEST(FieldEntry, TheQueuedSelectionFallsOnTheBoxThatHasTheFocusWhenItRuns) {
    AddingWindow s;
    form1& w = s.w();
    w.rec1->setText("12");
    w.web1->setText("www.x.com");
    ASSERT_TRUE(s.focus(w.web1));
    w.rec1->setFocus();  // queues the selection
    w.web1->setFocus();  // before it runs
    settle();
    EXPECT_EQ(w.web1->textCursor().selectedText(), "www.x.com");
    EXPECT_FALSE(w.rec1->hasSelectedText());
}

// Tab from the year box to the phone box; today is 2026-12-22.
TEST(FieldEntry, EnteringThePhoneBoxFillsTheAgeOrSendsTheUserBackToTheYear) {
    const struct {
        const char* year;
        const char* age;  // nullptr: the year is refused
    } cases[] = {
        {"", "77"}, {"1980", "46"}, {"1920", "106"}, {"2025", "1"},
        {"2026", nullptr}, {"1919", nullptr}, {"2027", nullptr}, {"0", nullptr},
    };
    AddingWindow s;
    form1& w = s.w();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        w.tage->setText("77");
        w.tph->setText("555-1234");
        w.txtyr->setText(c.year);
        ASSERT_TRUE(s.focus(w.txtyr));
        s.shell.boxes.clear();
        const int selections = s.shell.selections;
        QTest::keyClick(w.txtyr, Qt::Key_Tab);
        settle();
        EXPECT_EQ(s.shell.selections - selections, 1);
        if (c.age) {
            EXPECT_TRUE(s.shell.boxes.empty());
            EXPECT_EQ(w.tage->text(), c.age);
            EXPECT_TRUE(holdsFocus(w.tph));
            EXPECT_EQ(w.tph->selectedText(), "555-1234");
        } else {
            ASSERT_EQ(s.shell.boxes.size(), 1u);
            EXPECT_EQ(s.shell.boxes[0].text, "Enter Your Year of Birth Correctly !");
            EXPECT_EQ(s.shell.boxes[0].title, "Error ?");
            EXPECT_EQ(s.shell.boxes[0].icon, toolkit::Icon::Critical);
            EXPECT_EQ(s.shell.boxes[0].buttons, toolkit::Buttons::Ok);
            EXPECT_EQ(w.tage->text(), "77");
            EXPECT_TRUE(holdsFocus(w.txtyr));
            EXPECT_EQ(w.txtyr->selectedText(), c.year);
            EXPECT_FALSE(w.tph->hasSelectedText()) << "the phone box is left as a box without the focus";
        }
    }
}

TEST(FieldEntry, ChoosingACategoryFromTheListSetsTheSexAtOnce) {
    const std::pair<int, const char*> cases[] = {{2, "FEMALE"}, {0, "MALE"}, {1, "FEMALE"}};
    AddingWindow s;
    form1& w = s.w();
    QAbstractItemView* list = w.cat1->view();
    for (const auto& [row, sex] : cases) {
        SCOPED_TRACE(row);
        w.cmbsex->clear();
        w.cat1->showPopup();
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }));
        const QPoint item = list->visualRect(list->model()->index(row, 0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item);
        EXPECT_EQ(w.cat1->currentText(), w.cat1->itemText(row));
        EXPECT_EQ(w.cmbsex->text(), sex);
    }

    // The arrow keys choose from the list as well.
    w.cat1->setCurrentIndex(-1);
    w.cmbsex->clear();
    ASSERT_TRUE(s.focus(w.cat1));
    QTest::keyClick(w.cat1, Qt::Key_Down);
    EXPECT_EQ(w.cat1->currentText(), "Mr.");
    EXPECT_EQ(w.cmbsex->text(), "MALE");
}

// Neither leaving the box nor Enter turns typed text into a choice, or into an item.
TEST(FieldEntry, ATypedCategorySetsNothing) {
    const std::pair<const char*, Qt::Key> cases[] = {
        {"Mrs.", Qt::Key_Tab}, {"Mr.", Qt::Key_Return}, {"Dr.", Qt::Key_Return}};
    AddingWindow s;
    form1& w = s.w();
    for (const auto& [typed, key] : cases) {
        SCOPED_TRACE(typed);
        w.cmbsex->clear();
        ASSERT_TRUE(s.startTyping(w.cat1));
        type(typed);
        QTest::keyClick(QApplication::focusWidget(), key);
        settle();
        EXPECT_EQ(w.cat1->currentText(), typed);
        EXPECT_EQ(w.cmbsex->text(), "");
        EXPECT_EQ(w.cat1->count(), 3);
        EXPECT_EQ(s.shell.beeps, 0);
    }
}
