/*
 * Drives six kinds of save, five through the program's windows and one straight through the import
 * library, so that a caller can put a fault around exactly one of them. A constructor does all the
 * preparation up to the last click, save() does that last step alone, shownStored() judges the
 * outcome from what the program shows, and stored() reads what the database holds. The two answers
 * are kept apart so that the caller can compare them. again() must come before a repeated save,
 * and after close() just stored() and database() may still be used. The SQLite helpers at the end
 * read a database through a connection of their own.
 */
#include "tests/reliability/faults/save_paths.h"

#include "access/form7.h"
#include "access/password_rules.h"
#include "common/data/connection.h"
#include "common/data/contact_table.h"
#include "common/data/error.h"
#include "exchange/exchange.h"
#include "exchange/files.h"
#include "common/toolkit/database_messages.h"
#include "common/toolkit/multi_line_box.h"
#include "tests/access/personal_fixture.h"
#include "tests/records/records_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <sqlite3.h>

#include <fstream>
#include <optional>
#include <stdexcept>

namespace faults {
namespace {

using records::form1;
using records_test::RecordsWindow;
using testing_support::DatabaseFixture;

// Flattens a table into one string, so that two states compare with ==. A row of "7" and "ASHA"
// becomes 7, \x1f, ASHA, \x1f and a line break; a table without rows gives an empty string.
std::string rowsOf(const DatabaseFixture& db, const std::string& table) {
    std::string out;
    for (const auto& row : db.rows(table)) {
        for (const std::string& column : row) out += column + '\x1f';
        out += '\n';
    }
    return out;
}

std::string text(const QString& s) { return s.toStdString(); }

// Each box of the entry against what was put in it.
struct Typed {
    // The box's name, used in the problem text and nowhere else.
    const char* box;
    QString shown;
    QString typed;
};

// Goes through all the boxes instead of stopping at the first difference, so one run names every
// box that lost its text.
void requireKept(Problems& problems, std::initializer_list<Typed> boxes) {
    for (const Typed& b : boxes)
        problems.require(b.shown == b.typed, std::string("the entry lost what was typed in ") + b.box + ": \"" +
                                                 text(b.shown) + "\" for \"" + text(b.typed) + "\"");
}

// One frame or the other: the entry while a save is refused, the display once it is done.
bool entryStillOpen(Problems& problems, form1& w) {
    // isVisible() is true only while the window around the frame is shown too. With the window
    // hidden both frames read false, and the next check reports that like both being shown.
    const bool entry = w.Frame1->isVisible();
    problems.require(entry != w.Frame5->isVisible(), "the entry and the display frames shown alike");
    if (entry) problems.require(w.Command8->isEnabled(), "the entry is open without its save button");
    return entry;
}

void requireNoBox(Problems& problems, const testing_support::FakeShell& shell) {
    // The message is built even when the check holds, so it needs its own test for an empty list
    // before it reads the first box.
    problems.require(shell.boxes.empty(),
                     "a message box: \"" + (shell.boxes.empty() ? std::string() : text(shell.boxes[0].text)) + "\"");
}

// A window shown over the public table, the message boxes of its start forgotten.
class WindowPath : public SavePath {
public:
    explicit WindowPath(std::initializer_list<testing_support::Contact> rows) {
        // The rows go in before start(), so the window opens on a table that already holds them,
        // and the boxes are cleared after it, so that later checks see those of the save alone.
        for (const auto& row : rows) r_.db.addContact("reminder", row);
        r_.start();
        r_.shell.boxes.clear();
    }
    // Asks the fixture's database and not the window, so it can contradict what the window shows
    // and still answers after close().
    std::string stored() const override { return rowsOf(r_.db, "reminder"); }
    void again() override { r_.shell.boxes.clear(); }
    // The window goes but the fixture stays. w() must not be used from here on, as it would
    // dereference an empty pointer.
    void close() override { r_.window.reset(); }
    std::filesystem::path database() const override { return r_.db.database(); }

protected:
    form1& w() { return *r_.window; }
    RecordsWindow r_;
};

// One row is there beforehand, so the count tells the outcomes apart: "1" after a refused add, "2"
// after a stored one.
class AddNew : public WindowPath {
public:
    AddNew() : WindowPath({records_test::asha()}) {
        w().Command5->click();
        w().rec1->setText("21");
        w().cat1->setEditText("Mrs.");
        w().tnam->setText("MEERA");
        // Indexes count from 0 while shownStored() compares index + 1: 29 is checked as 30 here,
        // and 3 in the next box as 4.
        w().cmbdd->setCurrentIndex(29);
        w().cmbmm->setCurrentIndex(3);
        w().txtyr->setText("1980");
        w().tph->setText("020-1234");
        w().mob1->setText("98,97");
        w().tadd1->setText("FLAT 2\nMG ROAD");
        w().tcty->setText("PUNE");
        w().tcry->setText("INDIA");
        w().tem1->setText("meera@example.com");
        w().web1->setText("meera.example.com");
    }
    void save() override { w().Command8->click(); }
    // The visible frame decides between refused and stored; the count and the boxes are then
    // checked against that verdict, and a mismatch becomes a problem without changing the answer.
    bool shownStored(Problems& problems) override {
        requireNoBox(problems, r_.shell);
        if (entryStillOpen(problems, w())) {
            requireKept(problems, {{"rec1", w().rec1->text(), "21"},
                                   {"cat1", w().cat1->currentText(), "Mrs."},
                                   {"tnam", w().tnam->text(), "MEERA"},
                                   {"cmbdd", QString::number(w().cmbdd->currentIndex() + 1), "30"},
                                   {"cmbmm", QString::number(w().cmbmm->currentIndex() + 1), "4"},
                                   {"txtyr", w().txtyr->text(), "1980"},
                                   {"tph", w().tph->text(), "020-1234"},
                                   {"mob1", w().mob1->text(), "98,97"},
                                   {"tadd1", w().tadd1->text(), "FLAT 2\nMG ROAD"},
                                   {"tcty", w().tcty->text(), "PUNE"},
                                   {"tcry", w().tcry->text(), "INDIA"},
                                   {"tem1", w().tem1->text(), "meera@example.com"},
                                   {"web1", w().web1->text(), "meera.example.com"}});
            problems.require(w().Label15->text() == "1", "the count moved on a refused add");
            return false;
        }
        problems.require(w().Label15->text() == "2", "the count did not take the added row");
        problems.require(w().label32[0]->text() == "21", "the display does not show the added row");
        return true;
    }
};

// Two rows before and two after, whatever happens, so the count cannot tell a stored modify from a
// refused one. It is checked before the frames are looked at because it must be "2" either way.
class Modify : public WindowPath {
public:
    Modify() : WindowPath({records_test::asha(), records_test::ravi()}) {
        w().Command6->click();
        w().tnam->setText("ASHA R. RAO");
        w().tcty->setText("MUMBAI");
    }
    void save() override { w().Command8->click(); }
    bool shownStored(Problems& problems) override {
        requireNoBox(problems, r_.shell);
        problems.require(w().Label15->text() == "2", "the count moved on a modify");
        if (entryStillOpen(problems, w())) {
            // rec1 and tcry were not typed by the constructor but filled in when the entry opened,
            // so this also checks that a refused save leaves untouched boxes alone.
            requireKept(problems, {{"rec1", w().rec1->text(), "7"},
                                   {"tnam", w().tnam->text(), "ASHA R. RAO"},
                                   {"tcty", w().tcty->text(), "MUMBAI"},
                                   {"tcry", w().tcry->text(), "INDIA"}});
            problems.require(w().Label17->text() == "md", "the entry is no longer a modify");
            return false;
        }
        problems.require(w().label32[2]->text() == "ASHA R. RAO", "the display does not show the modified row");
        return true;
    }
};

// A refused delete blanks the display as designed; the count says what the table holds.
class Delete : public WindowPath {
public:
    // again() queues the Yes that the first save needs. Called from this constructor, it runs the
    // version in this class, after the base has started the window.
    Delete() : WindowPath({records_test::asha(), records_test::ravi()}) { again(); }
    void save() override { w().Command7->click(); }
    void again() override {
        WindowPath::again();
        // One Yes for one delete: the question comes up during the click in save(), so its answer
        // must be waiting before that.
        r_.shell.answers.push_back(toolkit::Answer::Yes);
    }
    bool shownStored(Problems& problems) override {
        const auto& boxes = r_.shell.boxes;
        problems.require(boxes.size() == 1 && boxes[0].text == "Are You Sure Want To Delete The Current Record ?",
                         "message boxes other than the question: " + std::to_string(boxes.size()) + ", the last \"" +
                             (boxes.empty() ? std::string() : text(boxes.back().text)) + "\"");
        const QString count = w().Label15->text();
        problems.require(count == "1" || count == "2", "the count says " + text(count));
        // Any count but "1" is taken as refused. A count of "0", for example, is recorded as a
        // problem above and still returns false here.
        return count == "1";
    }
};

class ChangePassword : public SavePath {
public:
    ChangePassword() {
        // A light hash: the old password is only checked, never the subject.
        p_.storePassword(data::hashPassword("old pw", data::Strength::DatabaseKey));
        p_.start();
        p_.logIn("old pw");
        p_.w().chpass->trigger();
        // The cast gives null when the last modal window is of another type, and the throw below
        // then stops the setup before null is used.
        if (!p_.shell.modals.isEmpty()) form_ = qobject_cast<personal::Form7*>(p_.shell.modals.back().data());
        if (!form_) throw std::runtime_error("the change-password window did not open");
        form_->Text1->setText("old pw");
        form_->Text2->setText("new pw");
        form_->Text3->setText("new pw");
        // Taken as the last step before the save, so any later difference from it is the save's
        // doing.
        before_ = p_.stored();
        p_.shell.boxes.clear();
    }
    // form_ does not own the window it points to, so close() must delete it here, while p_ still
    // exists.
    ~ChangePassword() override { close(); }
    // The hash differs from run to run; what it admits does not.
    std::string stored() const override {
        // Gives words in place of the hash, because the caller compares this with the result of a
        // separate clean run, whose hash of the same password is different.
        const std::string now = p_.stored();
        if (now == before_) return "the old password";
        // stored() is asked several times after one save; the costly check is repeated only when
        // the hash has changed since the last one.
        if (now != checked_) {
            checked_ = now;
            admitsNew_ = personal::admits(now, "new pw");
        }
        return admitsNew_ ? "the new password" : "neither password: " + now;
    }
    void save() override { form_->Command1->click(); }
    bool shownStored(Problems& problems) override {
        const auto& boxes = p_.shell.boxes;
        // With no box, or with two or more, this stays empty and matches neither message: a
        // problem is recorded and the save counts as refused.
        const QString said = boxes.size() == 1 ? boxes[0].text : QString();
        problems.require(said == "Password Changed Successfully !" || said == "Password Not Changed !",
                         std::to_string(boxes.size()) + " message boxes, the first \"" +
                             (boxes.empty() ? std::string() : text(boxes[0].text)) + "\"");
        // form_ turns null by itself if the window has been destroyed, so a window deleted on
        // closing reads as closed.
        const bool open = form_ && form_->isVisible();
        if (said == "Password Not Changed !") {
            problems.require(open, "the window closed on a refused change");
            if (open)
                requireKept(problems, {{"Text1", form_->Text1->text(), "old pw"},
                                       {"Text2", form_->Text2->text(), "new pw"},
                                       {"Text3", form_->Text3->text(), "new pw"}});
            return false;
        }
        problems.require(!open, "the window stayed open after the change");
        return said == "Password Changed Successfully !";
    }
    void again() override { p_.shell.boxes.clear(); }
    void close() override {
        // Can run twice, once from the caller and once from the destructor: after the first time
        // form_ is null, and deleting null does nothing.
        delete form_.data();
        p_.window.reset();
    }
    std::filesystem::path database() const override { return p_.db.database(); }

private:
    personal_test::PersonalWindows p_;
    QPointer<personal::Form7> form_;
    std::string before_;
    mutable std::string checked_;  // the last new hash checked, each costly to check
    mutable bool admitsNew_ = false;
};

// Forty cards, each with a UID, so that the import makes the UID table as well.
std::filesystem::path writeCards(const std::filesystem::path& folder) {
    // Written while the save path is being built, before the caller arms its fault, so the fault
    // meets the import and not the making of its input. The stream closes on return, so the file
    // is complete before anything reads it.
    const std::filesystem::path file = folder / "cards.vcf";
    std::ofstream out(file, std::ios::binary);
    for (int i = 1; i <= 40; ++i)
        out << "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:card-" << i << "\r\nFN:CARD " << i
            << "\r\nBDAY:19800405\r\nEMAIL:card" << i << "@example.com\r\nEND:VCARD\r\n";
    return file;
}

class WindowImport : public WindowPath {
public:
    // The base class is built first, so the database folder exists when the cards are written, and
    // again() runs once cards_ holds the path it hands out.
    WindowImport() : WindowPath({records_test::asha()}), cards_(writeCards(r_.db.folder())) { again(); }
    void save() override { w().imp->trigger(); }
    void again() override {
        WindowPath::again();
        // One file answer for one import, queued before the menu action asks for it.
        r_.shell.fileAnswers.push_back({QString::fromStdString(cards_.string()), {}});
    }
    bool shownStored(Problems& problems) override {
        const auto& boxes = r_.shell.boxes;
        std::string said;
        for (const auto& box : boxes) said += " \"" + text(box.text.simplified().left(60)) + "\"";
        // Only the first box decides on failure. With no box at all this is false and the import
        // counts as stored, but the check on the number of boxes then reports it.
        const bool failed = !boxes.empty() && boxes[0].text.startsWith("Import Failed ! Nothing Was Stored.");
        // Stored, the window reads the table again; a disk that still fails then ends the
        // program as any file that cannot be opened does.
        const bool ended = !failed && boxes.size() == 2 && boxes[1].text == messages::kFileMessage &&
                           r_.shell.ends == std::vector<int>{1};
        problems.require(boxes.size() == 1 || ended, std::to_string(boxes.size()) + " message boxes:" + said);
        // The count is not read once the program has ended, since the window did not get to show
        // the table again. Otherwise the one row from the start plus 40 cards makes 41, or stays 1
        // after a failure.
        if (!ended)
            problems.require(w().Label15->text() == (failed ? "1" : "41"),
                             "the count says " + text(w().Label15->text()));
        return !failed;
    }

private:
    std::filesystem::path cards_;
};

// The library itself: a failure is the data layer's error, nothing else.
class LibraryImport : public SavePath {
public:
    LibraryImport() : cards_(writeCards(db_.folder())) {
        // The row is added before the connection opens. The table refers to that connection, so
        // the connection is made first and must outlive it.
        db_.addContact("reminder", records_test::asha());
        connection_.emplace(db_.registryFile());
        connection_->open(db_.settings().connectionString("reminder"));
        table_ = std::make_unique<data::ContactTable>(*connection_, "reminder");
    }
    std::string stored() const override { return rowsOf(db_, "reminder"); }
    void save() override {
        try {
            exchange::importFile(*table_, cards_, std::nullopt, exchange::Options{2026, {}});
            // Reached only when importFile returns normally. An exception of any type not caught
            // below leaves save() and fails the test.
            done_ = true;
        } catch (const data::Error&) {
            done_ = false;
        } catch (const exchange::Error&) {  // no room to hold the input beside the database
            done_ = false;
        }
    }
    // There is no window to look at, so the verdict is whether the import threw, and the caller
    // holds that against stored().
    bool shownStored(Problems&) override { return done_; }
    void again() override {}
    void close() override {
        // The table goes first, as it refers to the connection.
        table_.reset();
        connection_.reset();
    }
    std::filesystem::path database() const override { return db_.database(); }

private:
    DatabaseFixture db_;
    std::filesystem::path cards_;
    std::optional<data::Connection> connection_;
    std::unique_ptr<data::ContactTable> table_;
    bool done_ = false;
};

// Gives each kind in the table below a plain function to call; every call builds a new path with
// its own fixture, so no run sees the rows of another.
template <class Path>
std::unique_ptr<SavePath> make() {
    return std::make_unique<Path>();
}

}  // namespace

const std::vector<SavePathKind>& savePaths() {
    // The order matters: the tests pick a kind by index, 0 to 5, and testName lists its names in
    // the same order. A kind added or moved here needs the same change there and in the tests'
    // ranges.
    static const std::vector<SavePathKind> kinds = {
        {"Add New saves", "row whole or absent, entry kept as typed, no message", make<AddNew>},
        {"Modify saves", "row old or new and whole, entry kept as typed, no message", make<Modify>},
        {"Deletes", "row whole or gone, count as stored, only the question asked", make<Delete>},
        {"password changes", "old or new password, refusal said, boxes kept", make<ChangePassword>},
        {"Import... of 40 cards", "all or none stored, failure said", make<WindowImport>},
        {"library imports of 40 cards", "all or none stored, data::Error or exchange::Error", make<LibraryImport>},
    };
    return kinds;
}

namespace {

// The rows `sql` gives, each value as text, in order.
std::string query(sqlite3* db, const std::string& sql) {
    std::string out;
    // Captures nothing, so it converts to the C callback that sqlite3_exec takes, and the string
    // comes in through the void pointer. It must return 0, as any other value would abort the
    // query.
    auto collect = [](void* to, int count, char** values, char**) {
        auto& text = *static_cast<std::string*>(to);
        // SQLite passes a null pointer for a NULL value, which std::string cannot be built from.
        for (int i = 0; i < count; ++i) text += std::string(values[i] ? values[i] : "NULL") + '\x1f';
        text += '\n';
        return 0;
    };
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), collect, &out, &error) != SQLITE_OK) {
        // Rows read before the error stay in front of this text, so a query that fails part way
        // never equals a complete result.
        out += std::string("failed: ") + (error ? error : "?");
        sqlite3_free(error);
    }
    return out;
}

std::string onFile(const std::filesystem::path& database, const std::function<std::string(sqlite3*)>& read) {
    sqlite3* db = nullptr;
    std::string result;
    // Without the create flag, a database that is not there is an error and not a new empty one.
    // Write access lets SQLite recover a -wal file that was copied without its -shm, as
    // copyAsKilled leaves it.
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        result = std::string("cannot open: ") + sqlite3_errmsg(db);
    } else {
        result = read(db);
    }
    // A failed open can still hand back a connection that has to be closed; closing null does
    // nothing. The error text has been copied by now, as it belongs to the connection.
    sqlite3_close(db);
    return result;
}

}  // namespace

std::string integrityOf(const std::filesystem::path& database) {
    std::string result = onFile(database, [](sqlite3* db) { return query(db, "PRAGMA integrity_check"); });
    // A sound database gives a single row with the single value "ok", which query() ends with \x1f
    // and a line break. Anything else, a failed open included, is returned as it is for the
    // caller's message.
    if (result == "ok\x1f\n") return "ok";
    return result;
}

// Covers the schema and the rows of every table, where stored() looks at one table or at the
// password. A change elsewhere, such as the UID table an import makes, shows up here too.
std::string dumpOf(const std::filesystem::path& database) {
    return onFile(database, [](sqlite3* db) {
        std::string out = query(db, "SELECT type, name, sql FROM sqlite_master ORDER BY name");
        sqlite3_stmt* tables = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name", -1, &tables,
                           nullptr);
        std::vector<std::string> names;
        // If the statement could not be prepared, tables is null and no names are collected.
        while (tables && sqlite3_step(tables) == SQLITE_ROW)
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(tables, 0)));
        // A statement left open would keep sqlite3_close from closing the connection.
        sqlite3_finalize(tables);
        for (const std::string& name : names) {
            std::string quoted = "\"";
            // A double quote within a name is doubled, so a"b is queried as "a""b"; the closing
            // quote is added in the SELECT below.
            for (const char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
            out += name + ":\n" + query(db, "SELECT * FROM " + quoted + "\"");
        }
        return out;
    });
}

}  // namespace faults
