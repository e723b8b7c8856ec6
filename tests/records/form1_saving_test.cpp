// Update: the six checks in their order, and the row written from the entry boxes.

#include "tests/records/records_fixture.h"

#include "common/toolkit/multi_line_box.h"
#include "records/field_rules.h"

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
using toolkit::Icon;

namespace {

// What a user fills in; months and days as on the lists (1-based; 0 for none chosen).
struct Entry {
    // The defaults pass every check, so a case changes only what it is about. 30 April is the last
    // day of its month: setting the day alone to 31 is enough to make the date invalid.
    QString recNo = "21";
    QString category = "Mrs.";
    QString name = "MEERA";
    int day = 30;
    int month = 4;
    QString year = "1980";
    QString phone = "020-1234";
    QString mobile = "98,97";
    QString address = "FLAT 2\nMG ROAD";
    QString city = "PUNE";
    QString country = "INDIA";
    QString email = "meera@example.com";
    QString webpage = "meera.example.com";
};

// Works on a table that already holds one row, number 7. That is why the tests expect one row when
// nothing was stored, and why 7 serves as the duplicate number.
struct Window : WindowOverAsha {

    // Sets the boxes from code, not by keystrokes, so a value that typing might refuse, such as
    // the record number "2x", still reaches the checks made on saving.
    void fill(const Entry& e) {
        form1& f = *window;
        f.rec1->setText(e.recNo);
        // The edit text need not match an item of the list, which lets the cases try "mrs." or
        // "Dr.".
        f.cat1->setEditText(e.category);
        f.tnam->setText(e.name);
        // The entry counts from 1 and the lists from 0: day 30 is index 29 and April is index 3. A
        // 0 in the entry becomes -1, which leaves the list with nothing chosen.
        f.cmbdd->setCurrentIndex(e.day - 1);
        f.cmbmm->setCurrentIndex(e.month - 1);
        f.txtyr->setText(e.year);
        f.tph->setText(e.phone);
        f.mob1->setText(e.mobile);
        f.tadd1->setText(e.address);
        f.tcty->setText(e.city);
        f.tcry->setText(e.country);
        f.tem1->setText(e.email);
        f.web1->setText(e.webpage);
    }
    // The boxes must be filled after Command5, since opening an entry puts a proposed number in
    // rec1 that would replace the one set here.
    void add(const Entry& e) {
        window->Command5->click();
        fill(e);
        window->Command8->click();
    }
    // Compares the number as stored text, so a record typed as "0021" is found under "21". The
    // result is empty when no row matches; check its size before reading a column from it.
    std::vector<std::string> row(const std::string& recNo) const {
        for (const auto& r : db.rows("reminder"))
            if (r[0] == recNo) return r;
        return {};
    }
};

}  // namespace

// Some cases carry two faults to fix the order of the checks. With no record number and the
// category "Sir", only the record number is reported; with "Dr." and no name, only the category;
// with no name and no day, only the name.
TEST(Validate, EachCheckInItsOrder) {
    const struct {
        const char* name;
        std::function<void(Entry&)> change;
        const char* text;  // nullptr: the save goes through
        const char* title;
        Icon icon;
        const char* focus;  // the box at fault; nullptr: where it was
    } cases[] = {
        {"no record number", [](Entry& e) { e.recNo = ""; e.category = "Sir"; }, "Enter Record Number !",
         "Record Number !", Icon::Critical, "rec1"},
        {"record number 0", [](Entry& e) { e.recNo = "0"; }, "Enter Record Number Correctly !", "Record Number !",
         Icon::Critical, "rec1"},
        {"record number 0000", [](Entry& e) { e.recNo = "0000"; }, "Enter Record Number Correctly !",
         "Record Number !", Icon::Critical, "rec1"},
        {"a pasted record number", [](Entry& e) { e.recNo = "2x"; }, "Enter Record Number Correctly !",
         "Record Number !", Icon::Critical, "rec1"},
        {"category in small letters", [](Entry& e) { e.category = "mrs."; }, "Please Select a Category !",
         "Category !", Icon::Information, "cat1"},
        {"category without its dot", [](Entry& e) { e.category = "Mr"; }, "Please Select a Category !", "Category !",
         Icon::Information, "cat1"},
        {"another title", [](Entry& e) { e.category = "Dr."; e.name = ""; }, "Please Select a Category !",
         "Category !", Icon::Information, "cat1"},
        {"no name", [](Entry& e) { e.name = ""; e.day = 0; }, "Enter The Name of The Person !", "Error ?",
         Icon::Critical, "tnam"},
        {"31 April", [](Entry& e) { e.day = 31; }, "Enter Valid Date Of Birth !", "Invalid Option", Icon::Critical,
         nullptr},
        {"30 February", [](Entry& e) { e.day = 30; e.month = 2; }, "Enter Valid Date Of Birth !", "Invalid Option",
         Icon::Critical, nullptr},
        {"29 February 1981", [](Entry& e) { e.day = 29; e.month = 2; e.year = "1981"; },
         "Enter Valid Date Of Birth !", "Invalid Option", Icon::Critical, nullptr},
        {"no day", [](Entry& e) { e.day = 0; }, "Enter Valid Date Of Birth !", "Invalid Option", Icon::Critical,
         nullptr},
        {"no month", [](Entry& e) { e.month = 0; }, "Enter Valid Date Of Birth !", "Invalid Option", Icon::Critical,
         nullptr},
        {"no year", [](Entry& e) { e.year = ""; }, "Enter Valid Date Of Birth !", "Invalid Option", Icon::Critical,
         nullptr},
        {"1919", [](Entry& e) { e.year = "1919"; }, "Enter Year of Birth Correctly !", "Error ?", Icon::Critical,
         "txtyr"},
        {"next year", [](Entry& e) { e.year = "2027"; }, "Enter Year of Birth Correctly !", "Error ?",
         Icon::Critical, "txtyr"},
        {"1920", [](Entry& e) { e.year = "1920"; }, nullptr, nullptr, Icon::None, nullptr},
        {"this year", [](Entry& e) { e.year = "2026"; }, nullptr, nullptr, Icon::None, nullptr},
        {"29 February 1984", [](Entry& e) { e.day = 29; e.month = 2; e.year = "1984"; }, nullptr, nullptr,
         Icon::None, nullptr},
        {"a name of one space", [](Entry& e) { e.name = " "; }, nullptr, nullptr, Icon::None, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window s;
        form1& w = s.w();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        Entry e;
        c.change(e);
        w.Command5->click();
        s.fill(e);
        w.web1->setFocus();  // a box without a focus rule of its own
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.web1->hasFocus(); }));
        // Taken just before the save, so that selections made while filling and focusing the boxes
        // are not counted.
        const int selections = s.shell.selections;
        s.shell.boxes.clear();
        w.Command8->click();
        if (!c.text) {
            EXPECT_TRUE(s.shell.boxes.empty());
            EXPECT_TRUE(w.Frame5->isVisible());
            // A saved row has 13 columns; an empty result would mean that nothing was stored under
            // this number.
            EXPECT_EQ(s.row(e.recNo.toStdString()).size(), 13u);
            continue;
        }
        ASSERT_EQ(s.shell.boxes.size(), 1u);
        EXPECT_EQ(s.shell.boxes[0].text, c.text);
        EXPECT_EQ(s.shell.boxes[0].title, c.title);
        EXPECT_EQ(s.shell.boxes[0].icon, c.icon);
        // A refused date names no box at fault, so the focus must still be in web1, where the test
        // put it. click() does not move the focus by itself.
        const QString focus = c.focus ? QString(c.focus) : QStringLiteral("web1");
        // The focus may arrive only after events are handled, and there can be no focus widget
        // meanwhile, hence the wait and the null check.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() &&
                                                 QApplication::focusWidget()->objectName() == focus; }))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
        // A text box at fault gets the focus with its whole text selected. The category list gets
        // the focus only, and a refused date changes neither.
        const bool selects = c.focus && QString(c.focus) != "cat1";
        EXPECT_EQ(s.shell.selections > selections, selects) << "whole text selected";
        EXPECT_TRUE(w.Frame1->isVisible()) << "the entry stays";
        EXPECT_EQ(w.tnam->text(), e.name) << "every typed value kept";
        EXPECT_EQ(s.db.rows("reminder").size(), 1u) << "nothing stored";
    }
}

TEST(Validate, TheSexFollowsTheCategoryEvenWhenALaterCheckFails) {
    const std::pair<QString, QString> cases[] = {{"Mr.", "MALE"}, {"Ms.", "FEMALE"}, {"Mrs.", "FEMALE"}};
    for (const auto& [category, sex] : cases) {
        Window s;
        Entry e;
        e.category = category;
        // The empty name stops the save right after the category check, so the sex seen below was
        // set by then and does not depend on a completed save.
        e.name = "";
        s.add(e);
        EXPECT_EQ(s.w().cmbsex->text(), sex);
    }
}

TEST(Update, WritesEveryColumnAsTheEntryHoldsIt) {
    Window s;
    Entry e;
    e.recNo = "0021";
    e.name = " MEERA K.";
    e.address = "  FLAT 2\nMG ROAD  ";
    e.city = " PUNE ";
    e.country = "INDIA ";
    e.email = " meera@example.com";
    e.webpage = "";
    s.add(e);
    ASSERT_TRUE(s.shell.boxes.empty());
    // Leading zeros go from the number, and outer spaces from the address, city, country and
    // email, while the name keeps its leading space and the address its line break. An empty web
    // page becomes "No Webpage". The age is 2026 - 1980 = 46.
    const std::vector<std::string> expected = {"21",       " MEERA K.", "1980-04-30", "46",    "FEMALE",
                                               "020-1234", "98,97",     "FLAT 2\nMG ROAD", "PUNE", "INDIA",
                                               "meera@example.com", "No Webpage", "Mrs."};
    EXPECT_EQ(s.row("21"), expected);
    form1& w = s.w();
    EXPECT_EQ(w.label32[0]->text(), "21") << "the saved row is on display";
    EXPECT_EQ(w.Label15->text(), "2");
    EXPECT_TRUE(w.Frame5->isVisible());
}

TEST(Update, AWebPageOfSpacesIsStoredEmptyAndThisYearGivesAgeNought) {
    Window s;
    Entry e;
    // Three spaces are not an empty box, so "No Webpage" is not filled in; trimming then leaves an
    // empty text to store. Compare the empty web page in the test above.
    e.webpage = "   ";
    e.year = "2026";
    s.add(e);
    const std::vector<std::string> row = s.row("21");
    ASSERT_EQ(row.size(), 13u);
    EXPECT_EQ(row[3], "0");
    EXPECT_EQ(row[11], "");
}

TEST(Update, ADuplicateNumberKeepsTheEntryUntilAFreeOneIsTyped) {
    Window s;
    form1& w = s.w();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    Entry e;
    e.recNo = "7";
    // Left empty so that the box itself can show, further down, that the save had already written
    // its default there when the number was refused.
    e.webpage = "";
    s.add(e);
    ASSERT_EQ(s.shell.boxes.size(), 1u);
    EXPECT_EQ(s.shell.boxes[0].text, "Record Number Already Exists !");
    EXPECT_EQ(s.shell.boxes[0].title, "Error !");
    EXPECT_EQ(s.shell.boxes[0].icon, Icon::Information);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.rec1->hasFocus(); }));
    EXPECT_TRUE(w.Frame1->isVisible());
    EXPECT_EQ(w.web1->text(), "No Webpage") << "as the save set it";
    EXPECT_EQ(w.tage->text(), "46");
    EXPECT_EQ(w.Label15->text(), "1");
    EXPECT_EQ(s.db.rows("reminder").size(), 1u);

    w.rec1->setText("8");
    // Only the number was changed: the second save relies on the other boxes still holding the
    // first attempt. The box count stays at 1 because no new message may appear.
    w.Command8->click();
    EXPECT_EQ(s.shell.boxes.size(), 1u);
    EXPECT_EQ(w.Label15->text(), "2");
    EXPECT_EQ(s.row("8")[1], "MEERA");
    EXPECT_TRUE(w.Frame5->isVisible());
}

TEST(Update, ARefusedSaveThenCancelAddsNothing) {
    Window s;
    Entry e;
    e.recNo = "7";
    s.add(e);
    s.w().Command9->click();
    // The refused row must not be left pending, where leaving the entry could still store it.
    EXPECT_EQ(s.db.rows("reminder").size(), 1u);
    EXPECT_EQ(s.w().label32[0]->text(), "7");
}

TEST(Update, AModifiedRecordKeepsTheCountAndIsShown) {
    Window s;
    form1& w = s.w();
    // Opens the displayed record for change. Only the name and year are then typed, so 7 November
    // must come from the record itself: the row ends up with 1990-11-07 and the age 2026 - 1990 =
    // 36.
    w.Command6->click();
    w.tnam->setText("ASHA R");
    w.txtyr->setText("1990");
    w.Command8->click();
    ASSERT_TRUE(s.shell.boxes.empty());
    EXPECT_EQ(w.label32[2]->text(), "ASHA R");
    EXPECT_EQ(w.label32[4]->text(), "36");
    EXPECT_EQ(w.Label15->text(), "1");
    const std::vector<std::string> row = s.row("7");
    ASSERT_EQ(row.size(), 13u);
    EXPECT_EQ(row[1], "ASHA R");
    EXPECT_EQ(row[2], "1990-11-07");
}

TEST(FieldRules, DecisionsWithoutAWindow) {
    EXPECT_EQ(records::numericValue("0007"), 7);
    // Leading spaces are skipped and reading stops at the first character that is not a digit;
    // without digits the value is 0.
    EXPECT_EQ(records::numericValue("  12ab"), 12);
    EXPECT_EQ(records::numericValue(""), 0);
    // Twenty nines exceed what a 64-bit integer can hold, so the value has to stop growing near
    // the cap.
    EXPECT_LT(records::numericValue("99999999999999999999"), 10 * records::kNumericValueCap) << "no overflow";
    EXPECT_EQ(records::ageFromYear(2024, "1980"), "44");
    // Day and month are list indexes: 28 and 1 mean 29 February, which exists in 2024 but not in
    // 2023. An index of -1, nothing chosen, gives an invalid date.
    EXPECT_EQ(records::birthDate(28, 1, "2024"), QDate(2024, 2, 29));
    EXPECT_FALSE(records::birthDate(28, 1, "2023").isValid());
    EXPECT_FALSE(records::birthDate(30, 3, "1980").isValid()) << "31 April";
    EXPECT_FALSE(records::birthDate(-1, 3, "1980").isValid());
    EXPECT_FALSE(records::birthDate(1, -1, "1980").isValid());
    EXPECT_FALSE(records::birthDate(1, 1, "").isValid());
    // Only spaces are trimmed. The tab at the end stays and also protects the space before it.
    EXPECT_EQ(records::trimSpaces("  A\nB \t "), "A\nB \t");
    EXPECT_TRUE(records::isYearOfBirthAcceptedOnSave(2026, 2026));
    // The two rules differ at the current year: 2026 is accepted on saving but refused on entry.
    EXPECT_FALSE(records::isYearOfBirthAcceptedOnEntry(2026, 2026));
    EXPECT_FALSE(records::isYearOfBirthAcceptedOnSave(1919, 2026));
}
