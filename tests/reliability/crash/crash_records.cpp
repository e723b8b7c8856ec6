// crash-records: saves, modifies and deletes records and changes the personal-mode
// password the way the windows do, until it is killed; then checks what the kill left.
//
//   crash-records run FOLDER JOURNAL SEED    works on FOLDER (laid out by quillory-db create)
//   crash-records check FOLDER JOURNAL       exit 0 when the file holds every reported save
//   crash-records sql DB SQL                 the rows of SQL, columns joined by "|"
//
// Every row it writes is made of its record number and a version: each text column carries
// the token "R<number>V<version>" and the date of birth follows from both, so a row with
// columns of two writes is seen at once. The journal (journal.h) says what was reported done.

#include "access/password_rules.h"
#include "common/data/connection.h"
#include "common/data/error.h"
#include "common/data/modes.h"
#include "common/data/password_hash.h"
#include "common/data/recordset.h"
#include "common/registry/registry.h"
#include "common/settings/install_settings.h"
#include "tests/reliability/crash/journal.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using modes::Mode;

// Column 0 is the record number, column 2 the date and the rest text. The driver writes this many
// fields per row, and the check takes a row of any other width for a mixed write.
constexpr int kColumns = 13;
constexpr int kMaxOperations = 200000;  // a driver that is never killed still ends

std::string tableName(Mode mode) { return std::string(modes::tableOf(mode)); }

// The personal-mode password after `n` changes; 0 is the delivered marker.
std::string passwordNumber(int n) { return "Pw-" + std::to_string(n) + "-of-the-crash-run"; }

// Both the driver and the check build rows here, so the two agree on what a write looks like.
// Record 30 in version 2 gets the token "R30V2", the text "c1-R30V2" in column 1, and a date with
// year 1900 + 212 % 120 = 1992, month 1 + 2 = 3 and day 1 + 30 % 28 = 3. The day stays within 1 to
// 28, so the date exists in every month, and the month moves with each new version.
std::vector<data::Value> rowValues(long long recNo, int version) {
    const std::string token = "R" + std::to_string(recNo) + "V" + std::to_string(version);
    std::vector<data::Value> row;
    row.emplace_back(std::to_string(recNo));  // the record-number box's text, as a save writes it
    for (int column = 1; column < kColumns; ++column) {
        if (column == 2) {
            row.emplace_back(data::Date{1900 + static_cast<int>((recNo * 7 + version) % 120), 1 + version % 12,
                                        1 + static_cast<int>(recNo % 28)});
        } else {
            row.emplace_back("c" + std::to_string(column) + "-" + token);
        }
    }
    return row;
}

// Registration and the driver's connections must name the same store, so they all take the path
// from here.
fs::path registryFileOf(const fs::path& folder) { return folder / "registry.reg"; }

// The two data sources, as the start-up registers them for this program folder.
void registerDataSources(const fs::path& folder) {
    // This has to be done before a Driver is built, because its constructor opens both data
    // sources by name.
    const registry::Registry store(registryFileOf(folder));
    for (Mode mode : {Mode::Public, Mode::Personal}) {
        const registry::Key key =
            store.createKey("SOFTWARE\\ODBC\\ODBC.INI\\" + std::string(modes::dataSourceOf(mode)));
        key.setValue("DBQ", registry::Value::text((folder / settings::kDatabaseFileName).string()));
        key.setValue("Driver", registry::Value::text("/usr/lib/odbcjt32.dll"));
    }
}

// ---- the driver

// One mode's connection and cursor, kept open as the records window keeps them.
struct ModeTable {
    data::Connection connection;
    // Declared after the connection, so it is destroyed first, while the connection it was opened
    // on still exists.
    data::Recordset cursor;
    // Holds what this run added itself and has not deleted. Rows that were in the table beforehand
    // are unknown to it and so are not picked for a change.
    std::map<long long, std::pair<int, data::Recordset::Bookmark>> rows;  // record number -> version, row
};

// Each operation writes its "try" line before touching the database and its "done" line after the
// last call has returned. Operations run one at a time, so a kill leaves at most one "try" without
// its "done". Moving either line would make the check blame the database for a change it was not
// told about, or excuse one that was reported done.
class Driver {
public:
    Driver(const fs::path& folder, const std::string& journal, unsigned seed)
        : folder_(folder), settings_(settings::InstallSettings::load(folder)), journal_(journal), random_(seed) {
        for (Mode mode : {Mode::Public, Mode::Personal}) {
            ModeTable& t = table(mode);
            t.connection = data::Connection(registryFileOf(folder_));
            t.connection.open(settings_.connectionString(modes::dataSourceOf(mode)));
            // The cursor stays open for the whole run, and add, modify and remove all work through
            // it.
            t.cursor.open(modes::selectAllFrom(modes::tableOf(mode)), t.connection);
        }
    }

    void run() {
        for (int i = 0; i < kMaxOperations; ++i) {
            const Mode mode = pick(2) == 0 ? Mode::Public : Mode::Personal;
            // Of the draws 0 to 99, 0 changes the password, 1 to 49 add, 50 to 79 modify and 80 to
            // 99 delete. A table with fewer than 3 known rows gets an add in place of a modify or
            // delete, so anyRecNo always finds a row; a delete from 3 leaves 2.
            const unsigned what = pick(100);
            if (what < 1) {
                changePassword();
            } else if (what < 50 || table(mode).rows.size() < 3) {
                add(mode);
            } else if (what < 80) {
                modify(mode);
            } else {
                remove(mode);
            }
        }
    }

private:
    // The distribution includes both ends, hence n - 1. With n = 0 that would wrap round to the
    // largest unsigned value, so n must be at least 1.
    unsigned pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(random_); }
    ModeTable& table(Mode mode) { return mode == Mode::Public ? public_ : personal_; }

    static void writeColumns(data::Recordset& cursor, const std::vector<data::Value>& row) {
        for (int column = 0; column < kColumns; ++column) cursor.setField(column, row[column]);
    }

    // Add New, then Update.
    void add(Mode mode) {
        ModeTable& t = table(mode);
        // One counter serves both tables and goes up even if the record is deleted later, so a
        // number belongs to one table and is not given out twice. The check relies on this to tell
        // a deleted record from a new one.
        const long long recNo = ++lastRecNo_;
        const std::string what = "add " + tableName(mode) + " " + std::to_string(recNo) + " 1";
        journal_.write("try " + what);
        t.cursor.addNew();
        writeColumns(t.cursor, rowValues(recNo, 1));
        t.cursor.update();
        // The bookmark is read right after update(), and modify and remove later hand it to
        // moveTo() to get back to this row.
        t.rows[recNo] = {1, t.cursor.bookmark()};
        journal_.write("done " + what);
    }

    // Picks evenly among the rows of the table. The map must not be empty, which run() sees to.
    long long anyRecNo(const ModeTable& t) {
        auto it = t.rows.begin();
        std::advance(it, pick(static_cast<unsigned>(t.rows.size())));
        return it->first;
    }

    // Modify on the record shown, then Update: every box is written back.
    void modify(Mode mode) {
        ModeTable& t = table(mode);
        const long long recNo = anyRecNo(t);
        // These are references into the map entry, so the ++version below changes the stored
        // version too.
        auto& [version, bookmark] = t.rows[recNo];
        const std::string what =
            "mod " + tableName(mode) + " " + std::to_string(recNo) + " " + std::to_string(version + 1);
        journal_.write("try " + what);
        t.cursor.moveTo(bookmark);
        writeColumns(t.cursor, rowValues(recNo, version + 1));
        t.cursor.update();
        // Counted up after update() has returned, so the map holds the version that was saved
        // last, and the next modify writes the one after it.
        ++version;
        journal_.write("done " + what);
    }

    // Delete on the record shown, answered Yes.
    void remove(Mode mode) {
        ModeTable& t = table(mode);
        const long long recNo = anyRecNo(t);
        const std::string what = "del " + tableName(mode) + " " + std::to_string(recNo);
        journal_.write("try " + what);
        t.cursor.moveTo(t.rows[recNo].second);
        t.cursor.remove();
        // Forgetting the row keeps later modifies and deletes from choosing a record that is gone.
        t.rows.erase(recNo);
        journal_.write("done " + what);
    }

    // The change-password window: the pass record opened as it opens it, the old password
    // checked by the login rule, the new one stored as the window stores it.
    void changePassword() {
        // The number in the line is that of the new password, the one the check tries if this
        // change was still under way at the kill.
        const std::string what = "pass " + std::to_string(password_ + 1);
        journal_.write("try " + what);
        // A connection of its own, opened while those of the two tables stay open, so the change
        // runs beside them.
        data::Connection connection(registryFileOf(folder_));
        connection.open(settings_.connectionString(modes::dataSourceOf(Mode::Personal)));
        data::Recordset cursor;
        cursor.open(modes::selectAllFrom("pass"), connection);
        if (!personal::admits(cursor.field(0).text(), passwordNumber(password_)))
            throw std::runtime_error("the stored password does not admit the last one set");
        // Comes before the new value is written, so that it is in force when update() replaces the
        // old password.
        connection.eraseFreedContent();
        cursor.setField(0, data::Value(personal::storedFormOf(passwordNumber(password_ + 1))));
        cursor.update();
        // An error of the data layer here is passed over: update() has already returned, so the
        // new password counts as stored whether or not the checkpoint went through.
        try {
            connection.checkpoint();
        } catch (const data::Error&) {
        }
        ++password_;
        journal_.write("done " + what);
    }

    fs::path folder_;
    settings::InstallSettings settings_;
    crash::Journal journal_;
    std::mt19937 random_;
    ModeTable public_, personal_;
    // This and password_ start at 0 in every run, and the check starts from empty tables as well.
    // The folder must therefore be freshly laid out: leftover rows would be reported as faults,
    // and a password changed by an earlier run would not match.
    long long lastRecNo_ = 0;
    int password_ = 0;
};

// ---- the check

struct Operation {
    // A pass line has no table or record number, and a del line has no version; those fields keep
    // their defaults.
    std::string kind;  // add, mod, del, pass
    std::string table;
    long long recNo = 0;
    int version = 0;  // of add and mod; the password number of pass
};

// Takes the line without its "try " or "done " prefix. "mod T 7 3" gives kind mod, table T, record
// 7, version 3. The table name is read up to the next blank, so it must not contain one.
Operation parseOperation(const std::string& text) {
    std::istringstream in(text);
    Operation op;
    in >> op.kind;
    if (op.kind == "pass") {
        in >> op.version;
    } else {
        in >> op.table >> op.recNo;
        if (op.kind != "del") in >> op.version;
    }
    return op;
}

// What the journal says is stored, and the operation under way when the kill came.
struct Expected {
    std::map<std::string, std::map<long long, int>> rows;  // table -> record number -> version
    std::map<std::string, std::set<long long>> deleted;    // table -> record numbers
    int password = 0;
    // Empty when the last line of the journal is a "done".
    std::optional<Operation> pending;
    int done = 0;
};

// Plays the lines in order, so a later version replaces an earlier one. After "try add T 1 1",
// "done add T 1 1", "try mod T 1 2" the result is record 1 at version 1, done = 1, and a pending
// mod to version 2.
Expected replay(const std::vector<std::string>& lines) {
    Expected e;
    for (const std::string& line : lines) {
        const bool tried = line.rfind("try ", 0) == 0;
        // "try " is 4 characters long and "done " 5; a line that does not start with "try " is
        // taken as done.
        const Operation op = parseOperation(line.substr(tried ? 4 : 5));
        if (tried) {
            e.pending = op;
            continue;
        }
        e.pending.reset();
        ++e.done;
        if (op.kind == "add" || op.kind == "mod") e.rows[op.table][op.recNo] = op.version;
        if (op.kind == "del") {
            e.rows[op.table].erase(op.recNo);
            // Kept apart from the erased row, so that checkDeleted can ask where the record went.
            e.deleted[op.table].insert(op.recNo);
        }
        if (op.kind == "pass") e.password = op.version;
    }
    return e;
}

struct Db {
    sqlite3* handle = nullptr;
    // Also right after a failed open: SQLite may hand out a handle then that still has to be
    // closed, and closing a null one does nothing.
    ~Db() { sqlite3_close(handle); }
};

// Returns all rows as text, with a NULL turned into the word "NULL". Failures are thrown, which
// ends a check at once: main answers with exit code 3 and no STATE line is printed.
std::vector<std::vector<std::string>> query(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("cannot read: ") + sqlite3_errmsg(db));
    std::vector<std::vector<std::string>> rows;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        auto& row = rows.emplace_back();
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            // SQLite owns this text and may drop it at the next step, so it is copied into the row
            // straight away.
            const auto* text = sqlite3_column_text(statement, c);
            row.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
        }
    }
    // Finalized before rc is looked at, so the statement is released on the failing path too; an
    // open one would keep sqlite3_close from closing the handle.
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) throw std::runtime_error(std::string("cannot read: ") + sqlite3_errmsg(db));
    return rows;
}

// Failures are printed as "FAULT <kind>: ...", kind one of integrity, lost, half, extra,
// password, so that the test can count them.
class Checker {
public:
    explicit Checker(Expected expected) : e_(std::move(expected)) {}

    int check(const fs::path& folder) {
        Db db;
        // Without the create flag a missing file is an error and not a new, empty database.
        // Read-write access lets SQLite finish its own recovery of what the killed process left.
        if (sqlite3_open_v2((folder / settings::kDatabaseFileName).c_str(), &db.handle, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK) {
            fault("integrity", "the file does not open");
            return finish();
        }
        const auto integrity = query(db.handle, "PRAGMA integrity_check");
        // A sound file gives the single row "ok". Otherwise the rows are problems found, and the
        // first of them stands for all.
        if (integrity.size() != 1 || integrity[0][0] != "ok")
            fault("integrity", integrity.empty() ? "no answer" : integrity[0][0]);
        for (Mode mode : {Mode::Public, Mode::Personal}) {
            checkTable(db.handle, tableName(mode));
            checkDeleted(db.handle, tableName(mode));
        }
        checkPassword(db.handle);
        return finish();
    }

private:
    void fault(const std::string& kind, const std::string& text) {
        std::cout << "FAULT " << kind << ": " << text << "\n";
        ++faults_;
    }

    // Called last, because the checks before it set pendingApplied_. Exit code 1 means faults were
    // found, as opposed to 3 for a check that could not be carried out.
    int finish() const {
        std::cout << "STATE done=" << e_.done << " pending=" << (e_.pending ? e_.pending->kind : "none")
                  << " applied=" << (pendingApplied_ ? "yes" : "no") << "\n";
        return faults_ == 0 ? 0 : 1;
    }

    bool pendingOn(const std::string& table, long long recNo, const char* kind) const {
        return e_.pending && e_.pending->kind == kind && e_.pending->table == table && e_.pending->recNo == recNo;
    }

    // The version a stored row was written with, or nothing when its columns disagree.
    static std::optional<std::pair<long long, int>> writtenAs(const std::vector<std::string>& row) {
        // The record number and version are read from column 1 alone ("c1-R30V2" gives 30 and 2),
        // then the full row is rebuilt from them and compared column by column as text. A record
        // number, date or text from another write, or anything trailing after the version, makes
        // the comparison fail.
        long long recNo = 0;
        int version = 0;
        if (row.size() != kColumns || std::sscanf(row[1].c_str(), "c1-R%lldV%d", &recNo, &version) != 2)
            return std::nullopt;
        const std::vector<data::Value> expected = rowValues(recNo, version);
        for (int c = 0; c < kColumns; ++c)
            if (row[c] != expected[c].text()) return std::nullopt;
        return std::pair{recNo, version};
    }

    void checkTable(sqlite3* db, const std::string& table) {
        // A copy to tick off: each row found removes its entry, and what remains at the end is
        // missing from the table. A second row with a saved number finds its entry gone and is
        // reported as extra.
        std::map<long long, int> expected = e_.rows[table];
        for (const auto& row : query(db, "SELECT * FROM \"" + table + "\" ORDER BY rowid")) {
            const auto written = writtenAs(row);
            if (!written) {
                fault("half", table + " holds a row of mixed writes: " + row[0] + "|" + row[1] + "|" + row[2]);
                // The record's entry is not ticked off, so a saved record with mixed columns is
                // normally reported as missing too.
                continue;
            }
            const auto [recNo, version] = *written;
            const auto it = expected.find(recNo);
            const std::string name = table + " " + std::to_string(recNo);
            if (it == expected.end()) {
                // The add under way may have reached the file before its "done" was written, so
                // its row is allowed but not required.
                if (pendingOn(table, recNo, "add") && version == e_.pending->version) {
                    pendingApplied_ = true;
                } else {
                    fault("extra", name + " version " + std::to_string(version) + " was never saved");
                }
                continue;
            }
            // With version 3 saved and a modify to 4 under way, both 3 and 4 pass, and 4 marks the
            // operation as applied. Version 2 would mean a reported save was lost.
            if (version != it->second) {
                if (pendingOn(table, recNo, "mod") && version == e_.pending->version) {
                    pendingApplied_ = true;
                } else {
                    fault("lost", name + " holds version " + std::to_string(version) + ", saved was " +
                                      std::to_string(it->second));
                }
            }
            expected.erase(it);
        }
        for (const auto& [recNo, version] : expected) {
            // A delete under way may already have taken the row out. If the row is still there, it
            // was matched above and the operation counts as not applied.
            if (pendingOn(table, recNo, "del")) {
                pendingApplied_ = true;
            } else {
                fault("lost", table + " " + std::to_string(recNo) + " version " + std::to_string(version) +
                                  " is missing");
            }
        }
    }

    static std::set<long long> recNos(sqlite3* db, const std::string& sql) {
        std::set<long long> out;
        // A value that is not a number makes stoll throw, which ends the check.
        for (const auto& row : query(db, sql)) out.insert(std::stoll(row[0]));
        return out;
    }

    // A deleted record is either still in its table or among the deleted ones: never both,
    // never neither.
    void checkDeleted(sqlite3* db, const std::string& table) {
        const std::set<long long> stored = recNos(db, "SELECT RecNo FROM \"" + table + "\"");
        // The table of deleted records may not exist; it is looked up first because reading from
        // it would throw then. The set of deleted records is empty in that case.
        const bool kept = !query(db, "SELECT 1 FROM sqlite_master WHERE name='quillory_deleted'").empty();
        const std::set<long long> deleted =
            kept ? recNos(db, "SELECT RecNo FROM quillory_deleted WHERE tbl='" + table + "'") : std::set<long long>();
        std::set<long long> gone = e_.deleted[table];
        // The delete under way joins the finished ones because the rule is the same for it: the
        // record is in one place or the other, whichever side of the kill the move fell on.
        if (e_.pending && e_.pending->kind == "del" && e_.pending->table == table) gone.insert(e_.pending->recNo);
        // Equal answers mean the record is in both places or in neither, and either is a fault.
        for (const long long recNo : gone)
            if (stored.contains(recNo) == deleted.contains(recNo))
                fault("deleted", table + " " + std::to_string(recNo) +
                                     (stored.contains(recNo) ? " is both in the table and deleted" : " is gone for good"));
        // The other direction: a record kept as deleted must have a delete in the journal,
        // finished or under way.
        for (const long long recNo : deleted)
            if (!gone.contains(recNo)) fault("deleted", table + " " + std::to_string(recNo) + " is deleted but never was");
    }

    // Number 0 asks for the marker itself. From 1 on, the stored value must be a hash as well as
    // admit the password, so one kept in another form is a fault even if the login rule would let
    // it in.
    static bool holds(const std::string& stored, int password) {
        if (password == 0) return personal::isNoPasswordMarker(stored);
        return data::isPasswordHash(stored) && personal::admits(stored, passwordNumber(password));
    }

    void checkPassword(sqlite3* db) {
        const auto rows = query(db, "SELECT Password FROM pass");
        if (rows.size() != 1) {
            fault("password", "pass holds " + std::to_string(rows.size()) + " rows");
            return;
        }
        const std::string& stored = rows[0][0];
        if (holds(stored, e_.password)) return;
        // With password 3 set and the change to 4 under way, either may be stored, but nothing
        // else.
        if (e_.pending && e_.pending->kind == "pass" && holds(stored, e_.pending->version)) {
            pendingApplied_ = true;
            return;
        }
        fault("password", "pass admits neither password " + std::to_string(e_.password) + " nor the next: " +
                              stored.substr(0, 40));
    }

    Expected e_;
    int faults_ = 0;
    bool pendingApplied_ = false;
};

// Rows go out as query() gives them: NULL as the word, and a "|" inside a value is not escaped.
// Just the first statement in the text is run.
int printQuery(const std::string& file, const std::string& sql) {
    Db db;
    if (sqlite3_open_v2(file.c_str(), &db.handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + file);
    for (const auto& row : query(db.handle, sql)) {
        for (std::size_t c = 0; c < row.size(); ++c) std::cout << (c ? "|" : "") << row[c];
        std::cout << "\n";
    }
    return 0;
}

int usage() {
    std::cerr << "usage: crash-records run FOLDER JOURNAL SEED\n"
                 "       crash-records check FOLDER JOURNAL\n"
                 "       crash-records sql DB SQL\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 4 && args[0] == "run") {
            // Needed before the next line, whose constructor looks the data sources up in the
            // store.
            registerDataSources(args[1]);
            Driver(args[1], args[2], static_cast<unsigned>(std::stoul(args[3]))).run();
            // Reached when the driver used up all its operations without being killed.
            return 0;
        }
        if (args.size() == 3 && args[0] == "check")
            return Checker(replay(crash::readJournal(args[2]))).check(args[1]);
        if (args.size() == 3 && args[0] == "sql") return printQuery(args[1], args[2]);
    } catch (const data::Error& e) {
        // Exit code 3 covers a run or check that broke off, so a caller can tell it from faults
        // found (1) and wrong arguments (2).
        std::cerr << "crash-records: data error " << e.number() << ": " << e.what() << "\n";
        return 3;
    } catch (const std::exception& e) {
        std::cerr << "crash-records: " << e.what() << "\n";
        return 3;
    }
    return usage();
}
