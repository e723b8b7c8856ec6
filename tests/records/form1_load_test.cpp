/*
 * Runs the records window's Load over databases in different states and checks what the user would
 * then see. Each test prepares the tables through the fixture's db before it calls start(),
 * because the first load reads them there. It then compares the window's controls with the row,
 * and the shell's recorded message boxes and program ends with the outcome expected. An empty
 * table or an unreadable row lets the window open, while a broken file or a missing table ends the
 * program.
 */
#include "tests/records/records_fixture.h"

#include "common/toolkit/clock_text.h"
#include "common/toolkit/multi_line_box.h"
#include "common/toolkit/units.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

using namespace records_test;

TEST(RecordsLoad, ShowsTheFirstRecordOfThePublicTable) {
    RecordsWindow r;
    r.db.addContact("reminder", asha());
    r.db.addContact("reminder", ravi());
    r.db.addContact("reminder", mohan());
    // This row makes the count below meaningful: the two tables hold four rows together, but
    // Label15 must say 3.
    r.db.addContact("personal", ravi());
    ASSERT_TRUE(r.start());
    records::form1& w = *r.window;

    EXPECT_TRUE(r.shell.boxes.empty());
    EXPECT_EQ(w.windowTitle(), "Public Quillory !");
    // The expected date is built with the toolkit's own separator, so the test does not depend on
    // the machine's settings. The day comes first: 07, 11, 1985 is 7 November, as the two lists
    // below confirm.
    const QString sep = toolkit::dateSeparator();
    const QString shown[10] = {"7", "Ms.", "ASHA RAO", "07" + sep + "11" + sep + "1985", "30", "FEMALE",
                               "0123-456", "98765", "PUNE", "INDIA"};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(w.label32[i]->text(), shown[i]) << "label32(" << i << ")";
    EXPECT_EQ(w.t2->text(), "1 MAIN STREET");
    EXPECT_EQ(w.t1->text(), "someone@example.com");
    EXPECT_EQ(w.Label2->text(), "asha.example.com");
    EXPECT_EQ(w.cmbmm->currentText(), "NOV");
    // Days below ten carry a leading space on the list, so the text is " 7" and not "7".
    EXPECT_EQ(w.cmbdd->currentText(), " 7");
    EXPECT_EQ(w.txtyr->text(), "1985");
    EXPECT_EQ(w.Label15->text(), "3") << "the count is of the public table";
    EXPECT_EQ(w.Label45->text(), "10");
    for (QWidget* value : std::initializer_list<QWidget*>{w.label32[0], w.label32[1], w.Label2, w.t1, w.t2})
        EXPECT_EQ(toolkit::backColor(value), records::kPublicColor) << value->objectName().toStdString();
    EXPECT_TRUE(w.Frame5->isVisible());
    EXPECT_FALSE(w.Frame1->isVisible());
    EXPECT_FALSE(w.chpass->isVisible());
    EXPECT_EQ(w.Toolbar1->button(5)->image(), 5);
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_EQ(w.Label18->text(), toolkit::dateText(r.shell.todayDate, toolkit::DatePattern::DayMonthYear));
    // The time differs from run to run, so the test only asks that the label no longer reads TIME.
    EXPECT_NE(w.Label19->text(), "TIME");
}

TEST(RecordsLoad, EmptyTableBlanksTheFieldsAndGoesOn) {
    RecordsWindow r;
    ASSERT_TRUE(r.start());
    records::form1& w = *r.window;
    ASSERT_EQ(r.shell.boxes.size(), 1u);
    EXPECT_EQ(r.shell.boxes[0].text, "No Records To List !");
    EXPECT_EQ(r.shell.boxes[0].title, "Records !");
    EXPECT_EQ(r.shell.boxes[0].icon, toolkit::Icon::Information);
    EXPECT_TRUE(r.shell.ends.empty());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.Label15->text(), "0");
    for (QLabel* value : w.label32) EXPECT_EQ(value->text(), "");
    EXPECT_EQ(w.Label2->text(), "");
    // Index -1 is Qt's value for no current item: the day list keeps its entries but none is
    // chosen.
    EXPECT_EQ(w.cmbdd->currentIndex(), -1);
}

TEST(RecordsLoad, ASecondLoadKeepsTheDayAndMonthLists) {
    RecordsWindow r;
    r.db.addContact("reminder", asha());
    ASSERT_TRUE(r.start());
    // start() has already loaded once. If Load appended to the lists again, they would hold 62
    // days and 24 months.
    r.window->Load();
    EXPECT_EQ(r.window->cmbdd->count(), 31);
    EXPECT_EQ(r.window->cmbmm->count(), 12);
    EXPECT_EQ(r.window->cmbdd->itemText(0), " 1");
    EXPECT_EQ(r.window->cmbmm->itemText(11), "DEC");
}

TEST(RecordsLoad, ARowThatCannotBeShownIsPassedOver) {
    RecordsWindow r;
    r.db.addContact("reminder", asha());
    // A null Name stops the row from being shown partway, yet start() succeeds, no box appears and
    // the row is still counted.
    r.db.runSql("UPDATE reminder SET Name = NULL");
    ASSERT_TRUE(r.start());
    EXPECT_TRUE(r.shell.boxes.empty());
    EXPECT_EQ(r.window->label32[0]->text(), "7") << "filled before the failing column";
    EXPECT_EQ(r.window->Label15->text(), "1");
}

namespace {

struct FatalCase {
    const char* name;
    // Runs after a row is added and before start(), so the window meets the damage on its first
    // load.
    std::function<void(testing_support::DatabaseFixture&)> breakIt;
    const char* message;
};

class RecordsLoadFailure : public ::testing::TestWithParam<FatalCase> {};

}  // namespace

TEST_P(RecordsLoadFailure, ShowsItsMessageAndEndsTheProgram) {
    RecordsWindow r;
    r.db.addContact("reminder", asha());
    GetParam().breakIt(r.db);
    EXPECT_FALSE(r.start());
    ASSERT_EQ(r.shell.boxes.size(), 1u);
    EXPECT_EQ(r.shell.boxes[0].text, GetParam().message);
    EXPECT_EQ(r.shell.boxes[0].title, "Error !");
    EXPECT_EQ(r.shell.boxes[0].icon, toolkit::Icon::Critical);
    // The shell records the end of the program instead of ending the process, so the test can go
    // on and count it.
    EXPECT_EQ(r.shell.ends.size(), 1u);
    EXPECT_FALSE(r.window->isVisible());
}

// The first message stands for a file that cannot be used, the second for one that opens but lacks
// the table.
const char* const kFileMessage =
    "Could Not Find The File address.mdb or Remove ReadOnly in address.mdb Properties !";
const char* const kTableMessage = "Microsoft Jet Database Engine Cannot Find The Input Table !";

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordsLoadFailure,
    ::testing::Values(
        FatalCase{"FileMissing", [](auto& db) { std::filesystem::remove(db.database()); }, kFileMessage},
        FatalCase{"ReadOnly", [](auto& db) { ::chmod(db.database().c_str(), 0444); }, kFileMessage},
        FatalCase{"Garbage",
                  [](auto& db) {
                      std::filesystem::remove(db.database());
                      std::ofstream(db.database()) << std::string(4096, 'x');
                  },
                  kFileMessage},
        FatalCase{"ZeroLength",
                  [](auto& db) {
                      std::filesystem::remove(db.database());
                      // A file of no length gets the table message, unlike the 4096 bytes of
                      // garbage above: it counts as a database without tables.
                      std::ofstream{db.database()};
                  },
                  kTableMessage},
        FatalCase{"TableMissing", [](auto& db) { db.runSql("DROP TABLE reminder"); }, kTableMessage}),
    [](const auto& info) { return std::string(info.param.name); });
