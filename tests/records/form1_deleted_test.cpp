// Undo Delete, and whole copies of the records from the Record menu: Back Up and Restore.

#include "tests/records/records_fixture.h"

#include "common/data/database_file.h"
#include "common/toolkit/spoken.h"

#include <QAction>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace records_test;
using records::form1;
using toolkit::Answer;

namespace {

namespace fs = std::filesystem;

// Deletes records and brings them back, and copies and restores whole databases, judging each step
// by the stored rows, the display and the messages. The window fills both tables before it starts;
// its helpers switch the mode, confirm a delete and clear the messages, so that a test counts just
// those of the step it looks at. Answers to questions and file dialogs are put in the shell before
// the click or menu item that asks for them. The restore tests build on a window whose backup was
// taken with one public row and whose live table has since grown to three, so a restore shows as a
// fall from 3 to 1.
Contact numbered(long long recNo) { return Contact{recNo, "N" + std::to_string(recNo), "1980-01-02"}; }

struct Window : RecordsWindow {
    explicit Window(const std::vector<long long>& recNos = {7, 9, 12}) {
        // Rows go in before start(), so the first load already finds them and row 7 is on display
        // by default.
        for (const long long n : recNos) db.addContact("reminder", numbered(n));
        db.addContact("personal", Contact{3, "PRIVATE", "1990-05-06"});
        start();
        shell.boxes.clear();
    }
    form1& w() { return *window; }
    QString shown() const { return window->label32[0]->text(); }
    // Rows come back as "number name" in stored order. A row brought back by an undo therefore
    // stands last, whatever its number.
    std::vector<std::string> stored(const std::string& table = "reminder") const {
        std::vector<std::string> out;
        for (const auto& row : db.rows(table)) out.push_back(row[0] + " " + row[1]);
        return out;
    }
    // Switches the mode without the password step: \"11\" is personal and \"10\" public. The flag
    // has to be set before Load(), which then reads that mode's table.
    void toMode(const char* flag) {
        window->Label45->setText(flag);
        window->setWindowTitle(QString(flag) == "11" ? "Personal Quillory !" : "Public Quillory !");
        window->Load();
        shell.boxes.clear();
    }
    void deleteShown() {
        // Assignment, not an append, so an answer left from an earlier step cannot be used for
        // this question.
        shell.answers = {Answer::Yes};
        window->Command7->click();
        shell.boxes.clear();
    }
    QString qpath(const fs::path& file) const { return QString::fromStdString(file.string()); }
};

TEST(UndoDelete, BringsTheLastDeletedRecordBackAndShowsIt) {
    // In the second case row 9 is deleted and row 12 is then renumbered 9. The undo finds 9 taken
    // and uses 10, one past the highest number left, and has to say so; with the number free there
    // is no message.
    const struct {
        const char* name;
        std::function<void(Window&)> meanwhile;  // between the Delete and the Undo
        QString shows;
        std::vector<std::string> stored;
        const char* message;
    } cases[] = {
        {"its number free", [](Window&) {}, "9", {"7 N7", "12 N12", "9 N9"}, nullptr},
        {"its number taken meanwhile", [](Window& s) { s.db.runSql("UPDATE reminder SET RecNo = 9 WHERE RecNo = 12"); },
         "10", {"7 N7", "9 N12", "10 N9"}, "Its Record Number Was Taken, The Record Came Back As Number 10 !"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window s;
        s.w().Command3->click();  // onto 9
        s.deleteShown();
        // Stops here if the delete did not happen, as the undo checks would then mean nothing.
        ASSERT_EQ(s.w().Label15->text(), "2");
        c.meanwhile(s);
        s.w().undel->trigger();
        EXPECT_EQ(s.shown(), c.shows);
        EXPECT_EQ(s.w().label32[2]->text(), "N9");
        EXPECT_EQ(s.w().Label15->text(), "3");
        // The notice gives the place in the table, not the record number: the row came back at the
        // end, so it is the third of three in both cases.
        EXPECT_EQ(toolkit::spokenNotice(&s.w())->accessibleName(), "Restored, Record 3 of 3, N9");
        EXPECT_EQ(s.stored(), c.stored);
        if (c.message) {
            ASSERT_EQ(s.shell.boxes.size(), 1u);
            EXPECT_EQ(s.shell.boxes[0].text, c.message);
            EXPECT_EQ(s.shell.boxes[0].title, "Undo Delete !");
        } else {
            EXPECT_TRUE(s.shell.boxes.empty());
        }
    }
}

// Nothing to bring back: none deleted, or only the other mode's.
TEST(UndoDelete, SaysSoWhenTheModeHasNoDeletedRecord) {
    Window s;
    s.toMode("11");
    // Leaves a deleted record in personal mode; the undo in public mode must not find it.
    s.deleteShown();
    s.toMode("10");
    s.w().undel->trigger();
    ASSERT_EQ(s.shell.boxes.size(), 1u);
    EXPECT_EQ(s.shell.boxes[0].text, "There Is No Deleted Record To Bring Back !");
    EXPECT_EQ(s.w().Label15->text(), "3");
    EXPECT_EQ(s.stored("personal"), std::vector<std::string>{});

    // The refused undo used nothing up: back in personal mode the same record can still be
    // restored.
    s.toMode("11");
    s.w().undel->trigger();
    EXPECT_TRUE(s.shell.boxes.empty());
    EXPECT_EQ(s.stored("personal"), std::vector<std::string>{"3 PRIVATE"});
    EXPECT_EQ(s.w().label32[2]->text(), "PRIVATE");
    EXPECT_EQ(s.w().Label15->text(), "1");
}

TEST(RecordMenu, DeletedRecordsAndWholeCopiesAreForTheBrowseStateOnly) {
    Window s;
    form1& w = s.w();
    // One list for the three checks, so the four items are held to the same rule before, during
    // and after an entry.
    const std::vector<QAction*> items{w.undel, w.deleted, w.bkup, w.rstr};
    for (QAction* item : items) EXPECT_TRUE(item->isEnabled()) << item->objectName().toStdString();
    w.Command5->click();  // Add New
    for (QAction* item : items) EXPECT_FALSE(item->isEnabled()) << item->objectName().toStdString();
    w.Command9->click();  // Cancel
    for (QAction* item : items) EXPECT_TRUE(item->isEnabled()) << item->objectName().toStdString();
    EXPECT_EQ(w.undel->text(), "&Undo Delete");
    EXPECT_EQ(w.deleted->text(), "Deleted &Records...");
    EXPECT_EQ(w.bkup->text(), "&Back Up...");
    EXPECT_EQ(w.rstr->text(), "Res&tore...");
}

TEST(BackUp, WritesACopyOfTheRecordsWhereTheUserSays) {
    Window s;
    const fs::path copy = s.db.folder() / "copy";  // the extension is added
    s.shell.fileAnswers.push_back({s.qpath(copy), {}});
    s.w().bkup->trigger();
    ASSERT_EQ(s.shell.boxes.size(), 1u);
    EXPECT_EQ(s.shell.boxes[0].title, "Back Up !");
    EXPECT_EQ(s.shell.boxes[0].text, "The Records Were Backed Up As " + s.qpath(copy) + ".mdb !");
    ASSERT_TRUE(fs::is_regular_file(fs::path(copy.string() + ".mdb")));
    // The mask leaves the permission bits, which must be exactly read and write for the owner: the
    // copy holds the personal records too.
    EXPECT_EQ(fs::status(copy.string() + ".mdb").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // A file the dialog asked about is replaced; a folder is not written over.
    const fs::path old = s.db.folder() / "old.mdb";
    std::ofstream(old) << "an older copy";
    s.shell.fileAnswers.push_back({s.qpath(old), {}});
    s.w().bkup->trigger();
    EXPECT_EQ(s.shell.boxes.back().text, "The Records Were Backed Up As " + s.qpath(old) + " !");
    // Read with the next check: at most the size of the first copy and far above the 13 bytes of
    // the old text, so the file was replaced and not added to.
    EXPECT_LT(fs::file_size(old), fs::file_size(copy.string() + ".mdb") + 1);
    EXPECT_GT(fs::file_size(old), 1000u);
    // The folder's name already ends in .mdb, so the chosen path is the folder itself and not a
    // new file beside it.
    fs::create_directory(s.db.folder() / "a folder.mdb");
    s.shell.fileAnswers.push_back({s.qpath(s.db.folder() / "a folder.mdb"), {}});
    s.w().bkup->trigger();
    EXPECT_TRUE(s.shell.boxes.back().text.startsWith("The Backup Was Not Made: ")) << s.shell.boxes.back().text.toStdString();
    EXPECT_EQ(s.shell.boxes.back().icon, toolkit::Icon::Critical);
    EXPECT_TRUE(fs::is_directory(s.db.folder() / "a folder.mdb"));
}

struct RestoreWindow : Window {
    RestoreWindow() : Window({7}) {
        // The order makes the difference the tests look for: the backup holds row 7, then 9 and 12
        // are added to the live table alone.
        data::backUpDatabaseFile(db.database(), backup);
        db.addContact("reminder", numbered(9));
        db.addContact("reminder", numbered(12));
        window->Load();
        shell.boxes.clear();
    }
    // The file dialog and the question are both answered in advance; trigger() then runs through
    // the whole restore before it returns.
    void restore(const fs::path& from, Answer answer) {
        shell.fileAnswers.push_back({qpath(from), {}});
        shell.answers = {answer};
        window->rstr->trigger();
    }
    // Set after the base window has made the database folder and before the constructor body,
    // which writes to this path.
    fs::path backup = db.folder() / "backup.mdb";
};

TEST(Restore, PutsTheBackupInPlaceAfterAskingAndShowsItsRecords) {
    RestoreWindow s;
    s.restore(s.backup, Answer::Yes);
    // The question comes first, then the outcome. After a No there is no second message.
    ASSERT_EQ(s.shell.boxes.size(), 2u);
    EXPECT_EQ(s.shell.boxes[0].text, "Are You Sure Want To Replace All The Records With Those Of " + s.qpath(s.backup) + " ?");
    EXPECT_EQ(s.shell.boxes[0].buttons, toolkit::Buttons::YesNo);
    // Just the beginning is compared, because the name of the kept copy goes on after this prefix.
    EXPECT_TRUE(s.shell.boxes[1].text.startsWith("The Records Were Restored ! The Records As They Were Are Kept As " +
                                                 s.qpath(s.db.folder() / "backups" / "address-before-restore-")))
        << s.shell.boxes[1].text.toStdString();
    EXPECT_EQ(s.stored(), std::vector<std::string>{"7 N7"});
    EXPECT_EQ(s.w().Label15->text(), "1");
    EXPECT_EQ(s.shown(), "7");
}

TEST(Restore, AnswerNoOrAFileThatIsNoBackupLeavesTheRecordsAsTheyAre) {
    RestoreWindow s;
    s.restore(s.backup, Answer::No);
    EXPECT_EQ(s.shell.boxes.size(), 1u);
    EXPECT_EQ(s.stored().size(), 3u);

    const fs::path note = s.db.folder() / "note.mdb";
    // 5000 letters x: a file that can be opened and has some size, but is no database, so the
    // refusal has to come from its content.
    std::ofstream(note) << std::string(5000, 'x');
    s.shell.boxes.clear();
    s.restore(note, Answer::Yes);
    ASSERT_EQ(s.shell.boxes.size(), 2u);
    EXPECT_TRUE(s.shell.boxes[1].text.startsWith("The Records Were Not Restored: ")) << s.shell.boxes[1].text.toStdString();
    EXPECT_EQ(s.shell.boxes[1].icon, toolkit::Icon::Critical);
    EXPECT_EQ(s.stored().size(), 3u);
    EXPECT_EQ(s.w().Label15->text(), "3");
    // The folder may be absent or empty. Its existence is tested first because is_empty throws for
    // a missing path.
    EXPECT_TRUE(!fs::exists(s.db.folder() / "backups") || fs::is_empty(s.db.folder() / "backups")) << "nothing kept";
}

// The restored file's personal password is its own: personal mode is left, as at a logout.
TEST(Restore, InPersonalModeGoesBackToPublicMode) {
    RestoreWindow s;
    s.toMode("11");
    s.restore(s.backup, Answer::Yes);
    // The flag, the title and the count have to change together; a window left with \"11\" would
    // go on showing personal records from the restored file.
    EXPECT_EQ(s.w().Label45->text(), "10");
    EXPECT_EQ(s.w().windowTitle(), "Public Quillory !");
    EXPECT_EQ(s.w().Label15->text(), "1");
}

}  // namespace
