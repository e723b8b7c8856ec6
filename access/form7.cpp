/*
 * Replaces the personal-mode password. Load opens the record, keeps it in pass_ and copies its
 * stored value into Text4. Command1_Click then tests old password, new password and confirmation,
 * each failure leaving through refuse, and only after all three does storeNewPassword write
 * through the cursor that Load opened. The window unloads after a successful write or on Command2;
 * a refusal leaves it open with the record still held, so the user can correct a box and press OK
 * again.
 */
#include "access/form7.h"

#include "access/password_rules.h"
#include "access/password_window.h"
#include "common/data/error.h"
#include "common/toolkit/accessibility.h"
#include "common/toolkit/fitted_text.h"
#include "common/toolkit/system_menu.h"
#include "common/toolkit/units.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace personal {
namespace {

// Left 2640 plus width 2535 ends at 5175, inside the window's 5355 twips. The three boxes differ
// only in their top, and each caption is given the same top as its box.
QLineEdit* makeEntryBox(QWidget* parent, const char* name, int top) {
    QLineEdit* box = makePasswordBox(parent, name);
    box->setFont(toolkit::font(QStringLiteral("Verdana"), 9, false));
    toolkit::place(box, 2640, top, 2535, 285);
    return box;
}

QLabel* makeCaption(QWidget* parent, const char* name, const QString& text, int top, QWidget* box) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(toolkit::font(QStringLiteral("Verdana"), 9.75, true));
    toolkit::nameByCaption(box, label);
    toolkit::setBackColor(label, 0x004080);
    toolkit::setForeColor(label, 0xC0FFFF);
    toolkit::placeAutoSized(label, 120, top);
    return label;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setFont(toolkit::font(QStringLiteral("Verdana"), 9.75, true));
    // Off for both buttons, so that moving the focus to Command2 does not take the default role
    // from Command1.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

Form7::Form7(const settings::InstallSettings& settings) : QDialog(nullptr), settings_(settings) {
    setUpPasswordWindow(this, "Form7", QStringLiteral("Change Password !"), 5355, 2520);

    Text1 = makeEntryBox(this, "Text1", 240);
    toolkit::setBackColor(Text1, toolkit::refFromColor(toolkit::systemColor(toolkit::COLOR_MENU)));  // until Load
    Text2 = makeEntryBox(this, "Text2", 840);
    Text3 = makeEntryBox(this, "Text3", 1440);
    Command1 = makeButton(this, "Command1", QStringLiteral("OK"));
    Command1->setDefault(true);
    toolkit::place(Command1, 1440, 2040, 1215, 375);
    Command2 = makeButton(this, "Command2", QStringLiteral("Cancel"));
    toolkit::place(Command2, 2640, 2050, 1215, 350);
    Label4 = makeCaption(this, "Label4", QStringLiteral("Confirm New Password"), 1440, Text3);
    Label3 = makeCaption(this, "Label3", QStringLiteral("Enter New Password"), 840, Text2);
    Label2 = makeCaption(this, "Label2", QStringLiteral("Enter Old Password"), 240, Text1);
    // The window is 2520 twips high, so a top of 2880 is already outside it.
    Text4 = makeStoredValueBox(this, "Text4", 120, 2880, 2055, 285);  // invisible in the design

    setTabOrder(Text1, Text2);
    setTabOrder(Text2, Text3);
    setTabOrder(Text3, Command1);
    setTabOrder(Command1, Command2);
    connect(Command1, &QPushButton::clicked, this, &Form7::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form7::Command2_Click);
    toolkit::fitCaptions(this);
}

bool Form7::Load() {
    toolkit::TrimSystemMenu(this, true, true);
    // Held in a member, where the login window uses a local: storeNewPassword still needs the
    // connection and the cursor on this row when OK is pressed.
    pass_ = PassRecord::open(settings_, QStringLiteral("Change Password !"));
    if (!pass_) return false;
    Text4->setText(pass_->stored);
    // The result is not needed here: without a password Text1 is disabled, and admits lets its
    // empty text pass.
    showPasswordSet(Text1, Text4->text());
    toolkit::centreOnScreen(this);
    return true;
}

void Form7::Command1_Click() {
    using toolkit::Icon;
    const std::string stored = Text4->text().toStdString();
    if (!admits(stored, Text1->text().toStdString()))
        return refuse(QStringLiteral("Enter Old Password Correctly !"), QStringLiteral("Error !"), Icon::Information,
                      Text1, true);
    // Only an empty box is refused; a single space counts as a password, since nothing is trimmed.
    if (Text2->text().isEmpty())
        return refuse(QStringLiteral("Enter New Password !"), QStringLiteral("New Password !"), Icon::Information,
                      Text2, false);
    // Compared exactly, letter case included: "new" and "nwe" stop here with Text3 selected. Past
    // this test both boxes hold the same text, so storeNewPassword may read either.
    if (Text2->text() != Text3->text())
        return refuse(QStringLiteral("Enter Confirm Password Correctly !"), QStringLiteral("Confirm Password !"),
                      Icon::Critical, Text3, true);
    // Stored first, and only then said: a write that fails is not a change.
    if (!storeNewPassword())
        return refuse(QStringLiteral("Password Not Changed !"), QStringLiteral("Error !"), Icon::Critical, nullptr,
                      false);
    toolkit::shell().messageBox(QStringLiteral("Password Changed Successfully !"), QStringLiteral("Password Changed !"),
                                Icon::Information);
    toolkit::unload(this);
}

// Shows the message first and moves the focus afterwards, so the user returns to the box to
// correct. A null box leaves the focus alone. Returning void lets Command1_Click report and leave
// in a single return statement.
void Form7::refuse(const QString& text, const QString& title, toolkit::Icon icon, QLineEdit* box, bool selectAll) {
    toolkit::shell().messageBox(text, title, icon);
    if (!box) return;
    box->setFocus();
    if (selectAll) toolkit::shell().selectWholeText();
}

// The hash replaces the old value with nothing of it left in the file's free space or
// journal: an older file kept the password itself.
bool Form7::storeNewPassword() {
    try {
        // Asked for before the update, because it is the update that frees the old value.
        pass_->connection.eraseFreedContent();
        // Field 0 is the one PassRecord::open read the stored value from, so reading and writing
        // must keep the same index.
        pass_->cursor.setField(0, data::Value(storedFormOf(Text3->text().toStdString())));
        pass_->cursor.update();
    } catch (const data::Error&) {
        try {
            // Drops the pending edit, so that another press of OK starts from a clean row. If this
            // fails too, the answer is still false.
            pass_->cursor.cancelUpdate();
        } catch (const data::Error&) {
        }
        return false;
    }
    // A separate try block, because the update has already gone through: a failed checkpoint must
    // not be reported as an unchanged password.
    try {
        pass_->connection.checkpoint();
    } catch (const data::Error&) {
        // another reader holds the journal; the engine folds it in later
    }
    return true;
}

void Form7::Command2_Click() { toolkit::unload(this); }

// Cancel is not a cancel button here: Escape does nothing.
void Form7::keyPressEvent(QKeyEvent* event) {
    // QDialog would turn plain Escape into reject; accepting the event here stops that. Other
    // keys, Enter for the default button included, still go to QDialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Form7::closeEvent(QCloseEvent* event) {
    if (toolkit::refuseClose(this)) {
        event->ignore();
        return;
    }
    // Form2 has to avoid the base class because its reject is overridden to cancel; this window
    // does not override reject, so the base class can finish the close.
    QDialog::closeEvent(event);
}

}  // namespace personal
