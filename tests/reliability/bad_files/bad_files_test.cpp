// A program folder whose address.mdb is broken, odd or not a file at all, and everything the
// programs do with it: the records window's Load and moves, the count, Add New and its save,
// search, both birthday lists, the login, export and import. Each case must end in one of the
// action's designed messages (or none), never crash, and leave the file's bytes and time as
// they were unless the action stores something.

#include "access/form2.h"
#include "access/personal_windows.h"
#include "common/toolkit/database_messages.h"
#include "records/form1.h"
#include "reminder/form1.h"
#include "reminder_window/reminder_window.h"
#include "search/form6.h"
#include "search/search_window.h"
#include "tests/support/database_fixture.h"
#include "tests/support/fake_shell.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::DatabaseFixture;
using testing_support::FakeShell;
using testing_support::MessageRecord;

const QString kFile = messages::kFileMessage + " | Error !";
const QString kTable = messages::kTableMessage + " | Error !";
const QString kDriverFile = messages::kDriverFileMessage + " | Error !";

QString line(const MessageRecord& box) { return box.text + " | " + box.title; }

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// What a program could change of the file: its kind, bytes and time. A link is looked
// through, to the file SQLite opens.
struct FileState {
    bool exists = false;
    mode_t mode = 0;
    timespec mtime{};
    std::string bytes;

    static FileState of(const fs::path& file) {
        FileState s;
        struct stat st {};
        if (::stat(file.c_str(), &st) != 0) return s;
        s.exists = true;
        s.mode = st.st_mode;
        s.mtime = st.st_mtim;
        if (S_ISREG(st.st_mode)) s.bytes = readAll(file);
        return s;
    }
    bool operator==(const FileState& o) const {
        return exists == o.exists && mode == o.mode && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && bytes == o.bytes;
    }
};

// The long form turns over more bytes and tries more odd values.
bool longForm() { return qEnvironmentVariable("QUILLORY_LONG") == QLatin1String("1"); }

// The rows every case starts from: enough of them, with long enough addresses, to fill a
// few pages of the public table.
void seedRows(const DatabaseFixture& db) {
    std::string sql = "BEGIN;";
    for (int i = 1; i <= 40; ++i) {
        const std::string n = std::to_string(i);
        sql += "INSERT INTO reminder VALUES (" + n + ", 'NAME " + n + "', '1980-12-" + (i < 10 ? "0" + n : n) +
               "', '45', 'MALE', '020-" + n + "', '98" + n + "', '" + std::string(300, 'A') + "', 'PUNE', 'INDIA', 'n" + n +
               "@example.com', 'No Webpage', 'Mr.');";
    }
    sql += "INSERT INTO personal VALUES (3, 'PERSONAL', '1999-05-04', '26', 'MALE', '1', '2', 'A', 'C', 'I', 'E', "
           "'No Webpage', 'Mr.');COMMIT;";
    db.runSql(sql);
}

// An odd last row of the public table, as another tool may write it.
std::function<void(DatabaseFixture&)> lastRow(const std::string& values) {
    return [values](DatabaseFixture& db) { db.runSql("INSERT INTO reminder VALUES (" + values + ")"); };
}

std::function<void(DatabaseFixture&)> sql(const std::string& statements) {
    return [statements](DatabaseFixture& db) { db.runSql(statements); };
}

std::function<void(DatabaseFixture&)> truncatedTo(std::size_t size) {
    return [size](DatabaseFixture& db) {
        const std::string bytes = readAll(db.database());
        writeAll(db.database(), bytes.substr(0, std::min(size, bytes.size())));
    };
}

std::function<void(DatabaseFixture&)> truncatedToFraction(double fraction) {
    return [fraction](DatabaseFixture& db) {
        const std::string bytes = readAll(db.database());
        writeAll(db.database(), bytes.substr(0, static_cast<std::size_t>(bytes.size() * fraction)));
    };
}

// Every bit of one byte turned over.
std::function<void(DatabaseFixture&)> flipped(std::size_t offset) {
    return [offset](DatabaseFixture& db) {
        std::string bytes = readAll(db.database());
        if (offset < bytes.size()) bytes[offset] = static_cast<char>(bytes[offset] ^ 0xFF);
        writeAll(db.database(), bytes);
    };
}

void replaceWith(DatabaseFixture& db, const std::function<void(const fs::path&)>& make) {
    fs::remove(db.database());
    make(db.database());
}

// What a case must come to at the records window's Load; nothing when the file is broken
// in a way whose effect depends on where the damage fell (any designed outcome will do).
enum class AtLoad { Shown, FileMessage, TableMessage };

struct Case {
    std::string name;
    std::function<void(DatabaseFixture&)> breakIt;
    std::optional<AtLoad> atLoad;
    std::optional<QString> proposal = std::nullopt;  // Add New's record number, when it matters
};

// The boxes an action may show, as "text | title"; a "*" at either end takes any text there.
using Designed = std::vector<QString>;

Designed operator+(Designed a, const Designed& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

bool isDesigned(const QString& box, const Designed& designed) {
    for (const QString& d : designed) {
        if (d.endsWith('*') ? box.startsWith(d.chopped(1)) : d.startsWith('*') ? box.endsWith(d.mid(1)) : box == d)
            return true;
    }
    return false;
}

const Designed kLoadBoxes = {kFile, kTable, "No Records To List ! | Records !", "No Records To List | Records...."};

// The programs over one broken folder, with the fake desktop.
struct Programs {
    DatabaseFixture db;
    FakeShell shell;
    std::unique_ptr<records::form1> window;

    ~Programs() { closeModals(); }
    void closeModals() {
        for (const QPointer<QWidget>& modal : shell.modals) delete modal.data();
        shell.modals.clear();
    }
    bool start() {
        window = std::make_unique<records::form1>(db.settings());
        records::Windows windows;
        search::addSearchWindow(windows, db.settings());
        reminder_window::addReminderWindow(windows, db.settings());
        personal::addPersonalWindows(windows, db.settings());
        window->setWindows(windows);
        return window->showWindow();
    }
    bool ended() const { return !shell.ends.empty(); }
};

void waitForListing(search::form6& form) {
    const QDeadlineTimer deadline(30000);
    while (form.listing() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// What an action may write to the file by design.
enum class Stores {
    Nothing,
    WhenItSucceeds,  // a refused or failed one leaves the file as it was
    UidsFirst,       // an export gives every row its UID before it reads them, whatever follows
};

struct Action {
    const char* name;
    Stores stores;
    Designed boxes;
    // Runs the action; a failed expectation of its own is said in the returned text.
    std::function<std::string(Programs&, const Case&)> run;
};

std::string browse(Programs& p, const Case& c) {
    const bool shown = p.start();
    if (c.atLoad) {
        const std::string first = p.shell.boxes.empty() ? std::string() : line(p.shell.boxes[0]).toStdString();
        if (*c.atLoad == AtLoad::FileMessage && first != kFile.toStdString()) return "Load said \"" + first + "\"";
        if (*c.atLoad == AtLoad::TableMessage && first != kTable.toStdString()) return "Load said \"" + first + "\"";
        if (*c.atLoad == AtLoad::Shown && !shown) return "Load ended the program";
    }
    if (!shown) return {};
    records::form1& w = *p.window;
    for (QPushButton* b : {w.Command4, w.Command1, w.Command3, w.Command3, w.Command2, w.Command4, w.Command3})
        b->click();
    w.Command11->click();
    return {};
}

std::string addAndSave(Programs& p, const Case& c) {
    if (!p.start()) return {};
    records::form1& w = *p.window;
    w.addn->trigger();
    if (!w.Frame1->isVisible()) return {};  // no cursor to add to
    // One more than the last number, or 1: a whole number.
    static const QRegularExpression wholeNumber(QStringLiteral("^-?[0-9]+$"));
    const QString proposal = w.rec1->text();
    if (!wholeNumber.match(proposal).hasMatch() || (c.proposal && proposal != *c.proposal))
        return "proposed record number \"" + proposal.toStdString() + "\"";
    w.cat1->setEditText("Mrs.");
    w.tnam->setText("MEERA");
    w.cmbdd->setCurrentIndex(29);
    w.cmbmm->setCurrentIndex(3);
    w.txtyr->setText("1980");
    w.Command8->click();
    return {};
}

std::string count(Programs& p, const Case&) {
    if (!p.start()) return {};
    p.window->Command11->click();  // a count that fails says nothing
    return {};
}

std::string searchFor(Programs& p, const QString& typed) {
    if (!p.start()) return {};
    p.window->fnd->trigger();
    if (p.shell.modals.isEmpty()) return {};
    auto* form = qobject_cast<search::form6*>(p.shell.modals.back().data());
    if (!form) return {};
    form->Text1->setText(typed);
    form->Command1->click();
    waitForListing(*form);
    if (form->listing()) return "the listing did not end";
    return {};
}

std::string searchAll(Programs& p, const Case&) { return searchFor(p, "*"); }

std::string searchNumbers(Programs& p, const Case& c) {
    for (const QString number : {"1", "9223372036854775807", "0"}) {
        if (std::string failed = searchFor(p, number); !failed.empty()) return failed;
        p.closeModals();
        p.window.reset();
        if (p.ended()) return {};
    }
    (void)c;
    return {};
}

std::string reminderProgram(Programs& p, const Case&) {
    p.shell.todayDate = QDate(2026, 12, 5);  // a birthday of the seeded rows
    p.shell.answers.push_back(toolkit::Answer::Yes);
    reminder::Form1 form(p.db.settings());
    form.Load();
    return {};
}

std::string reminderWindow(Programs& p, const Case&) {
    p.shell.todayDate = QDate(2026, 12, 5);
    if (!p.start()) return {};
    p.shell.boxes.clear();
    p.window->vtrem->trigger();
    return {};
}

std::string logIn(Programs& p, const Case&) {
    if (!p.start()) return {};
    p.window->login->trigger();
    // "QZ", no password: OK with an empty box logs in.
    QPointer<personal::Form2> form = qobject_cast<personal::Form2*>(p.window->Form2.data());
    if (form && form->isVisible()) form->cmdOK->click();
    if (form && form->isVisible()) form->cmdCancel->click();
    if (p.ended()) return {};
    for (QPushButton* b : {p.window->Command4, p.window->Command1, p.window->Command3}) b->click();
    return {};
}

std::string exportContacts(Programs& p, const Case&) {
    if (!p.start()) return {};
    p.shell.fileAnswers.push_back({QString::fromStdString((p.db.folder() / "out.vcf").string()), "vCard 4.0 (*.vcf)"});
    p.window->expo->trigger();
    return {};
}

// The numbers the imported card got, straight from the file.
std::vector<std::string> numbersOfImported(const fs::path& file) {
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT quote(RecNo) FROM reminder WHERE Name = 'Nobody Numbered'", -1, &query,
                               nullptr) == SQLITE_OK) {
            while (sqlite3_step(query) == SQLITE_ROW)
                out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
        }
        sqlite3_finalize(query);
    }
    sqlite3_close(db);
    return out;
}

std::string importContacts(Programs& p, const Case&) {
    if (!p.start()) return {};
    const fs::path card = p.db.folder() / "in.vcf";
    writeAll(card, "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Nobody Numbered\r\nEND:VCARD\r\n");
    p.shell.fileAnswers.push_back({QString::fromStdString(card.string()), {}});
    p.window->imp->trigger();
    // A card without a number gets one above every stored number: a positive one.
    for (const std::string& number : numbersOfImported(p.db.database())) {
        if (number.empty() || number[0] < '1' || number[0] > '9' ||
            number.find_first_not_of("0123456789") != std::string::npos)
            return "the imported card got the number " + number;
    }
    return {};
}

const Designed kSearchBoxes = {kFile, kTable, "No Records To Search ! | No Records !", "Enter Record Number ? | Error !"};

const std::vector<Action>& actions() {
    static const std::vector<Action> all = {
        {"load and moves", Stores::Nothing, kLoadBoxes + Designed{"Total Records :: *"}, browse},
        {"count", Stores::Nothing, kLoadBoxes + Designed{"Total Records :: *"}, count},
        {"search *", Stores::Nothing, kLoadBoxes + kSearchBoxes, searchAll},
        {"search by number", Stores::Nothing, kLoadBoxes + kSearchBoxes, searchNumbers},
        {"reminder program", Stores::Nothing,
         {kDriverFile, kTable, "None of The Persons Celebrating Their Birthday Today ! | No Record !",
          "Someone is Celebrating Their Birthday Today ! | Do You Like To See The Record ?"},
         reminderProgram},
        {"reminder window", Stores::Nothing, kLoadBoxes + Designed{kDriverFile}, reminderWindow},
        {"login", Stores::Nothing,
         kLoadBoxes + Designed{messages::kFileMessage + " | Login", messages::kTableMessage + " | Login",
                               "Password Record Not Found ! | Login", "Invalid Password, try again! | Login"},
         logIn},
        {"export", Stores::UidsFirst, kLoadBoxes + Designed{"* | Export !"}, exportContacts},
        {"import", Stores::WhenItSucceeds, kLoadBoxes + Designed{"* | Import !"}, importContacts},
        {"add new and save", Stores::WhenItSucceeds,
         kLoadBoxes + Designed{"Record Number Already Exists ! | Error !", "Enter Record Number Correctly ! | Record Number !"},
         addAndSave},
    };
    return all;
}

// The messages with which a program ends.
bool isFatal(const QString& box) { return box == kFile || box == kTable || box == kDriverFile; }

// Runs every action on a fresh copy of the broken file; the failures found, one text each.
std::vector<std::string> runCase(const Case& c) {
    std::vector<std::string> failures;
    for (const Action& action : actions()) {
        Programs p;
        seedRows(p.db);
        c.breakIt(p.db);
        const FileState before = FileState::of(p.db.database());
        const std::string own = action.run(p, c);
        p.closeModals();
        p.window.reset();
        const std::string where = c.name + ", " + action.name + ": ";
        if (!own.empty()) failures.push_back(where + own);
        bool fatal = false;
        for (const MessageRecord& box : p.shell.boxes) {
            const QString shown = box.title.isEmpty() ? box.text : line(box);
            // The count's box is titled with the window's caption.
            const QString seen = box.text.startsWith("Total Records :: ") ? box.text : shown;
            if (!isDesigned(seen, action.boxes)) failures.push_back(where + "box \"" + seen.toStdString() + "\"");
            fatal = fatal || isFatal(shown);
        }
        if (p.ended() && !fatal) failures.push_back(where + "ended without a word");
        if (action.stores == Stores::Nothing && !(FileState::of(p.db.database()) == before)) failures.push_back(where + "the file changed");
        // A store that failed or was refused leaves the file as it was, too.
        const bool refused = std::any_of(p.shell.boxes.begin(), p.shell.boxes.end(), [](const MessageRecord& b) {
            return b.text.contains("Failed") || b.text.contains("Already Exists") || b.text.contains("Correctly");
        });
        if (action.stores == Stores::WhenItSucceeds && (refused || p.ended()) && !(FileState::of(p.db.database()) == before))
            failures.push_back(where + "a refused or failed store changed the file");
    }
    return failures;
}

void runGroup(const char* what, const std::vector<Case>& cases) {
    int failed = 0;
    for (const Case& c : cases) {
        const std::vector<std::string> failures = runCase(c);
        for (const std::string& f : failures) ADD_FAILURE() << f;
        if (!failures.empty()) ++failed;
    }
    const int runs = static_cast<int>(cases.size() * actions().size());
    std::cout << "FIGURE | bad_files | " << what << " | " << runs << " | " << failed << " | " << cases.size()
              << " cases x " << actions().size()
              << " actions (load and moves, count, search * and by number, both birthday lists, login, export, "
                 "import, add new and save); failures counted by case; 0 crashes under the sanitizers\n";
}

std::vector<Case> unreadableCases() {
    std::vector<Case> cases = {
        {"zero length", [](DatabaseFixture& db) { replaceWith(db, [](const fs::path& f) { writeAll(f, ""); }); },
         AtLoad::TableMessage},
        {"garbage", [](DatabaseFixture& db) { replaceWith(db, [](const fs::path& f) { writeAll(f, std::string(8192, '\x5a')); }); },
         AtLoad::FileMessage},
        {"a folder", [](DatabaseFixture& db) { replaceWith(db, [](const fs::path& f) { fs::create_directory(f); }); },
         AtLoad::FileMessage},
        {"a FIFO", [](DatabaseFixture& db) { replaceWith(db, [](const fs::path& f) { ::mkfifo(f.c_str(), 0600); }); },
         AtLoad::FileMessage},
        {"a link to a FIFO",
         [](DatabaseFixture& db) {
             ::mkfifo((db.folder() / "fifo").c_str(), 0600);
             replaceWith(db, [&](const fs::path& f) { fs::create_symlink(db.folder() / "fifo", f); });
         },
         AtLoad::FileMessage},
        {"a link to nothing",
         [](DatabaseFixture& db) { replaceWith(db, [&](const fs::path& f) { fs::create_symlink(db.folder() / "gone.mdb", f); }); },
         AtLoad::FileMessage},
        {"a link to the file elsewhere",
         [](DatabaseFixture& db) {
             fs::create_directory(db.folder() / "elsewhere");
             fs::rename(db.database(), db.folder() / "elsewhere" / "real.mdb");
             fs::create_symlink(db.folder() / "elsewhere" / "real.mdb", db.database());
         },
         AtLoad::Shown},
        {"truncated to 1 byte", truncatedTo(1), AtLoad::TableMessage},  // as an empty file
        {"truncated to 50 bytes", truncatedTo(50), AtLoad::FileMessage},
        {"truncated to 100 bytes", truncatedTo(100), std::nullopt},
        {"truncated to one page", truncatedTo(4096), std::nullopt},
        {"truncated to two pages", truncatedTo(8192), std::nullopt},
        {"truncated to half", truncatedToFraction(0.5), std::nullopt},
        {"truncated by one byte", truncatedToFraction(0.9999), std::nullopt},
    };
    // The header page: its magic, page size, versions, sizes, cookies, encoding, and the
    // schema table's own page header and cells.
    const std::vector<std::size_t> header = longForm()
                                                ? std::vector<std::size_t>{0, 16, 18, 21, 28, 40, 44, 52, 56, 100, 103, 105, 3000, 4000, 4090}
                                                : std::vector<std::size_t>{0, 16, 28, 56, 100, 103, 4000};
    for (const std::size_t at : header)
        cases.push_back({"header page byte " + std::to_string(at) + " flipped", flipped(at), std::nullopt});
    // Data pages: the b-tree page header and a cell in the middle.
    const int pages = longForm() ? 6 : 3;
    const std::vector<std::size_t> within = longForm() ? std::vector<std::size_t>{0, 3, 5, 2048} : std::vector<std::size_t>{0, 3};
    for (int page = 1; page <= pages; ++page) {
        for (const std::size_t at : within) {
            cases.push_back({"page " + std::to_string(page + 1) + " byte " + std::to_string(at) + " flipped",
                             flipped(page * 4096 + at), std::nullopt});
        }
    }
    return cases;
}

std::vector<Case> missingCases() {
    return {
        {"no public table", sql("DROP TABLE reminder"), AtLoad::TableMessage},
        {"no personal table", sql("DROP TABLE personal"), AtLoad::Shown},
        {"no pass table", sql("DROP TABLE pass"), AtLoad::Shown},
        {"pass table empty", sql("DELETE FROM pass"), AtLoad::Shown},
        {"pass holds a null", sql("UPDATE pass SET Password = NULL"), AtLoad::Shown},
        {"no database password table", sql("DROP TABLE quillory_database"), AtLoad::FileMessage},
        {"database password table empty", sql("DELETE FROM quillory_database"), AtLoad::FileMessage},
        {"no tables at all",
         sql("DROP TABLE reminder; DROP TABLE personal; DROP TABLE pass; DROP TABLE quillory_database"),
         AtLoad::TableMessage},
        // A contact table of another shape is not Quillory's: the file message.
        {"public table of two columns",
         sql("DROP TABLE reminder; CREATE TABLE reminder (RecNo INTEGER NOT NULL UNIQUE, Name TEXT);"
             "INSERT INTO reminder VALUES (1, 'ONE'), (2, 'TWO')"),
         AtLoad::FileMessage},
        {"public table without RecNo",
         sql("DROP TABLE reminder; CREATE TABLE reminder (Name TEXT, DOB TEXT, Age TEXT, Sex TEXT, Phone TEXT, Mobile "
             "TEXT, Address TEXT, City TEXT, Country TEXT, Email TEXT, Webpage TEXT, Category TEXT);"
             "INSERT INTO reminder (Name, DOB) VALUES ('ONE', '1980-12-05')"),
         AtLoad::FileMessage},
        {"public table of twenty columns",
         sql("ALTER TABLE reminder ADD COLUMN x1; ALTER TABLE reminder ADD COLUMN x2;"
             "ALTER TABLE reminder ADD COLUMN x3; ALTER TABLE reminder ADD COLUMN x4;"
             "ALTER TABLE reminder ADD COLUMN x5; ALTER TABLE reminder ADD COLUMN x6;"
             "ALTER TABLE reminder ADD COLUMN x7"),
         AtLoad::FileMessage},
        {"public table a view", sql("ALTER TABLE reminder RENAME TO r2; CREATE VIEW reminder AS SELECT * FROM r2"),
         AtLoad::FileMessage},
    };
}

// Someone else's schema in the file: refused as not Quillory's, so that none of it runs at
// a save, an import or a count, and the file stays as it was.
std::vector<Case> foreignSchemaCases() {
    return {
        {"a trigger that empties the personal table",
         sql("CREATE TRIGGER t AFTER INSERT ON reminder BEGIN DELETE FROM personal; END"), AtLoad::FileMessage},
        {"a trigger that never ends",
         sql("CREATE TRIGGER spin AFTER INSERT ON reminder BEGIN SELECT count(*) FROM "
             "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT i FROM n); END"),
         AtLoad::FileMessage},
        {"a trigger at every read of the UIDs",
         sql("CREATE TABLE quillory_uid (tbl TEXT NOT NULL, row INTEGER NOT NULL, uid TEXT NOT NULL, "
             "PRIMARY KEY (tbl, row), UNIQUE (tbl, uid));"
             "CREATE TRIGGER u BEFORE INSERT ON quillory_uid BEGIN DELETE FROM personal; END"),
         AtLoad::FileMessage},
        {"a view", sql("CREATE VIEW everyone AS SELECT * FROM reminder UNION ALL SELECT * FROM personal"),
         AtLoad::FileMessage},
    };
}

std::vector<Case> oddRowCases() {
    std::vector<Case> cases;
    const char* columns[] = {"RecNo", "Name", "DOB", "Age", "Sex", "Phone", "Mobile", "Address", "City", "Country",
                             "Email", "Webpage", "Category"};
    // A null in each column of the first row, then of the last (RecNo has NOT NULL: the
    // tool that writes a null there made its own table).
    // The short form: each column once, in the first row or the last by turns.
    for (int i = 1; i < 13; ++i) {
        for (const int recNo : {1, 40}) {
            if (!longForm() && (recNo == 1) != (i % 2 == 1)) continue;
            cases.push_back({std::string("null ") + columns[i] + (recNo == 1 ? " in the first row" : " in the last row"),
                             sql(std::string("UPDATE reminder SET ") + columns[i] + " = NULL WHERE RecNo = " +
                                 std::to_string(recNo)),
                             AtLoad::Shown});
        }
    }
    // Such a table is of another shape than Quillory's: the file message.
    cases.push_back({"null RecNo in a table that allows it",
                     sql("CREATE TABLE r2 AS SELECT * FROM reminder; DROP TABLE reminder; ALTER TABLE r2 RENAME TO reminder;"
                         "UPDATE reminder SET RecNo = NULL WHERE RecNo IN (1, 40)"),
                     AtLoad::FileMessage});
    cases.push_back({"every column null", lastRow("0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL"),
                     AtLoad::Shown});
    const std::string rest = ", 'ODD', '1980-12-05', '45', 'MALE', '1', '2', 'A', 'C', 'I', 'E', 'No Webpage', 'Mr.'";
    // The stored value, and what Add New proposes after it: one more, or 1 where there is
    // no whole number with a next one.
    const struct {
        const char* what;
        std::string value;
        QString proposal;
    } recNos[] = {
        {"text", "'ABC'", "1"},
        {"empty text", "''", "1"},
        {"a blob", "x'00ff'", "1"},
        {"9223372036854775807", "9223372036854775807", "1"},
        {"9223372036854775806", "9223372036854775806", "1"},
        {"-9223372036854775808", "-9223372036854775808", "-9223372036854775807"},
        {"9007199254740993", "9007199254740993", "9007199254740993"},  // held as a double
        {"1e300", "1e300", "1"},
        {"-1e300", "-1e300", "1"},
        {"infinity", "9e999", "1"},
        {"-1", "-1", "0"},
        {"0", "0", "1"},
        {"2.5", "2.5", "3"},
        {"a 20-digit text", "'99999999999999999999'", "1"},
    };
    for (const auto& r : recNos)
        cases.push_back({std::string("last RecNo ") + r.what, lastRow(r.value + rest), AtLoad::Shown, r.proposal});
    const std::pair<const char*, std::string> dates[] = {
        {"text", "'NOT A DATE'"},   {"a number", "19801205"},        {"31 February", "'1980-02-31'"},
        {"year 0", "'0000-12-05'"}, {"a blob", "x'31393830'"},      {"with a time", "'1980-12-05 10:00'"},
        {"empty", "''"},            {"a real", "1980.5"},           {"signed parts", "'+980-12-05'"},
    };
    for (const auto& [what, value] : dates)
        cases.push_back({std::string("DOB ") + what,
                         lastRow("41, 'ODD', " + value + ", '45', 'MALE', '1', '2', 'A', 'C', 'I', 'E', 'No Webpage', 'Mr.'"),
                         AtLoad::Shown});
    // Long, but not so long that laying out one line of it takes the boxes minutes.
    const std::string longText = std::string(64 << 10, 'L');
    cases.push_back({"64 KiB of name, address and web page",
                     lastRow("41, '" + longText + "', '1980-12-05', '45', 'MALE', '1', '2', '" + longText +
                             "', 'C', 'I', 'E', '" + longText + "', 'Mr.'"),
                     AtLoad::Shown});
    cases.push_back({"text that is not UTF-8",
                     lastRow("41, x'c328ff', '1980-12-05', x'ff', 'MALE', '1', '2', x'80', 'C', 'I', 'E', x'fe', x'c0'"),
                     AtLoad::Shown});
    cases.push_back({"numbers where text belongs",
                     lastRow("41, 12, '1980-12-05', 45, 1, 2, 3, 4.5, 5, 6, 7, 8, 9"), AtLoad::Shown});
    cases.push_back({"an empty public table", sql("DELETE FROM reminder"), AtLoad::Shown});
    return cases;
}

}  // namespace

TEST(BadFiles, FilesThatCannotBeRead) { runGroup("address.mdb unreadable, truncated, flipped or not a file", unreadableCases()); }

TEST(BadFiles, TablesAndColumnsMissing) { runGroup("address.mdb with tables or columns missing", missingCases()); }

TEST(BadFiles, SchemaOfAnotherAuthor) { runGroup("triggers and views that Quillory did not make", foreignSchemaCases()); }

TEST(BadFiles, RowsWrittenByAnotherTool) { runGroup("rows with nulls, odd record numbers, dates and lengths", oddRowCases()); }
