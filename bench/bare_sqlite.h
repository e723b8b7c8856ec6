#pragma once
// The bare engine: the handles and loops the baselines use, straight on the SQLite API.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace bench {

struct CloseBare {
    void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
struct FinalizeBare {
    void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};
using BareDatabase = std::unique_ptr<sqlite3, CloseBare>;
using BareStatement = std::unique_ptr<sqlite3_stmt, FinalizeBare>;

inline BareDatabase openBare(const std::filesystem::path& file) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    BareDatabase db(raw);  // a failed open still has to be closed
    if (rc != SQLITE_OK) throw std::runtime_error("cannot open " + file.string());
    return db;
}

inline BareStatement prepareBare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr);
    BareStatement statement(raw);
    if (rc != SQLITE_OK) throw std::runtime_error(sql + ": " + sqlite3_errmsg(db));
    return statement;
}

inline void execBare(sqlite3* db, const std::string& sql) {
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sql + ": " + sqlite3_errmsg(db));
    }
}

// Whether the file holds a table of that name.
inline bool hasBareTable(sqlite3* db, const std::string& name) {
    const BareStatement find = prepareBare(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1");
    sqlite3_bind_text(find.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
    return sqlite3_step(find.get()) == SQLITE_ROW;
}

// Steps the statement to its end without reading a column; the row count.
inline std::int64_t countBareRows(sqlite3_stmt* statement) {
    std::int64_t rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) ++rows;
    sqlite3_reset(statement);
    return rows;
}

// Every column of the current row copied out, as a program that shows whole records does.
inline std::size_t copyRow(sqlite3_stmt* statement) {
    std::size_t bytes = 0;
    const int columns = sqlite3_column_count(statement);
    for (int column = 0; column < columns; ++column) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        const std::string value(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
        bytes += value.size();
    }
    return bytes;
}

// Steps the statement to its end, copying every column of each row; the row count.
inline std::int64_t scanAll(sqlite3_stmt* statement) {
    std::int64_t rows = 0;
    std::size_t bytes = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        bytes += copyRow(statement);
        ++rows;
    }
    sqlite3_reset(statement);
    if (bytes == 0 && rows > 0) throw std::runtime_error("empty rows");
    return rows;
}

}  // namespace bench
