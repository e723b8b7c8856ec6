// The find window opened from the records window: its menu item, the mode's records listed
// best first as the user types, the keys and the mouse that pick one (the records window then
// shows it, its cursor on it), text of any kind, failures said, and the find index made with
// progress as a large table loads.

#include "find/find_records_window.h"

#include "common/data/connection.h"
#include "common/data/contact_finder.h"
#include "common/toolkit/database_messages.h"
#include "common/toolkit/spoken.h"
#include "common/toolkit/units.h"
#include "find/find_window.h"
#include "records/form1.h"
#include "tests/records/records_fixture.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using find::FindWindow;
using records_test::Contact;

namespace {

// ASHA RAO (7), MOHAN (12) and RAVI K (9) public, in that stored order; RAJ SINGH (3)
// personal.
struct Register : records_test::RecordsWindow {
    // The stored order 7, 12, 9 is not the order of the numbers, so a test can tell a move by
    // position from a move by number: 9 is the third record, and the one before it is 12.
    Register() {
        db.addContact("reminder", records_test::asha());
        db.addContact("reminder", records_test::mohan());
        db.addContact("reminder", records_test::ravi());
        // Each field has a value of its own, so that a column showing the wrong one is noticed.
        Contact raj{3, "RAJ SINGH", "1999-05-04"};
        raj.phone = "020-7788";
        raj.mobile = "90000";
        raj.email = "raj@example.org";
        raj.city = "NASIK";
        db.addContact("personal", raj);
    }
    // The body runs before the members and the base are destroyed, so the modal windows go while
    // the records window and the database are still there. A QPointer whose window is already gone
    // is null, and deleting null does nothing.
    ~Register() {
        for (const QPointer<QWidget>& modal : shell.modals) delete modal.data();
    }
    // The find window is registered before the records window is shown, so that it is in place for
    // the load. Personal mode is entered after that, as a user would enter it.
    void startWindow(bool personal = false) {
        make();
        records::Windows windows;
        find::addFindWindow(windows, db.settings());
        window->setWindows(windows);
        window->showWindow();
        if (personal) enterPersonalMode();
        QCoreApplication::processEvents();  // what the load left for the event loop
        // Messages from the start are dropped, so the tests count just those that their own steps
        // cause.
        shell.boxes.clear();
    }
    // Record > Find...: the window it opened, or nothing.
    FindWindow* open() {
        // The growth of the list tells whether a window opened. Triggering a disabled action does
        // nothing in Qt, so open() also returns null when the item is greyed.
        const qsizetype before = shell.modals.size();
        window->findItem->trigger();
        return shell.modals.size() > before ? qobject_cast<FindWindow*>(shell.modals.back().data()) : nullptr;
    }
    FindWindow* startAndOpen(bool personal = false) {
        startWindow(personal);
        return open();
    }
    // Records `first`..`last` of `table`, "NAME n", phone "P"n and so on.
    void addNumbered(const char* table, int first, int last) {
        // SQLite counts the rows up itself, both ends included: 100 to 400 gives 301 rows, the
        // last with the name "NAME 400". The first row comes before the WHERE is tested, so there
        // is always at least one.
        db.runSql("WITH RECURSIVE n(i) AS (SELECT " + std::to_string(first) + " UNION ALL SELECT i + 1 FROM n WHERE i < " +
                  std::to_string(last) + ") INSERT INTO " + table +
                  " SELECT i, 'NAME ' || i, '1990-01-02', '30', 'MALE', 'P' || i, 'M' || i, "
                  "'ADDRESS ' || i, 'CITY ' || i, 'COUNTRY', 'e' || i || '@example.com', 'No Webpage', 'Mr.' FROM n");
    }
    // Asks through a connection of its own, so the answer comes from the database file and not
    // from what the window remembers. True means that the index is still missing or out of step.
    bool indexToMake(const char* table) const {
        data::Connection connection(db.registryFile());
        connection.open(db.settings().connectionString("reminder"));
        return data::findIndexToMake(connection, table);
    }
};

// Number and name of each listed row.
QStringList listed(const FindWindow& w) {
    // Read from the model in row order, so a comparison checks the ranking as well as the matches.
    QStringList rows;
    const QAbstractItemModel* model = w.List1->model();
    for (int row = 0; row < model->rowCount(); ++row)
        rows << model->index(row, 0).data().toString() + ' ' + model->index(row, 1).data().toString();
    return rows;
}

// With no current row the index is invalid and its row is -1.
int currentRow(const FindWindow& w) { return w.List1->currentIndex().row(); }

// The records window's shown record: its Record No and Name.
QString shown(const records::form1& records) { return records.label32[0]->text() + ' ' + records.label32[2]->text(); }

// A closed window may be deleted or just hidden; both count. The null test comes first, as the
// second half uses the pointer.
bool closed(const QPointer<FindWindow>& w) { return w.isNull() || !w->isVisible(); }

TEST(FindWindow, TheRecordMenuOffersItWithAShortcutOfItsOwnInTheBrowseStateOnly) {
    Register r;
    r.startWindow();
    records::form1& w = *r.window;
    EXPECT_EQ(w.findItem->text(), "Fi&nd...");
    EXPECT_EQ(w.findItem->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    EXPECT_TRUE(w.rec->actions().contains(w.findItem));
    // Two enabled actions with the same shortcut in one window are ambiguous to Qt, and the key
    // then triggers neither. So every action under the window is checked, not just the new one;
    // those without a shortcut are passed over, or they would clash with each other.
    QSet<QKeySequence> keys;
    for (QAction* action : w.findChildren<QAction*>()) {
        if (action->shortcut().isEmpty()) continue;
        EXPECT_FALSE(keys.contains(action->shortcut())) << action->objectName().toStdString();
        keys.insert(action->shortcut());
    }
    EXPECT_TRUE(w.findItem->isEnabled());

    // Both buttons take the window out of the browse state, and Cancel brings it back, so the
    // second round starts like the first.
    for (QPushButton* entry : {w.Command5, w.Command6}) {  // Add New, Modify
        SCOPED_TRACE(entry->objectName().toStdString());
        entry->click();
        EXPECT_FALSE(w.findItem->isEnabled());
        EXPECT_EQ(r.open(), nullptr);
        w.Command9->click();  // Cancel
        EXPECT_TRUE(w.findItem->isEnabled());
    }
    // Opens at last, which shows that the nulls above came from the state and not from a menu item
    // that does nothing.
    EXPECT_NE(r.open(), nullptr);
}

TEST(FindWindow, TypingListsTheModesMatchesBestFirstInTheModesColour) {
    const struct {
        bool personal;
        const char* typed;
        // In the order expected on screen. "ra" begins a word of both RAVI K and ASHA RAO, yet 9
        // comes before 7, which is neither the stored order nor that of the numbers. "singh" finds
        // nothing in public because RAJ SINGH is personal, and "7788" finds him by the end of his
        // phone number.
        QStringList rows;
        toolkit::ColorRef colour;
    } cases[] = {
        {false, "ra", {"9 RAVI K", "7 ASHA RAO"}, records::kPublicColor},
        {false, "asha rao", {"7 ASHA RAO"}, records::kPublicColor},
        {false, "moh", {"12 MOHAN"}, records::kPublicColor},
        {false, "singh", {}, records::kPublicColor},
        {true, "ra", {"3 RAJ SINGH"}, records::kPersonalColor},
        {true, "7788", {"3 RAJ SINGH"}, records::kPersonalColor},
        {true, "asha", {}, records::kPersonalColor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.personal ? "personal " : "public ") + c.typed);
        Register r;
        FindWindow* w = r.startAndOpen(c.personal);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), "Find...");
        // The list's type is spelled out because the two pointers have different classes, from
        // which no common type would be deduced.
        for (QWidget* widget : std::initializer_list<QWidget*>{w, w->List1})
            EXPECT_EQ(toolkit::backColor(widget), c.colour) << widget->objectName().toStdString();
        // hasFocus() is true only in an active window, which a test run without a real desktop may
        // not have. focusWidget() names the control that would get the focus, so either will do.
        EXPECT_TRUE(w->Text1->hasFocus() || w->focusWidget() == w->Text1);
        QTest::keyClicks(w->Text1, QLatin1String(c.typed));
        EXPECT_EQ(listed(*w), c.rows);
        // The best match becomes current at once, and this is what lets Enter in the box pick it
        // without a move to the list.
        EXPECT_EQ(currentRow(*w), c.rows.isEmpty() ? -1 : 0);
        EXPECT_TRUE(r.shell.boxes.empty());
    }
}

TEST(FindWindow, EachRowShowsTheContactsColumns) {
    Register r;
    FindWindow* w = r.startAndOpen(true);
    ASSERT_NE(w, nullptr);
    w->Text1->setText("raj");
    const QAbstractItemModel* model = w->List1->model();
    QStringList headings, row;
    // Runs over the model's own column count, so a column too many fails the comparison just as a
    // missing one does.
    for (int column = 0; column < model->columnCount(); ++column) {
        headings << model->headerData(column, Qt::Horizontal).toString();
        row << model->index(0, column).data().toString();
    }
    EXPECT_EQ(headings, QStringList({"Number", "Name", "Phone", "Mobile", "E-mail", "City"}));
    EXPECT_EQ(row, QStringList({"3", "RAJ SINGH", "020-7788", "90000", "raj@example.org", "NASIK"}));
}

TEST(FindWindow, AScreenfulOrTwoIsListed) {
    Register r;
    // All 301 added names contain the word typed below, far more than fit, so it is the limit that
    // ends the list and not a lack of matches.
    r.addNumbered("reminder", 100, 400);
    FindWindow* w = r.startAndOpen();
    ASSERT_NE(w, nullptr);
    w->Text1->setText("name");
    const int limit = static_cast<int>(w->listLimit());
    EXPECT_EQ(w->List1->model()->rowCount(), limit);
    const int rowHeight = w->List1->sizeHintForRow(0);
    // Guards the divisions below; the hint is -1 when there is no row.
    ASSERT_GT(rowHeight, 0);
    // The limit must fill the visible list and stay within four times that. With a viewport of 400
    // and rows of 20, anything from 20 to 80 would pass.
    EXPECT_GE(limit, w->List1->viewport()->height() / rowHeight);
    EXPECT_LE(limit, 4 * w->List1->viewport()->height() / rowHeight);
}

TEST(FindWindow, TabGoesFromTheBoxToTheListAndTheButtonsEachNamedForAScreenReader) {
    Register r;
    FindWindow* w = r.startAndOpen();
    ASSERT_NE(w, nullptr);
    const std::vector<std::pair<QWidget*, QString>> order = {
        {w->Text1, "Enter Name, Phone, E-mail Or City"}, {w->List1, "Records Found"}, {w->Command1, "Show"},
        {w->Command2, "Close"}};
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto& [control, name] = order[i];
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_EQ(control->accessibleName(), name);
        // Qt's focus chain is a ring that also holds widgets where Tab does not stop, such as
        // labels and hidden parts. The loop steps over them to the next real stop.
        QWidget* next = control->nextInFocusChain();
        while (next->focusPolicy() == Qt::NoFocus || !next->isVisibleTo(w)) next = next->nextInFocusChain();
        // The modulo closes the ring: after Close, the last of the four, Tab is back at the box.
        EXPECT_EQ(next, order[(i + 1) % order.size()].first);
    }
}

TEST(FindWindow, UpAndDownMoveInTheListFromTheBox) {
    Register r;
    FindWindow* w = r.startAndOpen();
    ASSERT_NE(w, nullptr);
    QTest::keyClicks(w->Text1, "ra");
    ASSERT_EQ(listed(*w).size(), 2);
    // The list starts on row 0 of two, and the ends hold without wrapping: a second Down stays on
    // 1 and a second Up stays on 0. The keys go to the box, whose text must not change.
    const struct {
        Qt::Key key;
        int row;
    } keys[] = {{Qt::Key_Down, 1}, {Qt::Key_Down, 1}, {Qt::Key_Up, 0}, {Qt::Key_Up, 0}, {Qt::Key_Down, 1}};
    for (const auto& k : keys) {
        QTest::keyClick(w->Text1, k.key);
        EXPECT_EQ(currentRow(*w), k.row);
        EXPECT_EQ(w->Text1->text(), "ra");
    }
}

TEST(FindWindow, ThePickedRecordIsShownWithTheCursorOnItAndTheWindowCloses) {
    const struct {
        const char* name;
        void (*pick)(FindWindow&);
    } picks[] = {
        {"Enter in the box", [](FindWindow& w) { QTest::keyClick(w.Text1, Qt::Key_Return); }},
        {"Enter in the list",
         [](FindWindow& w) {
             w.List1->setFocus();
             QTest::keyClick(w.List1, Qt::Key_Return);
         }},
        {"a double-click",
         [](FindWindow& w) {
             // visualRect gives viewport coordinates, so the mouse events are sent to the viewport
             // and not to the view around it.
             const QPoint at = w.List1->visualRect(w.List1->currentIndex()).center();
             QTest::mouseClick(w.List1->viewport(), Qt::LeftButton, {}, at);
             QTest::mouseDClick(w.List1->viewport(), Qt::LeftButton, {}, at);
         }},
        {"Show", [](FindWindow& w) { QTest::mouseClick(w.Command1, Qt::LeftButton); }},
    };
    for (const auto& p : picks) {
        SCOPED_TRACE(p.name);
        // Made anew for each way of picking, since a pick closes the find window and moves the
        // records window.
        Register r;
        // A QPointer turns null if closing deletes the window, so closed() can still be asked
        // afterwards; a plain pointer would dangle.
        QPointer<FindWindow> w = r.startAndOpen();
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(shown(*r.window), "7 ASHA RAO");
        QTest::keyClicks(w->Text1, "ravi");
        p.pick(*w);
        EXPECT_TRUE(closed(w));
        EXPECT_EQ(shown(*r.window), "9 RAVI K");
        // 9 is third in the stored order 7, 12, 9.
        EXPECT_EQ(toolkit::spokenNotice(r.window.get())->accessibleName(), "Record 3 of 3, RAVI K");
        // Shows that the cursor moved along with the labels. From 7, the first record, Previous
        // could not lead to 12.
        r.window->Command2->click();  // Previous: from RAVI, stored after MOHAN
        EXPECT_EQ(shown(*r.window), "12 MOHAN");
        EXPECT_TRUE(r.shell.boxes.empty());
    }
}

TEST(FindWindow, EscapeClosesItAndTheRecordsWindowStaysAsItWas) {
    Register r;
    QPointer<FindWindow> w = r.startAndOpen();
    ASSERT_NE(w, nullptr);
    // Makes RAVI K the current row, so Escape has a record that it must not pick.
    QTest::keyClicks(w->Text1, "ravi");
    QTest::keyClick(w->Text1, Qt::Key_Escape);
    EXPECT_TRUE(closed(w));
    EXPECT_EQ(shown(*r.window), "7 ASHA RAO");
}

TEST(FindWindow, ARecordGoneMeanwhileIsTakenOffTheListAndNothingElseIsShown) {
    Register r;
    QPointer<FindWindow> w = r.startAndOpen();
    ASSERT_NE(w, nullptr);
    QTest::keyClicks(w->Text1, "ra");
    ASSERT_EQ(listed(*w), QStringList({"9 RAVI K", "7 ASHA RAO"}));
    // Deleted behind the window's back: the list still has 9 as its current row, and Enter picks a
    // record that is no longer there. The window must stay open so that the user can choose
    // another.
    r.db.deleteContact("reminder", 9);
    QTest::keyClick(w->Text1, Qt::Key_Return);
    EXPECT_FALSE(closed(w));
    EXPECT_EQ(listed(*w), QStringList({"7 ASHA RAO"}));
    EXPECT_EQ(shown(*r.window), "7 ASHA RAO");
}

// Text is only ever words to look for: query syntax, quotes and odd characters find what
// their words find, or nothing, and are never refused or said.
TEST(FindWindow, TextOfAnyKindIsSafe) {
    // Every word typed must be found in the same record. "ravi OR mohan" therefore asks for a
    // contact with all three words, and "name:ravi" for one with both, and there is none. A quote
    // or star around a word falls away, and a star alone leaves no word. The last two rows hold
    // text that is not valid Unicode, half a surrogate pair and bytes that are not UTF-8, beside a
    // word that must still be found.
    const struct {
        QString typed;
        QStringList rows;
    } cases[] = {
        {"\"ravi", {"9 RAVI K"}},
        {"ravi'", {"9 RAVI K"}},
        {"ravi*", {"9 RAVI K"}},
        {"*", {}},
        {"name:ravi", {}},
        {"NEAR(ravi k)", {}},
        {"ravi OR mohan", {}},
        {"'; DROP TABLE reminder; --", {}},
        {QString(1000, u'x'), {}},
        {QString(QChar(0xD800)) + "ravi", {"9 RAVI K"}},
        {QString::fromUtf8("ravi\xff\xfe"), {"9 RAVI K"}},
    };
    // One window takes all the texts in turn, so a text that left it in a bad state would spoil
    // the cases after it.
    Register r;
    QPointer<FindWindow> w = r.startAndOpen();
    ASSERT_NE(w, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.left(40).toStdString());
        w->Text1->setText(c.typed);
        EXPECT_EQ(listed(*w), c.rows);
    }
    EXPECT_TRUE(r.shell.boxes.empty());
    // The three public records are still there, so the typed DROP TABLE was never run as SQL.
    EXPECT_EQ(r.db.rows("reminder").size(), 3u);
}

TEST(FindWindow, AFindThatFailsIsSaidAndTheWindowGoesOn) {
    Register r;
    QPointer<FindWindow> w = r.startAndOpen();
    ASSERT_NE(w, nullptr);
    QTest::keyClicks(w->Text1, "ra");
    r.db.runSql("DROP TABLE reminder");  // by another program
    // One more key makes one more search, hence exactly one message below. The search for "ra" had
    // worked, so there are rows on the list that the failure must clear.
    QTest::keyClicks(w->Text1, "v");
    ASSERT_EQ(r.shell.boxes.size(), 1u);
    // Only the start is compared, since what follows the colon is the reason for the failure.
    EXPECT_TRUE(r.shell.boxes[0].text.startsWith("The Records Could Not Be Searched: "))
        << r.shell.boxes[0].text.toStdString();
    EXPECT_EQ(r.shell.boxes[0].title, "Error !");
    EXPECT_EQ(r.shell.boxes[0].icon, toolkit::Icon::Critical);
    EXPECT_TRUE(listed(*w).isEmpty());
    EXPECT_FALSE(closed(w));
}

TEST(FindWindow, ATableThatCannotBeReadIsSaidAndNoWindowOpens) {
    Register r;
    r.startWindow();
    // Dropped after the load and before the find window is asked for, so the failure belongs to
    // the opening alone.
    r.db.runSql("DROP TABLE reminder");
    EXPECT_EQ(r.open(), nullptr);
    ASSERT_EQ(r.shell.boxes.size(), 1u);
    EXPECT_EQ(r.shell.boxes[0].text, messages::kTableMessage);
    EXPECT_EQ(r.shell.boxes[0].title, "Error !");
}

// More rows than one slice of the making takes: the load shows its progress, up to the
// whole, and the index is then in step. Fewer leave the file as it is until the find window
// opens and makes it.
TEST(FindWindow, TheIndexOfALargeTableIsMadeWithProgressAsItLoads) {
    const struct {
        bool personal;
        int rows;
        bool progress;
    } cases[] = {
        {false, 6000, true},
        {true, 6000, true},
        {false, 100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + (c.personal ? " personal" : " public"));
        Register r;
        const char* table = c.personal ? "personal" : "reminder";
        // Numbers from 1000 on keep clear of the stored 3, 7, 9 and 12. With 6000 rows the last is
        // 1000 + 6000 - 1 = 6999.
        r.addNumbered(table, 1000, 1000 + c.rows - 1);
        r.startWindow(c.personal);
        // After the load the index of a large table is made already, while that of a small one is
        // still to make.
        EXPECT_EQ(r.indexToMake(table), !c.progress);
        if (!c.progress) {
            EXPECT_TRUE(r.shell.progressTitles.empty());
            ASSERT_NE(r.open(), nullptr);
            // Opening the window made the index of the small table, and so quickly that no
            // progress was shown.
            EXPECT_FALSE(r.indexToMake(table));
            EXPECT_TRUE(r.shell.progressTitles.empty());
            continue;
        }
        ASSERT_FALSE(r.shell.progressTitles.empty());
        EXPECT_EQ(r.shell.progressTitles.back(), "Find !");
        ASSERT_FALSE(r.shell.progressSteps.empty());
        EXPECT_DOUBLE_EQ(r.shell.progressSteps.back(), 1.0);
        // Progress may stand still but must not go back.
        EXPECT_TRUE(std::is_sorted(r.shell.progressSteps.begin(), r.shell.progressSteps.end()));
        EXPECT_TRUE(r.shell.boxes.empty());
    }
}

// A file another program keeps busy past the wait: the load says nothing and goes on, and
// the find window makes the index once the file is free.
TEST(FindWindow, ABusyFileAtLoadLeavesTheIndexToTheFindWindow) {
    Register r;
    r.addNumbered("reminder", 1000, 6999);
    {
        // The lock lasts until the inner brace closes, so it covers the whole load and is gone
        // before the index is looked at and the find window opened.
        testing_support::WriteLock lock(r.db);
        r.startWindow();
    }
    EXPECT_TRUE(r.shell.boxes.empty());
    EXPECT_TRUE(r.indexToMake("reminder"));
    // The records themselves were read all the same: the first one is shown although the index
    // could not be written.
    EXPECT_EQ(shown(*r.window), "7 ASHA RAO");
    FindWindow* w = r.open();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(r.indexToMake("reminder"));
    w->Text1->setText("asha");
    EXPECT_EQ(listed(*w), QStringList{"7 ASHA RAO"});
}

// A cancelled making leaves the index to make: the find window makes it, with progress, as
// it opens; cancelled there, the window does not open.
TEST(FindWindow, ACancelledIndexIsMadeWhenTheWindowOpens) {
    Register r;
    r.addNumbered("reminder", 1000, 6999);
    // The first of two cancels: this one stops the making during the load, and the records window
    // must carry on without the index.
    r.shell.cancelAtStep = 1;
    r.startWindow();
    EXPECT_TRUE(r.indexToMake("reminder"));
    EXPECT_EQ(shown(*r.window), "7 ASHA RAO") << "the records window goes on";

    // The second cancel goes by the progress label, so it stops the making that the opening of the
    // find window starts. The index stays unmade, and a later try has to begin it again.
    r.shell.cancelWhenLabelHas = "Find";
    EXPECT_EQ(r.open(), nullptr);
    EXPECT_TRUE(r.indexToMake("reminder"));

    // With the cancel taken away, the third try runs to its end.
    r.shell.cancelWhenLabelHas.clear();
    const std::size_t before = r.shell.progressTitles.size();
    FindWindow* w = r.open();
    ASSERT_NE(w, nullptr);
    // Just one more progress run, the one from this opening.
    EXPECT_EQ(r.shell.progressTitles.size(), before + 1);
    EXPECT_FALSE(r.indexToMake("reminder"));
    w->Text1->setText("name 6999");
    // 6999 is the last row added, so finding it shows that the index reaches the end of the table.
    // value(0) gives an empty string for an empty list, so a search without matches fails the
    // check and does not crash.
    EXPECT_EQ(listed(*w).value(0), "6999 NAME 6999");
    EXPECT_TRUE(r.shell.boxes.empty());
}

}  // namespace
