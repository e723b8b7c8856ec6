// Browsing, and the entry states: what each state enables, Add New's proposal, Modify,
// Delete and Cancel with their outcomes.

#include "tests/records/records_fixture.h"

#include "common/toolkit/multi_line_box.h"
#include "common/toolkit/spoken.h"
#include "common/toolkit/system_menu.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace records_test;
using records::form1;
using toolkit::Answer;

namespace {

// Clicks through browsing, adding, changing, deleting and cancelling in the records window, and
// compares the display, the spoken notice, the messages and the stored rows after each step. A
// test makes its own window over rows put in before the start, so it begins in the browse state on
// the first row. What is enabled in the three states stands in one table, which expectState()
// walks for the state it is given. Starting over an empty table leaves a message behind, so tests
// that count messages clear them first, and answers to questions are set before the click that
// asks.
const std::vector<long long> kNoRows;

// The name follows from the number, 9 giving N9, so a check on the name also tells which row is
// meant.
Contact numbered(long long recNo) { return Contact{recNo, "N" + std::to_string(recNo), "1980-01-02"}; }

// A started window over rows numbered as given, in that stored order.
struct Window : RecordsWindow {
    explicit Window(const std::vector<long long>& recNos = {7, 9, 12}) {
        for (const long long n : recNos) db.addContact("reminder", numbered(n));
        start();
    }
    form1& w() { return *window; }
    // The first display label holds the record number; it is empty when no row is shown.
    QString shown() const { return window->label32[0]->text(); }
    // Record numbers in stored order, not sorted, since several tests depend on which row is last.
    std::vector<std::string> stored() const {
        std::vector<std::string> out;
        for (const auto& row : db.rows("reminder")) out.push_back(row[0]);
        return out;
    }
    // Looks at the row of labels and also at the two text boxes and the web page label, as a row
    // left half cleared would still show old data.
    bool displayBlank() const {
        for (QLabel* label : window->label32)
            if (!label->text().isEmpty()) return false;
        return window->t1->text().isEmpty() && window->t2->text().isEmpty() && window->Label2->text().isEmpty();
    }
    const testing_support::MessageRecord* lastBox() const { return shell.boxes.empty() ? nullptr : &shell.boxes.back(); }
    // What the screen reader was told last; empty when nothing yet.
    std::string heard() const {
        // There may be no notice yet, which counts as nothing heard.
        QWidget* notice = toolkit::spokenNotice(window.get());
        return notice ? notice->accessibleName().toStdString() : std::string();
    }
};

// On, off, or not looked at (a box of the hidden entry frame while browsing).
enum Is { Off, On, Unseen };

struct StateRow {
    const char* element;
    // Takes the window as an argument and captures nothing, so one table can serve the windows of
    // different tests.
    std::function<bool(form1&)> isOn;
    // Expected values in the order of the states. Unseen leaves the element out of the check for
    // that state.
    Is browse, add, modify;
};

// Built on the first call and kept. The rows to watch are those that do not simply swap between
// browsing and an entry: the time button and the credits stay on throughout, and the record number
// box is open while adding but closed while modifying, so a change cannot move a row to another
// number.
const std::vector<StateRow>& stateTable() {
    static const std::vector<StateRow> rows = {
        {"entry frame shown", [](form1& w) { return w.Frame1->isVisible(); }, Off, On, On},
        {"display frame shown", [](form1& w) { return w.Frame5->isVisible(); }, On, Off, Off},
        {"navigation frame", [](form1& w) { return w.Frame3->isEnabled(); }, On, Off, Off},
        {"first button", [](form1& w) { return w.Command1->isEnabled(); }, On, Off, Off},
        {"Add New", [](form1& w) { return w.Command5->isEnabled(); }, On, Off, Off},
        {"Modify", [](form1& w) { return w.Command6->isEnabled(); }, On, Off, Off},
        {"Delete", [](form1& w) { return w.Command7->isEnabled(); }, On, Off, Off},
        {"Update", [](form1& w) { return w.Command8->isEnabled(); }, Off, On, On},
        {"Cancel", [](form1& w) { return w.Command9->isEnabled(); }, Off, On, On},
        {"Exit", [](form1& w) { return w.Command10->isEnabled(); }, On, Off, Off},
        {"total records", [](form1& w) { return w.Command11->isEnabled(); }, On, Off, Off},
        {"Search", [](form1& w) { return w.Command12->isEnabled(); }, On, Off, Off},
        {"toolbar add", [](form1& w) { return w.Toolbar1->button(1)->isEnabled(); }, On, Off, Off},
        {"toolbar sav", [](form1& w) { return w.Toolbar1->button(2)->isEnabled(); }, Off, On, On},
        {"toolbar del", [](form1& w) { return w.Toolbar1->button(3)->isEnabled(); }, On, Off, Off},
        {"toolbar login", [](form1& w) { return w.Toolbar1->button(5)->isEnabled(); }, On, Off, Off},
        {"toolbar time", [](form1& w) { return w.Toolbar1->button(7)->isEnabled(); }, On, On, On},
        {"menu login", [](form1& w) { return w.login->isEnabled(); }, On, Off, Off},
        {"menu Import", [](form1& w) { return w.imp->isEnabled(); }, On, Off, Off},
        {"menu Export", [](form1& w) { return w.expo->isEnabled(); }, On, Off, Off},
        {"menu Sync", [](form1& w) { return w.sync->isEnabled(); }, On, Off, Off},
        {"menu Sync Folder", [](form1& w) { return w.syncFolder->isEnabled(); }, On, Off, Off},
        {"menu cred", [](form1& w) { return w.cred->isEnabled(); }, On, On, On},
        {"record number box", [](form1& w) { return w.rec1->isEnabled(); }, Unseen, On, Off},
        {"age box", [](form1& w) { return w.tage->isEnabled(); }, Unseen, Off, Off},
        {"sex box", [](form1& w) { return w.cmbsex->isEnabled(); }, Unseen, Off, Off},
        {"Close command", [](form1& w) { return !toolkit::closeCommandRemoved(&w); }, On, Off, Off},
    };
    return rows;
}

// Uses EXPECT and names the element, so one run reports every element that differs and not just
// the first.
void expectState(form1& w, form1::State state) {
    for (const StateRow& row : stateTable()) {
        // A state that is neither Browse nor Add is read from the modify column.
        const Is expected = state == form1::State::Browse ? row.browse
                            : state == form1::State::Add  ? row.add
                                                          : row.modify;
        if (expected != Unseen) {
            EXPECT_EQ(row.isOn(w), expected == On) << row.element;
        }
    }
}

}  // namespace

TEST(EntryStates, EveryElementOfEachState) {
    Window s;
    form1& w = s.w();
    {
        SCOPED_TRACE("after start");
        expectState(w, form1::State::Browse);
    }
    w.Command5->click();
    {
        SCOPED_TRACE("add");
        expectState(w, form1::State::Add);
        EXPECT_EQ(w.Label17->text(), "an");
        // Focus may arrive after the click has returned, so events are processed until it does or
        // the wait times out.
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.cat1->hasFocus(); }));
    }
    w.Command9->click();
    {
        SCOPED_TRACE("back from add");
        expectState(w, form1::State::Browse);
        EXPECT_TRUE(w.rec1->isEnabled()) << "ready for the next add";
        EXPECT_EQ(w.Label17->text(), "an") << "keeps its last value";
    }
    // Modify comes after a cancelled add on purpose: that left the record number box enabled, and
    // the table wants it disabled here.
    w.Command6->click();
    {
        SCOPED_TRACE("modify");
        expectState(w, form1::State::Modify);
        EXPECT_EQ(w.Label17->text(), "md");
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.cat1->hasFocus(); }));
    }
    w.Command9->click();
    {
        SCOPED_TRACE("back from modify");
        expectState(w, form1::State::Browse);
    }
}

TEST(Browsing, MovesTurnBackAtTheEnds) {
    Window s({7, 9, 12});
    form1& w = s.w();
    // The steps share one window and their order matters. The first Previous on 7 stays on 7; two
    // Next reach 12 and a third stays there; later, Previous from 12 goes to 9, then 7, and stays.
    const struct {
        QPushButton* button;
        const char* shows;
    } steps[] = {
        {w.Command2, "7"},  {w.Command3, "9"}, {w.Command3, "12"}, {w.Command3, "12"},
        {w.Command1, "7"},  {w.Command4, "12"}, {w.Command2, "9"}, {w.Command2, "7"}, {w.Command2, "7"},
    };
    for (const auto& step : steps) {
        step.button->click();
        EXPECT_EQ(s.shown(), step.shows) << step.button->objectName().toStdString();
    }
    EXPECT_TRUE(s.shell.boxes.empty()) << "no message at either end";
}

// The focus stays on the button: the screen reader hears the record number and the name.
TEST(Browsing, EveryMoveTellsTheScreenReaderWhereItLed) {
    Window s({7, 9, 12});
    form1& w = s.w();
    // A move that cannot go further is spoken too: Next on the third row repeats \"Record 3 of 3,
    // N12\", so the user learns that the end is reached.
    const struct {
        QPushButton* button;
        const char* heard;
    } steps[] = {
        {w.Command3, "Record 2 of 3, N9"}, {w.Command4, "Record 3 of 3, N12"}, {w.Command3, "Record 3 of 3, N12"},
        {w.Command2, "Record 2 of 3, N9"}, {w.Command1, "Record 1 of 3, N7"},  {w.Command2, "Record 1 of 3, N7"},
    };
    for (const auto& step : steps) {
        step.button->click();
        EXPECT_EQ(s.heard(), step.heard) << step.button->objectName().toStdString();
    }
}

// With no screen reader listening, a move says nothing: its place is not even counted.
TEST(Browsing, NothingIsCountedForNobody) {
    Window s({7, 9, 12});
    // The moves themselves still have to work: last and then previous ends on 9 with nothing
    // spoken.
    s.shell.screenReader = false;
    s.w().Command4->click();
    s.w().Command2->click();
    EXPECT_EQ(s.heard(), "");
    EXPECT_EQ(s.shown(), "9");
}

// Each entry step leaves the focus on a box or a button: what it did is heard, then where
// the cursor is.
TEST(Browsing, WhatAnEntryDidIsHeard) {
    Window s({7, 9, 12});
    form1& w = s.w();
    // One chain over one window, so no step can be moved or dropped alone. The change turns N9
    // into NINE; the proposal is 12 + 1 = 13; cancelling it lands on the last row, 12; the saved
    // new row makes four. Deleting it leaves 3 of 3, and deleting row 7 leaves NINE as the first
    // of two.
    const struct {
        const char* step;
        std::function<void()> act;
        const char* heard;
    } steps[] = {
        {"Modify", [&] { w.Command3->click(), w.Command6->click(); }, "Modifying, Record 2 of 3, N9"},
        {"Cancel of a change", [&] { w.Command9->click(); }, "Cancelled, Record 2 of 3, N9"},
        {"Modify and Update", [&] { w.Command6->click(), w.tnam->setText("NINE"), w.Command8->click(); },
         "Saved, Record 2 of 3, NINE"},
        {"Add New", [&] { w.Command5->click(); }, "New Record, Number 13"},
        {"Cancel of the new record", [&] { w.Command9->click(); }, "Cancelled, Record 3 of 3, N12"},
        {"Add New and Update",
         [&] {
             w.Command5->click();
             w.cat1->setEditText("Mr.");
             w.tnam->setText("NEW");
             w.cmbdd->setCurrentIndex(0);
             w.cmbmm->setCurrentIndex(0);
             w.txtyr->setText("1990");
             w.Command8->click();
         },
         "Saved, Record 4 of 4, NEW"},
        {"Delete of the last", [&] { s.shell.answers = {Answer::Yes}, w.Command7->click(); }, "Deleted, Record 3 of 3, N12"},
        {"Delete of the first",
         [&] { w.Command1->click(), s.shell.answers = {Answer::Yes}, w.Command7->click(); },
         "Deleted, Record 1 of 2, NINE"},
    };
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(s.heard(), step.heard) << step.step;
    }
}

// The window stays shown through a switch of mode: the mode it came to is heard, and where.
TEST(Browsing, ASwitchOfModeIsHeard) {
    Window s({7, 9, 12});
    // Two personal rows against three public ones, so the count in the notice also tells which
    // table was read.
    s.db.addContact("personal", numbered(40));
    s.db.addContact("personal", numbered(41));
    s.enterPersonalMode();
    EXPECT_EQ(s.heard(), "Personal Mode, Record 1 of 2, N40");
    // The item carries the caption of the way back before it is triggered, and the trigger then
    // leads to public mode.
    s.w().login->setText("&Back To Normal Mode");
    s.w().login->trigger();
    EXPECT_EQ(s.heard(), "Public Mode, Record 1 of 3, N7");
    // Emptied outside the window, which learns of it at the next Load(); the notice then names the
    // mode with no place in the table.
    s.db.runSql("DELETE FROM reminder");
    s.w().Load();
    EXPECT_EQ(s.heard(), "Public Mode, No Records");
}

TEST(Browsing, EveryMoveOnAnEmptyTableSaysSoAndBlanks) {
    Window s(kNoRows);
    form1& w = s.w();
    for (QPushButton* button : {w.Command1, w.Command2, w.Command3, w.Command4}) {
        s.shell.boxes.clear();
        // Text planted in a label, so the check for a blank display proves that the click cleared
        // it and not that it was blank already.
        w.label32[2]->setText("LEFT OVER");
        button->click();
        ASSERT_EQ(s.shell.boxes.size(), 1u) << button->objectName().toStdString();
        EXPECT_EQ(s.shell.boxes[0].text, "No Records To List");
        EXPECT_EQ(s.shell.boxes[0].title, "Records....");
        EXPECT_EQ(s.shell.boxes[0].icon, toolkit::Icon::Information);
        EXPECT_TRUE(s.displayBlank());
    }
}

TEST(Browsing, OneRecordIsShownByEveryMove) {
    // The single row is both first and last, so the four buttons all lead to it and none of them
    // reports an empty table.
    Window s({5});
    for (QPushButton* button : {s.w().Command1, s.w().Command2, s.w().Command3, s.w().Command4}) {
        button->click();
        EXPECT_EQ(s.shown(), "5");
    }
    EXPECT_TRUE(s.shell.boxes.empty());
}

TEST(Browsing, AFailedReadBlanksWithoutAMessageAndTheNextMoveShowsARowAgain) {
    // Uses the base window directly, because the name has to be set to NULL after the rows are
    // added and before the start.
    RecordsWindow s;
    s.db.addContact("reminder", numbered(7));
    s.db.addContact("reminder", numbered(9));
    s.db.runSql("UPDATE reminder SET Name = NULL WHERE RecNo = 9");  // written by another tool
    s.start();
    // Next leads to the row with no name, whose read fails. The labels must be emptied, as row 7
    // left standing would pass for the row moved to.
    s.window->Command3->click();
    EXPECT_TRUE(s.shell.boxes.empty());
    for (QLabel* label : s.window->label32) EXPECT_EQ(label->text(), "") << label->objectName().toStdString();
    // The failed read must not leave the window stuck: the first row can still be reached and
    // shown.
    s.window->Command1->click();
    EXPECT_EQ(s.window->label32[0]->text(), "7");
}

TEST(Browsing, TheWebPageGoesToTheBrowserUnlessThereIsNone) {
    const struct {
        const char* caption;
        std::vector<QString> started;
    } cases[] = {
        {"No Webpage", {}},
        {"asha.example.com/a b;$(x)", {"http://asha.example.com/a b;$(x)"}},
        {"", {"http://"}},
        {"no webpage", {"http://no webpage"}},
        {"http://a.example.com", {"http://a.example.com"}},
        {"HTTPS://b.example.com/x", {"HTTPS://b.example.com/x"}},
        // the rest of the address rule: contact_rules_test
    };
    for (const auto& c : cases) {
        Window s({7});
        // Set on the label and not in the table, which shows that the click opens what is on
        // display.
        s.w().Label2->setText(c.caption);
        QTest::mouseClick(s.w().Label2, Qt::LeftButton);
        EXPECT_EQ(s.shell.started, c.started) << c.caption;
    }
}

TEST(AddNew, ProposesOneMoreThanTheLastRow) {
    // The proposal follows the last row in stored order and not the highest number: 3, 5, 4 gives
    // 4 + 1 = 5, although 5 is in use. An empty table gives 1, and 9999 goes on to 10000 without a
    // limit at four digits.
    const std::pair<std::vector<long long>, QString> proposals[] = {
        {{3, 5, 4}, "5"}, {{1, 2, 7}, "8"}, {kNoRows, "1"}, {{9999}, "10000"},
    };
    for (const auto& [recNos, proposal] : proposals) {
        Window s(recNos);
        form1& w = s.w();
        s.shell.boxes.clear();
        // Left in the box beforehand, so the empty box below shows that Add New clears what an
        // earlier entry left.
        w.cat1->setEditText("Mrs.");
        w.Command5->click();
        EXPECT_EQ(w.rec1->text(), proposal);
        EXPECT_TRUE(w.rec1->isEnabled());
        EXPECT_EQ(w.cat1->currentText(), "");
        EXPECT_TRUE(s.displayBlank());
        EXPECT_TRUE(s.shell.boxes.empty());
    }
}

TEST(Cancel, AfterAddShowsTheLastRowAndAddsNothing) {
    Window s({7, 9, 12});
    form1& w = s.w();
    w.Command3->click();  // on 9
    w.Command5->click();
    // Typed text that must go nowhere; the stored rows are compared at the end.
    w.tnam->setText("TYPED");
    w.Command9->click();
    EXPECT_EQ(s.shown(), "12") << "the last row, not the one shown before";
    EXPECT_EQ(w.Label15->text(), "3");
    EXPECT_EQ(s.stored(), (std::vector<std::string>{"7", "9", "12"}));
}

TEST(Cancel, AfterAddOnAnEmptyTableLeavesTheLabelsBlank) {
    Window s(kNoRows);
    s.shell.boxes.clear();
    s.w().Command5->click();
    s.w().Command9->click();
    EXPECT_TRUE(s.displayBlank());
    EXPECT_TRUE(s.shell.boxes.empty());
    EXPECT_TRUE(s.w().Frame5->isVisible());
}

TEST(Cancel, AfterModifyKeepsTheRowAndASecondModifyShowsTheStoredValues) {
    Window s({7});
    form1& w = s.w();
    w.Command6->click();
    EXPECT_EQ(w.rec1->text(), "7");
    EXPECT_EQ(w.tnam->text(), "N7");
    // Name, day, month and year are all changed, so the second Modify proves that each is filled
    // again and not kept from the cancelled entry.
    w.tnam->setText("CHANGED");
    w.cmbdd->setCurrentIndex(20);
    w.cmbmm->setCurrentIndex(5);
    w.txtyr->setText("1999");
    w.Command9->click();
    EXPECT_EQ(w.label32[2]->text(), "N7");
    w.Command6->click();
    EXPECT_EQ(w.tnam->text(), "N7");
    // From the stored date 1980-01-02: the day has a space in front to fill two places, and the
    // month is shown by its short name.
    EXPECT_EQ(w.cmbdd->currentText(), " 2");
    EXPECT_EQ(w.cmbmm->currentText(), "JAN");
    EXPECT_EQ(w.txtyr->text(), "1980");
    EXPECT_EQ(s.db.rows("reminder")[0][1], "N7");
}

TEST(Modify, StartsFromWhatTheDisplayShows) {
    Window s({7});
    form1& w = s.w();
    // Changes the display and not the table. Finding the same text in the entry box shows that
    // Modify copies from the display and does not read the row again.
    w.t2->setText("TYPED INTO THE DISPLAY");
    w.Command6->click();
    EXPECT_EQ(w.tadd1->text(), "TYPED INTO THE DISPLAY");
    EXPECT_EQ(w.web1->text(), "No Webpage");
    EXPECT_EQ(w.cat1->currentText(), "Mr.");
    EXPECT_EQ(w.cmbsex->text(), "MALE");
}

TEST(ModifyAndDelete, WithNoRecordsSayOnlySo) {
    const struct {
        const char* button;
        const char* text;
        const char* title;
    } cases[] = {
        {"Command6", "No Records To Modify !", "No Records !"},
        {"Command7", "No Records To Delete !", "Records !"},
    };
    for (const auto& c : cases) {
        Window s(kNoRows);
        s.shell.boxes.clear();
        // Looked up by object name, since the table of cases is built before there is a window to
        // point into.
        s.w().findChild<QPushButton*>(c.button)->click();
        ASSERT_EQ(s.shell.boxes.size(), 1u) << c.button;
        EXPECT_EQ(s.shell.boxes[0].text, c.text);
        EXPECT_EQ(s.shell.boxes[0].title, c.title);
        EXPECT_EQ(s.shell.boxes[0].icon, toolkit::Icon::Information);
        // A refused Modify must not have opened the entry frame or switched any button.
        expectState(s.w(), form1::State::Browse);
    }
}

TEST(Delete, OutcomesRowByRow) {
    const struct {
        const char* name;
        std::vector<long long> rows;
        // Start is on the first row, so 1 means that the second row is deleted.
        int moves;  // Next clicks before Delete
        Answer answer;
        QString shows;  // empty: the display is blank
        QString count;
        std::vector<std::string> left;
        const char* message;  // after the confirmation
    } cases[] = {
        {"a middle row: the next one", {7, 9, 12}, 1, Answer::Yes, "12", "2", {"7", "12"}, nullptr},
        {"the last row: the new last", {7, 9, 12}, 2, Answer::Yes, "9", "2", {"7", "9"}, nullptr},
        {"the first row", {7, 9, 12}, 0, Answer::Yes, "9", "2", {"9", "12"}, nullptr},
        {"the only row", {7}, 0, Answer::Yes, "", "0", {}, "No Records To Delete !"},
        {"answered No", {7, 9, 12}, 1, Answer::No, "9", "3", {"7", "9", "12"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window s(c.rows);
        for (int i = 0; i < c.moves; ++i) s.w().Command3->click();
        s.shell.boxes.clear();
        s.shell.answers = {c.answer};
        s.w().Command7->click();
        ASSERT_GE(s.shell.boxes.size(), 1u);
        EXPECT_EQ(s.shell.boxes[0].text, "Are You Sure Want To Delete The Current Record ?");
        EXPECT_EQ(s.shell.boxes[0].title, "Confirm ?");
        EXPECT_EQ(s.shell.boxes[0].buttons, toolkit::Buttons::YesNo);
        // Null stands for no message after the question, so the question has to be the only box.
        EXPECT_EQ(s.shell.boxes.size(), c.message ? 2u : 1u);
        if (c.message) {
            EXPECT_EQ(s.shell.boxes.back().text, c.message);
        }
        EXPECT_EQ(s.shown(), c.shows);
        if (c.shows.isEmpty()) {
            EXPECT_TRUE(s.displayBlank());
        }
        EXPECT_EQ(s.w().Label15->text(), c.count);
        EXPECT_EQ(s.stored(), c.left);
    }
}

// The row went while it was on display (another program deleted it): nothing was
// deleted, so the count stays as it was.
TEST(Delete, ARowThatIsAlreadyGoneIsNoRecordToDelete) {
    Window s({7, 9});
    // Row 7 is the one on display, so the window goes on to delete a row that the table no longer
    // has.
    s.db.runSql("DELETE FROM reminder WHERE RecNo = 7");
    s.shell.boxes.clear();
    s.shell.answers = {Answer::Yes};
    s.w().Command7->click();
    ASSERT_EQ(s.shell.boxes.size(), 2u);
    EXPECT_EQ(s.shell.boxes[1].text, "No Records To Delete !");
    EXPECT_EQ(s.shell.boxes[1].title, "Records !");
    // The table now holds one row, but the count goes down just for a deletion the window made
    // itself.
    EXPECT_EQ(s.w().Label15->text(), "2");
    EXPECT_TRUE(s.displayBlank());
}

// A file that turned read-only under the program: the row stays, and so does the count.
TEST(Delete, AFailedDeletionKeepsTheCount) {
    Window s({7, 9});
    // The trigger aborts each DELETE on the table, so the statement fails and the row stays. It is
    // created after the window has started, with the file already in use.
    s.db.runSql("CREATE TRIGGER no_delete BEFORE DELETE ON reminder BEGIN SELECT RAISE(ABORT, 'no'); END");
    s.shell.boxes.clear();
    s.shell.answers = {Answer::Yes};
    s.w().Command7->click();
    EXPECT_EQ(s.shell.boxes.size(), 1u) << "no message for another failure";
    EXPECT_EQ(s.w().Label15->text(), "2");
    s.db.runSql("DROP TRIGGER no_delete");  // the layer opens no file that holds it
    EXPECT_EQ(s.stored(), (std::vector<std::string>{"7", "9"}));
    // The display is emptied after the failure although both rows are still stored.
    EXPECT_TRUE(s.displayBlank());
}

TEST(EntryStates, NavigationAndOtherShortcutsDoNothingDuringAnEntry) {
    Window s({7, 9, 12});
    form1& w = s.w();
    w.activateWindow();
    // Shortcuts work in the active window. If activation failed, the keys below would do nothing
    // for the wrong reason and the test would pass without testing anything.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.Command5->click();
    w.tnam->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.tnam->hasFocus(); }));
    w.tnam->setText("PENDING");
    s.shell.boxes.clear();
    // Ctrl+A comes last: a text box takes it as Select All, and Ctrl+X after it would cut the
    // pending text.
    for (Qt::Key key : {Qt::Key_F, Qt::Key_P, Qt::Key_N, Qt::Key_L, Qt::Key_X, Qt::Key_S, Qt::Key_O, Qt::Key_R,
                        Qt::Key_H, Qt::Key_M, Qt::Key_D, Qt::Key_A})
        QTest::keyClick(w.tnam, key, Qt::ControlModifier);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(s.shell.modals.isEmpty());
    EXPECT_TRUE(s.shell.boxes.empty());
    expectState(w, form1::State::Add);
    EXPECT_EQ(w.tnam->text(), "PENDING");
    // Still the number proposed by Add New, 12 + 1; a shortcut that had started another action
    // would have changed the state or the boxes.
    EXPECT_EQ(w.rec1->text(), "13");
}

TEST(EntryStates, TheReminderAndPasswordWindowsWaitForTheEntryToEnd) {
    Window s({7});
    form1& w = s.w();
    int made = 0;
    // One factory serves the three windows, so `made` counts openings in total and the order of
    // the triggers tells which one was opened.
    const records::WindowFactory factory = [&](form1&) {
        ++made;
        return new QWidget;
    };
    records::Windows windows;
    windows.reminder = windows.credits = windows.changePassword = factory;
    w.setWindows(windows);
    w.Command5->click();
    w.vtrem->trigger();
    w.chpass->trigger();
    // Zero means that the window was not even built; making it and then not showing it would count
    // as well.
    EXPECT_EQ(made, 0);
    w.cred->trigger();
    EXPECT_EQ(made, 1) << "the credits open in every state";
    w.Command9->click();
    w.vtrem->trigger();
    w.chpass->trigger();
    // The credits from before plus the reminder and password windows, which open again once Cancel
    // has ended the entry.
    EXPECT_EQ(made, 3);
    EXPECT_EQ(s.shell.modals.size(), 3);
    // The pointers turn null when a window is destroyed, so one that is already gone is passed
    // over.
    for (const QPointer<QWidget>& modal : s.shell.modals)
        if (modal) modal->close();  // each goes with its closing
    // Lets pending events run, deferred deletions among them, so the closed windows are gone
    // before the test ends.
    QTest::qWait(0);
}
