// Quillory's own operations on tables of 1,000, 100,000 and 1,000,000 contacts, each beside
// the same work done by a bare sqlite3_prepare/sqlite3_step loop over the same file. The
// windows are built headless over a quiet desktop; their controls are driven as a user
// would, or their steps called by name where no control starts them alone.

#include "bench/bare_sqlite.h"
#include "bench/bench_shell.h"
#include "bench/find_bench.h"
#include "bench/program_folder.h"
#include "bench/ratio_report.h"
#include "common/birthdays/birthdays.h"
#include "common/data/connection.h"
#include "common/data/contact_table.h"
#include "common/data/deleted_records.h"
#include "common/data/error.h"
#include "common/data/modes.h"
#include "common/data/recordset.h"
#include "exchange/exchange.h"
#include "exchange/sync.h"
#include "access/form2.h"
#include "access/form7.h"
#include "deleted/deleted_records_window.h"
#include "records/form1.h"
#include "reminder/form1.h"
#include "reminder_window/form3.h"
#include "search/form6.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using bench::BareStatement;
using bench::ProgramFolder;

// The year handed to the exchange options, so that results do not hang on the day of the run.
constexpr int kYear = 2026;
// Both birthday scans compare with this date and so look for the same people.
constexpr birthdays::Day kToday{2026, 12, 22};  // the quiet desktop's today

// One records window per size, loaded once as the start-up shows it; closed before the
// application goes.
std::map<long, std::unique_ptr<records::form1>>& windows() {
    // Widgets must be destroyed while the application object lives. A static map would outlast it,
    // so main empties this one before it returns.
    static std::map<long, std::unique_ptr<records::form1>> open;
    return open;
}

records::form1& recordsWindow(const ProgramFolder& folder) {
    // A reference into the map, so that filling it below stores the window for later calls. The
    // benchmarks of one size share this window, and those that depend on its position set it
    // themselves.
    std::unique_ptr<records::form1>& window = windows()[folder.rows()];
    if (!window) {
        // The registry must point at this folder before the window is built.
        folder.select();
        window = std::make_unique<records::form1>(folder.settings());
        window->showWindow();
    }
    return *window;
}

// A failure inside the timed loop ends it at once: the loop would otherwise go on to its
// planned count, and a pause or resume after the failure stops the whole run.
bool rowsSeen(benchmark::State& state, std::int64_t seen, long expected) {
    // Gives false when the caller has to leave its loop, having already recorded the error.
    if (seen == expected) return true;
    state.SkipWithError("the walk did not see every row");
    return false;
}

// ---- (a) Load: cursor open, first row shown, record count

void loadWindow(benchmark::State& state, const ProgramFolder& folder) {
    // The window is made before the loop, so an iteration is one Load of a window already shown.
    records::form1& window = recordsWindow(folder);
    for (auto _ : state) window.Load();
    // Label15 shows the record count; checking it once after the loop keeps the check out of the
    // time.
    if (window.Label15->text().toLong() != folder.rows()) state.SkipWithError("wrong record count");
}

void bareRowIdScan(benchmark::State& state, const ProgramFolder& folder) {
    const bench::BareDatabase db = bench::openBare(folder.database());
    // One row and a count of all row ids: together they stand for Load, which shows the first
    // record and the total.
    const BareStatement first = bench::prepareBare(db.get(), "SELECT * FROM reminder ORDER BY rowid LIMIT 1");
    const BareStatement ids = bench::prepareBare(db.get(), "SELECT rowid FROM reminder");
    for (auto _ : state) {
        sqlite3_step(first.get());
        benchmark::DoNotOptimize(bench::copyRow(first.get()));
        // Without the reset the next round would step past the single row instead of reading it
        // again.
        sqlite3_reset(first.get());
        if (!rowsSeen(state, bench::countBareRows(ids.get()), folder.rows())) break;
    }
}

// The same count of row ids in the order of the table's own tree, the order a cursor keeps:
// the engine's plain row-id scan above takes them from the smaller index of record numbers.
void bareRowIdOrderScan(benchmark::State& state, const ProgramFolder& folder) {
    const bench::BareDatabase db = bench::openBare(folder.database());
    // NOT INDEXED forbids the smaller index, so the scan has to walk the table itself.
    const BareStatement ids = bench::prepareBare(db.get(), "SELECT rowid FROM reminder NOT INDEXED ORDER BY rowid");
    for (auto _ : state)
        if (!rowsSeen(state, bench::countBareRows(ids.get()), folder.rows())) break;
}

// ---- (b) the moves and the display at the first, middle and last row

enum class Where { First, Middle, Last };

// Puts the shared window on a known row, untimed, and refreshes its fields to match.
void standAt(records::form1& window, Where where, long rows) {
    data::Recordset& rs = window.recordset();
    if (where == Where::Last) {
        rs.moveLast();
    } else {
        rs.moveFirst();
        // The cursor already stands on row 1, so 1000 rows take 499 moves to reach row 500, the
        // same row that rowIdAt names.
        if (where == Where::Middle) for (long i = 1; i < rows / 2; ++i) rs.moveNext();
    }
    window.movefields();
}

// Relies on row ids running from 1 to the row count without gaps, as the generator leaves them.
// Benchmarks that add a contact take it out again for that reason.
std::int64_t rowIdAt(Where where, long rows) {
    return where == Where::First ? 1 : where == Where::Middle ? rows / 2 : rows;
}

void moveFirstOrLast(benchmark::State& state, const ProgramFolder& folder, bool last) {
    records::form1& window = recordsWindow(folder);
    // Command4 goes to the last record and Command1 to the first. Clicking the button times the
    // whole way from the signal to the fields shown.
    QPushButton* button = last ? window.Command4 : window.Command1;
    for (auto _ : state) button->click();
}

void bareFirstOrLast(benchmark::State& state, const ProgramFolder& folder, bool last) {
    const bench::BareDatabase db = bench::openBare(folder.database());
    // The direction is part of the SQL text, since it cannot be bound.
    const BareStatement row = bench::prepareBare(
        db.get(), std::string("SELECT * FROM reminder ORDER BY rowid ") + (last ? "DESC" : "") + " LIMIT 1");
    for (auto _ : state) {
        sqlite3_step(row.get());
        benchmark::DoNotOptimize(bench::copyRow(row.get()));
        sqlite3_reset(row.get());
    }
}

// Next then Previous (Previous then Next at the last row): back where it started.
void nextAndPrevious(benchmark::State& state, const ProgramFolder& folder, Where where) {
    records::form1& window = recordsWindow(folder);
    standAt(window, where, folder.rows());
    // Command3 moves forward and Command2 back. At the last row the order is turned round, so that
    // neither click runs off the end and each iteration finishes where it began.
    QPushButton* there = where == Where::Last ? window.Command2 : window.Command3;
    QPushButton* back = where == Where::Last ? window.Command3 : window.Command2;
    for (auto _ : state) {
        there->click();
        back->click();
    }
}

void bareNextAndPrevious(benchmark::State& state, const ProgramFolder& folder, Where where) {
    const bench::BareDatabase db = bench::openBare(folder.database());
    // Two statements that step to the neighbouring row by row id, so the cost does not depend on
    // how far into the table they start.
    const BareStatement after =
        bench::prepareBare(db.get(), "SELECT * FROM reminder WHERE rowid > ?1 ORDER BY rowid LIMIT 1");
    const BareStatement before =
        bench::prepareBare(db.get(), "SELECT * FROM reminder WHERE rowid < ?1 ORDER BY rowid DESC LIMIT 1");
    const std::int64_t id = rowIdAt(where, folder.rows());
    sqlite3_stmt* there = where == Where::Last ? before.get() : after.get();
    sqlite3_stmt* back = where == Where::Last ? after.get() : before.get();
    // The row the first step lands on, from which the second returns. From 500 it goes to 501 and
    // back; from the last row, 1000, to 999 and back.
    const std::int64_t next = where == Where::Last ? id - 1 : id + 1;
    for (auto _ : state) {
        // The pairs run in order: away from the starting row, then back to it.
        for (auto [statement, from] : {std::pair{there, id}, std::pair{back, next}}) {
            sqlite3_bind_int64(statement, 1, from);
            sqlite3_step(statement);
            benchmark::DoNotOptimize(bench::copyRow(statement));
            sqlite3_reset(statement);
        }
    }
}

// Only the filling of the fields is timed; the walk to the row is done before.
void display(benchmark::State& state, const ProgramFolder& folder, Where where) {
    records::form1& window = recordsWindow(folder);
    standAt(window, where, folder.rows());
    for (auto _ : state) window.movefields();
}

void bareDisplay(benchmark::State& state, const ProgramFolder& folder, Where where) {
    const bench::BareDatabase db = bench::openBare(folder.database());
    const BareStatement row = bench::prepareBare(db.get(), "SELECT * FROM reminder WHERE rowid = ?1");
    // Bound once, as the reset in the loop keeps the value.
    sqlite3_bind_int64(row.get(), 1, rowIdAt(where, folder.rows()));
    for (auto _ : state) {
        sqlite3_step(row.get());
        benchmark::DoNotOptimize(bench::copyRow(row.get()));
        sqlite3_reset(row.get());
    }
}

// ---- (c) today's birthdays

void reminderProgram(benchmark::State& state, const ProgramFolder& folder) {
    // The window is built, loaded and destroyed in each iteration, as in a fresh start of the
    // reminder program, though without the cost of a new process.
    folder.select();
    for (auto _ : state) {
        reminder::Form1 window(folder.settings());
        benchmark::DoNotOptimize(window.Load());
    }
}

void reminderWindow(benchmark::State& state, const ProgramFolder& folder) {
    const records::form1& records = recordsWindow(folder);
    // Needed although recordsWindow was just called: that one selects the folder only when it
    // makes the window.
    folder.select();
    for (auto _ : state) {
        reminder_window::Form3 window(records, folder.settings());
        benchmark::DoNotOptimize(window.Load());
    }
}

void birthdayScan(benchmark::State& state, const ProgramFolder& folder) {
    const data::Connection connection = folder.connect();
    std::size_t found = 0;
    for (auto _ : state) {
        // A new recordset each time, so that opening the cursor is part of the scan.
        data::Recordset rows;
        rows.open(modes::selectAllFrom("reminder"), connection);
        std::vector<std::string> entries;
        birthdays::scan(rows, kToday, entries);
        found = entries.size();
    }
    state.counters["found"] = static_cast<double>(found);
}

// The same work done by hand: read three columns, compare month and day, build the entry and sort.
// Its "found" counter can be held against the one of birthdayScan.
void bareBirthdayScan(benchmark::State& state, const ProgramFolder& folder) {
    const bench::BareDatabase db = bench::openBare(folder.database());
    const BareStatement scan = bench::prepareBare(db.get(), "SELECT RecNo, Name, DOB FROM reminder");
    std::size_t found = 0;
    for (auto _ : state) {
        std::vector<std::string> entries;
        while (sqlite3_step(scan.get()) == SQLITE_ROW) {
            const auto* dob = reinterpret_cast<const char*>(sqlite3_column_text(scan.get(), 2));
            // A missing date, or one too short for year, month and day, is passed over; the
            // offsets below need ten characters.
            if (!dob || std::strlen(dob) < 10) continue;
            // In 1990-12-22 the month starts at 5 and the day at 8. The conversion stops at the
            // dash, giving 12 and 22.
            if (std::atoi(dob + 5) != kToday.month || std::atoi(dob + 8) != kToday.day) continue;
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(scan.get(), 1));
            // The record number, a full stop, three spaces and the name, which is empty when the
            // column is null.
            entries.push_back(std::to_string(sqlite3_column_int64(scan.get(), 0)) + ".   " + (name ? name : ""));
        }
        sqlite3_reset(scan.get());
        birthdays::sortEntries(entries);
        found = entries.size();
    }
    state.counters["found"] = static_cast<double>(found);
}

// ---- (d) search

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Search pressed on the window shown, and the event loop run until the listing is complete:
// the time is all the UI thread's work for it, "longest_ms" its longest stretch away from
// the event loop.
void searchFor(benchmark::State& state, const ProgramFolder& folder, const QString& what) {
    // The window is built, loaded and shown before the loop, and the same text is searched again
    // in each iteration.
    const records::form1& records = recordsWindow(folder);
    folder.select();
    search::form6 window(records, folder.settings());
    window.Load();
    window.show();
    window.Text1->setText(what);
    double longest = 0;
    for (auto _ : state) {
        // Measures each stretch by itself: first the click's own work, then one pass of the event
        // loop after another. Stretches of 4, 9 and 6 ms add 19 to the time but give 9 as the
        // longest.
        auto start = std::chrono::steady_clock::now();
        window.Command1_Click();
        longest = std::max(longest, millisecondsSince(start));
        // The listing is completed by events, so it would not advance unless they were processed
        // here.
        while (window.listing()) {
            start = std::chrono::steady_clock::now();
            QCoreApplication::processEvents();
            longest = std::max(longest, millisecondsSince(start));
        }
    }
    state.counters["longest_ms"] = longest;
    // An empty Label1 after the loop means that no result was announced.
    if (window.Label1->text().isEmpty()) state.SkipWithError("the search did not complete");
}

// The yardstick for the searches and for the vCard export: every column of every row read once,
// with the row count checked.
void bareFullScan(benchmark::State& state, const ProgramFolder& folder) {
    const bench::BareDatabase db = bench::openBare(folder.database());
    const BareStatement scan = bench::prepareBare(db.get(), "SELECT * FROM reminder");
    for (auto _ : state)
        if (!rowsSeen(state, bench::scanAll(scan.get()), folder.rows())) break;
}

// ---- (e) Add New + Update, Delete

std::vector<data::Value> newContact(long recNo) {
    return {data::Value(static_cast<std::int64_t>(recNo)), "NEW PERSON", "1990-06-15", "36", "MALE",
            "020-555123", "9876501234", "1 NEW ROAD", "PUNE", "INDIA", "new.person@example.com",
            "No Webpage", "Mr."};
}

// Sets all thirteen fields between addNew and update, which is when the row is written.
void addOne(data::Recordset& rs, long recNo) {
    rs.addNew();
    const std::vector<data::Value> columns = newContact(recNo);
    for (int i = 0; i < 13; ++i) rs.setField(i, columns[i]);
    rs.update();
}

// Uses a handle of its own, so the recordset under test is not involved in the clearing up.
void removeRecNo(const ProgramFolder& folder, long recNo) {
    const bench::BareDatabase db = bench::openBare(folder.database());
    bench::execBare(db.get(), "DELETE FROM reminder WHERE RecNo = " + std::to_string(recNo));
}

void addAndUpdate(benchmark::State& state, const ProgramFolder& folder) {
    const data::Connection connection = folder.connect();
    data::Recordset rs;
    rs.open(modes::selectAllFrom("reminder"), connection);
    // One above the highest number the generator gave, and free again after each removal.
    const long recNo = folder.rows() + 1;
    for (auto _ : state) {
        addOne(rs, recNo);
        // The added row is taken out between timings, so each iteration adds to a table of the
        // same size.
        state.PauseTiming();
        removeRecNo(folder, recNo);
        state.ResumeTiming();
    }
}

void deleteOne(benchmark::State& state, const ProgramFolder& folder) {
    const data::Connection connection = folder.connect();
    data::Recordset rs;
    rs.open(modes::selectAllFrom("reminder"), connection);
    const long recNo = folder.rows() + 1;
    for (auto _ : state) {
        state.PauseTiming();
        // Each round needs a row of its own to delete. It has the highest row id, so moveLast
        // makes it the current record, the one remove() acts on.
        addOne(rs, recNo);
        rs.moveLast();
        state.ResumeTiming();
        rs.remove();
    }
}

void bareInsertOne(benchmark::State& state, const ProgramFolder& folder) {
    const bench::BareDatabase db = bench::openBare(folder.database());
    // Only the record number is bound, the other twelve values being part of the statement. With
    // no transaction begun, each insert commits by itself.
    const BareStatement insert = bench::prepareBare(
        db.get(), "INSERT INTO reminder VALUES (?1, 'NEW PERSON', '1990-06-15', '36', 'MALE', '020-555123',"
                  " '9876501234', '1 NEW ROAD', 'PUNE', 'INDIA', 'new.person@example.com', 'No Webpage', 'Mr.')");
    const long recNo = folder.rows() + 1;
    for (auto _ : state) {
        sqlite3_bind_int64(insert.get(), 1, recNo);
        // The loop is left before the timer is touched, as a pause after an error is not allowed.
        if (sqlite3_step(insert.get()) != SQLITE_DONE) {
            state.SkipWithError(sqlite3_errmsg(db.get()));
            break;
        }
        sqlite3_reset(insert.get());
        state.PauseTiming();
        bench::execBare(db.get(), "DELETE FROM reminder WHERE RecNo = " + std::to_string(recNo));
        state.ResumeTiming();
    }
}

void bareDeleteOne(benchmark::State& state, const ProgramFolder& folder) {
    const bench::BareDatabase db = bench::openBare(folder.database());
    const std::string recNo = std::to_string(folder.rows() + 1);
    // Deletes by row id, while the row was added by record number; the id is therefore read right
    // after the insert.
    const BareStatement remove = bench::prepareBare(db.get(), "DELETE FROM reminder WHERE rowid = ?1");
    for (auto _ : state) {
        state.PauseTiming();
        // Adding the row again is kept out of the time, so that one delete is what gets measured.
        bench::execBare(db.get(), "INSERT INTO reminder (RecNo, Name) VALUES (" + recNo + ", 'NEW PERSON')");
        const std::int64_t id = sqlite3_last_insert_rowid(db.get());
        state.ResumeTiming();
        sqlite3_bind_int64(remove.get(), 1, id);
        sqlite3_step(remove.get());
        sqlite3_reset(remove.get());
    }
}

// ---- (f) import and export of every card

void exportCards(benchmark::State& state, const ProgramFolder& folder) {
    const data::Connection connection = folder.connect();
    data::ContactTable table(connection, "reminder");
    table.giveEveryRowAUid();  // the first export's one-off work, kept from then on
    exchange::Options options;
    options.currentYear = kYear;
    for (auto _ : state) {
        // The cards are formatted and then discarded, which leaves the disk out of the
        // measurement.
        std::ofstream out("/dev/null");
        const exchange::Summary summary = exchange::exportContacts(table, out, exchange::Format::VCard, options);
        benchmark::DoNotOptimize(&summary);
    }
}

void emptyPersonal(const ProgramFolder& folder) {
    const bench::BareDatabase db = bench::openBare(folder.database());
    bench::execBare(db.get(), "DELETE FROM personal");
}

void importCards(benchmark::State& state, const ProgramFolder& folder) {
    folder.cards();  // made, untimed
    emptyPersonal(folder);
    // The connection is a temporary that lives until this call has returned. The function is found
    // in namespace bench through its arguments.
    importCardsIntoPersonal(state, folder, folder.connect(), [&] { emptyPersonal(folder); });
}

// Writes as many rows as the import does, in a single transaction, but with made-up texts and no
// cards to parse.
void bareInsertAll(benchmark::State& state, const ProgramFolder& folder) {
    const bench::BareDatabase db = bench::openBare(folder.database());
    bench::execBare(db.get(), "DELETE FROM personal");
    const BareStatement insert =
        bench::prepareBare(db.get(), "INSERT INTO personal VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)");
    for (auto _ : state) {
        bench::execBare(db.get(), "BEGIN IMMEDIATE");
        for (long n = 1; n <= folder.rows(); ++n) {
            // Twelve texts for the columns after the record number, built inside the timing. For
            // row 1 the mobile number is 9000000001.
            const std::string texts[] = {"PERSON " + std::to_string(n), "1980-01-01", "46", "MALE",
                                         "020-" + std::to_string(n), std::to_string(9'000'000'000LL + n),
                                         std::to_string(n) + " HIGH STREET", "PUNE", "INDIA",
                                         "person" + std::to_string(n) + "@example.com", "No Webpage", "Mr."};
            sqlite3_bind_int64(insert.get(), 1, n);
            // The first parameter holds the number, so the texts take 2 to 13. SQLite has to copy
            // them, because the array is gone at the end of each round while the bindings stay.
            for (int c = 0; c < 12; ++c) sqlite3_bind_text(insert.get(), c + 2, texts[c].c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert.get());
            sqlite3_reset(insert.get());
        }
        bench::execBare(db.get(), "COMMIT");
        // The next round inserts the same numbers, so the table is emptied first, untimed.
        state.PauseTiming();
        bench::execBare(db.get(), "DELETE FROM personal");
        state.ResumeTiming();
    }
}

// ---- (f2) two-way sync with a vdir

namespace fs = std::filesystem;

// The one place that names the folder; the syncs, the changes and the listing all go through it.
fs::path syncFolder(const ProgramFolder& folder) { return folder.folder() / "sync-vdir"; }

exchange::SyncOptions syncOptions(const ProgramFolder& folder) {
    exchange::SyncOptions options;
    options.exchange.currentYear = kYear;
    options.conflictsFolder = folder.folder() / "sync-conflicts";
    return options;
}

// Makes the next sync a first one: neither the database nor the disk keeps a trace of earlier
// ones. Callers create the folder again themselves.
void forgetSyncs(const ProgramFolder& folder) {
    const bench::BareDatabase db = bench::openBare(folder.database());
    for (const char* table : {"quillory_sync", "quillory_sync_cards", "quillory_sync_folders"})
        bench::execBare(db.get(), std::string("DROP TABLE IF EXISTS ") + table);
    // With an error code the removal reports failure without throwing; a folder that is not there
    // is no error.
    std::error_code ec;
    fs::remove_all(syncFolder(folder), ec);
}

// The first sync with an empty folder: every contact written, beside the vdir export.
void firstSync(benchmark::State& state, const ProgramFolder& folder) {
    const data::Connection connection = folder.connect();
    data::ContactTable table(connection, "reminder");
    for (auto _ : state) {
        state.PauseTiming();
        // Runs in every iteration, since a second sync over the same state would have nothing to
        // write.
        forgetSyncs(folder);
        fs::create_directory(syncFolder(folder));
        state.ResumeTiming();
        const exchange::SyncSummary summary = exchange::syncVdir(table, syncFolder(folder), syncOptions(folder));
        // Anything less than one card per contact would make the time meaningless, so it ends the
        // benchmark.
        if (summary.addedToFolder != folder.rows()) {
            state.SkipWithError("not every contact was written");
            break;
        }
    }
}

void exportToEmptyVdir(benchmark::State& state, const ProgramFolder& folder) {
    const data::Connection connection = folder.connect();
    data::ContactTable table(connection, "reminder");
    exchange::Options options;
    options.currentYear = kYear;
    // A folder apart from the synced one, so that this benchmark does not disturb the state of the
    // syncs.
    const fs::path vdir = folder.folder() / "export-vdir";
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ec;
        // Removed before each export, so that every card is written anew.
        fs::remove_all(vdir, ec);
        state.ResumeTiming();
        const exchange::Summary summary = exchange::exportVdir(table, vdir, options);
        benchmark::DoNotOptimize(&summary);
    }
}

// Ten contacts changed in the register and ten cards in the folder since the last sync.
void changeBothSides(const ProgramFolder& folder, long round) {
    const bench::BareDatabase db = bench::openBare(folder.database());
    // Spreads the changes and keeps the two sides apart. With 1000 rows the step is 50: the
    // register changes rows 1, 51 and on to 451, the folder the cards of rows 502, 552 and on to
    // 952. No contact changes on both sides, so no conflict arises.
    const long step = folder.rows() / 20;
    // The ten updates commit together, before the cards are looked up.
    bench::execBare(db.get(), "BEGIN IMMEDIATE");
    for (long i = 0; i < 10; ++i)
        bench::execBare(db.get(), "UPDATE reminder SET Phone = '030-' || abs(random()) WHERE rowid = " +
                                      std::to_string(1 + i * step));  // new at every run of the benchmark
    bench::execBare(db.get(), "COMMIT");
    // Finds the card file of a contact: its row gives the UID, and the UID gives the file name
    // that the last sync recorded.
    const BareStatement files = bench::prepareBare(
        db.get(), "SELECT s.file FROM quillory_sync s JOIN quillory_uid u ON u.uid = s.uid "
                  "WHERE u.tbl = 'reminder' AND u.row = ?1");  // the one folder synced
    for (long i = 0; i < 10; ++i) {
        sqlite3_bind_int64(files.get(), 1, 2 + (10 + i) * step);
        // A contact without a recorded file is passed over; the count check in incrementalSync
        // would then notice the missing change.
        if (sqlite3_step(files.get()) == SQLITE_ROW) {
            const fs::path card = syncFolder(folder) / reinterpret_cast<const char*>(sqlite3_column_text(files.get(), 0));
            std::ifstream in(card, std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // The line break in front makes sure that the property starts a line. The searched
            // text is 8 characters long, so position plus 8 is where the address begins.
            const std::size_t email = text.find("\r\nEMAIL:");
            if (email != std::string::npos) text.insert(email + 8, "r" + std::to_string(round) + "-");
            // The temporary stream closes at the end of this statement, so the card is fully
            // written before the sync reads it.
            std::ofstream(card, std::ios::binary | std::ios::trunc) << text;
        }
        sqlite3_reset(files.get());
    }
}

void incrementalSync(benchmark::State& state, const ProgramFolder& folder) {
    const data::Connection connection = folder.connect();
    data::ContactTable table(connection, "reminder");
    // One full sync from a clean state, untimed, gives the later ones something to compare with.
    // The synced folder stays on disk afterwards, and listAndStat reads it.
    forgetSyncs(folder);
    fs::create_directory(syncFolder(folder));
    exchange::syncVdir(table, syncFolder(folder), syncOptions(folder));
    // Counts up across iterations, so that no round writes the same prefix twice.
    long round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        changeBothSides(folder, ++round);
        state.ResumeTiming();
        const exchange::SyncSummary summary = exchange::syncVdir(table, syncFolder(folder), syncOptions(folder));
        // Exactly ten each way: fewer means that a change was missed, more that unchanged contacts
        // were touched.
        if (summary.updatedInFolder != 10 || summary.updatedInTable != 10) {
            state.SkipWithError(("not ten changes each way: " + exchange::syncReport(summary)).c_str());
            break;
        }
    }
}

// What any look at the folder costs: its names read and each file's status.
void listAndStat(benchmark::State& state, const ProgramFolder& folder) {
    // Depends on the folder incrementalSync leaves behind, and so on being registered after it.
    for (auto _ : state) {
        DIR* dir = ::opendir(syncFolder(folder).c_str());
        long files = 0;
        struct stat st {};
        // The entries for the folder itself and its parent are counted too, so 1000 cards give at
        // least 1002. The check below therefore asks for no fewer than the row count, not for
        // equality.
        while (const dirent* entry = ::readdir(dir))
            if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) ++files;
        ::closedir(dir);
        if (files < folder.rows()) {
            state.SkipWithError("the folder was not synced");
            break;
        }
    }
}

// ---- (g) login and change of password

constexpr const char* kPasswords[] = {"river2468", "stone1357"};

// Sets the stored value to the one from which changePassword starts with an empty old password.
// The login and password benchmarks begin and end with it, so they do not affect each other.
void forgetPassword(const ProgramFolder& folder) {
    const bench::BareDatabase db = bench::openBare(folder.database());
    bench::execBare(db.get(), "UPDATE pass SET Password = 'QZ'");
}

// The change-password window, OK pressed: from `old` ("" when none is set) to `next`.
void changePassword(const ProgramFolder& folder, const char* old, const char* next) {
    // A new window for each change, so building and loading it is part of the time. The new
    // password goes into two fields, which must agree.
    personal::Form7 window(folder.settings());
    window.Load();
    window.Text1->setText(QString::fromUtf8(old));
    window.Text2->setText(QString::fromUtf8(next));
    window.Text3->setText(QString::fromUtf8(next));
    window.Command1->click();
}

void changeOfPassword(benchmark::State& state, const ProgramFolder& folder) {
    forgetPassword(folder);
    // The loop needs a known old password, so the first one is set before the timing starts.
    changePassword(folder, "", kPasswords[0]);
    int now = 0;
    for (auto _ : state) {
        // Alternates between the two passwords: from the first to the second, then back. The old
        // one typed is the one the previous round stored, so each iteration makes a real change.
        changePassword(folder, kPasswords[now], kPasswords[1 - now]);
        now = 1 - now;
    }
    forgetPassword(folder);
}

void bareChangeOfPassword(benchmark::State& state, const ProgramFolder& folder) {
    const bench::BareDatabase db = bench::openBare(folder.database());
    const BareStatement read = bench::prepareBare(db.get(), "SELECT Password FROM pass");
    const BareStatement write = bench::prepareBare(db.get(), "UPDATE pass SET Password = ?1");
    int now = 0;
    for (auto _ : state) {
        sqlite3_step(read.get());
        benchmark::DoNotOptimize(bench::copyRow(read.get()));
        sqlite3_reset(read.get());
        // The text needs no copy, as the array of passwords lasts as long as the program.
        sqlite3_bind_text(write.get(), 1, kPasswords[now], -1, SQLITE_STATIC);
        sqlite3_step(write.get());
        sqlite3_reset(write.get());
        now = 1 - now;
    }
    bench::execBare(db.get(), "UPDATE pass SET Password = 'QZ'");
}

// Label45 holds the mode, 10 for public and 11 for personal, and Load then reads the table that
// belongs to it. Label and title are set first for that reason.
void backToPublicMode(records::form1& records) {
    records.Label45->setText(QStringLiteral("10"));
    records.setWindowTitle(QStringLiteral("Public Quillory !"));
    records.Load();
}

// The login window, the password typed and OK pressed: personal mode's table is loaded.
void login(benchmark::State& state, const ProgramFolder& folder) {
    forgetPassword(folder);
    changePassword(folder, "", kPasswords[0]);
    // A records window of its own and not the shared one, because a login switches it to personal
    // mode.
    records::form1 records(folder.settings());
    records.showWindow();
    for (auto _ : state) {
        personal::Form2 window(records, folder.settings());
        window.Load();
        window.txtPass->setText(QString::fromUtf8(kPasswords[0]));
        window.cmdOK->click();
        state.PauseTiming();
        // The mode label tells whether the login went through, and it is read while the timer is
        // paused.
        if (records.Label45->text() != QLatin1String("11")) {
            state.SkipWithError("the login was refused");
            break;
        }
        // Every login has to start from public mode. The login window itself is destroyed after
        // the timer resumes, so closing it is included.
        backToPublicMode(records);
        state.ResumeTiming();
    }
    forgetPassword(folder);
}

// The two reads a login cannot do without: the stored password and the first personal record.
void bareLogin(benchmark::State& state, const ProgramFolder& folder) {
    const bench::BareDatabase db = bench::openBare(folder.database());
    const BareStatement read = bench::prepareBare(db.get(), "SELECT Password FROM pass");
    const BareStatement first = bench::prepareBare(db.get(), "SELECT * FROM personal ORDER BY rowid LIMIT 1");
    for (auto _ : state) {
        for (sqlite3_stmt* statement : {read.get(), first.get()}) {
            // The personal table may be empty, and a row is copied only when there is one.
            if (sqlite3_step(statement) == SQLITE_ROW) benchmark::DoNotOptimize(bench::copyRow(statement));
            sqlite3_reset(statement);
        }
    }
}

// ---- (h) the deleted records window

QString lastMessage() {
    // Only the quiet shell keeps its messages; with another one the answer is an empty string.
    const auto* quiet = dynamic_cast<const bench::BenchShell*>(&toolkit::shell());
    return quiet ? quiet->lastMessage() : QString();
}

// As many deleted records of the public table as it has contacts, copies of them, made once
// and kept with the folder. The layer makes its table at the first delete: one row is added,
// deleted and removed for good to have it.
void keepDeletedCopies(const ProgramFolder& folder) {
    // Safe to call before each run of the benchmark: it adds nothing once enough records are
    // there.
    const bench::BareDatabase db = bench::openBare(folder.database());
    if (!bench::hasBareTable(db.get(), "quillory_deleted")) {
        const data::Connection connection = folder.connect();
        data::Recordset rs;
        rs.open(modes::selectAllFrom("reminder"), connection);
        addOne(rs, folder.rows() + 1);
        rs.moveLast();
        // Deleting through the layer is what creates the table; the record this leaves is then
        // removed for good, so that only copies remain.
        rs.remove();
        data::DeletedRecords deleted(connection, "reminder");
        deleted.removeForGood(deleted.list(std::nullopt, 1).at(0).id);
    }
    const BareStatement count =
        bench::prepareBare(db.get(), "SELECT count(*) FROM quillory_deleted WHERE tbl='reminder'");
    sqlite3_step(count.get());
    // At least as many as contacts is enough. With fewer, a full copy of the table is added to
    // what is there, so the total can end above the row count.
    if (sqlite3_column_int64(count.get(), 0) >= folder.rows()) return;
    // Copies the whole table in one statement, with the same time of deletion and no UID for every
    // record. Going through the layer would take a delete per row.
    bench::execBare(db.get(), "INSERT INTO quillory_deleted (tbl,deleted,uid,RecNo,Name,DOB,Age,Sex,Phone,Mobile,"
                              "Address,City,Country,Email,Webpage,Category) SELECT 'reminder','2026-12-01T10:00:00Z',"
                              "NULL,RecNo,Name,DOB,Age,Sex,Phone,Mobile,Address,City,Country,Email,Webpage,Category "
                              "FROM reminder");
}

// Record > Deleted Records...: the window made, its Load, and shown with the list laid out.
void deletedRecordsWindow(benchmark::State& state, const ProgramFolder& folder) {
    keepDeletedCopies(folder);
    records::form1& records = recordsWindow(folder);
    folder.select();
    int listed = 0;
    for (auto _ : state) {
        deleted::DeletedRecordsWindow window(records, folder.settings());
        // The message the window would have shown the user becomes part of the benchmark's error.
        if (!window.Load()) {
            state.SkipWithError(("the window did not open: " + lastMessage().toStdString()).c_str());
            break;
        }
        window.show();
        // Lets the pending show and layout events run, so that the time includes the window as it
        // appears.
        QCoreApplication::processEvents();
        // The rows the list's model holds at that moment, reported beside the time.
        listed = window.List1->model()->rowCount();
    }
    state.counters["listed"] = listed;
}

// What a window that read every deleted record before it opened would wait for at least.
void bareDeletedScan(benchmark::State& state, const ProgramFolder& folder) {
    const bench::BareDatabase db = bench::openBare(folder.database());
    const BareStatement scan = bench::prepareBare(
        db.get(), "SELECT id,deleted,RecNo,Name FROM quillory_deleted WHERE tbl='reminder' ORDER BY id DESC");
    for (auto _ : state) benchmark::DoNotOptimize(bench::scanAll(scan.get()));
}

// ---- registration

using Work = std::function<void(benchmark::State&, const ProgramFolder&)>;

// A data layer, exchange or set-up failure is this benchmark's error; the run goes on.
void reportingFailure(benchmark::State& state, const std::function<void()>& work) {
    // Lets the failure of one benchmark end that benchmark alone. Exceptions outside these two
    // handlers still go through.
    try {
        work();
    } catch (const data::Error& e) {
        state.SkipWithError(e.what());
    } catch (const std::runtime_error& e) {  // exchange::Error, a folder that cannot be made
        state.SkipWithError(e.what());
    }
}

// Registers an operation and, when there is one, its bare counterpart under the same name with
// /bare at the end. Nothing is run here and no folder is made.
void add(long rows, const std::string& operation, const Work& work, const Work& bare) {
    const std::string name = std::to_string(rows) + "/" + operation;
    // Holds copies of the size and the work, since it is called after this function has returned.
    // The folder is fetched at that time, so a size whose benchmarks are filtered out is never
    // generated.
    const auto run = [rows, work](benchmark::State& state) {
        reportingFailure(state, [&] {
            const ProgramFolder& folder = ProgramFolder::of(rows);
            // The benchmarks of several sizes share one process, so the registry is pointed at the
            // right folder before each.
            folder.select();
            work(state, folder);
        });
    };
    // Wall-clock time, because waiting for the disk or for another process is part of what the
    // user waits for.
    benchmark::RegisterBenchmark(name.c_str(), run)->Unit(benchmark::kMillisecond)->MinTime(0.2)->UseRealTime();
    if (!bare) return;
    const auto runBare = [rows, bare](benchmark::State& state) {
        // The folder is not selected here: a bare counterpart that needs no registry works on the
        // database file directly.
        reportingFailure(state, [&] { bare(state, ProgramFolder::of(rows)); });
    };
    benchmark::RegisterBenchmark((name + "/bare").c_str(), runBare)
        ->Unit(benchmark::kMillisecond)->MinTime(0.2)->UseRealTime();
}

// The order of these calls is the order of the runs, and some depend on it: the folder listing
// reads what the incremental sync before it has left on disk.
void addAll(long rows) {
    using namespace std::placeholders;
    add(rows, "Load", loadWindow, bareRowIdScan);
    // Both sides are bare scans; their ratio shows what keeping to the table's own order costs by
    // itself.
    add(rows, "Row-id scan in row-id order", bareRowIdOrderScan, bareRowIdScan);
    add(rows, "First", std::bind(moveFirstOrLast, _1, _2, false), std::bind(bareFirstOrLast, _1, _2, false));
    add(rows, "Last", std::bind(moveFirstOrLast, _1, _2, true), std::bind(bareFirstOrLast, _1, _2, true));
    const std::pair<Where, const char*> places[] = {
        {Where::First, "first"}, {Where::Middle, "middle"}, {Where::Last, "last"}};
    for (auto [where, place] : places) {
        add(rows, std::string("Next+Previous at ") + place, std::bind(nextAndPrevious, _1, _2, where),
            std::bind(bareNextAndPrevious, _1, _2, where));
    }
    for (auto [where, place] : places) {
        add(rows, std::string("movefields at ") + place, std::bind(display, _1, _2, where),
            std::bind(bareDisplay, _1, _2, where));
    }
    add(rows, "Birthdays: scan", birthdayScan, bareBirthdayScan);
    add(rows, "Birthdays: reminder program", reminderProgram, bareBirthdayScan);
    add(rows, "Birthdays: reminder window", reminderWindow, bareBirthdayScan);
    add(rows, "Search *", std::bind(searchFor, _1, _2, QStringLiteral("*")), bareFullScan);
    // Searches for the number of the middle contact, which exists in a table of any of the default
    // sizes.
    add(rows, "Search by number", std::bind(searchFor, _1, _2, QString::number(rows / 2)), bareFullScan);
    add(rows, "Add New + Update", addAndUpdate, bareInsertOne);
    add(rows, "Delete", deleteOne, bareDeleteOne);
    add(rows, "Export vCard", exportCards, bareFullScan);
    add(rows, "Import vCard", importCards, bareInsertAll);
    if (rows <= 100'000) {  // one file per contact
        add(rows, "Sync vdir: first", firstSync, exportToEmptyVdir);
        add(rows, "Sync vdir: 10 changes each side", incrementalSync, listAndStat);
    }
    add(rows, "Login", login, bareLogin);
    add(rows, "Change of password", changeOfPassword, bareChangeOfPassword);
    add(rows, "Deleted Records window", deletedRecordsWindow, bareDeletedScan);
    bench::addFindBenchmarks(rows, add);
}

// "--sizes=1000,100000" picks the table sizes; all three by default.
std::vector<long> takeSizes(int& argc, char** argv) {
    // The defaults stay unless the option is found, and only its first occurrence is taken.
    std::vector<long> sizes{1'000, 100'000, 1'000'000};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // True only when the argument begins with the option's name, as the search is allowed to
        // match at position 0 alone.
        if (arg.rfind("--sizes=", 0) != 0) continue;
        sizes.clear();
        // The option's name is 8 characters long. What remains, say 1000,100000, is split at the
        // commas into 1000 and 100000.
        std::stringstream list(arg.substr(8));
        for (std::string size; std::getline(list, size, ',');) sizes.push_back(std::stol(size));
        // Moves the later arguments one place down and shortens the count, so that the benchmark
        // library does not reject an option it does not know.
        for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
        --argc;
        break;
    }
    return sizes;
}

}  // namespace

// The platform is set before Qt starts and gives way to one already in the environment. Qt takes
// its own arguments first, then the sizes are taken, and the benchmark library gets the rest.
int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    // Stands before any window is made and outlives them all, as the windows' messages go to it.
    const bench::BenchShell shell;
    for (long rows : takeSizes(argc, argv)) addAll(rows);
    benchmark::Initialize(&argc, argv);
    // Arguments that none of the three has taken end the program before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::RatioReport report;
    benchmark::RunSpecifiedBenchmarks(&report);
    // The shared windows go here, while the application and the shell still exist.
    windows().clear();
    benchmark::Shutdown();
    return 0;
}
