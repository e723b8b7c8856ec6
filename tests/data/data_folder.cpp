/*
 * Gives each test a private copy of one database file that is built once per process, and a
 * registry file that maps a source name to that copy. The DataFolder constructor copies and
 * registers; connect then reaches the file through the layer, while seed, contents and exec each
 * open it afresh through RawFile and bypass the layer. Both sides meet in the file on disk, so one
 * sees what the other has committed.
 */
#include "tests/data/data_folder.h"

#include "common/data/database_file.h"
#include "common/registry/registry.h"

#include <sqlite3.h>

#include <stdexcept>

namespace data_tests {
namespace {

// Hashing the password costs tens of milliseconds; each test copies one delivered file.
const std::filesystem::path& deliveredFile() {
    // Initialized before the static below, whose lambda builds into this folder. Both last until
    // the process ends.
    static const testing_support::TempDir dir;
    static const std::filesystem::path file = [] {
        const std::filesystem::path path = dir / "address.mdb";
        data::createDatabaseFile(path, kPassword);
        return path;
    }();
    return file;
}

}  // namespace

// An exception of another type passes through to the caller, so it is not mistaken for success.
std::optional<data::ErrorNumber> failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const data::Error& e) {
        return e.number();
    }
    return std::nullopt;
}

std::string connectionString(const std::string& source, const std::string& password) {
    return "Provider=MSDASQL.1;Persist Security Info=False;Data Source=" + source + ";password=" + password + ";";
}

RawFile::RawFile(const std::filesystem::path& file) {
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // SQLite can leave a handle behind even when opening fails, and no destructor runs after a
        // constructor throws, so it is closed here.
        sqlite3_close(db_);
        throw std::runtime_error("cannot open " + file.string());
    }
    // Lets exec return SQLITE_CONSTRAINT_UNIQUE, say, instead of the general SQLITE_CONSTRAINT.
    sqlite3_extended_result_codes(db_, 1);
}

RawFile::~RawFile() { sqlite3_close_v2(db_); }

int RawFile::exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }

std::vector<std::string> RawFile::rows(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        throw std::runtime_error("cannot prepare " + sql);
    }
    std::vector<std::string> out;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            if (i > 0) row += '|';
            const auto* text = sqlite3_column_text(statement, i);
            row += text ? reinterpret_cast<const char*>(text) : "NULL";
        }
        out.push_back(row);
    }
    sqlite3_finalize(statement);
    return out;
}

DataFolder::DataFolder() {
    std::filesystem::copy_file(deliveredFile(), database());
    registerSource("reminder", database());
}

void DataFolder::registerSource(const std::string& source, const std::filesystem::path& file,
                                const std::optional<std::string>& driver) const {
    const registry::Registry store(registryFile());
    const registry::Key key = store.createKey("SOFTWARE\\ODBC\\ODBC.INI\\" + source);
    key.setValue("DBQ", registry::Value::text(file.string()));
    if (driver) key.setValue("Driver", registry::Value::text(*driver));
}

data::Connection DataFolder::connect(const std::string& connection) const {
    data::Connection out(registryFile());
    out.open(connection);
    return out;
}

std::vector<std::string> DataFolder::contents(const std::string& table) const {
    // Sorting by rowid rather than RecNo puts a row added later last, even when its number is
    // smaller.
    return RawFile(database()).rows("SELECT RecNo, Name FROM \"" + table + "\" ORDER BY rowid");
}

void DataFolder::seed(int first, int last, const std::string& table) const {
    RawFile file(database());
    // One transaction spares a commit for each row. seed(1, 3) adds 1|N1, 2|N2 and 3|N3; a first
    // above last adds nothing.
    file.exec("BEGIN");
    for (int n = first; n <= last; ++n) {
        file.exec("INSERT INTO \"" + table + "\" (RecNo, Name) VALUES (" + std::to_string(n) + ", 'N" +
                  std::to_string(n) + "')");
    }
    file.exec("COMMIT");
}

int DataFolder::exec(const std::string& sql) const { return RawFile(database()).exec(sql); }

}  // namespace data_tests
