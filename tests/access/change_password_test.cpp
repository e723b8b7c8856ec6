// The change of password: its three checks in order, and the new password stored as a
// hash, after which the login wants it.

#include "tests/access/personal_fixture.h"

#include "common/toolkit/system_menu.h"
#include "common/toolkit/units.h"
#include "tests/support/temp_dir.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

using namespace personal_test;
using toolkit::Icon;

namespace {

// In personal mode, with the change-password window open.
struct Changing : PersonalWindows {
    // With the stored value that `store` puts in, logged in with `password`.
    explicit Changing(const std::function<void(const PersonalWindows&)>& store = {}, const QString& password = "QZ") {
        // The stored value has to be in the file before the login below reads it. Without `store`
        // the delivered marker stays, and then the login accepts whatever is typed.
        if (store) store(*this);
        start();
        EXPECT_TRUE(logIn(password));
        // Boxes from the start and the login are dropped, so a test counts only those of the
        // change itself.
        shell.boxes.clear();
    }
    // Goes through the menu action as a user would. Null means that no modal window was recorded,
    // or that the last one is of another type; tests of a refused opening rely on that.
    personal::Form7* open() {
        window->chpass->trigger();
        return shell.modals.isEmpty() ? nullptr : qobject_cast<personal::Form7*>(shell.modals.back().data());
    }
};

// The raw bytes of the database and of its write-ahead log. SQLite can hold recent pages in the
// log alone, so a search of the main file could miss a copy of a password.
std::string fileBytes(const PersonalWindows& p) {
    return testing_support::readFile(p.db.database()) + testing_support::readFile(p.db.database().string() + "-wal");
}

}  // namespace

// Each row fails one check after passing those before it. The second row is wrong twice, with a
// bad old password and no new one, and the old password's message has to win. The second and last
// rows also show that both comparisons heed letter case.
TEST(ChangePassword, TheChecksInTheirOrder) {
    const struct {
        const char* name;
        const char *old, *fresh, *confirm;
        const char* text;
        const char* title;
        Icon icon;
        const char* focus;
        bool selected;
    } cases[] = {
        {"wrong old password first", "wrong", "new one", "new one", "Enter Old Password Correctly !", "Error !",
         Icon::Information, "Text1", true},
        {"the old one by letter case", "OLD PW", "", "", "Enter Old Password Correctly !", "Error !",
         Icon::Information, "Text1", true},
        {"no new password", "old pw", "", "", "Enter New Password !", "New Password !", Icon::Information, "Text2",
         false},
        {"a confirmation in other letters", "old pw", "New One", "new one", "Enter Confirm Password Correctly !",
         "Confirm Password !", Icon::Critical, "Text3", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Changing p([](const PersonalWindows& w) { w.storeHashOf("old pw"); }, "old pw");
        const std::string before = p.stored();
        personal::Form7* form = p.open();
        ASSERT_TRUE(form);
        // Qt reports a focus widget only for an active window, so the focus check further down
        // depends on this wait.
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        form->Text1->setText(c.old);
        form->Text2->setText(c.fresh);
        form->Text3->setText(c.confirm);
        p.shell.boxes.clear();
        // A running count, so the value before the click is kept and compared with the one after
        // it. The text of a wrong box is selected for retyping; the empty Text2 only gets the
        // focus.
        const int selections = p.shell.selections;
        form->Command1->click();
        ASSERT_EQ(p.shell.boxes.size(), 1u);
        EXPECT_EQ(p.shell.boxes[0].text, c.text);
        EXPECT_EQ(p.shell.boxes[0].title, c.title);
        EXPECT_EQ(p.shell.boxes[0].icon, c.icon);
        // Polled, because the focus may move only after events have run.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() &&
                                                 QApplication::focusWidget()->objectName() == c.focus; }));
        EXPECT_EQ(p.shell.selections > selections, c.selected);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->Text2->text(), c.fresh) << "the boxes keep what was typed";
        EXPECT_EQ(p.stored(), before) << "nothing written";
        form->Command2->click();
    }
}

// With the marker stored there is no old password to ask for, so Text1 is disabled and drawn in
// the menu colour, and the check of the old password has to pass with nothing typed.
TEST(ChangePassword, NoPasswordSetNeedsOnlyTheNewOne) {
    Changing p;
    personal::Form7* form = p.open();
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->Text1->isEnabled());
    EXPECT_EQ(toolkit::backColor(form->Text1), toolkit::refFromColor(toolkit::systemColor(toolkit::COLOR_MENU)));
    EXPECT_TRUE(toolkit::closeCommandRemoved(form));
    EXPECT_EQ(form->Text4->text(), "QZ");
    form->Text2->setText("n3w");
    form->Text3->setText("n3w");
    form->Command1->click();
    ASSERT_EQ(p.shell.boxes.size(), 1u);
    EXPECT_EQ(p.shell.boxes[0].text, "Password Changed Successfully !");
    EXPECT_EQ(p.shell.boxes[0].title, "Password Changed !");
    EXPECT_EQ(p.shell.boxes[0].icon, Icon::Information);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(data::verifyPassword(p.stored(), "n3w"));
    EXPECT_EQ(p.w().windowTitle(), "Personal Quillory !") << "personal mode goes on";
}

// Whatever the new password, it is stored as its hash and the next login wants exactly it.
TEST(ChangePassword, TheNextLoginWantsTheNewPassword) {
    // `refused` is a near miss of `fresh`. Three spaces against two would show trimming, and "QZ"
    // against an empty box would show the new password being taken for the marker, which lets
    // anything in.
    const struct {
        const char* name;
        const char* fresh;
        const char* refused;
    } cases[] = {
        {"an ordinary password", "Kite-42 flies", "kite-42 flies"},
        {"spaces only", "   ", "  "},
        {"the no-password marker", "QZ", ""},
        {"the old one again", "QZ", "qz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Changing p;
        personal::Form7* form = p.open();
        ASSERT_TRUE(form);
        form->Text2->setText(c.fresh);
        form->Text3->setText(c.fresh);
        form->Command1->click();
        EXPECT_NE(p.stored(), "QZ") << "the marker is only ever the delivered value";
        EXPECT_TRUE(data::isPasswordHash(p.stored()));

        // The same action leaves personal mode and opens the login, so it is triggered once here
        // and again inside openLogin.
        p.w().login->trigger();  // back to public mode
        personal::Form2* login = p.openLogin();
        ASSERT_TRUE(login);
        EXPECT_TRUE(login->txtPass->isEnabled()) << "a password is set now";
        // The login window's Text1 carries the stored value, which must not be the typed password
        // in clear.
        EXPECT_NE(login->Text1->text(), c.fresh);
        login->txtPass->setText(c.refused);
        login->cmdOK->click();
        EXPECT_EQ(p.w().windowTitle(), "Public Quillory !");
        // Closed first, because logIn opens the login window anew.
        login->cmdCancel->click();
        EXPECT_TRUE(p.logIn(c.fresh));
    }
}

// Searches the bytes and not just the pass row, so a copy in any other table or page would be
// found too. The phrase is long enough not to turn up by chance.
TEST(ChangePassword, TheTypedPasswordIsNowhereInTheFile) {
    Changing p;
    personal::Form7* form = p.open();
    ASSERT_TRUE(form);
    form->Text2->setText("Zebra crossing 9");
    form->Text3->setText("Zebra crossing 9");
    form->Command1->click();
    EXPECT_EQ(fileBytes(p).find("Zebra crossing 9"), std::string::npos);
}

// An older file kept the password itself: after the change no copy of it is left behind.
TEST(ChangePassword, AnOlderClearPasswordLeavesNoCopy) {
    // Here the old password is in the file as clear text, and it also has to be typed into Text1
    // to pass the first check.
    Changing p([](const PersonalWindows& w) { w.storePassword("old-clear-5150"); }, "old-clear-5150");
    personal::Form7* form = p.open();
    ASSERT_TRUE(form);
    form->Text1->setText("old-clear-5150");
    form->Text2->setText("fresh");
    form->Text3->setText("fresh");
    form->Command1->click();
    // Asserted first: had the change failed, the old text would still be in its row and the search
    // below would fail for another reason.
    ASSERT_TRUE(data::verifyPassword(p.stored(), "fresh"));
    // SQLite may leave replaced content in unused parts of a page or in the log, where no query
    // shows it; only the bytes can tell.
    EXPECT_EQ(fileBytes(p).find("old-clear-5150"), std::string::npos);
}

// The success is said only once the row is stored; a refused write says so and keeps the
// window as it was.
TEST(ChangePassword, AWriteThatFailsIsNotAChange) {
    Changing p;
    personal::Form7* form = p.open();
    ASSERT_TRUE(form);
    // Once the window holds its connection: the layer opens no file that holds the trigger.
    p.db.runSql("CREATE TRIGGER keep_pass BEFORE UPDATE ON pass BEGIN SELECT RAISE(ABORT, 'no'); END");
    // The trigger aborts each UPDATE of the pass table, so the three checks succeed and the write
    // itself is what fails.
    form->Text2->setText("n3w");
    form->Text3->setText("n3w");
    form->Command1->click();
    ASSERT_EQ(p.shell.boxes.size(), 1u);
    EXPECT_EQ(p.shell.boxes[0].text, "Password Not Changed !");
    EXPECT_EQ(p.shell.boxes[0].title, "Error !");
    EXPECT_EQ(p.shell.boxes[0].icon, Icon::Critical);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->Text3->text(), "n3w");
    p.db.runSql("DROP TRIGGER keep_pass");
    EXPECT_EQ(p.stored(), "QZ");

    // Clicked again without retyping: the window has kept both entries, and with the trigger gone
    // they are enough. The failure's box is still in the list, so the last one is read.
    form->Command1->click();
    EXPECT_EQ(p.shell.boxes.back().text, "Password Changed Successfully !");
    EXPECT_TRUE(data::verifyPassword(p.stored(), "n3w"));
}

// Escape would close an ordinary Qt dialog; this window has to ignore it and leave only through
// its buttons. The key is sent once the window is active, with text typed that Cancel must then
// discard.
TEST(ChangePassword, EscapeDoesNothingAndCancelWritesNothing) {
    Changing p;
    personal::Form7* form = p.open();
    ASSERT_TRUE(form);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    form->Text2->setText("n3w");
    QTest::keyClick(form->Text2, Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    form->Command2->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(p.stored(), "QZ");
}

// Two refusals of different kinds. During an entry both the menu action and the toolbar button are
// ignored silently; with the pass table empty a box gives the reason, and personal mode goes on.
TEST(ChangePassword, NotDuringAnEntryNorWithoutAPasswordRecord) {
    Changing p;
    p.w().Command5->click();
    p.w().chpass->trigger();
    p.w().Toolbar1->button(5)->click();
    EXPECT_TRUE(p.shell.modals.isEmpty());
    // Ends the entry, so that the refusal below comes from the missing row alone.
    p.w().Command9->click();

    p.db.runSql("DELETE FROM pass");
    EXPECT_FALSE(p.open());
    // One box in all, which also shows that the two attempts during the entry raised none.
    ASSERT_EQ(p.shell.boxes.size(), 1u);
    EXPECT_EQ(p.shell.boxes[0].text, "Password Record Not Found !");
    EXPECT_EQ(p.shell.boxes[0].title, "Change Password !");
    EXPECT_EQ(p.w().windowTitle(), "Personal Quillory !");
}
