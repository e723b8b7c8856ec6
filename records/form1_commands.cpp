// form1: commands — event wiring, toolbar and menu dispatch, the clock, the Close command,
// Exit and the closing of the window.

#include "records/form1.h"

#include "common/toolkit/clock_text.h"
#include "common/toolkit/events.h"
#include "common/toolkit/shell.h"
#include "common/toolkit/system_menu.h"

#include <QAction>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace records {

void form1::wireEvents() {
    connect(Toolbar1, &toolkit::Toolbar::buttonClick, this, &form1::Toolbar1_ButtonClick);
    connect(Timer1, &QTimer::timeout, this, &form1::Timer1_Timer);

    const std::pair<QPushButton*, void (form1::*)()> clicks[] = {
        {Command1, &form1::Command1_Click},   {Command2, &form1::Command2_Click},
        {Command3, &form1::Command3_Click},   {Command4, &form1::Command4_Click},
        {Command5, &form1::Command5_Click},   {Command6, &form1::Command6_Click},
        {Command7, &form1::Command7_Click},   {Command8, &form1::Command8_Click},
        {Command9, &form1::Command9_Click},   {Command10, &form1::Command10_Click},
        {Command11, &form1::Command11_Click}, {Command12, &form1::Command12_Click},
    };
    for (const auto& [button, handler] : clicks) connect(button, &QPushButton::clicked, this, handler);

    // A menu item acts only while the button it stands for is enabled.
    const std::pair<QAction*, QPushButton*> guarded[] = {
        {addn, Command5}, {edt, Command6}, {del, Command7}, {fnd, Command12}, {exit, Command10},
        {mfirst, Command1}, {mpre, Command2}, {mnext, Command3}, {mlast, Command4},
    };
    for (const auto& [item, button] : guarded) {
        connect(item, &QAction::triggered, button, [button = button] {
            if (button->isEnabled()) button->click();  // false too while its frame is disabled
        });
    }
    connect(login, &QAction::triggered, this, &form1::login_Click);
    connect(vtrem, &QAction::triggered, this, &form1::vtrem_Click);
    connect(chpass, &QAction::triggered, this, &form1::chpass_Click);
    connect(cred, &QAction::triggered, this, &form1::cred_Click);
    connect(imp, &QAction::triggered, this, &form1::imp_Click);
    connect(undel, &QAction::triggered, this, &form1::undel_Click);
    connect(deleted, &QAction::triggered, this, &form1::deleted_Click);
    connect(findItem, &QAction::triggered, this, &form1::findItem_Click);
    connect(bkup, &QAction::triggered, this, &form1::bkup_Click);
    connect(rstr, &QAction::triggered, this, &form1::rstr_Click);
    connect(expo, &QAction::triggered, this, &form1::expo_Click);
    connect(sync, &QAction::triggered, this, &form1::sync_Click);
    connect(syncFolder, &QAction::triggered, this, &form1::syncFolder_Click);
    connect(atLogin, &QAction::triggered, this, &form1::atLogin_Click);
    connect(rem, &QMenu::aboutToShow, this, &form1::showAtLogin);
    toolkit::onClick(Label2, [this] { Label2_Click(); });
    toolkit::onMouseMove(Label2, [this] { Label2_MouseMove(); });
    for (int i = 0; i < static_cast<int>(label32.size()); ++i) {
        toolkit::onMouseMove(label32[i], [this, i] { label32_MouseMove(i); });
    }
}

void form1::Timer1_Timer() {
    Label19->setText(toolkit::timeText(toolkit::shell().now()));
    Label19->adjustSize();
}

void form1::Toolbar1_ButtonClick(toolkit::ToolbarButton* button) {
    if (Toolbar1->button(7)->pressed()) {
        Timer1->start();
        Label18->setText(toolkit::dateText(toolkit::shell().today(), toolkit::DatePattern::DayMonthYear));
        Frame4->show();
        Timer1_Timer();
    } else {
        Frame4->hide();
        Label18->setText(QStringLiteral("DATE"));
        Timer1->stop();
        Label19->setText(QStringLiteral("TIME"));
    }
    Label18->adjustSize();
    Label19->adjustSize();

    if (button->key() == QLatin1String("add")) Command5->click();
    else if (button->key() == QLatin1String("sav")) Command8->click();
    else if (button->key() == QLatin1String("del")) Command7->click();

    if (button->image() == 4) chpass_Click();
    else if (button->image() == 5) login_Click();
}

void form1::noclose() { toolkit::TrimSystemMenu(this, true); }

void form1::close1() {
    toolkit::TrimSystemMenu(this, false);
    toolkit::resetSystemMenu(this);
}

void form1::Command10_Click() { Exit(); }

// Search window.
void form1::Command12_Click() { openModal(windows_.search, &form6); }

// Login to personal mode, and the way back.
void form1::login_Click() {
    if (login->text() == QLatin1String("L&ogin To Personal Mode") && !Command8->isEnabled()) {
        QWidget* window = windows_.login ? windows_.login(*this) : nullptr;
        if (!window) return;  // the password record could not be read, and the window said so
        window->setAttribute(Qt::WA_DeleteOnClose);
        Form2 = window;
        window->show();
        window->activateWindow();
        hide();
    } else if (login->text() == QLatin1String("&Back To Normal Mode")) {
        switchToPublicMode();
    }
}

void form1::switchToPublicMode() {
    login->setText(QStringLiteral("L&ogin To Personal Mode"));
    Label45->setText(QStringLiteral("10"));
    setFrameColor(kPublicColor);
    setWindowTitle(QStringLiteral("Public Quillory !"));
    show();
    Load();  // the public table, and its colours on the value labels
}

// Today's birthdays and the change of password wait while an entry is under way.
void form1::vtrem_Click() {
    if (!Command8->isEnabled()) openModal(windows_.reminder);
}

void form1::chpass_Click() {
    if (!Command8->isEnabled()) openModal(windows_.changePassword);
}

void form1::cred_Click() { openModal(windows_.credits, &form4); }

void form1::openModal(const WindowFactory& factory, QPointer<QWidget>* holder) {
    QWidget* window = factory ? factory(*this) : nullptr;
    if (!window) return;  // none installed, or it could not open, and said so
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (holder) *holder = window;  // cleared by Qt when the window goes
    toolkit::shell().showModal(*window);
}

void form1::Exit() {
    if (exiting_) return;  // the unload below raises QueryUnload, which comes back here
    exiting_ = true;
    for (QWidget* window : {form6.data(), form4.data(), Form2.data()})
        if (window) toolkit::unload(window);
    Timer1->stop();
    toolkit::unload(this);
}

void form1::closeEvent(QCloseEvent* event) {
    if (toolkit::refuseClose(this)) {
        event->ignore();
        return;
    }
    Exit();
    event->accept();
}

}  // namespace records
