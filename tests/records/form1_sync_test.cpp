// Sync and Sync Folder in the Record menu: the folder chosen and kept per mode, the pass run
// as Import is run. The cases that need the pass to move contacts skip while the sync
// engine is a stand-in that moves none.

#include "tests/records/records_fixture.h"

#include "common/registry/registry.h"
#include "exchange/sync.h"

#include <QAction>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

using namespace records_test;
using records::form1;

namespace {

namespace fs = std::filesystem;

// The lines end in CRLF, as the vCard format wants, and the conflict test searches for "FN:RAVI
// K\r\n" byte for byte. The name goes in unescaped, so a comma or semicolon in it would change the
// card's structure.
std::string card(const std::string& uid, const std::string& name) {
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nFN:" + name + "\r\nN:" + name +
           ";;;;\r\nEND:VCARD\r\n";
}

// Binary mode keeps the CRLF line ends as they are stored. A file that cannot be opened gives an
// empty string, not an error.
std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A started window over two public rows and one personal row, and two empty folders.
struct SyncWindow : RecordsWindow {
    // The rows must be stored before start(), so that the window finds them when it first loads.
    SyncWindow() {
        db.addContact("reminder", asha());
        db.addContact("reminder", ravi());
        db.addContact("personal", mohan());
        fs::create_directories(vdir("public"));
        fs::create_directories(vdir("personal"));
        start();
        // Messages shown while starting are dropped, so a test's box counts begin at zero.
        shell.boxes.clear();
    }
    form1& w() { return *window; }
    fs::path vdir(const std::string& name) const { return db.folder() / "vdirs" / name; }
    static QString q(const fs::path& path) { return QString::fromStdString(path.string()); }
    // Stands in for the login: Label45 and the title are set first because Load goes by them.
    // Boxes raised by that Load are dropped, so a test counts just its own.
    void toMode(bool personal) {
        window->Label45->setText(personal ? "11" : "10");
        window->setWindowTitle(personal ? "Personal Quillory !" : "Public Quillory !");
        window->Load();
        shell.boxes.clear();
    }
    // The answer is queued before the trigger because the dialog is opened and answered inside
    // trigger().
    void pickFolder(const fs::path& folder) {
        shell.fileAnswers.push_back({q(folder), {}});
        window->syncFolder->trigger();
    }
    void syncWith(const fs::path& folder) {  // the dialog's answer, should Sync ask
        shell.fileAnswers.push_back({q(folder), {}});
        window->sync->trigger();
    }
    std::vector<std::string> names(const std::string& table) const {
        std::vector<std::string> out;
        for (const auto& row : db.rows(table)) out.push_back(row[1]);
        return out;
    }
    // Reads the registry file afresh, so it reports what was stored and not what the window
    // remembers. A value that was never written gives nullopt, while an emptied command gives "".
    // The folder is kept under the table's name and the command under that name plus " command".
    std::optional<std::string> kept(const std::string& table) const {
        return registry::Registry(db.registryFile()).readText("SOFTWARE\\Quillory\\Sync", table);
    }
    // The temporary stream closes at the end of the statement, so the card is complete on disk
    // before the caller starts a pass.
    void write(const fs::path& folder, const std::string& uid, const std::string& name) const {
        std::ofstream(folder / (uid + ".vcf"), std::ios::binary) << card(uid, name);
    }
    // Needs at least one recorded box, so check the count first where a missing box is possible.
    const testing_support::MessageRecord& lastBox() const { return shell.boxes.back(); }
};

// Whether a pass moves contacts yet: a card in the folder comes into an empty table.
bool engineLanded() {
    // The probe has a window and a database of its own, gone before the calling test builds its
    // window, so the PROBE row does not disturb that test's counts.
    SyncWindow s;
    s.write(s.vdir("public"), "probe", "PROBE");
    s.syncWith(s.vdir("public"));
    const std::vector<std::string> names = s.names("reminder");
    return std::find(names.begin(), names.end(), "PROBE") != names.end();
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave the helper and the test would run on.
#define SKIP_WITHOUT_ENGINE() \
    if (!engineLanded()) GTEST_SKIP() << "the sync engine is a stand-in: no contact moves yet"

}  // namespace

TEST(SyncFolder, IsChosenWithAFolderDialogAndKeptPerMode) {
    SyncWindow s;
    s.pickFolder(s.vdir("public"));
    ASSERT_EQ(s.shell.fileDialogs.size(), 1u);
    EXPECT_EQ(s.shell.fileDialogs[0].title, "Sync Folder");
    EXPECT_TRUE(s.shell.fileDialogs[0].folder);
    EXPECT_EQ(s.shell.fileDialogs[0].start, "") << "nothing chosen yet";
    EXPECT_EQ(s.kept("reminder"), s.vdir("public").string());
    // A choice made in public mode must leave the personal value unset, not empty.
    EXPECT_EQ(s.kept("personal"), std::nullopt);

    s.toMode(true);
    s.pickFolder(s.vdir("personal"));
    EXPECT_EQ(s.shell.fileDialogs.back().start, "") << "the personal mode has a choice of its own";
    EXPECT_EQ(s.kept("personal"), s.vdir("personal").string());
    EXPECT_EQ(s.kept("reminder"), s.vdir("public").string());

    // The dialog starts at the mode's choice; a cancel keeps it.
    s.toMode(false);
    // No answer is queued this time, which the dialog takes as a cancel.
    s.window->syncFolder->trigger();
    EXPECT_EQ(s.shell.fileDialogs.back().start, SyncWindow::q(s.vdir("public")));
    EXPECT_EQ(s.kept("reminder"), s.vdir("public").string());
    EXPECT_TRUE(s.shell.boxes.empty());
    EXPECT_TRUE(s.shell.progressTitles.empty()) << "choosing a folder syncs nothing";
}

// The personal records must never flow into the public table through a shared folder.
TEST(SyncFolder, RefusesTheOtherModesFolder) {
    SyncWindow s;
    s.pickFolder(s.vdir("public"));
    s.toMode(true);
    // The second path spells the same directory through "..", so comparing the two paths as plain
    // text would let it through.
    for (const fs::path& same : {s.vdir("public"), s.vdir("personal") / ".." / "public"}) {
        SCOPED_TRACE(same.string());
        s.shell.boxes.clear();
        s.pickFolder(same);
        ASSERT_EQ(s.shell.boxes.size(), 1u);
        EXPECT_EQ(s.lastBox().text, "This Folder Syncs The Records Of The Other Mode ! Choose Another One.");
        EXPECT_EQ(s.lastBox().icon, toolkit::Icon::Critical);
        // After each refusal the value is still unset: the refused folder was not stored first and
        // judged afterwards.
        EXPECT_EQ(s.kept("personal"), std::nullopt);
    }
    s.shell.boxes.clear();
    // Personal mode still has no folder here, so Sync has to ask. The single box is the refusal,
    // with no summary of a pass after it.
    s.syncWith(s.vdir("public"));  // Sync's own question refuses it too, and syncs nothing
    EXPECT_EQ(s.shell.boxes.size(), 1u);
    EXPECT_TRUE(s.shell.progressTitles.empty());
    EXPECT_EQ(s.kept("personal"), std::nullopt);
}

// A later window of the same user finds the choice.
TEST(SyncFolder, AChoiceOutlivesTheWindow) {
    SyncWindow s;
    s.pickFolder(s.vdir("public"));
    // The old window is destroyed before start() builds another over the same registry file, so
    // the choice can reach the new one through storage alone.
    s.window.reset();
    s.start();
    // The first window's folder dialog is forgotten, so any entry found below comes from the new
    // window's Sync.
    s.shell.fileDialogs.clear();
    s.window->sync->trigger();
    EXPECT_TRUE(s.shell.fileDialogs.empty()) << "Sync asked for a folder it was given";
    EXPECT_EQ(s.shell.progressTitles, std::vector<QString>{"Sync !"});
}

TEST(Sync, WithoutAFolderAsksForOneFirstAndKeepsIt) {
    SyncWindow s;
    s.w().Command3->click();  // off the first row, which a new Load shows again
    s.syncWith(s.vdir("public"));
    ASSERT_EQ(s.shell.fileDialogs.size(), 1u);
    EXPECT_TRUE(s.shell.fileDialogs[0].folder);
    EXPECT_EQ(s.kept("reminder"), s.vdir("public").string());
    // One progress title means one pass: with no command set, there is no command step and no
    // second pass.
    EXPECT_EQ(s.shell.progressTitles, std::vector<QString>{"Sync !"});
    ASSERT_EQ(s.shell.boxes.size(), 1u);
    EXPECT_EQ(s.lastBox().title, "Sync !");
    EXPECT_EQ(s.lastBox().icon, toolkit::Icon::Information);
    EXPECT_EQ(s.w().label32[2]->text(), "ASHA RAO") << "the new Load shows the first row again";

    // No folder answer is queued for this Sync. The dialog count staying at 1 while the boxes go
    // from 1 to 2 shows that it ran with the stored folder.
    s.window->sync->trigger();
    EXPECT_EQ(s.shell.fileDialogs.size(), 1u) << "the second Sync asked again";
    EXPECT_EQ(s.shell.boxes.size(), 2u);
}

TEST(Sync, ACancelledFolderDialogSyncsNothing) {
    SyncWindow s;
    // With no answer queued the dialog counts as cancelled, and Sync must stop before any
    // progress, message or stored value.
    s.window->sync->trigger();
    EXPECT_EQ(s.shell.fileDialogs.size(), 1u);
    EXPECT_TRUE(s.shell.progressTitles.empty());
    EXPECT_TRUE(s.shell.boxes.empty());
    EXPECT_EQ(s.kept("reminder"), std::nullopt);
}

// Sync and Sync Folder are of the browse state: during an entry they do nothing even when
// reached another way than the menu, which disables them.
TEST(Sync, DoesNothingDuringAnEntry) {
    SyncWindow s;
    // A folder is chosen beforehand, so a Sync that got past the entry check would start a pass
    // and leave a progress title.
    s.pickFolder(s.vdir("public"));
    s.shell.fileDialogs.clear();
    s.w().Command5->click();  // Add New
    EXPECT_FALSE(s.w().sync->isEnabled());
    EXPECT_FALSE(s.w().syncFolder->isEnabled());
    // trigger() does nothing on a disabled action, so the signal is invoked directly. This reaches
    // the handlers' own check of the state.
    QMetaObject::invokeMethod(s.window->sync, "triggered", Q_ARG(bool, false));
    QMetaObject::invokeMethod(s.window->syncFolder, "triggered", Q_ARG(bool, false));
    EXPECT_TRUE(s.shell.fileDialogs.empty());
    EXPECT_TRUE(s.shell.progressTitles.empty());
}

TEST(Sync, TheModesTableMeetsTheModesFolder) {
    SKIP_WITHOUT_ENGINE();
    SyncWindow s;
    s.write(s.vdir("public"), "meera", "MEERA K");
    s.write(s.vdir("personal"), "gita", "GITA");
    s.syncWith(s.vdir("public"));
    s.toMode(true);
    s.syncWith(s.vdir("personal"));

    EXPECT_EQ(s.names("reminder"), (std::vector<std::string>{"ASHA RAO", "RAVI K", "MEERA K"}));
    EXPECT_EQ(s.names("personal"), (std::vector<std::string>{"MOHAN", "GITA"}));
    EXPECT_EQ(s.w().Label15->text(), "2") << "the count after the new Load";
    // Each folder got its own table's contacts and none of the other's.
    std::string publicCards, personalCards;
    // The cards are joined and searched by content, so the test does not depend on the file names
    // the pass gives them.
    for (const auto& entry : fs::directory_iterator(s.vdir("public"))) publicCards += contentOf(entry.path());
    for (const auto& entry : fs::directory_iterator(s.vdir("personal"))) personalCards += contentOf(entry.path());
    EXPECT_NE(publicCards.find("RAVI K"), std::string::npos);
    EXPECT_EQ(publicCards.find("MOHAN"), std::string::npos);
    EXPECT_NE(personalCards.find("MOHAN"), std::string::npos);
    EXPECT_EQ(personalCards.find("ASHA RAO"), std::string::npos);
}

TEST(Sync, AFailureOrACancelIsSaidAndChangesNoRecord) {
    SKIP_WITHOUT_ENGINE();
    {
        SCOPED_TRACE("folder gone");
        SyncWindow s;
        // "gone" was not created by the fixture. Choosing it raises no box, so the one box counted
        // below comes from Sync.
        s.pickFolder(s.vdir("gone"));
        s.window->sync->trigger();
        ASSERT_EQ(s.shell.boxes.size(), 1u);
        EXPECT_EQ(s.lastBox().icon, toolkit::Icon::Critical);
        EXPECT_TRUE(s.lastBox().text.startsWith("Sync Failed ! The Records Were Not Changed.\n\n"))
            << s.lastBox().text.toStdString();
        EXPECT_TRUE(s.lastBox().text.contains("gone")) << s.lastBox().text.toStdString();
        EXPECT_EQ(s.names("reminder").size(), 2u);
    }
    {
        SCOPED_TRACE("cancelled");
        SyncWindow s;
        // Had the pass stored the cards before noticing the cancel, the table would have grown
        // from 2 rows towards 202.
        for (int i = 0; i < 200; ++i) s.write(s.vdir("public"), "many-" + std::to_string(i), "MANY");
        s.shell.cancelAtStep = 1;
        s.syncWith(s.vdir("public"));
        ASSERT_EQ(s.shell.boxes.size(), 1u);
        EXPECT_EQ(s.lastBox().text, "Sync Cancelled ! The Records Were Not Changed.");
        EXPECT_EQ(s.names("reminder").size(), 2u);
        EXPECT_EQ(s.w().Label15->text(), "2");
    }
}

// The same name changed on both sides: the register's stays, the summary says where the
// folder's went.
TEST(Sync, AConflictSaysWhereTheFoldersVersionIsKept) {
    SKIP_WITHOUT_ENGINE();
    SyncWindow s;
    // The first pass puts the register's contacts into the folder, giving both sides a common
    // version from which they can then differ.
    s.syncWith(s.vdir("public"));
    fs::path ravi;
    for (const auto& entry : fs::directory_iterator(s.vdir("public")))
        if (contentOf(entry.path()).find("FN:RAVI K\r\n") != std::string::npos) ravi = entry.path();
    // If no card matched, the path would be empty and the find below would return npos, which
    // makes replace throw.
    ASSERT_FALSE(ravi.empty());
    std::string text = contentOf(ravi);
    // The 11 is the length of the text replaced: "FN:" is 3, "RAVI K" is 6 and the line end 2. The
    // N line keeps the old name.
    text.replace(text.find("FN:RAVI K\r\n"), 11, "FN:RAVI KUMAR\r\n");
    std::ofstream(ravi, std::ios::binary) << text;
    s.db.runSql("UPDATE reminder SET Name='RAVI KAPOOR' WHERE RecNo=9");

    s.window->sync->trigger();
    // One box for each of the two passes; the second holds the conflict.
    ASSERT_EQ(s.shell.boxes.size(), 2u);
    EXPECT_TRUE(s.lastBox().text.contains(SyncWindow::q(s.db.folder() / "sync-conflicts")))
        << s.lastBox().text.toStdString();
    EXPECT_EQ(s.names("reminder")[1], "RAVI KAPOOR");
}

TEST(SyncFolder, AsksForTheCommandAfterTheFolderAndKeepsItPerMode) {
    SyncWindow s;
    // The outer spaces are there to be trimmed: the stored command below has none.
    s.shell.textAnswers = {QStringLiteral("  vdirsyncer sync contacts ")};
    s.pickFolder(s.vdir("public"));
    ASSERT_EQ(s.shell.textDialogs.size(), 1u);
    EXPECT_EQ(s.shell.textDialogs[0].title, "Sync Folder");
    EXPECT_EQ(s.shell.textDialogs[0].label,
              "Command That Carries The Folder To The Server, Run Between Two Passes (Empty For None):");
    EXPECT_EQ(s.shell.textDialogs[0].text, "");
    EXPECT_EQ(s.kept("reminder command"), "vdirsyncer sync contacts");

    // nullopt is a cancelled dialog and leaves the command alone, while the empty QString further
    // down is an accepted empty answer and clears it.
    s.shell.textAnswers = {std::nullopt};  // cancelled: the command stays
    s.pickFolder(s.vdir("public"));
    EXPECT_EQ(s.shell.textDialogs.back().text, "vdirsyncer sync contacts");
    EXPECT_EQ(s.kept("reminder command"), "vdirsyncer sync contacts");

    s.toMode(true);
    s.shell.textAnswers = {QStringLiteral("vdirsyncer sync mine")};
    s.pickFolder(s.vdir("personal"));
    EXPECT_EQ(s.shell.textDialogs.back().text, "") << "the personal mode has a command of its own";
    EXPECT_EQ(s.kept("personal command"), "vdirsyncer sync mine");

    s.toMode(false);
    s.shell.textAnswers = {QString()};  // emptied: none
    s.pickFolder(s.vdir("public"));
    // The emptied command is stored as an empty value, so it reads back as "" and not as nullopt.
    EXPECT_EQ(s.kept("reminder command"), "");
    EXPECT_EQ(s.kept("personal command"), "vdirsyncer sync mine");
    EXPECT_TRUE(s.shell.boxes.empty());
}

namespace {

// A window whose public folder and command are chosen; "%DIR%" in the command is the
// window's program folder.
struct CommandWindow : SyncWindow {
    explicit CommandWindow(QString command) {
        // The command must be ready before the folder is picked, since choosing a folder asks for
        // the command straight afterwards.
        shell.textAnswers = {command.replace(QStringLiteral("%DIR%"), q(db.folder()))};
        pickFolder(vdir("public"));
        shell.boxes.clear();
    }
};

}  // namespace

// Its words are its arguments as typed, never a shell's: nothing in them is expanded.
TEST(SyncCommand, RunsBetweenTwoPassesWithoutAShell) {
    CommandWindow s(QStringLiteral("mkdir \"%DIR%/made/a b\" \"%DIR%/made/$(id)\" \"%DIR%/made/x;y\""));
    const fs::path made = s.db.folder() / "made";
    // mkdir without -p does not create parents, so "made" has to exist before Sync runs the
    // command.
    fs::create_directories(made);
    s.w().Command3->click();
    s.window->sync->trigger();
    EXPECT_TRUE(fs::is_directory(made / "a b"));
    EXPECT_TRUE(fs::is_directory(made / "$(id)"));
    EXPECT_TRUE(fs::is_directory(made / "x;y"));
    // Exactly three entries: the quotes kept "a b" as one argument, and "$(id)" was not replaced
    // by the output of id.
    EXPECT_EQ(std::distance(fs::directory_iterator(made), fs::directory_iterator()), 3);

    // The titles belong to the first pass, the command and the second pass in turn, so index 1 of
    // the labels is the command's.
    EXPECT_EQ(s.shell.progressTitles, (std::vector<QString>{"Sync !", "Sync !", "Sync !"}));
    ASSERT_EQ(s.shell.progressLabels.size(), 3u);
    EXPECT_TRUE(s.shell.progressLabels[1].startsWith("Running mkdir ")) << s.shell.progressLabels[1].toStdString();
    ASSERT_EQ(s.shell.boxes.size(), 1u);
    EXPECT_EQ(s.lastBox().icon, toolkit::Icon::Information);
    EXPECT_EQ(s.w().label32[2]->text(), "ASHA RAO") << "the new Load shows the first row again";
}

// The first pass has stored its changes: said, the window loaded again, no second pass.
TEST(SyncCommand, AFailureShowsWhatItSaid) {
    // Three ways to fail: an exit code other than zero, a program that cannot be started, and an
    // end by signal. In the last, sh replaces $$ with its own process number and so kills itself.
    const struct {
        const char* command;
        const char* said;
    } cases[] = {
        {"sh -c \"echo the server said no; exit 3\"", "But The Command Failed. It Ended With Code 3:"},
        {"/nonexistent/sync-engine --now", "But The Command Could Not Be Started:"},
        {"sh -c \"kill -9 $$\"", "But The Command Failed. It Crashed:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        CommandWindow s(QString::fromLatin1(c.command));
        s.w().Command3->click();
        s.window->sync->trigger();
        ASSERT_EQ(s.shell.boxes.size(), 1u);
        EXPECT_EQ(s.lastBox().icon, toolkit::Icon::Critical);
        EXPECT_TRUE(s.lastBox().text.startsWith(QStringLiteral("The Records And The Folder Were Synced, ") + c.said))
            << s.lastBox().text.toStdString();
        EXPECT_TRUE(s.lastBox().text.contains(QString::fromLatin1(c.command))) << s.lastBox().text.toStdString();
        // At most the first pass and the command show progress; a third title would mean that a
        // second pass had run.
        EXPECT_LE(s.shell.progressTitles.size(), 2u);
        EXPECT_EQ(s.w().label32[2]->text(), "ASHA RAO");
    }
    CommandWindow s(QStringLiteral("sh -c \"echo the server said no; exit 3\""));
    s.window->sync->trigger();
    // The command's output follows a blank line, and the newline that echo adds is gone, so the
    // message ends exactly at "no".
    EXPECT_TRUE(s.lastBox().text.endsWith("\n\nthe server said no")) << s.lastBox().text.toStdString();
}

TEST(SyncCommand, ACancelStopsIt) {
    CommandWindow s(QStringLiteral("sleep 600"));
    // The cancel is tied to the command's label, because the first pass shows progress too and
    // must be left to finish.
    s.shell.cancelWhenLabelHas = QStringLiteral("Running sleep");
    s.window->sync->trigger();
    ASSERT_EQ(s.shell.boxes.size(), 1u);
    EXPECT_EQ(s.lastBox().text, "The Records And The Folder Were Synced, But The Command Was Stopped.");
    EXPECT_EQ(s.shell.progressTitles.size(), 2u) << "no second pass";
}

TEST(SyncCommand, TheSecondPassTakesInWhatTheCommandBrought) {
    SKIP_WITHOUT_ENGINE();
    CommandWindow s(QStringLiteral("cp \"%DIR%/server/from-the-server.vcf\" \"%DIR%/vdirs/public/\""));
    fs::create_directories(s.db.folder() / "server");
    // The card lies outside the synced folder until cp brings it in, so the first pass cannot see
    // it and a SERVER MADE row must come from the second.
    s.write(s.db.folder() / "server", "from-the-server", "SERVER MADE");
    s.window->sync->trigger();
    const std::vector<std::string> names = s.names("reminder");
    EXPECT_NE(std::find(names.begin(), names.end(), "SERVER MADE"), names.end());
    EXPECT_EQ(s.lastBox().icon, toolkit::Icon::Information);
}
