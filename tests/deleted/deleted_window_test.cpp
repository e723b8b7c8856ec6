// The deleted records window opened from the records window: the mode's deleted records
// only, Restore (the records window then shows the record), Remove For Good after its
// question, the window refused when there are none, and what a busy file, a record gone
// meanwhile and a number that cannot be given say.

#include "deleted/deleted_records_window.h"

#include "common/data/connection.h"
#include "common/data/deleted_records.h"
#include "common/toolkit/clock_text.h"
#include "common/toolkit/database_messages.h"
#include "common/toolkit/units.h"
#include "deleted/deleted_list.h"
#include "deleted/deleted_window.h"
#include "records/form1.h"
#include "tests/records/records_fixture.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QAction>
#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using deleted::DeletedRecordsWindow;
using records_test::Contact;
using toolkit::Answer;
using toolkit::Icon;

namespace {

using Listed = std::vector<QStringList>;  // number and name of each row

// ASHA (7), RAVI (9) and KEPT (20) public, MOHAN (12) personal; RAVI, then ASHA, then MOHAN
// deleted.
struct Register : records_test::RecordsWindow {
    // The contacts have to be there before they can be deleted, and the order of the deletes sets
    // the order of the list: ASHA went after RAVI, so she stands first. KEPT stays, and its 20 is
    // the highest public number in use.
    Register() {
        db.addContact("reminder", records_test::asha());
        db.addContact("reminder", records_test::ravi());
        db.addContact("reminder", Contact{20, "KEPT", "1960-01-01"});
        db.addContact("personal", records_test::mohan());
        db.deleteContact("reminder", 9);
        db.deleteContact("reminder", 7);
        db.deleteContact("personal", 12);
    }
    // This body runs before the base class's members are destroyed, so the windows go while the
    // records window and the database they use still exist. A QPointer to a window already gone is
    // null, and deleting null does nothing.
    ~Register() {
        for (const QPointer<QWidget>& modal : shell.modals) delete modal.data();
    }
    // Starts the records window with its Deleted Records command connected. The boxes are cleared
    // last, so that a test counts only those that come after the start and the change of mode.
    void startWindow(bool personal = false) {
        make();
        records::Windows windows;
        deleted::addDeletedRecordsWindow(windows, db.settings());
        window->setWindows(windows);
        window->showWindow();
        if (personal) enterPersonalMode();
        shell.boxes.clear();
    }
    // Record > Deleted Records...: the window it opened, or nothing.
    DeletedRecordsWindow* open() {
        // Windows opened earlier stay in the list, so its last entry is a new one only if the list
        // has grown. Without the comparison a refused open would hand back an old window.
        const qsizetype before = shell.modals.size();
        window->deleted->trigger();
        return shell.modals.size() > before ? qobject_cast<DeletedRecordsWindow*>(shell.modals.back().data()) : nullptr;
    }
    DeletedRecordsWindow* startAndOpen(bool personal = false) {
        startWindow(personal);
        return open();
    }
    // Counts through a connection of its own, so the answer comes from the file and not from what
    // the window shows.
    std::size_t keptDeleted(const char* table = "reminder") const {
        data::Connection connection(db.registryFile());
        connection.open(db.settings().connectionString("reminder"));
        return data::DeletedRecords(connection, table).list().size();
    }
    std::vector<std::string> names(const char* table = "reminder") const {
        std::vector<std::string> out;
        for (const auto& row : db.rows(table)) out.push_back(row[1]);
        return out;
    }
};

// Reads only the rows the model has loaded so far, so a long list has to be scrolled to its end
// first. The Deleted column is left out, as its times depend on when the test runs.
Listed listed(const DeletedRecordsWindow& w) {
    Listed rows;
    const QAbstractItemModel* model = w.List1->model();
    for (int row = 0; row < model->rowCount(); ++row)
        rows.push_back({model->index(row, 0).data().toString(), model->index(row, 1).data().toString()});
    return rows;
}

// Gives -1 when no row is selected and also when several are, so a check for row 0 also proves
// that it is the only one.
int selectedRow(const DeletedRecordsWindow& w) {
    const QModelIndexList rows = w.List1->selectionModel()->selectedRows();
    return rows.size() == 1 ? rows.front().row() : -1;
}

void select(DeletedRecordsWindow& w, int row) { w.List1->setCurrentIndex(w.List1->model()->index(row, 0)); }

// The public list has ASHA before RAVI because she was deleted later. Each mode must show none of
// the other mode's records.
TEST(DeletedRecordsWindow, ListsTheModesRecordsNewestFirstInItsColour) {
    const struct {
        bool personal;
        Listed rows;
        toolkit::ColorRef colour;
    } cases[] = {
        {false, {{"7", "ASHA RAO"}, {"9", "RAVI K"}}, records::kPublicColor},
        {true, {{"12", "MOHAN"}}, records::kPersonalColor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.personal ? "personal" : "public");
        Register r;
        DeletedRecordsWindow* w = r.startAndOpen(c.personal);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(r.shell.boxes.empty());
        EXPECT_EQ(w->windowTitle(), "Deleted Records");
        EXPECT_EQ(listed(*w), c.rows);
        // The first row is selected from the start, so the buttons have a record to work on
        // without a click.
        EXPECT_EQ(selectedRow(*w), 0);
        // The list paints a background of its own, so the window's colour alone would not show
        // that the list has the mode's colour too.
        for (QWidget* widget : std::initializer_list<QWidget*>{w, w->List1})
            EXPECT_EQ(toolkit::backColor(widget), c.colour) << widget->objectName().toStdString();
        const QAbstractItemModel* model = w->List1->model();
        QStringList headings;
        for (int column = 0; column < model->columnCount(); ++column)
            headings << model->headerData(column, Qt::Horizontal).toString();
        EXPECT_EQ(headings, QStringList({"Number", "Name", "Deleted"}));
    }
}

// The process's time zone for a scope.
class ScopedZone {
public:
    // Keeps the old value as a copy, because the pointer getenv gives may no longer hold once
    // setenv has run. The C library takes up a changed TZ at tzset.
    explicit ScopedZone(const char* zone) {
        if (const char* tz = std::getenv("TZ")) previous_ = tz;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedZone() {
        // A zone that was not set is removed again rather than set to empty text, which the C
        // library would not treat the same way.
        if (previous_) {
            ::setenv("TZ", previous_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    // A copy would put the old zone back a second time, perhaps while another scope still needs
    // its own.
    ScopedZone(const ScopedZone&) = delete;
    ScopedZone& operator=(const ScopedZone&) = delete;

private:
    // Empty when TZ was not set at all, which is different from being set to empty text.
    std::optional<std::string> previous_;
};

// Builds the expected text with the separator the toolkit gives, so the test doesn't depend on
// which one that is.
QString dateAndTime(const char* day, const char* month, const char* year, const char* time) {
    const QString sep = toolkit::dateSeparator();
    return QLatin1String(day) + sep + QLatin1String(month) + sep + QLatin1String(year) + u' ' + QLatin1String(time);
}

// Stored in UTC, shown in local time: here half an hour off the hour, 5:30 ahead.
TEST(DeletedRecordsWindow, TheTimeOfDeletionIsShownInLocalTime) {
    // In a TZ value the sign is the other way round from the usual one: -5:30 means ahead of UTC.
    // The zone has to be in force before deletedAtText is called.
    const ScopedZone zone("IST-5:30");
    // 18:45 plus 5:30 is 24:15, so the first case moves on to 00:15 the next day. 06:29:59 becomes
    // 11:59:59 and is shown as 11:59, cut and not rounded. A day that doesn't exist, or a text
    // without the T and the Z, is shown as it was stored.
    const struct {
        const char* stored;
        QString shown;
    } cases[] = {
        {"2026-03-01T18:45:00Z", dateAndTime("02", "03", "2026", "00:15")},
        {"2026-12-31T06:29:59Z", dateAndTime("31", "12", "2026", "11:59")},
        {"2026-02-30T10:00:00Z", "2026-02-30T10:00:00Z"},
        {"2026-03-01 18:45:00", "2026-03-01 18:45:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(deleted::deletedAtText(c.stored), c.shown) << c.stored;
}

// Restores ASHA, the row selected at the start. With 7 free she gets her number back and nothing
// is said; with 7 taken she gets one above the highest in use, 20 + 1 = 21, and a box tells the
// user.
TEST(DeletedRecordsWindow, RestoreShowsTheRecordInTheRecordsWindowAndTakesItOffTheList) {
    const struct {
        const char* name;
        std::function<void(Register&)> before;
        const char* recNo;
        std::vector<QString> said;
    } cases[] = {
        {"its number free", [](Register&) {}, "7", {}},
        {"its number taken",
         [](Register& r) { r.db.addContact("reminder", Contact{7, "SEVEN", "1990-01-01"}); },
         "21",
         {"Its Record Number Was Taken, The Record Came Back As Number 21 !"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Register r;
        // Runs before the records window starts, so a contact added here is already in the count
        // read below, and the rise by one is the restored record alone.
        c.before(r);
        DeletedRecordsWindow* w = r.startAndOpen();
        ASSERT_NE(w, nullptr);
        const int count = r.window->Label15->text().toInt();
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        std::vector<QString> said;
        for (const auto& box : r.shell.boxes) said.push_back(box.text);
        EXPECT_EQ(said, c.said);
        EXPECT_EQ(r.window->label32[0]->text(), c.recNo);
        EXPECT_EQ(r.window->label32[2]->text(), "ASHA RAO");
        EXPECT_EQ(r.window->Label15->text().toInt(), count + 1);
        EXPECT_EQ(listed(*w), (Listed{{"9", "RAVI K"}}));
        // RAVI has moved up to the first row and is selected, so another click on Restore would
        // bring him back next.
        EXPECT_EQ(selectedRow(*w), 0);
        EXPECT_TRUE(w->isVisible()) << "open for the next one";
        EXPECT_EQ(r.keptDeleted(), 1u);
    }
}

// MOHAN is the only personal record deleted, so restoring him empties the list. The two public
// ones must not keep the window open.
TEST(DeletedRecordsWindow, TheWindowClosesOnceNoRecordIsLeft) {
    Register r;
    DeletedRecordsWindow* w = r.startAndOpen(true);
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(r.window->label32[2]->text(), "MOHAN");
    EXPECT_EQ(r.keptDeleted("personal"), 0u);
    EXPECT_EQ(r.keptDeleted("reminder"), 2u) << "the public ones stay";
}

// Works on the second row, RAVI. After Yes that row is gone and the selection falls back to row 0;
// after No both the list and the selection on row 1 are as before.
TEST(DeletedRecordsWindow, RemoveForGoodAsksAndRemovesOnlyOnYes) {
    const struct {
        Answer answer;
        Listed rows;
        int selected;
        std::size_t kept;
    } cases[] = {
        {Answer::Yes, {{"7", "ASHA RAO"}}, 0, 1u},
        {Answer::No, {{"7", "ASHA RAO"}, {"9", "RAVI K"}}, 1, 2u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer == Answer::Yes ? "Yes" : "No");
        Register r;
        DeletedRecordsWindow* w = r.startAndOpen();
        ASSERT_NE(w, nullptr);
        select(*w, 1);
        // The question is asked while the click is being handled, so its answer has to be waiting
        // beforehand.
        r.shell.answers.push_back(c.answer);
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        ASSERT_EQ(r.shell.boxes.size(), 1u);
        EXPECT_EQ(r.shell.boxes[0].text, "Are You Sure Want To Remove The Selected Record For Good ?");
        EXPECT_EQ(r.shell.boxes[0].title, "Confirm ?");
        EXPECT_EQ(r.shell.boxes[0].buttons, toolkit::Buttons::YesNo);
        EXPECT_EQ(listed(*w), c.rows);
        EXPECT_EQ(selectedRow(*w), c.selected);
        EXPECT_EQ(r.keptDeleted(), c.kept);
        // A record removed for good must not turn up among the contacts either: ASHA and RAVI are
        // both deleted, which leaves KEPT.
        EXPECT_EQ(r.names(), std::vector<std::string>{"KEPT"}) << "nothing came back";
    }
}

// Uses the plain records window, because the Register fixture always has deleted records in both
// modes. The second case deletes a personal record while the window is in public mode, which must
// count as none.
TEST(DeletedRecordsWindow, NoDeletedRecordsOfTheModeGivesTheMessageAndNoWindow) {
    const struct {
        const char* name;
        std::function<void(records_test::RecordsWindow&)> setUp;
    } cases[] = {
        {"none at all", [](records_test::RecordsWindow&) {}},
        {"a personal one only",
         [](records_test::RecordsWindow& r) {
             r.db.addContact("personal", records_test::mohan());
             r.db.deleteContact("personal", 12);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        records_test::RecordsWindow r;
        r.db.addContact("reminder", records_test::asha());
        c.setUp(r);
        r.make();
        records::Windows windows;
        deleted::addDeletedRecordsWindow(windows, r.db.settings());
        r.window->setWindows(windows);
        r.window->showWindow();
        r.shell.boxes.clear();
        r.window->deleted->trigger();
        EXPECT_TRUE(r.shell.modals.isEmpty());
        ASSERT_EQ(r.shell.boxes.size(), 1u);
        EXPECT_EQ(r.shell.boxes[0].text, "There Are No Deleted Records !");
        EXPECT_EQ(r.shell.boxes[0].title, "Deleted Records !");
        EXPECT_EQ(r.shell.boxes[0].icon, Icon::Information);
    }
}

// Another program's write lock past the busy timeout: said, and nothing changed; once it
// is gone the same click works.
TEST(DeletedRecordsWindow, ABusyFileIsSaidAndLeavesTheListAsItWas) {
    const struct {
        const char* name;
        // A pointer to member lets the same steps click either button, whichever window the case
        // has opened.
        QPushButton* DeletedRecordsWindow::*button;
    } cases[] = {
        {"Restore", &DeletedRecordsWindow::Command1},
        {"Remove For Good", &DeletedRecordsWindow::Command2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Register r;
        DeletedRecordsWindow* w = r.startAndOpen();
        ASSERT_NE(w, nullptr);
        const Listed before = listed(*w);
        const QString count = r.window->Label15->text();
        // Taken only after the window has read its list, so that it is the button's write that
        // meets the lock.
        testing_support::WriteLock lock(r.db);
        // Restore asks nothing, so in that case the answer is left unused.
        r.shell.answers = {Answer::Yes};  // to Remove For Good's question
        QTest::mouseClick(w->*c.button, Qt::LeftButton);
        ASSERT_FALSE(r.shell.boxes.empty());
        // Remove For Good puts its question before the error, so only the last box is the same for
        // both buttons.
        EXPECT_EQ(r.shell.boxes.back().text, messages::kInUseMessage);
        EXPECT_EQ(r.shell.boxes.back().title, "Error !");
        EXPECT_EQ(r.shell.boxes.back().icon, Icon::Critical);
        EXPECT_EQ(listed(*w), before);
        EXPECT_EQ(selectedRow(*w), 0);
        EXPECT_EQ(r.window->Label15->text(), count);
        // Read while the lock is still held: it keeps out other writers, not readers.
        EXPECT_EQ(r.keptDeleted(), 2u);

        lock.release();
        // Assigning replaces an answer that Restore left over, so each click starts with exactly
        // one.
        r.shell.answers = {Answer::Yes};
        QTest::mouseClick(w->*c.button, Qt::LeftButton);
        // Both buttons take ASHA off the list, one by bringing her back and the other by removing
        // her, so the same list is right for both.
        EXPECT_EQ(listed(*w), (Listed{{"9", "RAVI K"}}));
    }
}

// Changes the file behind an open window, so that the list it shows is out of date when Restore is
// clicked.
TEST(DeletedRecordsWindow, ARecordGoneMeanwhileOrWithNoNumberLeftIsSaid) {
    const struct {
        const char* name;
        std::function<void(Register&)> meanwhile;
        const char* said;
        // A record that is already gone leaves the list, as nothing more can be done with it. One
        // that could not be given a number stays, so that it can still be restored later.
        Listed left;
    } cases[] = {
        {"restored by another program",
         [](Register& r) {
             data::Connection connection(r.db.registryFile());
             connection.open(r.db.settings().connectionString("reminder"));
             data::DeletedRecords records(connection, "reminder");
             // The first in the list is the newest, ASHA, the same record that the window has
             // selected.
             records.restore(records.list().front().id);
         },
         "The Selected Record Was Restored Or Removed By Another Program !",
         {{"9", "RAVI K"}}},
        {"no number left",
         [](Register& r) { r.db.runSql("INSERT INTO reminder (RecNo, Name) VALUES (7, 'NEW'), (9007199254740992, 'LAST')"); },
         "The Record Could Not Be Brought Back: Its Record Number Is Taken And No Higher Number Is Left !",
         {{"7", "ASHA RAO"}, {"9", "RAVI K"}}},
    };
    // In the second case both ways to a number are closed: 7 is taken by NEW, and LAST already
    // holds 9007199254740992, above which none is given.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Register r;
        DeletedRecordsWindow* w = r.startAndOpen();
        ASSERT_NE(w, nullptr);
        c.meanwhile(r);
        // Read after the change, so that what the other program did isn't mistaken for work of
        // this window.
        const QString count = r.window->Label15->text();
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        ASSERT_EQ(r.shell.boxes.size(), 1u);
        EXPECT_EQ(r.shell.boxes[0].text, c.said);
        EXPECT_EQ(listed(*w), c.left);
        EXPECT_EQ(r.window->Label15->text(), count) << "nothing came back through this window";
    }
}

// 1,000 deleted records: the window reads no more than it shows to open, and the rest as
// the list is scrolled to its end.
TEST(DeletedRecordsWindow, ALongListIsReadAsItIsScrolled) {
    Register r;
    // Written straight into the table of deleted records, beside the two public ones that Register
    // deletes, which makes 1002. All the new rows have the same time, so NAME 1000 comes before
    // the others by the order of adding and not by its time.
    r.db.runSql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                "INSERT INTO quillory_deleted (tbl, deleted, RecNo, Name) "
                "SELECT 'reminder', '2026-01-01T00:00:00Z', 1000 + i, 'NAME ' || i FROM n");
    DeletedRecordsWindow* w = r.startAndOpen();
    ASSERT_NE(w, nullptr);
    QAbstractItemModel* model = w->List1->model();
    EXPECT_LT(model->rowCount(), 1002) << "read as it is shown, not all at once";
    EXPECT_EQ(model->index(0, 1).data().toString(), "NAME 1000");
    // The limit of 100 keeps the test from running for ever if the model kept saying there was
    // more; the count below then fails instead. The events are processed so that the view can act
    // on the scroll and fetch more rows.
    for (int scrolls = 0; scrolls < 100 && model->canFetchMore({}); ++scrolls) {
        w->List1->scrollToBottom();
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(model->rowCount(), 1002);
    // RAVI was the first to be deleted, so he is the last to be read.
    EXPECT_EQ(listed(*w).back(), (QStringList{"9", "RAVI K"}));
}

// The next control the Tab key moves to.
QWidget* nextTabStop(QWidget* control) {
    // The focus chain is a ring that also holds widgets the Tab key passes over, so those without
    // tab focus or hidden are skipped. Coming back to the starting control ends the walk, so it
    // can't go round for ever.
    QWidget* next = control->nextInFocusChain();
    while (next != control && !((next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(control->window())))
        next = next->nextInFocusChain();
    return next;
}

TEST(DeletedRecordsWindow, ControlsAreNamedAndInTabOrder) {
    Register r;
    DeletedRecordsWindow* w = r.startAndOpen();
    ASSERT_NE(w, nullptr);
    // The order here is the expected tab order. The remainder in the loop closes the ring: after
    // Close, index 3, comes (3 + 1) % 4 = 0, the list.
    const std::pair<QWidget*, const char*> controls[] = {
        {w->List1, "Deleted Records"}, {w->Command1, "Restore"}, {w->Command2, "Remove For Good"}, {w->Command3, "Close"}};
    for (std::size_t i = 0; i < std::size(controls); ++i) {
        const auto [control, name] = controls[i];
        // The accessible name is the plain wording, without the & that marks the shortcut letter
        // in a button's text.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name), name);
        EXPECT_EQ(nextTabStop(control), controls[(i + 1) % std::size(controls)].first) << name;
    }
    // The letters after the & are R, G and C, all different, so each Alt shortcut reaches just one
    // button.
    EXPECT_EQ(w->Command1->text(), "&Restore");
    EXPECT_EQ(w->Command2->text(), "Remove For &Good");
    EXPECT_EQ(w->Command3->text(), "&Close");
}

TEST(DeletedRecordsWindow, EscapeAndCloseCloseTheWindowAndChangeNothing) {
    // Escape is sent to the list and not to the window, so the list must not swallow the key.
    const std::pair<const char*, std::function<void(DeletedRecordsWindow&)>> cases[] = {
        {"Escape", [](DeletedRecordsWindow& w) { QTest::keyClick(w.List1, Qt::Key_Escape); }},
        {"Close", [](DeletedRecordsWindow& w) { QTest::mouseClick(w.Command3, Qt::LeftButton); }},
    };
    for (const auto& [name, press] : cases) {
        SCOPED_TRACE(name);
        Register r;
        DeletedRecordsWindow* w = r.startAndOpen();
        ASSERT_NE(w, nullptr);
        press(*w);
        EXPECT_FALSE(w->isVisible());
        // Leaving the window must neither restore nor remove: both public records are still kept
        // as deleted, and no question was asked.
        EXPECT_EQ(r.keptDeleted(), 2u);
        EXPECT_TRUE(r.shell.boxes.empty());
    }
}

}  // namespace
