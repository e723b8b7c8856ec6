/*
 * Registers the find-index benchmarks for one table size, pairing nearly each operation of the
 * data layer with a cheaper or index-free counterpart over the same database file. Work reaches
 * that file two ways: through the folder's data layer connection, and through bare SQLite handles
 * opened beside it. Since the benchmarks share the folder, each one first puts the index into the
 * state it needs, by making or dropping it outside the timing. The list of typed texts feeds both
 * the in-process finds and the runs of the command-line program.
 */
#include "bench/find_bench.h"

#include "bench/bare_sqlite.h"
#include "common/data/connection.h"
#include "common/data/contact_finder.h"
#include "common/data/contact_table.h"
#include "exchange/exchange.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace bench {
namespace {

// It is the finder's limit and the bare query's LIMIT alike, so that both sides stop after the
// same number of rows.
constexpr std::size_t kShown = 40;  // rows a find list shows at once
// The name dropIndex composes for the table reminder with an empty part; the bare query both joins
// this table and matches against it.
constexpr const char* kIndex = "quillory_find_reminder";

// The index of the public table made, untimed, before the finds.
void requireIndex(const ProgramFolder& folder) { data::makeFindIndex(folder.connect(), "reminder", [](auto, auto) {}); }

// Removes what the index added to the file for one table. IF EXISTS lets it run when nothing is
// there, so callers need not know the present state. The triggers go before the tables, so that no
// trigger is left behind whose find table is already gone.
void dropIndex(const ProgramFolder& folder, const std::string& table) {
    const BareDatabase db = openBare(folder.database());
    // Three prefixes times three events make nine names; "uid_" with "change_" and the table
    // reminder gives quillory_find_uid_change_reminder.
    for (const char* of : {"", "uid_", "kept_"})
        for (const char* trigger : {"add_", "drop_", "change_"})
            execBare(db.get(), std::string("DROP TRIGGER IF EXISTS quillory_find_") + of + trigger + table);
    // For reminder these are quillory_find_reminder, quillory_find_names_reminder and
    // quillory_find_changed_reminder; the first two are the ones bareRebuild fills again.
    for (const char* part : {"", "names_", "changed_"})
        execBare(db.get(), std::string("DROP TABLE IF EXISTS quillory_find_") + part + table);
}

// The pages in use, in MB: what the file would be once compacted.
double megabytesUsed(const ProgramFolder& folder) {
    const BareDatabase db = openBare(folder.database());
    double pages[3] = {};
    const char* pragmas[] = {"PRAGMA page_count", "PRAGMA freelist_count", "PRAGMA page_size"};
    for (int i = 0; i < 3; ++i) {
        const BareStatement pragma = prepareBare(db.get(), pragmas[i]);
        if (sqlite3_step(pragma.get()) == SQLITE_ROW) pages[i] = static_cast<double>(sqlite3_column_int64(pragma.get(), 0));
    }
    // Free pages stay in the file after a drop, so they are taken off. With 1000 pages, 200 of
    // them free, of 4096 bytes each, the result is 800 * 4096 / 1e6, about 3.28 MB.
    return (pages[0] - pages[1]) * pages[2] / 1e6;
}

// A beginning of an e-mail address as typed: the first seven characters of the middle
// contact's.
std::string emailStart(const ProgramFolder& folder) {
    const BareDatabase db = openBare(folder.database());
    const BareStatement email = prepareBare(db.get(), "SELECT substr(Email, 1, 7) FROM reminder WHERE RecNo=?1");
    // The generator numbers the contacts from 1 to the row count, so half the count is a record
    // that exists: 500 in a folder of 1000.
    sqlite3_bind_int64(email.get(), 1, folder.rows() / 2);
    if (sqlite3_step(email.get()) != SQLITE_ROW) throw std::runtime_error("no middle contact");
    // The text belongs to the statement, and the returned string copies it before the statement is
    // finalized.
    return reinterpret_cast<const char*>(sqlite3_column_text(email.get(), 0));
}

// What is typed: each keystroke of a name, of a number, one that finds nothing, an e-mail.
struct Typed {
    // The label goes into the benchmark's name at registration, while the text is asked for only
    // when the benchmark runs: the e-mail's start has to be read from a folder that may not be
    // made yet.
    std::string label;
    std::function<std::string(const ProgramFolder&)> text;
};

// The order matters to addFindBenchmarks, which picks the text that finds nothing by its index, 9,
// and the e-mail as the last entry. Add new texts with that in mind.
std::vector<Typed> keystrokes() {
    std::vector<Typed> out;
    for (const char* text : {"m", "ma", "mar", "mar l", "mar li", "9", "98", "987", "5550", "zzz"})
        out.push_back({text, [text](const ProgramFolder&) { return std::string(text); }});
    out.push_back({"an e-mail's start", emailStart});
    return out;
}

// The index, the typed text, the connection and the finder are all ready before the loop, so one
// iteration is one find. The counter shows the row count of the last one.
void find(benchmark::State& state, const ProgramFolder& folder, const Typed& typed) {
    requireIndex(folder);
    const std::string text = typed.text(folder);
    const data::Connection connection = folder.connect();
    const data::ContactFinder finder(connection, "reminder");
    std::size_t rows = 0;
    for (auto _ : state) rows = finder.find(text, kShown).size();
    state.counters["rows"] = static_cast<double>(rows);
}

// The bare engine's full-text query of the same words (each a quoted prefix, in any
// field), the rows it matches first, in row order, with no ranking: one statement.
std::string bareQuery(const std::string& text) {
    // Turns "mar li" into "mar"* "li"*, quotes included; terms side by side ask for rows that
    // match them all.
    std::string out, word;
    auto flush = [&] {
        // An empty word adds nothing, so doubled or trailing spaces make no empty term.
        if (!word.empty()) out += (out.empty() ? "\"" : " \"") + word + "\"*";
        word.clear();
    };
    for (const char c : text) {
        if (c == ' ') flush();
        else word += c;
    }
    // The last word has no space after it and would otherwise be lost.
    flush();
    return out;
}

void bareFind(benchmark::State& state, const ProgramFolder& folder, const Typed& typed) {
    requireIndex(folder);
    const std::string query = bareQuery(typed.text(folder));
    const BareDatabase db = openBare(folder.database());
    const BareStatement find = prepareBare(
        db.get(), std::string("SELECT t.rowid, t.RecNo, t.Name, t.Phone, t.Mobile, t.Email, t.City FROM ") + kIndex +
                      " AS f JOIN reminder AS t ON t.rowid=f.rowid WHERE " + kIndex + " MATCH ?1 LIMIT ?2");
    // The two values are bound once, before the loop: a reset of the statement keeps its bindings.
    sqlite3_bind_text(find.get(), 1, query.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(find.get(), 2, kShown);
    for (auto _ : state) benchmark::DoNotOptimize(scanAll(find.get()));
}

// The finder is a local of the loop body, so its destruction is timed with its making. The index
// is there beforehand and its making stays out of the time.
void makeFinder(benchmark::State& state, const ProgramFolder& folder) {
    requireIndex(folder);
    const data::Connection connection = folder.connect();
    for (auto _ : state) data::ContactFinder finder(connection, "reminder");
}

void bareCount(benchmark::State& state, const ProgramFolder& folder) {
    const BareDatabase db = openBare(folder.database());
    const BareStatement count = prepareBare(db.get(), "SELECT count(*) FROM reminder");
    for (auto _ : state) benchmark::DoNotOptimize(scanAll(count.get()));
}

// Each round starts from a file without the index, dropped through a separate handle while the
// timer is paused.
void makeIndex(benchmark::State& state, const ProgramFolder& folder) {
    const data::Connection connection = folder.connect();
    std::int64_t slices = 0;
    double without = 0;
    std::chrono::steady_clock::duration longest{};  // between two words of progress: a window's longest wait
    for (auto _ : state) {
        state.PauseTiming();
        dropIndex(folder, "reminder");
        without = megabytesUsed(folder);
        slices = 0;
        state.ResumeTiming();
        // Taken before the call, so that the work up to the first word of progress counts as a
        // stretch too.
        auto last = std::chrono::steady_clock::now();
        data::makeFindIndex(connection, "reminder", [&](std::int64_t, std::int64_t) {
            const auto now = std::chrono::steady_clock::now();
            // Progress at 5, 30 and 42 ms gives stretches of 5, 25 and 12, so 25 is kept. The
            // maximum runs over every round, while the count of slices starts again in each.
            longest = std::max(longest, now - last);
            last = now;
            ++slices;
        });
    }
    state.counters["slices"] = static_cast<double>(slices);
    state.counters["longest_slice_ms"] = std::chrono::duration<double, std::milli>(longest).count();
    state.counters["file_MB_without"] = without;
    // The last round leaves its index in place, so the size can be read here after the loop.
    state.counters["file_MB_with"] = megabytesUsed(folder);
}

// The engine's own rebuild of both full-text tables from the values they hold.
void bareRebuild(benchmark::State& state, const ProgramFolder& folder) {
    requireIndex(folder);
    const BareDatabase db = openBare(folder.database());
    for (auto _ : state) {
        // One transaction around both tables, so that a round pays for a single commit.
        execBare(db.get(), "BEGIN IMMEDIATE");
        // Writing the word rebuild into the column named like the table is a command to the
        // full-text engine, not a row.
        for (const std::string table : {kIndex, "quillory_find_names_reminder"})
            execBare(db.get(), "INSERT INTO " + table + " (" + table + ") VALUES ('rebuild')");
        execBare(db.get(), "COMMIT");
    }
}

// A word of a shell command, whatever it holds.
std::string shellWord(const std::string& text) {
    // Inside single quotes the shell interprets nothing, so only the quote itself needs care: it
    // closes the word, adds an escaped quote and opens the word again. The text it's becomes
    // 'it'\''s'.
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string quilloryDb() { return shellWord((std::filesystem::path(QUILLORY_BENCH_BIN) / "quillory-db").string()); }

// Times the shell and the program together, with the output thrown away.
void runProcess(benchmark::State& state, const std::string& command) {
    for (auto _ : state) {
        // Its own exit code is its answer ("no address found" is 1, the usage 2); the shell's
        // 127 is a program not found.
        const int status = std::system((command + " > /dev/null 2>&1").c_str());
        // Fails on a shell that could not be started, one ended by a signal, or a program not
        // found. Other exit codes count as a completed run.
        if (status != -1 && !WIFSIGNALED(status) && WEXITSTATUS(status) != 127) continue;
        state.SkipWithError(("cannot run: " + command).c_str());
        break;
    }
}

void queryProcess(benchmark::State& state, const ProgramFolder& folder, const Typed& typed) {
    requireIndex(folder);
    runProcess(state, quilloryDb() + " query " + shellWord(folder.folder().string()) + " " + shellWord(typed.text(folder)));
}

// The baseline for queryProcess: the same shell and program start with next to no work, and no use
// of the folder.
void startUp(benchmark::State& state, const ProgramFolder&) {
    runProcess(state, quilloryDb() + " --help");
}

// ---- the index's cost to an import and a save: with its triggers on the personal table,
// and without

void emptyPersonal(const ProgramFolder& folder, bool indexed) {
    // Leaves the personal table empty and, for the run without the index, free of its triggers and
    // find tables as well.
    const BareDatabase db = openBare(folder.database());
    execBare(db.get(), "DELETE FROM personal");
    if (!indexed) dropIndex(folder, "personal");
}

void importInto(benchmark::State& state, const ProgramFolder& folder, bool indexed) {
    folder.cards();  // made, untimed
    emptyPersonal(folder, indexed);
    const data::Connection connection = folder.connect();
    // The finder itself is discarded at once; the triggers it made stay in the database and act on
    // the import that follows.
    if (indexed) data::ContactFinder(connection, "personal");  // its triggers made
    importCardsIntoPersonal(state, folder, connection, [&] { emptyPersonal(folder, indexed); });
}

// Thirteen values in column order. The saved row is later removed by the id that insert returns,
// not by the number given here.
std::vector<data::Value> newContact() {
    return {data::Value(std::int64_t{-1}), "NEW PERSON", "1990-06-15", "36", "MALE", "020-555123", "9876501234",
            "1 NEW ROAD", "PUNE", "INDIA", "new.person@example.com", "No Webpage", "Mr."};
}

// One contact saved in a transaction of its own, then removed (untimed).
void saveOne(benchmark::State& state, const ProgramFolder& folder, bool indexed) {
    // Another benchmark may have left the index either way, so each variant sets its own state
    // first.
    if (indexed) requireIndex(folder);
    else dropIndex(folder, "reminder");
    const data::Connection connection = folder.connect();
    data::ContactTable table(connection, "reminder");
    for (auto _ : state) {
        // The commit is inside the timing, since the save is not finished without it.
        table.begin();
        const std::int64_t id = table.insert(newContact());
        table.commit();
        state.PauseTiming();
        // The removal has its own transaction and keeps the table at the same size for the next
        // round.
        table.begin();
        table.remove(id);
        table.commit();
        state.ResumeTiming();
    }
}

}  // namespace

// The lambdas hold a copy of the typed text, because they run long after the list made here is
// gone.
void addFindBenchmarks(long rows, const AddBenchmark& add) {
    for (const Typed& typed : keystrokes()) {
        add(rows, "Find \"" + typed.label + "\"", [typed](auto& state, auto& folder) { find(state, folder, typed); },
            [typed](auto& state, auto& folder) { bareFind(state, folder, typed); });
    }
    add(rows, "Finder made", makeFinder, bareCount);
    // The e-mail's start and the text that finds nothing, by their places in keystrokes().
    for (const Typed& typed : {keystrokes().back(), keystrokes()[9]}) {
        add(rows, "quillory-db query \"" + typed.label + "\"",
            [typed](auto& state, auto& folder) { queryProcess(state, folder, typed); }, startUp);
    }
    // Both sides run the same function and differ only in the flag, so their ratio is the cost of
    // keeping the index.
    add(rows, "Save of a contact, find index kept", [](auto& state, auto& folder) { saveOne(state, folder, true); },
        [](auto& state, auto& folder) { saveOne(state, folder, false); });
    add(rows, "Import vCard, find index kept", [](auto& state, auto& folder) { importInto(state, folder, true); },
        [](auto& state, auto& folder) { importInto(state, folder, false); });
    add(rows, "Find index made with progress", makeIndex, bareRebuild);
}

}  // namespace bench
