/*
 * Gives parameterized tests a table of named window cases and the fixture they run on. A test
 * makes a Register, which adds a contact and starts the records window, then passes it to a case's
 * open function. That function builds a window over the fixture, calls Load where the window needs
 * it, and hands it to keep, so the returned reference is good as long as that Register lives. The
 * Records case returns the fixture's own window instead.
 */
#pragma once
// Every window of both programs, each built over one program folder as it is before it
// shows, for the tests that look at all of them at once.

#include "access/form2.h"
#include "access/form7.h"
#include "credits/form4.h"
#include "deleted/deleted_records_window.h"
#include "find/find_records_window.h"
#include "reminder/form1.h"
#include "reminder_window/form3.h"
#include "search/form6.h"
#include "startup/form5.h"
#include "tests/records/records_fixture.h"

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace every_window {

// A QLabel named Label1 whose parent is named form4 reads "form4/Label1 (QLabel)"; without a
// parent the name stands alone, with no slash.
inline std::string describe(const QObject* object) {
    const QObject* parent = object->parent();
    return ((parent ? parent->objectName() + '/' : QString()) + object->objectName() + " (" +
            object->metaObject()->className() + ')')
        .toStdString();
}

// Every window built over one program folder, each as it is before it shows.
struct Register : records_test::RecordsWindow {
    Register() {
        db.addContact("reminder", records_test::asha());
        start();
    }
    ~Register() { made.clear(); }  // before the records window they read
    template <typename Window>
    Window& keep(std::unique_ptr<Window> window) {
        // The reference is taken before the move empties the pointer. It stays good when made
        // grows, because the vector moves the pointers and not the windows.
        Window& kept = *window;
        made.push_back(std::move(window));
        return kept;
    }
    std::vector<std::unique_ptr<QWidget>> made;
};

struct WindowCase {
    const char* name;
    std::function<QWidget&(Register&)> open;
};

// Each name becomes the last part of a test's name, so it must be unique and hold nothing but
// letters, digits and underscores.
inline const WindowCase kWindows[] = {
    {"Records", [](Register& r) -> QWidget& { return *r.window; }},
    {"Login",
     [](Register& r) -> QWidget& {
         auto& login = r.keep(std::make_unique<personal::Form2>(*r.window, r.db.settings()));
         login.Load();
         return login;
     }},
    {"ChangePassword",
     [](Register& r) -> QWidget& {
         auto& change = r.keep(std::make_unique<personal::Form7>(r.db.settings()));
         change.Load();
         return change;
     }},
    {"Search",
     [](Register& r) -> QWidget& {
         auto& found = r.keep(std::make_unique<search::form6>(*r.window, r.db.settings()));
         found.Load();
         return found;
     }},
    {"DeletedRecords",
     [](Register& r) -> QWidget& {
         r.db.addContact("reminder", records_test::ravi());
         r.db.deleteContact("reminder", 9);
         auto& kept = r.keep(std::make_unique<deleted::DeletedRecordsWindow>(*r.window, r.db.settings()));
         kept.Load();
         return kept;
     }},
    {"Find",
     [](Register& r) -> QWidget& {
         auto& find = r.keep(std::make_unique<find::FindWindow>(*r.window, r.db.settings()));
         find.Load();
         return find;
     }},
    {"ReminderWindow",
     [](Register& r) -> QWidget& {
         auto& today = r.keep(std::make_unique<reminder_window::Form3>(*r.window, r.db.settings()));
         today.Load();
         return today;
     }},
    {"ReminderProgram",
     [](Register& r) -> QWidget& { return r.keep(std::make_unique<reminder::Form1>(r.db.settings())); }},
    {"Credits",
     [](Register& r) -> QWidget& {
         auto& credits = r.keep(std::make_unique<credits::form4>(r.window.get()));
         credits.Load();
         return credits;
     }},
    {"Splash",
     [](Register& r) -> QWidget& {
         return r.keep(std::make_unique<startup::Form5>(r.db.folder(), std::nullopt, [] { return true; }));
     }},
};

// GoogleTest finds this through the parameter's namespace, so it has to stay beside WindowCase;
// without it a case would be printed as raw bytes.
inline void PrintTo(const WindowCase& window, std::ostream* out) { *out << window.name; }

}  // namespace every_window
