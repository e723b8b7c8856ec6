/*
 * Runs the login dialog and decides whether the records window comes back in personal mode or as
 * it was. Load has to come first: it copies the stored value into Text1, which until then holds
 * only its own name. OK then hands that value and the typed text to admits; a refusal leaves the
 * dialog open for another try, while acceptance restyles, shows and reloads the records window
 * before this one is unloaded. Cancel and Escape share one path that shows the records window with
 * its mode unchanged.
 */
#include "access/form2.h"

#include "access/pass_record.h"
#include "access/password_window.h"
#include "access/password_rules.h"
#include "common/toolkit/accessibility.h"
#include "common/toolkit/fitted_text.h"
#include "common/toolkit/shell.h"
#include "common/toolkit/system_menu.h"
#include "common/toolkit/units.h"
#include "records/form1.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace personal {
Form2::Form2(records::form1& records, const settings::InstallSettings& settings)
    : QDialog(nullptr), records_(records), settings_(settings) {
    setUpPasswordWindow(this, "Form2", QStringLiteral("Login !"), 3705, 1155);
    setFont(toolkit::font(QStringLiteral("Verdana"), 9, true));

    txtPass = makePasswordBox(this, "txtPass");
    toolkit::place(txtPass, 1200, 210, 2325, 315);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    toolkit::place(cmdOK, 720, 720, 1140, 390);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Having the focus does not make Cancel the default button, so OK keeps that role.
    cmdCancel->setAutoDefault(false);
    toolkit::place(cmdCancel, 1840, 740, 1140, 360);

    lblLabels1 = new QLabel(QStringLiteral("Password"), this);
    lblLabels1->setObjectName(QStringLiteral("lblLabels(1)"));
    toolkit::nameByCaption(txtPass, lblLabels1);
    toolkit::setBackColor(lblLabels1, 0x004080);
    toolkit::setForeColor(lblLabels1, 0x80FFFF);
    toolkit::place(lblLabels1, 120, 240, 1080, 270);

    // The window is 1155 twips high and this box starts at 1320, so it lies 165 twips past the
    // bottom.
    Text1 = makeStoredValueBox(this, "Text1", 720, 1320, 2535, 375);  // below the window's edge

    setTabOrder(txtPass, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    connect(cmdOK, &QPushButton::clicked, this, &Form2::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &Form2::cmdCancel_Click);
    toolkit::fitCaptions(this);
}

bool Form2::Load() {
    toolkit::TrimSystemMenu(this, true, true);
    const std::optional<PassRecord> pass = PassRecord::open(settings_, QStringLiteral("Login"));
    if (!pass) return false;
    Text1->setText(pass->stored);
    // With the marker stored, txtPass is disabled and cannot hold the focus; admits then accepts
    // the empty box.
    if (!showPasswordSet(txtPass, Text1->text())) cmdOK->setFocus();  // Enter logs in at once
    toolkit::centreOnScreen(this);
    return true;  // the record's connection and cursor close here
}

void Form2::cmdOK_Click() {
    if (!admits(Text1->text().toStdString(), txtPass->text().toStdString())) {
        toolkit::shell().messageBox(QStringLiteral("Invalid Password, try again!"), QStringLiteral("Login"),
                                    toolkit::Icon::None);
        txtPass->setFocus();
        // The call names no box, so the focus has to be back in txtPass before it.
        toolkit::shell().selectWholeText();
        return;
    }
    switchRecordsToPersonalMode();
    toolkit::unload(this);
}

void Form2::switchRecordsToPersonalMode() {
    // Label45 serves as a mode flag: "10" becomes "11" together with the caption of login. Another
    // value leaves both alone, while the title, the colours and the reload below follow in either
    // case.
    if (records_.Label45->text() == QLatin1String("10")) {
        records_.Label45->setText(QStringLiteral("11"));
        records_.login->setText(QStringLiteral("&Back To Normal Mode"));
    }
    records_.setWindowTitle(QStringLiteral("Personal Quillory !"));
    records_.setFrameColor(records::kPersonalColor);
    records_.setDisplayColor(records::kPersonalColor);
    records_.show();  // before this window goes: the program ends with its last window
    records_.activateWindow();
    records_.Load();
}

void Form2::cmdCancel_Click() {
    records_.show();
    records_.activateWindow();
    toolkit::unload(this);
}

// QDialog's own reject is not called, so Escape leaves through the same unload as the Cancel
// button.
void Form2::reject() { cmdCancel_Click(); }

void Form2::closeEvent(QCloseEvent* event) {
    // Left through OK or Cancel only; QDialog's own close would reject, and so cancel, again.
    if (toolkit::refuseClose(this)) {
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace personal
