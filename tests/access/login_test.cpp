// The login to personal mode and the way back.

#include "tests/access/personal_fixture.h"

#include "common/toolkit/multi_line_box.h"
#include "common/toolkit/system_menu.h"
#include "common/toolkit/units.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

using namespace personal_test;
using toolkit::Icon;

namespace {

// The whole look of public mode in one place, used after a cancelled login, a failed one and the
// way back. The name and the "1" belong to the single contact that the fixture puts in the
// reminder table; the personal table holds two.
void expectPublicMode(records::form1& w) {
    EXPECT_EQ(w.windowTitle(), "Public Quillory !");
    EXPECT_EQ(w.Label45->text(), "10");
    EXPECT_EQ(w.login->text(), "L&ogin To Personal Mode");
    EXPECT_FALSE(w.chpass->isVisible());
    EXPECT_EQ(w.Toolbar1->button(5)->image(), 5);
    // A sample of the coloured parts; the object name in the message tells which one kept the
    // wrong colour.
    for (QWidget* part : std::initializer_list<QWidget*>{&w, w.Frame1, w.Frame5, w.label32[0], w.Label2, w.t1, w.t2})
        EXPECT_EQ(toolkit::backColor(part), records::kPublicColor) << part->objectName().toStdString();
    EXPECT_EQ(w.label32[2]->text(), "ASHA RAO");
    EXPECT_EQ(w.Label15->text(), "1");
    EXPECT_TRUE(w.isVisible());
}

}  // namespace

// Each row stores a value, types a password and says whether personal mode opens. The stored value
// may be the marker, empty, a hash or an older clear text. "plain" and "plain pw2" lie on either
// side of "plain pw", so neither a prefix nor a longer text passes for the whole. "$argon2id$x"
// has the beginning of a hash without the rest of one, and typing exactly that is accepted.
TEST(Login, WhichTypedPasswordsOpenPersonalMode) {
    const struct {
        const char* name;
        std::function<void(const PersonalWindows&)> store;
        const char* typed;
        bool accepted;
    } cases[] = {
        {"no password set", [](const PersonalWindows& p) { p.storePassword("QZ"); }, "anything", true},
        {"the right password", [](const PersonalWindows& p) { p.storeHashOf("Secret 1"); }, "Secret 1", true},
        {"wrong by letter case", [](const PersonalWindows& p) { p.storeHashOf("Secret 1"); }, "secret 1", false},
        {"wrong by a trailing space", [](const PersonalWindows& p) { p.storeHashOf("Secret 1"); }, "Secret 1 ",
         false},
        {"a password of spaces", [](const PersonalWindows& p) { p.storeHashOf("   "); }, "   ", true},
        {"an empty stored value", [](const PersonalWindows& p) { p.storePassword(""); }, "", true},
        {"an older file's clear password", [](const PersonalWindows& p) { p.storePassword("plain pw"); },
         "plain pw", true},
        {"the same, in other letters", [](const PersonalWindows& p) { p.storePassword("plain pw"); }, "PLAIN PW",
         false},
        {"the empty box on an older file's clear password",
         [](const PersonalWindows& p) { p.storePassword("plain pw"); }, "", false},
        {"the start of an older file's clear password",
         [](const PersonalWindows& p) { p.storePassword("plain pw"); }, "plain", false},
        {"more than an older file's clear password", [](const PersonalWindows& p) { p.storePassword("plain pw"); },
         "plain pw2", false},
        {"a hash typed as the password", [](const PersonalWindows& p) { p.storePassword("$argon2id$x"); },
         "$argon2id$x", true},
        {"only the first row counts",
         [](const PersonalWindows& p) {
             // The second row is clear text equal to what is typed, so it would open personal mode
             // if it were read.
             p.storeHashOf("first");
             p.db.runSql("INSERT INTO pass VALUES ('second')");
         },
         "second", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PersonalWindows p;
        // Stored before start(), so the windows meet the value from the beginning.
        c.store(p);
        p.start();
        personal::Form2* form = p.openLogin();
        ASSERT_TRUE(form);
        EXPECT_FALSE(p.w().isVisible()) << "hidden while the login is open";
        EXPECT_EQ(form->Text1->text().toStdString(), p.stored()) << "the stored value, never a typed one";
        form->txtPass->setText(c.typed);
        // Emptied just before the click, so that the counts below concern this one attempt.
        p.shell.boxes.clear();
        form->cmdOK->click();
        if (c.accepted) {
            // An accepted password closes the login window without a message; the title shows the
            // new mode.
            EXPECT_TRUE(p.shell.boxes.empty());
            EXPECT_FALSE(p.login());
            EXPECT_EQ(p.w().windowTitle(), "Personal Quillory !");
            continue;
        }
        ASSERT_EQ(p.shell.boxes.size(), 1u);
        EXPECT_EQ(p.shell.boxes[0].text, "Invalid Password, try again!");
        EXPECT_EQ(p.shell.boxes[0].title, "Login");
        EXPECT_EQ(p.shell.boxes[0].icon, Icon::None);
        EXPECT_EQ(p.login(), form) << "the window stays for another try";
        // The records window stays hidden while the login is open for another try. Only Cancel
        // brings it back, in public mode with its first record.
        EXPECT_FALSE(p.w().isVisible());
        form->cmdCancel->click();
        expectPublicMode(p.w());
    }
}

// With nothing to type, the box is disabled and has the menu colour, but the login window still
// opens and has to be confirmed.
TEST(Login, NoPasswordSetDisablesTheBoxAndEnterLogsIn) {
    PersonalWindows p;
    p.start();
    personal::Form2* form = p.openLogin();
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->txtPass->isEnabled());
    EXPECT_EQ(toolkit::backColor(form->txtPass), toolkit::refFromColor(toolkit::systemColor(toolkit::COLOR_MENU)));
    EXPECT_EQ(form->txtPass->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form->txtPass->maxLength(), 20);
    EXPECT_TRUE(toolkit::closeCommandRemoved(form));
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    // Sent to the window, since a disabled box takes no keys. Return has to act as OK here.
    QTest::keyClick(form, Qt::Key_Return);
    EXPECT_FALSE(p.login());
    EXPECT_EQ(p.w().windowTitle(), "Personal Quillory !");
}

// The counterpart of expectPublicMode: each value it checks has its other state here. The personal
// table holds two contacts, so Label15 goes from "1" to "2", and MOHAN, added first, is the one
// shown.
TEST(Login, AnAcceptedLoginSwitchesEverythingToPersonalModeAndBackAgain) {
    PersonalWindows p;
    p.start();
    ASSERT_TRUE(p.logIn("QZ"));
    records::form1& w = p.w();
    EXPECT_EQ(w.Label45->text(), "11");
    EXPECT_EQ(w.login->text(), "&Back To Normal Mode");
    EXPECT_TRUE(w.chpass->isVisible());
    EXPECT_EQ(w.Toolbar1->button(5)->image(), 4);
    EXPECT_EQ(w.Toolbar1->button(5)->toolTip(), "Change Password");
    for (QWidget* part : std::initializer_list<QWidget*>{&w, w.Frame1, w.Frame2, w.Frame3, w.Frame5, w.label32[0],
                                                          w.label32[9], w.Label2, w.t1, w.t2})
        EXPECT_EQ(toolkit::backColor(part), records::kPersonalColor) << part->objectName().toStdString();
    EXPECT_EQ(w.label32[2]->text(), "MOHAN") << "the first row of the personal table";
    EXPECT_EQ(w.Label15->text(), "2");
    EXPECT_TRUE(w.isVisible());

    // In personal mode the same action is the way back. It asks for nothing, and everything has to
    // return to its public state.
    w.login->trigger();
    expectPublicMode(w);
    EXPECT_FALSE(p.login()) << "the way back opens no window";
}

TEST(Login, EscapeIsCancel) {
    PersonalWindows p;
    // A password is set so that the box is enabled and can take the key.
    p.storeHashOf("x");
    p.start();
    personal::Form2* form = p.openLogin();
    ASSERT_TRUE(form);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    // Typed in the box and not on a button: the key has to travel up to the window and act as
    // Cancel, which shows the records window again.
    QTest::keyClick(form->txtPass, Qt::Key_Escape);
    EXPECT_FALSE(p.login());
    expectPublicMode(p.w());
}

// While an entry is open, neither the menu action nor the toolbar button may start a login. The
// window staying visible matters, since opening the login hides it.
TEST(Login, NothingDuringAnEntry) {
    PersonalWindows p;
    p.start();
    p.w().Command5->click();
    p.w().login->trigger();
    p.w().Toolbar1->button(5)->click();
    EXPECT_FALSE(p.login());
    EXPECT_TRUE(p.w().isVisible());
    EXPECT_EQ(p.w().windowTitle(), "Public Quillory !");
}

// The password record cannot be read: the login window never shows, the records window
// stays as it was, and a box says why.
TEST(Login, APasswordRecordThatCannotBeReadOpensNothing) {
    // A missing row and a null password give the same message; only a missing table has its own.
    const struct {
        const char* name;
        const char* sql;
        const char* message;
    } cases[] = {
        {"no table", "DROP TABLE pass", "Microsoft Jet Database Engine Cannot Find The Input Table !"},
        {"no row", "DELETE FROM pass", "Password Record Not Found !"},
        {"a null", "UPDATE pass SET Password = NULL", "Password Record Not Found !"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PersonalWindows p;
        p.start();
        // Broken after start(), so the records window loads normally and the failure belongs to
        // the login.
        p.db.runSql(c.sql);
        p.shell.boxes.clear();
        EXPECT_FALSE(p.openLogin());
        ASSERT_EQ(p.shell.boxes.size(), 1u);
        EXPECT_EQ(p.shell.boxes[0].text, c.message);
        EXPECT_EQ(p.shell.boxes[0].title, "Login");
        EXPECT_EQ(p.shell.boxes[0].icon, Icon::Critical);
        // Also checks that the records window is visible, so a failed opening does not leave the
        // program without a window.
        expectPublicMode(p.w());
    }
}

// The login opens the database anew, so a file made read-only after the start is refused then. The
// test needs an ordinary user, as permission bits do not hold back root.
TEST(Login, AFileThatCannotBeOpenedOpensNothing) {
    PersonalWindows p;
    p.start();
    // Replaces the whole mode: the owner may read, and nobody may write.
    std::filesystem::permissions(p.db.database(), std::filesystem::perms::owner_read);
    EXPECT_FALSE(p.openLogin());
    // The boxes are not cleared in this test, so a count of one also means that the start raised
    // none.
    ASSERT_EQ(p.shell.boxes.size(), 1u);
    EXPECT_EQ(p.shell.boxes[0].text,
              "Could Not Find The File address.mdb or Remove ReadOnly in address.mdb Properties !");
    EXPECT_TRUE(p.w().isVisible());
}
