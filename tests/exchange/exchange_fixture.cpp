/*
 * Builds a test's contact files and runs the exchange on them with text held in memory. The
 * constructor creates the database, opens it and only then makes the table over the open
 * connection, which adding and reading rows both use. Imports and exports share one set of
 * options, so ages do not depend on the day the tests run.
 */
#include "tests/exchange/exchange_fixture.h"

#include "common/data/database_file.h"
#include "common/data/recordset.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace exchange_tests {

ContactFile::ContactFile(const std::filesystem::path& file) : file_(file) {
    data::createDatabaseFile(file, kPassword);
    connection_.openFile(file, kPassword);
    table_ = std::make_unique<data::ContactTable>(connection_, "reminder");
}

void ContactFile::add(const std::vector<std::string>& columns) {
    std::vector<data::Value> values(columns.begin(), columns.end());
    table_->insert(values);
}

Rows ContactFile::rows() {
    Rows out;
    table_->forEachRow([&](std::int64_t, const std::vector<data::Value>& columns, const std::string&) {
        std::vector<std::string> texts;
        // A null column reads as the word NULL, so it differs from an empty text.
        for (const data::Value& v : columns) texts.push_back(v.isNull() ? "NULL" : v.text());
        out.push_back(texts);
    });
    return out;
}

void ContactFile::execute(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // Copied before sqlite3_free releases it. The check comes last because a failed ASSERT_EQ
    // returns at once and would leave the handle open.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

exchange::Options options() { return exchange::Options{kYear, {}}; }

std::string exported(data::ContactTable& table, exchange::Format format) {
    std::ostringstream out;
    exchange::exportContacts(table, out, format, options());
    return out.str();
}

exchange::Summary imported(data::ContactTable& table, const std::string& text, std::optional<exchange::Format> format) {
    std::istringstream in(text);
    return exchange::importContacts(table, in, format, options());
}

}  // namespace exchange_tests
