#pragma once
// A records window over a fresh program folder, with the fake desktop installed.

#include "records/form1.h"
#include "tests/support/database_fixture.h"
#include "tests/support/fake_shell.h"

#include <QLabel>
#include <QTest>

#include <memory>

namespace records_test {

using testing_support::Contact;

inline Contact asha() {
    Contact c{7, "ASHA RAO", "1985-11-07"};
    c.category = "Ms.";
    c.sex = "FEMALE";
    c.webpage = "asha.example.com";
    return c;
}
inline Contact ravi() { return Contact{9, "RAVI K", "1970-02-01"}; }
inline Contact mohan() { return Contact{12, "MOHAN", "2001-12-31"}; }

struct RecordsWindow {
    testing_support::DatabaseFixture db;
    testing_support::FakeShell shell;
    std::unique_ptr<records::form1> window;

    records::form1& make() {
        window = std::make_unique<records::form1>(db.settings());
        return *window;
    }
    // Shows the window as the start-up does; false when Load ended the program.
    bool start() {
        make();
        return window->showWindow();
    }
    // The window in personal mode, as the login leaves it.
    void enterPersonalMode() {
        window->Label45->setText("11");
        window->setWindowTitle("Personal Quillory !");
        window->Load();
    }
};

// A started window over ASHA alone (RecNo 7), no box shown yet.
struct WindowOverAsha : RecordsWindow {
    WindowOverAsha() {
        db.addContact("reminder", asha());
        start();
        shell.boxes.clear();
    }
    records::form1& w() { return *window; }
};

}  // namespace records_test
