#pragma once
// A records window with the login and change-password windows installed as main does, over
// a program folder whose password record a test sets.

#include "access/form2.h"
#include "access/form7.h"
#include "access/personal_windows.h"
#include "common/data/password_hash.h"
#include "tests/records/records_fixture.h"

#include <QLineEdit>
#include <QPushButton>

namespace personal_test {

struct PersonalWindows : records_test::RecordsWindow {
    PersonalWindows() {
        db.addContact("reminder", records_test::asha());
        db.addContact("personal", records_test::mohan());
        db.addContact("personal", records_test::ravi());
    }
    void start() {
        make();
        records::Windows windows;
        personal::addPersonalWindows(windows, db.settings());
        window->setWindows(windows);
        window->showWindow();
    }
    // The stored value straight into the file: the marker, a hash, or an older clear text.
    void storePassword(const std::string& stored) const { db.runSql("UPDATE pass SET Password = '" + stored + "'"); }
    void storeHashOf(const std::string& password) const { storePassword(data::hashPassword(password)); }
    std::string stored() const { return db.rows("pass").at(0).at(0); }

    records::form1& w() { return *window; }
    // The login window while it is open.
    personal::Form2* login() {
        auto* form = qobject_cast<personal::Form2*>(window->Form2.data());
        return form && form->isVisible() ? form : nullptr;
    }
    // Ctrl+O's handler: the login window, or nothing when it did not open.
    personal::Form2* openLogin() {
        window->login->trigger();
        return login();
    }
    // Logs in with `typed`; true when personal mode was entered.
    bool logIn(const QString& typed) {
        personal::Form2* form = openLogin();
        if (!form) return false;
        form->txtPass->setText(typed);
        form->cmdOK->click();
        if (login()) form->cmdCancel->click();
        return window->windowTitle() == "Personal Quillory !";
    }
};

}  // namespace personal_test
