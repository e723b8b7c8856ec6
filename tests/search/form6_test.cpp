// The search window opened from the records window: one record by its number, every record
// with "*", the details of a listed record, the typing rules and the mode's table.

#include "search/form6.h"

#include "common/toolkit/clock_text.h"
#include "common/toolkit/database_messages.h"
#include "common/toolkit/multi_line_box.h"
#include "common/toolkit/spoken.h"
#include "common/toolkit/units.h"
#include "records/form1.h"
#include "search/search_window.h"
#include "tests/records/records_fixture.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using records_test::Contact;
using search::form6;

namespace {

// Drives the search window through its number box, Search button and list, and compares the
// entries, result line, detail boxes, colours and messages. A Register fills the tables,
// startWindow brings up the records window and open triggers its search action; a change of mode
// or a dropped table goes between those two calls. A long listing runs in slices from the event
// loop, so search waits for its end, while startSearch returns at once for the test of an
// unfinished one. The detail boxes are filled by select, which needs a listing first.
QString date(const char* day, const char* month, const char* year) {
    const QString sep = toolkit::dateSeparator();
    return QLatin1String(day) + sep + QLatin1String(month) + sep + QLatin1String(year);
}

struct Register : records_test::RecordsWindow {
    Register() {
        // Stored as 7, 12, 9, which is neither the order of the numbers nor that of their text
        // (12, 7, 9), so a listing that sorted its rows would be noticed.
        db.addContact("reminder", records_test::asha());   // 7
        db.addContact("reminder", records_test::mohan());  // 12, stored before 9
        db.addContact("reminder", records_test::ravi());   // 9
        // Number 3 is in this table only, so the number alone tells which table was read.
        db.addContact("personal", Contact{3, "PERSONAL ONE", "1999-05-04"});
    }
    ~Register() {
        // This body runs before the base class destroys the records window and the database, so
        // the search windows go first. Those already destroyed are null pointers here, which
        // delete accepts.
        for (const QPointer<QWidget>& modal : shell.modals) delete modal.data();
    }
    void startWindow() {
        make();
        records::Windows windows;
        search::addSearchWindow(windows, db.settings());
        window->setWindows(windows);
        window->showWindow();
        // Messages from the start are dropped, so the first box a test finds comes from the
        // search.
        shell.boxes.clear();
    }
    // Ctrl+S on the records window: the search window it opened, or nothing.
    form6* open() {
        // Comparing with the earlier count keeps an older window from being returned when the
        // action opens nothing.
        const qsizetype before = shell.modals.size();
        window->fnd->trigger();
        return shell.modals.size() > before ? qobject_cast<form6*>(shell.modals.back().data()) : nullptr;
    }
    form6* startAndOpen() {
        startWindow();
        return open();
    }
    // Records `first`..`last` of the public table, "NAME n", "P"n, "ADDRESS n" and so on.
    void addNumbered(int first, int last) {
        // The recursive query counts from first to last, both included, so 100 and 1599 add 1500
        // rows. The start value is produced before the limit is tested: with first above last, one
        // row would still be added. No column names are given, so the thirteen values must keep
        // the table's own column order.
        db.runSql("WITH RECURSIVE n(i) AS (SELECT " + std::to_string(first) +
                  " UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(last) +
                  ") INSERT INTO reminder SELECT i, 'NAME ' || i, '1990-01-02', '30', 'MALE', 'P' || i, 'M' || i, "
                  "'ADDRESS ' || i, 'CITY ' || i, 'COUNTRY', 'e' || i || '@example.com', 'No Webpage', 'Mr.' FROM n");
    }
};

// The Search button pressed; a listing too long for one slice goes on from the event loop.
void startSearch(form6& form, const QString& number) {
    // setText sends no key presses, so the rules for typing are tested separately, with keyClicks.
    form.Text1->setText(number);
    QTest::mouseClick(form.Command1, Qt::LeftButton);
}

void finishListing(const form6& form) {
    // The slices run only while events are processed. The deadline of a minute keeps a listing
    // that never ends from hanging the whole run.
    const QDeadlineTimer deadline(std::chrono::seconds(60));
    while (form.listing() && !deadline.hasExpired()) QCoreApplication::processEvents();
    // A failed ASSERT leaves this function only; the calling test goes on with its next line.
    ASSERT_FALSE(form.listing()) << "the listing never ended";
}

void search(form6& form, const QString& number) {
    startSearch(form, number);
    finishListing(form);
}

QStringList entries(const form6& form) {
    QStringList texts;
    // The list is a view, which holds no texts of its own, so they are read from the rows of its
    // model.
    const QAbstractItemModel* model = form.List1->model();
    for (int row = 0; row < model->rowCount(); ++row) texts << model->index(row, 0).data().toString();
    return texts;
}

// Moves the current row as a click or an arrow key would. Qt signals a change only when the index
// differs, so selecting the current row again tells the window nothing. A row outside the model
// gives an invalid index, which leaves no row current.
void select(form6& form, int row) { form.List1->setCurrentIndex(form.List1->model()->index(row, 0)); }

TEST(SearchWindow, ByNumberAndAllAsText) {
    // One window goes through these cases, so each search must also remove the entries of the one
    // before. 07 does not find record 7: the number is matched as written, not by its value. Only
    // a star on its own means every record; *7 and ** find nothing. The two kinds of search word
    // their result lines differently.
    const struct {
        const char* typed;
        QStringList listed;
        const char* resultLine;
    } cases[] = {
        {"7", {"Record Number >> 7"}, " 1 Items Found !"},
        {"12", {"Record Number >> 12"}, " 1 Items Found !"},
        {"07", {}, " 0 Items Found !"},
        {"8", {}, " 0 Items Found !"},
        {"*7", {}, " 0 Items Found !"},
        {"**", {}, " 0 Items Found !"},
        {"*", {"Record Number >> 7", "Record Number >> 12", "Record Number >> 9"}, " 3 Item(s) Found"},
    };
    Register r;
    form6* form = r.startAndOpen();
    ASSERT_NE(form, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        search(*form, QLatin1String(c.typed));
        EXPECT_EQ(entries(*form), c.listed);
        EXPECT_EQ(form->Label1->text(), QLatin1String(c.resultLine));
        const QWidget* heard = toolkit::spokenNotice(form);  // the focus stays put: the line is said
        ASSERT_NE(heard, nullptr);
        // The result line begins with a space and the spoken one does not: " 3 Item(s) Found" is
        // heard as "3 Item(s) Found".
        EXPECT_EQ(heard->accessibleName(), QString(QLatin1String(c.resultLine)).trimmed());
    }
    EXPECT_TRUE(r.shell.boxes.empty());
}

TEST(SearchWindow, EnterRunsTheSearchAndAnEmptyNumberIsRefused) {
    Register r;
    form6* form = r.startAndOpen();
    ASSERT_NE(form, nullptr);
    form->activateWindow();
    form->Text1->setFocus();
    QTest::keyClicks(form->Text1, "9");
    // Return runs the search as the button does and is not refused as a wrong key, so the beep
    // count stays 0.
    QTest::keyClick(form->Text1, Qt::Key_Return);
    EXPECT_EQ(entries(*form), QStringList{"Record Number >> 9"});
    EXPECT_EQ(r.shell.beeps, 0);

    // Record 9 fills the detail boxes first, so the checks after the refusal show that both the
    // list and the boxes are emptied.
    select(*form, 0);
    form->Text1->clear();
    QTest::mouseClick(form->Command1, Qt::LeftButton);
    ASSERT_EQ(r.shell.boxes.size(), 1u);
    EXPECT_EQ(r.shell.boxes[0].text, "Enter Record Number ?");
    EXPECT_EQ(r.shell.boxes[0].title, "Error !");
    EXPECT_EQ(r.shell.boxes[0].icon, toolkit::Icon::Critical);
    EXPECT_TRUE(entries(*form).isEmpty());
    EXPECT_TRUE(form->Text3->text().isEmpty());
}

TEST(SearchWindow, TheSecondListedRecordFillsTheDetailBoxes) {
    Register r;
    form6* form = r.startAndOpen();
    ASSERT_NE(form, nullptr);
    search(*form, "*");
    // The first record is shown before the second, so the boxes have to be replaced, not just
    // filled from empty.
    select(*form, 0);
    select(*form, 1);
    const Contact m = records_test::mohan();
    EXPECT_EQ(form->Text3->text(), "MOHAN");
    EXPECT_EQ(form->Text4->text(), date("31", "12", "2001"));
    EXPECT_EQ(form->Text6->text(), QString::fromStdString(m.sex));
    EXPECT_EQ(form->Text7->text(), QString::fromStdString(m.phone));
    EXPECT_EQ(form->Text11->text(), QString::fromStdString(m.mobile));
    EXPECT_EQ(form->Text8->text(), QString::fromStdString(m.address));
    EXPECT_EQ(form->Text9->text(), QString::fromStdString(m.city));
    EXPECT_EQ(form->Text10->text(), QString::fromStdString(m.country));
    EXPECT_EQ(form->Text2->text(), QString::fromStdString(m.email));
    // The list's entry is only the number: the name, phone and e-mail are heard.
    EXPECT_EQ(toolkit::spokenNotice(form)->accessibleName(), QString::fromStdString("MOHAN, " + m.phone + ", " + m.email));

    select(*form, 0);
    EXPECT_EQ(form->Text4->text(), date("07", "11", "1985"));
    // A new search empties the list and every detail box, and a click on nothing fills none.
    search(*form, "8");
    // These seven are line edits; Text8 and Text2 are multi-line boxes of another class and are
    // checked on their own.
    for (QLineEdit* box : {form->Text3, form->Text4, form->Text6, form->Text7, form->Text9, form->Text10, form->Text11})
        EXPECT_TRUE(box->text().isEmpty()) << box->objectName().toStdString();
    EXPECT_TRUE(form->Text8->text().isEmpty());
    EXPECT_TRUE(form->Text2->text().isEmpty());
}

TEST(SearchWindow, PersonalModeReadsThePersonalTableInItsColour) {
    Register r;
    r.startWindow();
    // The mode must be in place before open, since the colours are checked straight after it with
    // no further step.
    r.window->setWindowTitle("Personal Quillory !");
    r.window->Label15->setText("1");
    form6* form = r.open();
    ASSERT_NE(form, nullptr);
    std::vector<QWidget*> coloured{form, form->Frame1, form->Frame2, form->List1, form->Label1};
    for (QLabel* label : form->Label4) coloured.push_back(label);
    for (QWidget* widget : coloured)
        EXPECT_EQ(toolkit::backColor(widget), records::kPersonalColor) << widget->objectName().toStdString();
    search(*form, "*");
    EXPECT_EQ(entries(*form), QStringList{"Record Number >> 3"});
    // A search by number has to keep to the mode's table as the star does: 3 is found, while 7,
    // which only the public table holds, is not.
    search(*form, "3");
    EXPECT_EQ(form->Label1->text(), " 1 Items Found !");
    search(*form, "7");
    EXPECT_EQ(form->Label1->text(), " 0 Items Found !");
}

TEST(SearchWindow, PublicModeColours) {
    Register r;
    form6* form = r.startAndOpen();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Search...");
    for (QWidget* widget : std::vector<QWidget*>{form, form->Frame1, form->Frame2, form->List1, form->Label1, form->Label4[0]})
        EXPECT_EQ(toolkit::backColor(widget), records::kPublicColor) << widget->objectName().toStdString();
}

TEST(SearchWindow, NoRecordsGivesTheMessageAndNoWindow) {
    // Register would add rows, so the plain fixture is used. Its lack of a clean-up for modal
    // windows does no harm, as none is expected to open.
    records_test::RecordsWindow r;  // empty tables
    r.make();
    records::Windows windows;
    search::addSearchWindow(windows, r.db.settings());
    r.window->setWindows(windows);
    r.window->showWindow();
    r.shell.boxes.clear();
    r.window->Label15->setText("0");
    // A disabled button ignores clicks, and the message would then never be reached.
    r.window->Command12->setEnabled(true);
    QTest::mouseClick(r.window->Command12, Qt::LeftButton);
    EXPECT_TRUE(r.shell.modals.isEmpty());
    ASSERT_EQ(r.shell.boxes.size(), 1u);
    EXPECT_EQ(r.shell.boxes[0].text, "No Records To Search !");
    EXPECT_EQ(r.shell.boxes[0].title, "No Records !");
    EXPECT_EQ(r.shell.boxes[0].icon, toolkit::Icon::Information);
}

TEST(SearchWindow, TheNumberBoxTakesDigitsBackspaceAndStarOnly) {
    // A refused key beeps and leaves the text alone: in a1b the two letters make two beeps. A
    // digit beyond the box's length is dropped without a beep, as the fifth of 12345 shows.
    const struct {
        const char* keys;
        const char* text;
        int beeps;
    } cases[] = {
        {"12", "12", 0}, {"a1b", "1", 2}, {"*", "*", 0}, {"1-2.", "12", 2}, {"12345", "1234", 0},
    };
    Register r;
    form6* form = r.startAndOpen();
    ASSERT_NE(form, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        form->Text1->clear();
        // The shell's count adds up from case to case, so it has to start from 0 each time.
        r.shell.beeps = 0;
        QTest::keyClicks(form->Text1, c.keys);
        EXPECT_EQ(form->Text1->text(), QLatin1String(c.text));
        EXPECT_EQ(r.shell.beeps, c.beeps);
    }
    // Works on the 1234 left by the last case; another case added after it would change the
    // expected 123.
    QTest::keyClick(form->Text1, Qt::Key_Backspace);
    EXPECT_EQ(form->Text1->text(), "123");
}

TEST(SearchWindow, EditingTheNumberEmptiesTheResultLine) {
    Register r;
    form6* form = r.startAndOpen();
    ASSERT_NE(form, nullptr);
    search(*form, "7");
    // Without a result line to begin with, the check after the Backspace would prove nothing.
    ASSERT_FALSE(form->Label1->text().isEmpty());
    QTest::keyClick(form->Text1, Qt::Key_Backspace);
    EXPECT_TRUE(form->Label1->text().isEmpty());
}

TEST(SearchWindow, TypingChangesNeitherTheAddressNorTheEmailBox) {
    Register r;
    form6* form = r.startAndOpen();
    ASSERT_NE(form, nullptr);
    search(*form, "7");
    select(*form, 0);
    for (toolkit::MultiLineBox* box : {form->Text8, form->Text2}) {
        SCOPED_TRACE(box->objectName().toStdString());
        const QString before = box->text();
        // Delete, Backspace and cut can be seen to do nothing only in a box that holds text.
        ASSERT_FALSE(before.isEmpty());
        box->setFocus();
        QTest::keyClicks(box, "xy z");
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(box->text(), before);
    }
    // Unlike the number box, these two ignore keys without a beep.
    EXPECT_EQ(r.shell.beeps, 0);
}

TEST(SearchWindow, EscapeLeavesTheWindowOpen) {
    Register r;
    form6* form = r.startAndOpen();
    ASSERT_NE(form, nullptr);
    QTest::keyClick(form->Text1, Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
}

TEST(SearchWindow, MoreThanAThousandRowsAreAllListed) {
    Register r;
    // 1500 rows after the three contacts make 1503.
    r.addNumbered(100, 1599);
    form6* form = r.startAndOpen();
    ASSERT_NE(form, nullptr);
    search(*form, "*");
    EXPECT_EQ(form->List1->model()->rowCount(), 1503);
    EXPECT_EQ(form->Label1->text(), " 1503 Item(s) Found");
    // Rows 0 to 2 are the contacts and row 3 is record 100, so row 1203 is 100 + 1200 = 1300.
    select(*form, 1203);  // after the three named contacts: record 1300
    EXPECT_EQ(form->List1->model()->index(1203, 0).data().toString(), "Record Number >> 1300");
    EXPECT_EQ(form->Text3->text(), "NAME 1300");
    EXPECT_EQ(form->Text7->text(), "P1300");
    EXPECT_EQ(form->Text8->text(), "ADDRESS 1300");
    EXPECT_EQ(form->Text2->text(), "e1300@example.com");
    search(*form, "1599");
    EXPECT_EQ(form->Label1->text(), " 1 Items Found !");
}

QStringList details(const form6& form) {
    QStringList texts;
    // Gathers the nine detail boxes into one list, to be compared with nine empty strings in one
    // step.
    for (const QLineEdit* box : {form.Text3, form.Text4, form.Text6, form.Text7, form.Text11, form.Text9, form.Text10})
        texts << box->text();
    return texts << form.Text8->text() << form.Text2->text();
}

TEST(SearchWindow, TheDetailsAreReadWhenARecordIsSelected) {
    Register r;
    form6* form = r.startAndOpen();
    ASSERT_NE(form, nullptr);
    search(*form, "*");
    // Changed after the listing and before the selection, so the new name and city can appear only
    // if the record is read when its row is selected.
    r.db.runSql("UPDATE reminder SET Name = 'ASHA R', City = 'GOA' WHERE RecNo = 7");  // elsewhere, since
    select(*form, 0);
    EXPECT_EQ(form->Text3->text(), "ASHA R");
    EXPECT_EQ(form->Text9->text(), "GOA");
    EXPECT_EQ(form->Text6->text(), "FEMALE");
    search(*form, "12");
    select(*form, 0);
    EXPECT_EQ(form->Text3->text(), "MOHAN");
    EXPECT_EQ(form->Text4->text(), date("31", "12", "2001"));
}

TEST(SearchWindow, ARecordRemovedSinceTheListingShowsEmptyBoxes) {
    Register r;
    form6* form = r.startAndOpen();
    ASSERT_NE(form, nullptr);
    search(*form, "*");
    select(*form, 0);
    ASSERT_EQ(form->Text3->text(), "ASHA RAO");
    // Record 12 is row 1 of the listing. It goes while record 7 fills the boxes, so they must be
    // emptied and not keep the details of another record.
    r.db.runSql("DELETE FROM reminder WHERE RecNo = 12");
    select(*form, 1);
    EXPECT_EQ(details(*form), QStringList(9, QString()));
    EXPECT_EQ(entries(*form).size(), 3);  // the listing stays as it was
    // The rows after the removed one still lead to their own records: row 2 finds 9.
    select(*form, 2);
    EXPECT_EQ(form->Text3->text(), "RAVI K");

    search(*form, "9");
    // The same for a listing of one record found by its number, where the boxes also end up empty
    // and no message is given.
    r.db.runSql("DELETE FROM reminder WHERE RecNo = 9");
    select(*form, 0);
    EXPECT_EQ(details(*form), QStringList(9, QString()));
    EXPECT_TRUE(r.shell.boxes.empty());
}

TEST(SearchWindow, AFiveThousandRowListingIsRightThroughout) {
    Register r;
    r.addNumbered(1000, 5999);  // after the three named contacts
    form6* form = r.startAndOpen();
    ASSERT_NE(form, nullptr);
    search(*form, "*");
    ASSERT_EQ(form->List1->model()->rowCount(), 5003);
    EXPECT_EQ(form->Label1->text(), " 5003 Item(s) Found");
    // The first row, one in the middle and the last are tried. Numbered records begin at row 3
    // with 1000, so row 2501 is 1000 + 2498 = 3498 and row 5002 is 5999.
    const struct {
        int row;
        const char* entry;
        const char* name;
        const char* phone;  // of the numbered records only
    } cases[] = {
        {0, "Record Number >> 7", "ASHA RAO", nullptr},
        {2501, "Record Number >> 3498", "NAME 3498", "P3498"},
        {5002, "Record Number >> 5999", "NAME 5999", "P5999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(form->List1->model()->index(c.row, 0).data().toString(), QLatin1String(c.entry));
        select(*form, c.row);
        EXPECT_EQ(form->Text3->text(), QLatin1String(c.name));
        // The named contact has no phone of the "P" and number pattern, so its null leaves this
        // check out.
        if (c.phone) {
            EXPECT_EQ(form->Text7->text(), QLatin1String(c.phone));
        }
    }
    search(*form, "5999");
    EXPECT_EQ(entries(*form), QStringList{"Record Number >> 5999"});
    EXPECT_EQ(form->Label1->text(), " 1 Items Found !");
}

TEST(SearchWindow, AListingUnderWayCanBeUsedAndIsStoppedByANewSearchOrClosing) {
    Register r;
    r.addNumbered(1000, 100999);
    form6* form = r.startAndOpen();
    ASSERT_NE(form, nullptr);
    form->setSliceMilliseconds(1);  // a hundred thousand rows take many slices then
    startSearch(*form, "*");
    // The click must return with the listing unfinished, or the rest would not test what it is
    // meant to.
    ASSERT_TRUE(form->listing());
    // The result line waits for the end of the listing, yet a row already listed can be selected
    // and read.
    EXPECT_TRUE(form->Label1->text().isEmpty());
    select(*form, 0);
    EXPECT_EQ(form->Text3->text(), "ASHA RAO");

    search(*form, "7");
    // A slice of the old listing still waiting in the event queue would run in these rounds and
    // add its rows. They are needed because finishListing processes no events once listing is
    // false.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(entries(*form), QStringList{"Record Number >> 7"});
    EXPECT_EQ(form->Label1->text(), " 1 Items Found !");

    startSearch(*form, "*");
    ASSERT_TRUE(form->listing());
    form->close();
    // Asked straight after close, with no events between: a deletion on closing would wait for the
    // event loop, so the form still exists here.
    EXPECT_FALSE(form->listing());
}

TEST(SearchWindow, LongRecordNumbersCanBeTyped) {
    Register r;
    // The length of the box follows the stored numbers: with 12 as the largest it takes four
    // characters, with this one seven, so the eighth digit typed below is dropped.
    r.db.addContact("reminder", Contact{1234567, "LONG NUMBER", "1980-03-04"});
    form6* form = r.startAndOpen();
    ASSERT_NE(form, nullptr);
    QTest::keyClicks(form->Text1, "12345678");
    EXPECT_EQ(form->Text1->text(), "1234567");
    QTest::mouseClick(form->Command1, Qt::LeftButton);
    // A search by number is complete when the click returns, so there is nothing to wait for.
    EXPECT_EQ(entries(*form), QStringList{"Record Number >> 1234567"});
}

TEST(SearchWindow, NullNameAndNonDateBirthAreShownEmptyAndTheListingGoesOn) {
    Register r;
    // Each spoilt value empties its own box only: record 7 still shows its birth date and record
    // 12 its name, and record 9 after them is shown as usual.
    r.db.runSql("UPDATE reminder SET Name = NULL WHERE RecNo = 7");
    r.db.runSql("UPDATE reminder SET DOB = 'not a date' WHERE RecNo = 12");
    form6* form = r.startAndOpen();
    ASSERT_NE(form, nullptr);
    search(*form, "*");
    EXPECT_EQ(form->List1->model()->rowCount(), 3);
    select(*form, 0);
    EXPECT_TRUE(form->Text3->text().isEmpty());
    EXPECT_EQ(form->Text4->text(), date("07", "11", "1985"));
    select(*form, 1);
    EXPECT_EQ(form->Text3->text(), "MOHAN");
    EXPECT_TRUE(form->Text4->text().isEmpty());
    select(*form, 2);
    EXPECT_EQ(form->Text3->text(), "RAVI K");
}

TEST(SearchWindow, AMissingTableIsReportedAndTheWindowStaysOpen) {
    Register r;
    r.startWindow();
    r.window->setWindowTitle("Personal Quillory !");
    r.window->Label15->setText("1");
    // Dropped after the records window has started, so the opening of the search window is the
    // first to meet it; it gives a message and opens all the same.
    r.db.runSql("DROP TABLE personal");
    form6* form = r.open();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(r.shell.boxes.size(), 1u);  // at Load
    EXPECT_EQ(r.shell.boxes[0].text, messages::kTableMessage);
    EXPECT_EQ(r.shell.boxes[0].title, "Error !");
    EXPECT_EQ(r.shell.boxes[0].icon, toolkit::Icon::Critical);
    search(*form, "*");
    // The search reports the table again, which makes two boxes, and the result line stays empty
    // instead of claiming 0 items.
    ASSERT_EQ(r.shell.boxes.size(), 2u);
    EXPECT_EQ(r.shell.boxes[1].text, messages::kTableMessage);
    EXPECT_TRUE(form->Label1->text().isEmpty());
    EXPECT_TRUE(form->isVisible());
}

}  // namespace
