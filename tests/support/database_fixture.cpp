/*
 * Builds a throwaway contacts database with its settings and registry files, and lets tests fill,
 * read, damage and lock it. The constructor points XDG_CONFIG_HOME at the temp folder and
 * registers both data sources on the same database file. Adding, deleting and reading rows each
 * open a fresh connection through that registry file, while raw SQL and page damage go through
 * SQLite directly. The write lock opens the file by path and holds a transaction on a connection
 * of its own.
 */
#include "tests/support/database_fixture.h"

#include "common/data/connection.h"
#include "common/data/contact_table.h"
#include "common/data/database_file.h"
#include "common/data/recordset.h"
#include "common/registry/registry.h"

#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace testing_support {
namespace {

constexpr const char* kDatabasePassword = "wexlunod4736";

}  // namespace

DatabaseFixture::DatabaseFixture() : settings_(kDatabasePassword) {
    // Saved before it is overwritten; an unset variable stays nullopt, so the destructor can tell
    // it from one set to empty.
    if (const char* home = std::getenv("XDG_CONFIG_HOME")) savedConfigHome_ = home;
    ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    std::ofstream(folder() / settings::kSettingsFileName) << "database_password=" << kDatabasePassword << "\n";
    data::createDatabaseFile(database(), settings_.databasePassword());
    const registry::Registry store(registryFile());
    for (const char* source : {"reminder", "personal"}) {
        const registry::Key key = store.createKey(std::string("SOFTWARE\\ODBC\\ODBC.INI\\") + source);
        key.setValue("DBQ", registry::Value::text(database().string()));
        key.setValue("Driver", registry::Value::text("/usr/lib/odbcjt32.dll"));
    }
}

DatabaseFixture::~DatabaseFixture() {
    if (savedConfigHome_) {
        ::setenv("XDG_CONFIG_HOME", savedConfigHome_->c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
}

std::filesystem::path DatabaseFixture::registryFile() const {
    return dir_ / "config" / "quillory" / "registry.reg";
}

void DatabaseFixture::addContact(const std::string& table, const Contact& c) const {
    data::Connection connection(registryFile());
    connection.open(settings_.connectionString("reminder"));
    data::Recordset rs;
    rs.open("Select * from " + table, connection);
    rs.addNew();
    // Listed in the table's column order, since setField goes by position: index 0 is recNo, index
    // 12 the category.
    const data::Value values[] = {data::Value(static_cast<std::int64_t>(c.recNo)), c.name, c.dob, c.age, c.sex, c.phone, c.mobile,
                                  c.address, c.city, c.country, c.email, c.webpage, c.category};
    for (int i = 0; i < 13; ++i) rs.setField(i, values[i]);
    rs.update();
}

void DatabaseFixture::deleteContact(const std::string& table, long long recNo) const {
    data::Connection connection(registryFile());
    connection.open(settings_.connectionString("reminder"));
    data::Recordset rs;
    rs.open("Select * from " + table, connection);
    while (!rs.eof() && rs.field(0).text() != std::to_string(recNo)) rs.moveNext();
    // Running off the end means no row matched; where two rows share a number, only the first is
    // removed.
    if (rs.eof()) throw std::runtime_error("no record " + std::to_string(recNo) + " in " + table);
    rs.remove();
}

std::vector<std::vector<std::string>> DatabaseFixture::rows(const std::string& table) const {
    data::Connection connection(registryFile());
    connection.open(settings_.connectionString("reminder"));
    data::Recordset rs;
    rs.open("Select * from " + table, connection);
    std::vector<std::vector<std::string>> out;
    for (; !rs.eof(); rs.moveNext()) {
        std::vector<std::string>& row = out.emplace_back();
        for (int i = 0; i < rs.fieldCount(); ++i) {
            const data::Value v = rs.field(i);
            row.push_back(v.isNull() ? "NULL" : v.text());
        }
    }
    return out;
}

void DatabaseFixture::runSql(const std::string& sql) const {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(database().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // A failed open passes its code on, so one check below covers both calls.
    const int exec = rc == SQLITE_OK ? sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) : rc;
    sqlite3_close(db);
    if (exec != SQLITE_OK) throw std::runtime_error("sql failed: " + sql);
}

void DatabaseFixture::breakTable(const std::string& table) const {
    sqlite3* db = nullptr;
    sqlite3_open_v2(database().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* query = nullptr;
    long long root = 0;
    long long pageSize = 0;
    if (sqlite3_prepare_v2(db, "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master WHERE name=?1",
                           -1, &query, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(query, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(query) == SQLITE_ROW) {
            root = sqlite3_column_int64(query, 0);
            pageSize = sqlite3_column_int64(query, 1);
        }
    }
    sqlite3_finalize(query);
    sqlite3_close(db);  // the last connection: the journal is in the file now
    // Root stays 0 when the query found nothing; page 1 holds the schema table behind the file
    // header, so no ordinary table starts there.
    if (root < 2) throw std::runtime_error("no table " + table);
    std::fstream file(database(), std::ios::in | std::ios::out | std::ios::binary);
    // Pages count from 1: root 3 with 4096-byte pages gives offset 8192, where the byte naming the
    // b-tree page's type sits.
    file.seekp((root - 1) * pageSize);
    file.put('\0');  // no kind of page
    if (!file) throw std::runtime_error("cannot break " + table);
}

WriteLock::WriteLock(const DatabaseFixture& db) {
    connection_.openFile(db.database(), db.settings().databasePassword());
    table_ = std::make_unique<data::ContactTable>(connection_, "reminder");
    table_->begin();
}

// Defined here, where ContactTable is complete, because unique_ptr needs that to delete it; table_
// is destroyed before connection_, being declared after it.
WriteLock::~WriteLock() = default;

// Dropping the table object ends the lock while the connection stays open; a second call does
// nothing.
void WriteLock::release() { table_.reset(); }

}  // namespace testing_support
