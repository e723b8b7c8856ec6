// The cursor over a table of a million contacts, against plain SQLite on the same file.
// Opening a cursor must be instant whatever the table's size; walking it with moveNext
// (or from the last row with movePrevious), reading one column per row, should cost about
// one plain scan of the table.

#include "common/data/connection.h"
#include "common/data/database_file.h"
#include "common/data/recordset.h"
#include "common/registry/registry.h"
#include "tests/support/temp_dir.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr std::int64_t kRows = 1'000'000;
constexpr const char* kPassword = "wexlunod4736";  // the delivered database password
constexpr const char* kQuery = "Select * from reminder";
constexpr int kNameColumn = 1;

struct CloseRaw {
    void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
struct FinalizeRaw {
    void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};
using RawDatabase = std::unique_ptr<sqlite3, CloseRaw>;
using RawStatement = std::unique_ptr<sqlite3_stmt, FinalizeRaw>;

RawDatabase openRaw(const std::filesystem::path& file) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    RawDatabase db(raw);  // a failed open still has to be closed
    if (rc != SQLITE_OK) throw std::runtime_error("cannot open " + file.string());
    return db;
}

RawStatement prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    RawStatement statement(raw);
    if (rc != SQLITE_OK) throw std::runtime_error(std::string("cannot prepare: ") + sqlite3_errmsg(db));
    return statement;
}

void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        throw std::runtime_error(std::string(sql) + ": " + sqlite3_errmsg(db));
    }
}

// Contacts as the records window writes them, all in one transaction.
void seedContacts(const std::filesystem::path& file) {
    const RawDatabase db = openRaw(file);
    exec(db.get(), "BEGIN");
    const RawStatement insert = prepare(db.get(),
                                        "INSERT INTO reminder VALUES (?1, ?2, '1980-01-01', '44', 'MALE',"
                                        " '0123-456789', '9876543210', '12 MAIN STREET', 'PUNE', 'INDIA', ?3,"
                                        " 'No Webpage', 'Mr.')");
    for (std::int64_t n = 1; n <= kRows; ++n) {
        const std::string name = "PERSON " + std::to_string(n);
        const std::string email = "person" + std::to_string(n) + "@example.com";
        sqlite3_bind_int64(insert.get(), 1, n);
        sqlite3_bind_text(insert.get(), 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert.get(), 3, email.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(insert.get()) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db.get()));
        sqlite3_reset(insert.get());
    }
    exec(db.get(), "COMMIT");
}

// A delivered file whose public table holds a million contacts, registered as data source
// "reminder" in a registry file of its own. Made once per process, removed at exit.
class MillionContacts {
public:
    static const MillionContacts& file() {
        static const MillionContacts instance;
        return instance;
    }

    const std::filesystem::path& database() const { return database_; }

    data::Connection connect() const {
        data::Connection connection(registry_);
        connection.open("Provider=MSDASQL.1;Persist Security Info=False;Data Source=reminder;password=" +
                        std::string(kPassword) + ";");
        return connection;
    }

private:
    MillionContacts() {
        data::createDatabaseFile(database_, kPassword);
        seedContacts(database_);
        const registry::Registry store(registry_);
        const registry::Key key = store.createKey("SOFTWARE\\ODBC\\ODBC.INI\\reminder");
        key.setValue("DBQ", registry::Value::text(database_.string()));
        key.setValue("Driver", registry::Value::text("/usr/lib/odbcjt32.dll"));
    }

    testing_support::TempDir dir_;
    std::filesystem::path database_ = dir_ / "address.mdb";
    std::filesystem::path registry_ = dir_ / "registry.reg";
};

void countRows(benchmark::State& state, std::int64_t rows) {
    if (rows != kRows) state.SkipWithError("the walk did not see every row");
}

// What the records window's Load does: open the cursor and show the first row.
void BM_CursorOpen(benchmark::State& state) {
    const data::Connection connection = MillionContacts::file().connect();
    for (auto _ : state) {
        data::Recordset rs;
        rs.open(kQuery, connection);
        std::string name = rs.field(kNameColumn).text();
        benchmark::DoNotOptimize(name.data());
    }
}
BENCHMARK(BM_CursorOpen)->Unit(benchmark::kMicrosecond);

void BM_CursorWalkForward(benchmark::State& state) {
    const data::Connection connection = MillionContacts::file().connect();
    for (auto _ : state) {
        data::Recordset rs;
        rs.open(kQuery, connection);
        std::int64_t rows = 0;
        for (; !rs.eof(); rs.moveNext(), ++rows) {
            std::string name = rs.field(kNameColumn).text();
            benchmark::DoNotOptimize(name.data());
        }
        countRows(state, rows);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CursorWalkForward)->Unit(benchmark::kMillisecond);

void BM_CursorWalkBackward(benchmark::State& state) {
    const data::Connection connection = MillionContacts::file().connect();
    for (auto _ : state) {
        data::Recordset rs;
        rs.open(kQuery, connection);
        std::int64_t rows = 0;
        for (rs.moveLast(); !rs.bof(); rs.movePrevious(), ++rows) {
            std::string name = rs.field(kNameColumn).text();
            benchmark::DoNotOptimize(name.data());
        }
        countRows(state, rows);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CursorWalkBackward)->Unit(benchmark::kMillisecond);

// The moves alone, no column read: the share of a walk that the row ids cost.
void BM_CursorMovesOnly(benchmark::State& state) {
    const data::Connection connection = MillionContacts::file().connect();
    for (auto _ : state) {
        data::Recordset rs;
        rs.open(kQuery, connection);
        std::int64_t rows = 0;
        for (; !rs.eof(); rs.moveNext()) ++rows;
        countRows(state, rows);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CursorMovesOnly)->Unit(benchmark::kMillisecond);

// The yardstick: one statement over the whole table, the same column copied out per row.
void plainScan(benchmark::State& state, const char* sql) {
    const RawDatabase db = openRaw(MillionContacts::file().database());
    const RawStatement scan = prepare(db.get(), sql);
    for (auto _ : state) {
        std::int64_t rows = 0;
        while (sqlite3_step(scan.get()) == SQLITE_ROW) {
            std::string name(reinterpret_cast<const char*>(sqlite3_column_text(scan.get(), kNameColumn)));
            benchmark::DoNotOptimize(name.data());
            ++rows;
        }
        sqlite3_reset(scan.get());
        countRows(state, rows);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The yardstick of a program that reads whole records: every column copied out per row.
void BM_PlainScanEveryColumn(benchmark::State& state) {
    const RawDatabase db = openRaw(MillionContacts::file().database());
    const RawStatement scan = prepare(db.get(), "SELECT * FROM reminder ORDER BY rowid");
    const int columns = sqlite3_column_count(scan.get());
    for (auto _ : state) {
        std::int64_t rows = 0;
        while (sqlite3_step(scan.get()) == SQLITE_ROW) {
            for (int column = 0; column < columns; ++column) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(scan.get(), column));
                std::string value(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(scan.get(), column)));
                benchmark::DoNotOptimize(value.data());
            }
            ++rows;
        }
        sqlite3_reset(scan.get());
        countRows(state, rows);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PlainScanEveryColumn)->Unit(benchmark::kMillisecond);

void BM_PlainScanForward(benchmark::State& state) { plainScan(state, "SELECT * FROM reminder ORDER BY rowid"); }
BENCHMARK(BM_PlainScanForward)->Unit(benchmark::kMillisecond);

void BM_PlainScanBackward(benchmark::State& state) {
    plainScan(state, "SELECT * FROM reminder ORDER BY rowid DESC");
}
BENCHMARK(BM_PlainScanBackward)->Unit(benchmark::kMillisecond);

}  // namespace
