// The storage settings that let two programs share the file: every connection the programs
// open runs in WAL mode, with synchronous=FULL and a busy timeout, and every write of a save
// runs inside BEGIN IMMEDIATE, while a scan writes nothing at all. The layer hides its
// SQLite handles, so this test stands between it and SQLite: its own sqlite3_open_v2 hands
// each opening on and keeps the handle, to ask it for its settings and trace its statements.

#include "common/birthdays/birthdays.h"
#include "common/data/connection.h"
#include "common/data/modes.h"
#include "common/data/recordset.h"
#include "tests/support/database_fixture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sqlite3.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Opened {
    sqlite3* db;
    std::vector<std::string> statements;  // as traced, in order
};

std::vector<std::unique_ptr<Opened>>& opened() {
    static std::vector<std::unique_ptr<Opened>> handles;
    return handles;
}

int traceStatement(unsigned, void* context, void*, void* sql) {
    static_cast<Opened*>(context)->statements.emplace_back(static_cast<const char*>(sql));
    return 0;
}

}  // namespace

extern "C" int sqlite3_open_v2(const char* filename, sqlite3** db, int flags, const char* vfs) {
    using Open = int (*)(const char*, sqlite3**, int, const char*);
    static const Open real = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "sqlite3_open_v2"));
    const int rc = real(filename, db, flags, vfs);
    if (rc == SQLITE_OK && *db) {
        auto& handle = opened().emplace_back(std::make_unique<Opened>(Opened{*db, {}}));
        sqlite3_trace_v2(*db, SQLITE_TRACE_STMT, traceStatement, handle.get());
    }
    return rc;
}

namespace {

const testing_support::DatabaseFixture* fixture = nullptr;

std::string ask(sqlite3* db, const char* pragma) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, pragma, -1, &statement, nullptr) != SQLITE_OK) return "(error)";
    std::string answer = sqlite3_step(statement) == SQLITE_ROW
                             ? reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))
                             : "(none)";
    sqlite3_finalize(statement);
    return answer;
}

// The handles that `work` opened, with what it ran on them. Only while it runs: the
// connections are closed by the time it returns, so their statements are kept here.
std::vector<Opened> openedBy(const std::function<void()>& work) {
    const std::size_t before = opened().size();
    work();
    std::vector<Opened> handles;
    for (std::size_t i = before; i < opened().size(); ++i) handles.push_back(*opened()[i]);
    return handles;
}

bool isWrite(const std::string& sql) {
    for (const char* verb : {"INSERT", "UPDATE", "DELETE", "REPLACE", "CREATE"}) {
        if (sql.compare(0, std::strlen(verb), verb) == 0) return true;
    }
    return false;
}

// The first write that ran outside BEGIN IMMEDIATE ... COMMIT/ROLLBACK, or nothing.
std::optional<std::string> writeOutsideImmediate(const std::vector<std::string>& statements) {
    bool immediate = false;
    for (const std::string& sql : statements) {
        if (sql.starts_with("BEGIN")) immediate = sql == "BEGIN IMMEDIATE";
        if (sql == "COMMIT" || sql == "ROLLBACK") immediate = false;
        if (isWrite(sql) && !immediate) return sql;
    }
    return std::nullopt;
}

// While open, each handle is asked for its settings.
struct Settings {
    std::string journal, synchronous, busyTimeout;
};

}  // namespace

class StorageSettings : public ::testing::Test {
protected:
    static void SetUpTestSuite() { fixture = new testing_support::DatabaseFixture; }
    static void TearDownTestSuite() {
        delete fixture;
        fixture = nullptr;
    }
};

TEST_F(StorageSettings, EveryConnectionIsInWalModeWithFullSyncAndABusyTimeout) {
    const struct {
        const char* what;
        std::function<void(data::Connection&)> open;
    } cases[] = {
        {"the reminder and the public mode",
         [](data::Connection& c) { c.open(fixture->settings().connectionString("reminder")); }},
        {"the personal mode", [](data::Connection& c) { c.open(fixture->settings().connectionString("personal")); }},
        {"the delivery tool", [](data::Connection& c) { c.openFile(fixture->database(), fixture->settings().databasePassword()); }},
    };
    int failures = 0;
    std::string timeout;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = opened().size();
        data::Connection connection;
        c.open(connection);
        ASSERT_EQ(opened().size(), before + 1) << "one SQLite handle for one connection";
        sqlite3* db = opened().back()->db;
        const Settings s{ask(db, "PRAGMA journal_mode"), ask(db, "PRAGMA synchronous"), ask(db, "PRAGMA busy_timeout")};
        EXPECT_EQ(s.journal, "wal");
        EXPECT_EQ(s.synchronous, "2") << "FULL";
        EXPECT_GE(std::stol(s.busyTimeout), 1000) << "ms";
        if (s.journal != "wal" || s.synchronous != "2" || std::stol(s.busyTimeout) < 1000) ++failures;
        timeout = s.busyTimeout;
    }
    std::cout << "FIGURE | concurrency | connections opened as the programs open them: WAL, synchronous=FULL, a busy "
                 "timeout | "
              << std::size(cases) << " | " << failures << " | busy timeout " << timeout << " ms\n";
}

TEST_F(StorageSettings, EveryWriteOfASaveIsInBeginImmediateAndAScanWritesNothing) {
    // A save of each kind, as the records window makes them.
    const std::vector<Opened> saves = openedBy([] {
        data::Connection connection;
        connection.open(fixture->settings().connectionString("reminder"));
        data::Recordset rs;
        rs.open(modes::selectAllFrom("reminder"), connection);
        rs.addNew();
        rs.setField(0, data::Value(std::string("77")));
        rs.setField(1, data::Value(std::string("ASHA RAO")));
        rs.update();
        const data::Recordset::Bookmark added = rs.bookmark();
        rs.moveFirst();
        rs.moveTo(added);
        rs.setField(1, data::Value(std::string("ASHA RAO K")));
        rs.update();
        rs.remove();
        rs.moveNext();
    });
    fixture->addContact("reminder", {5, "RAVI DAS", "1980-01-01"});
    // The reminder's run: its connection, the public table, the scan.
    const std::vector<Opened> scans = openedBy([] {
        data::Connection connection;
        connection.open(fixture->settings().connectionString("reminder"));
        data::Recordset rows;
        rows.open(modes::selectAllFrom(modes::tableOf(modes::Mode::Public)), connection);
        std::vector<std::string> found;
        birthdays::scan(rows, {2026, 1, 1}, found);
    });
    ASSERT_EQ(saves.size(), 1u);
    ASSERT_EQ(scans.size(), 1u);

    int writes = 0;
    for (const std::string& sql : saves.front().statements) writes += isWrite(sql);
    EXPECT_EQ(writes, 5) << "an insert, an update, and for the delete: the table of deleted records made, the row kept, the delete";
    const std::optional<std::string> outside = writeOutsideImmediate(saves.front().statements);
    EXPECT_EQ(outside, std::nullopt);

    std::optional<std::string> scanWrite;
    for (const std::string& sql : scans.front().statements) {
        if (isWrite(sql) || sql.starts_with("BEGIN")) scanWrite = sql;
    }
    EXPECT_EQ(scanWrite, std::nullopt) << "a scan must never ask for the write lock";

    std::cout << "FIGURE | concurrency | writes of a save (add, modify, delete) inside BEGIN IMMEDIATE | " << writes
              << " | " << (outside ? 1 : 0) << " | " << (outside ? *outside : std::string("none outside"))
              << "\n"
              << "FIGURE | concurrency | a reminder's scan takes no write lock | 1 | " << (scanWrite ? 1 : 0) << " | "
              << scans.front().statements.size() << " statements traced, "
              << (scanWrite ? *scanWrite : std::string("none a write or BEGIN")) << "\n";
}
