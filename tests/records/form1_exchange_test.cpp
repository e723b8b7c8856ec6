/*
 * Drives the import and export actions of the records window from the menu to the database and the
 * disk, then checks the display of rows that lack a full birth date. A test seeds the tables,
 * starts the window, queues the answer to the next file dialog and triggers the menu action. It
 * then compares what the shell recorded (message boxes, dialogs, progress) with the table rows,
 * the window's labels and the files in the database's folder. The answer has to be queued before
 * the trigger, because the dialog is opened by the action itself. Cancelled and failed runs must
 * leave the rows, the shown count and the folder as they were.
 */
#include "tests/records/records_fixture.h"

#include "common/toolkit/clock_text.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace records_test;
using records::form1;

namespace {

// Both cards have a name, so an import adds two rows. They mix vCard 4.0 with 3.0 and a birthday
// with none, so one import covers both versions and the missing date.
const char kTwoCards[] =
    "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Meera K\r\nN:K;Meera;;Mrs.;\r\nBDAY:19800405\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Dev Nobirth\r\nEND:VCARD\r\n";

// Enough cards for the exchange to ask about its progress.
std::string manyCards(int count) {
    // The index in FN gives every card a different name, "Card 0" to "Card 199" for a count of
    // 200.
    std::string out;
    for (int i = 0; i < count; ++i) out += "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Card " + std::to_string(i) + "\r\nEND:VCARD\r\n";
    return out;
}

// Binary mode keeps the line ends as written. A file that can't be opened gives an empty string,
// so a check that some text is absent means something only beside one that other text is present.
std::string contentOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A directory iterator promises no order; sorting lets two listings of the same folder compare
// equal. Only paths are compared, not what the files hold.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> out;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

// A started window over two public rows and one personal row.
struct ExchangeWindow : RecordsWindow {
    // The rows go in before start(), so the window finds them on its first load. The boxes are
    // cleared last, so a test that expects exactly one box counts only what its own action showed.
    explicit ExchangeWindow(bool personal = false) {
        db.addContact("reminder", asha());
        db.addContact("reminder", ravi());
        db.addContact("personal", mohan());
        start();
        if (personal) enterPersonalMode();
        shell.boxes.clear();
    }
    form1& w() { return *window; }
    std::filesystem::path file(const std::string& name) const { return db.folder() / name; }
    // The stream is a temporary that closes at the end of its statement, so the content is on disk
    // before the path is returned and an import can read it at once.
    std::filesystem::path write(const std::string& name, const std::string& content) const {
        std::ofstream(file(name), std::ios::binary) << content;
        return file(name);
    }
    // Queues the picked path with an empty filter, then triggers the action. Callers check the
    // result on the next line, so the whole import has to finish inside trigger().
    void importFrom(const std::filesystem::path& path) {
        shell.fileAnswers.push_back({QString::fromStdString(path.string()), {}});
        window->imp->trigger();
    }
    // The second half of the answer is the filter the user chose, and it decides the format when
    // the file is written. The default stands for a plain vCard 4.0 export.
    void exportTo(const std::filesystem::path& path, const QString& filter = QStringLiteral("vCard 4.0 (*.vcf)")) {
        shell.fileAnswers.push_back({QString::fromStdString(path.string()), filter});
        window->expo->trigger();
    }
    // Column 1 of a row holds the name. The order of the rows is kept, and the import test relies
    // on it to find the new contacts at the end.
    std::vector<std::string> names(const std::string& table) const {
        std::vector<std::string> out;
        for (const auto& row : db.rows(table)) out.push_back(row[1]);
        return out;
    }
    // back() on an empty list is undefined behaviour, so a test must first assert that a box was
    // shown.
    const testing_support::MessageRecord& lastBox() const { return shell.boxes.back(); }
};

}  // namespace

TEST(ExchangeMenu, ImportAndExportStandAboveExitAndSayTheirCaptions) {
    ExchangeWindow s;
    QStringList items;
    // Separators are written as "-", so the one comparison checks the grouping of the menu as well
    // as the order of its items.
    for (QAction* item : s.w().rec->actions()) items << (item->isSeparator() ? QStringLiteral("-") : item->objectName());
    EXPECT_EQ(items, QStringList({"addn", "edt", "del", "undel", "deleted", "fnd", "findItem", "-", "login", "-", "imp", "expo", "sync", "syncFolder",
                                 "-", "bkup", "rstr", "-", "exit"}));
    EXPECT_EQ(s.w().imp->text(), "&Import...");
    EXPECT_EQ(s.w().expo->text(), "Ex&port...");
    EXPECT_EQ(s.w().sync->text(), "S&ync");
    EXPECT_EQ(s.w().syncFolder->text(), "Sync &Folder...");

    // The ampersands in the captions above only mark the access keys. The accessible names must
    // come without them, as a screen reader would otherwise meet them in the middle of a word.
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(s.w().rec);
    ASSERT_TRUE(menu);
    QStringList spoken;
    for (int i = 0; i < menu->childCount(); ++i) spoken << menu->child(i)->text(QAccessible::Name);
    EXPECT_TRUE(spoken.contains("Import...")) << spoken.join('|').toStdString();
    EXPECT_TRUE(spoken.contains("Export...")) << spoken.join('|').toStdString();
    EXPECT_TRUE(spoken.contains("Sync")) << spoken.join('|').toStdString();
    EXPECT_TRUE(spoken.contains("Sync Folder...")) << spoken.join('|').toStdString();
}

TEST(ExchangeMenu, ACancelledFileDialogDoesNothing) {
    ExchangeWindow s;
    // No answer is queued, so both dialogs come back as cancelled. They are still recorded in the
    // order of the triggers: import at 0, export at 1.
    s.w().imp->trigger();
    s.w().expo->trigger();
    ASSERT_EQ(s.shell.fileDialogs.size(), 2u);
    EXPECT_EQ(s.shell.fileDialogs[0].title, "Import Contacts");
    EXPECT_EQ(s.shell.fileDialogs[0].filters, "vCard Files (*.vcf *.vcard);;CSV Files (*.csv);;All Files (*)");
    EXPECT_FALSE(s.shell.fileDialogs[0].save);
    EXPECT_EQ(s.shell.fileDialogs[1].title, "Export Contacts");
    EXPECT_EQ(s.shell.fileDialogs[1].filters, "vCard 4.0 (*.vcf);;vCard 3.0 (*.vcf);;CSV (*.csv)");
    EXPECT_TRUE(s.shell.fileDialogs[1].save);
    EXPECT_TRUE(s.shell.boxes.empty());
    EXPECT_TRUE(s.shell.progressTitles.empty());
}

// The window is loaded again: the display and the count show what the table now holds.
TEST(Import, StoresTheFileInTheModesTableAndShowsTheSummary) {
    for (const bool personal : {false, true}) {
        SCOPED_TRACE(personal ? "personal" : "public");
        ExchangeWindow s(personal);
        const std::string table = personal ? "personal" : "reminder";
        const std::string other = personal ? "reminder" : "personal";
        // Taken before the import, to show later that the table of the other mode was not touched.
        const std::vector<std::string> otherBefore = s.names(other);
        s.w().Command3->click();  // off the first row, which a new Load shows again
        s.importFrom(s.write("two.vcf", kTwoCards));

        ASSERT_EQ(s.shell.boxes.size(), 1u);
        EXPECT_EQ(s.lastBox().title, "Import !");
        EXPECT_EQ(s.lastBox().icon, toolkit::Icon::Information);
        EXPECT_TRUE(s.lastBox().text.startsWith("Read 2, added 2, updated 0, unchanged 0, skipped 0.\n"))
            << s.lastBox().text.toStdString();
        EXPECT_EQ(s.shell.progressTitles, std::vector<QString>{"Import !"});

        const std::vector<std::string> names = s.names(table);
        // The personal table starts with one row and the public one with two, so two added cards
        // make 3 and 4.
        ASSERT_EQ(names.size(), personal ? 3u : 4u);
        EXPECT_EQ(names[names.size() - 2], "Meera K");
        EXPECT_EQ(names.back(), "Dev Nobirth");
        EXPECT_EQ(s.names(other), otherBefore);
        // The count and the first row's name are read from the window, not the table, so they
        // match only if the window loaded again after the import.
        EXPECT_EQ(s.w().Label15->text(), QString::number(names.size()));
        EXPECT_EQ(s.w().label32[2]->text(), QString::fromStdString(names.front()));
    }
}

TEST(Import, ListsOnlyAFewOfTheContactsPassedOver) {
    ExchangeWindow s;
    std::string cards;
    // Fifteen cards are passed over and the summary ends in "5 more", so ten are listed by
    // themselves. The two good cards come last, which shows that skipped ones don't stop the
    // import: 2 rows + 2 = 4.
    for (int i = 0; i < 15; ++i) cards += "BEGIN:VCARD\r\nVERSION:4.0\r\nEND:VCARD\r\n";  // no name
    s.importFrom(s.write("nameless.vcf", cards + kTwoCards));
    ASSERT_EQ(s.shell.boxes.size(), 1u);
    EXPECT_TRUE(s.lastBox().text.contains("... and 5 more")) << s.lastBox().text.toStdString();
    EXPECT_EQ(s.names("reminder").size(), 4u);
}

// abook's file has no extension: it is told by its content, as the command line tells it.
TEST(Import, ReadsAbooksOwnFile) {
    ExchangeWindow s;
    s.importFrom(s.write("addressbook", "# abook addressbook file\n\n[format]\nprogram=abook\nversion=0.6.1\n\n"
                                        "[0]\nname=Lena Abook\nemail=lena@example.org,l@example.com\nphone=555 0100\n"));
    ASSERT_EQ(s.shell.boxes.size(), 1u);
    EXPECT_TRUE(s.lastBox().text.startsWith("Read 1, added 1, updated 0, unchanged 0, skipped 0.\n"))
        << s.lastBox().text.toStdString();
    EXPECT_EQ(s.names("reminder").back(), "Lena Abook");
}

TEST(Export, WritesTheModesTableInTheChosenFormat) {
    // A name without an extension gets the one of the chosen filter: "out" with CSV becomes
    // "out.csv". A name that has one keeps it, so "list.txt" stays and still receives CSV. An
    // empty filter falls back to vCard 4.0.
    const struct {
        const char* filter;
        const char* given;
        const char* written;
        const char* mark;  // only in that format
    } cases[] = {
        {"vCard 4.0 (*.vcf)", "out", "out.vcf", "VERSION:4.0"},
        {"vCard 3.0 (*.vcf)", "out.vcf", "out.vcf", "VERSION:3.0"},
        {"CSV (*.csv)", "out", "out.csv", "RecNo,Name,DOB,"},
        {"CSV (*.csv)", "list.txt", "list.txt", "RecNo,Name,DOB,"},
        {"", "out", "out.vcf", "VERSION:4.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + " " + c.given);
        ExchangeWindow s;
        s.exportTo(s.file(c.given), QString::fromLatin1(c.filter));
        ASSERT_EQ(s.shell.boxes.size(), 1u);
        EXPECT_EQ(s.lastBox().title, "Export !");
        EXPECT_EQ(s.lastBox().text, "Exported 2 contacts.");
        const std::string written = contentOf(s.file(c.written));
        EXPECT_NE(written.find(c.mark), std::string::npos) << written;
        EXPECT_NE(written.find("RAVI K"), std::string::npos);
        EXPECT_EQ(written.find("MOHAN"), std::string::npos) << "the personal table stays out";
        // Where an extension was added, the bare name must not exist as a second file.
        if (std::string(c.given) != c.written) {
            EXPECT_FALSE(std::filesystem::exists(s.file(c.given)));
        }
    }
}

TEST(Export, ThePersonalModeWritesThePersonalTable) {
    ExchangeWindow s(true);
    s.exportTo(s.file("mine.vcf"));
    const std::string written = contentOf(s.file("mine.vcf"));
    EXPECT_NE(written.find("FN:MOHAN"), std::string::npos) << written;
    EXPECT_EQ(written.find("ASHA RAO"), std::string::npos);
}

// The user's Cancel in the progress dialog: nothing stored, nothing written, and said so.
TEST(Exchange, ACancelStoresAndWritesNothing) {
    {
        SCOPED_TRACE("import");
        ExchangeWindow s;
        // The first progress report is answered with Cancel. Exactly one recorded step then shows
        // that the import stopped there and didn't ask again.
        s.shell.cancelAtStep = 1;
        s.importFrom(s.write("many.vcf", manyCards(200)));
        ASSERT_EQ(s.shell.progressSteps.size(), 1u);
        EXPECT_GT(s.shell.progressSteps[0], 0.0);
        EXPECT_LE(s.shell.progressSteps[0], 1.0);
        ASSERT_EQ(s.shell.boxes.size(), 1u);
        EXPECT_EQ(s.lastBox().text, "Import Cancelled ! Nothing Was Stored.");
        EXPECT_EQ(s.lastBox().title, "Import !");
        EXPECT_EQ(s.names("reminder").size(), 2u);
        EXPECT_EQ(s.w().Label15->text(), "2");
    }
    {
        SCOPED_TRACE("export");
        ExchangeWindow s;
        // Brings the public table to 102 rows, so that the export reports progress and there is a
        // step to cancel at.
        for (int i = 0; i < 100; ++i) s.db.addContact("reminder", testing_support::Contact{100 + i, "MANY", "1980-01-02"});
        s.shell.cancelAtStep = 1;
        // Listed after the seeding and just before the export, so any difference afterwards comes
        // from the export alone.
        const std::vector<std::filesystem::path> before = filesIn(s.db.folder());
        s.exportTo(s.file("many.vcf"));
        ASSERT_EQ(s.shell.boxes.size(), 1u);
        EXPECT_EQ(s.lastBox().text, "Export Cancelled ! Nothing Was Written.");
        EXPECT_EQ(s.lastBox().title, "Export !");
        EXPECT_FALSE(std::filesystem::exists(s.file("many.vcf")));
        EXPECT_EQ(filesIn(s.db.folder()), before) << "no temporary file either";
    }
}

TEST(Exchange, AFailureIsSaidWithWhatHappenedAndNothingChanges) {
    const struct {
        const char* name;
        bool import;
        // Runs on a window that has already started, so it can break the database under a loaded
        // display before returning the path to pick.
        std::function<std::filesystem::path(ExchangeWindow&)> prepare;  // the file picked
        const char* headline;
        const char* detail;
    } cases[] = {
        {"missing file", true, [](ExchangeWindow& s) { return s.file("none.vcf"); }, "Import Failed ! Nothing Was Stored.",
         "none.vcf: "},
        {"not a contact file", true, [](ExchangeWindow& s) { return s.write("notes.csv", "just,some\nwords,here\n"); },
         "Import Failed ! Nothing Was Stored.", "notes.csv: it is neither a vCard file nor a CSV file of contacts"},
        {"table gone", true,
         [](ExchangeWindow& s) {
             s.db.runSql("DROP TABLE reminder");
             return s.write("two.vcf", kTwoCards);
         },
         "Import Failed ! Nothing Was Stored.", "The Contacts Could Not Be Stored: "},
        {"folder missing", false, [](ExchangeWindow& s) { return s.file("none") / "out.vcf"; },
         "Export Failed ! Nothing Was Written.", "none"},
        {"table gone", false,
         [](ExchangeWindow& s) {
             s.db.runSql("DROP TABLE reminder");
             return s.file("out.vcf");
         },
         "Export Failed ! Nothing Was Written.", "The Contacts Could Not Be Read: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.import ? "import, " : "export, ") + c.name);
        ExchangeWindow s;
        // Has to run before the next two lines: it may create the file or drop the table, and they
        // record the state the action must leave alone.
        const std::filesystem::path picked = c.prepare(s);
        const bool existed = std::filesystem::exists(picked);
        const QString count = s.w().Label15->text();
        c.import ? s.importFrom(picked) : s.exportTo(picked);
        ASSERT_EQ(s.shell.boxes.size(), 1u) << "no Load after a failure";
        EXPECT_EQ(s.lastBox().icon, toolkit::Icon::Critical);
        EXPECT_EQ(s.lastBox().title, c.import ? "Import !" : "Export !");
        // The box holds the fixed headline, a blank line and then the cause. Only a part of the
        // cause is compared.
        EXPECT_TRUE(s.lastBox().text.startsWith(QString::fromLatin1(c.headline) + "\n\n")) << s.lastBox().text.toStdString();
        EXPECT_TRUE(s.lastBox().text.contains(QString::fromLatin1(c.detail))) << s.lastBox().text.toStdString();
        EXPECT_EQ(s.w().Label15->text(), count);
        if (!c.import) {
            EXPECT_EQ(std::filesystem::exists(picked), existed);
        } else if (std::string(c.name) != "table gone") {
            // Left out for the dropped table, which has no rows to read back.
            EXPECT_EQ(s.names("reminder").size(), 2u);
        }
    }
}

// An imported contact without a birthday has an empty DOB and age: the date parts are
// blank and every other field is shown. A birthday without its year keeps year 1604.
TEST(Display, ARowWithoutADateOfBirthShowsItsOtherFields) {
    // The expected text is built with the toolkit's own separator, so the test doesn't depend on
    // which one is in use.
    const QString sep = toolkit::dateSeparator();
    // Day and month are list positions counted from 0, so 1604-03-05 gives day 4 and month 2, and
    // -1 means nothing is chosen. Text that is no date, such as "someday", must show the same
    // blanks as an empty one.
    const struct {
        const char* dob;
        int day, month;
        const char* year;
        QString shown;
    } cases[] = {
        {"", -1, -1, "", ""},
        {"someday", -1, -1, "", ""},
        {"1604-03-05", 4, 2, "1604", "05" + sep + "03" + sep + "1604"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dob);
        RecordsWindow r;
        // A row with a full date comes first. Moving on from it would reveal date parts left over
        // from the previous row.
        r.db.addContact("reminder", asha());
        testing_support::Contact born{5, "NO BIRTHDAY", c.dob};
        born.age = "";
        born.city = "NASIK";
        born.webpage = "nb.example.com";
        r.db.addContact("reminder", born);
        ASSERT_TRUE(r.start());
        form1& w = *r.window;
        w.Command3->click();  // from a row with a date of birth
        EXPECT_TRUE(r.shell.boxes.empty());
        EXPECT_EQ(w.cmbdd->currentIndex(), c.day);
        EXPECT_EQ(w.cmbmm->currentIndex(), c.month);
        EXPECT_EQ(w.txtyr->text(), c.year);
        EXPECT_EQ(w.label32[3]->text(), c.shown);
        EXPECT_EQ(w.label32[0]->text(), "5");
        EXPECT_EQ(w.label32[2]->text(), "NO BIRTHDAY");
        EXPECT_EQ(w.label32[4]->text(), "");
        EXPECT_EQ(w.label32[8]->text(), "NASIK");
        EXPECT_EQ(w.Label2->text(), "nb.example.com");
        EXPECT_EQ(w.label32[1]->text(), "Mr.");

        w.Command6->click();  // Modify starts from the display
        // The entry boxes must open with the same blanks or parts as the display, so an absent
        // date isn't replaced by some default when editing begins.
        EXPECT_EQ(w.cmbdd->currentIndex(), c.day);
        EXPECT_EQ(w.txtyr->text(), c.year);
        EXPECT_EQ(w.tnam->text(), "NO BIRTHDAY");
    }
}
