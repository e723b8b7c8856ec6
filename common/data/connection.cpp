#include "common/data/connection.h"

#include "common/data/connection_string.h"
#include "common/data/database.h"
#include "common/data/database_password.h"
#include "common/data/error.h"
#include "common/data/password_cache.h"
#include "common/data/password_hash.h"
#include "common/data/schema.h"
#include "common/data/table_names.h"
#include "common/registry/registry.h"

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <system_error>
#include <string>

namespace data {
namespace {

constexpr const char* kDataSourcesKey = "SOFTWARE\\ODBC\\ODBC.INI\\";

[[noreturn]] void cannotOpen(const char* why) { throw Error(kCannotOpen, why); }

std::filesystem::path registeredFile(const std::filesystem::path& registryFile, const std::string& dataSource) {
    if (dataSource.empty()) cannotOpen("the connection string names no data source");
    std::optional<std::string> file;
    std::optional<std::string> driver;
    try {
        const registry::Registry store(registryFile.empty() ? registry::Registry::currentUserFile() : registryFile);
        const std::string key = kDataSourcesKey + dataSource;
        file = store.readText(key, "DBQ");
        driver = store.readText(key, "Driver");
    } catch (const registry::Error&) {
        cannotOpen("the registry cannot be read");
    }
    if (!file || file->empty()) cannotOpen("the data source is not registered");
    // The driver's file is not looked at: our engine stands in for whatever it names.
    if (!driver || driver->empty()) cannotOpen("the data source names no driver");
    // Absolute, so that SQLite can never take the name for a "file:" URI.
    std::error_code failed;
    std::filesystem::path absolute = std::filesystem::absolute(*file, failed);
    if (failed) cannotOpen("the database path cannot be resolved");
    return absolute;
}

void requireWritableFile(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) cannotOpen("the database file is missing");
    if (!S_ISREG(st.st_mode)) cannotOpen("the database path is not a file");
    // The mode bits, not access(): root may write anything, yet a file marked read-only
    // must be refused for everyone.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) cannotOpen("the database file is read-only");
}

bool hasAnyTable(Database& db) {
    Statement query(db, "SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE type='table')");
    query.step();
    return query.integer(0) != 0;
}

// For one write that must not wait: a file busy with another writer fails it at once.
class NoBusyWait {
public:
    explicit NoBusyWait(Database& db) : db_(db), timeoutMs_(busyTimeoutMs(db)) {
        db_.execute("PRAGMA busy_timeout=0");
    }
    ~NoBusyWait() {
        try {
            db_.execute("PRAGMA busy_timeout=" + std::to_string(timeoutMs_));
        } catch (const Error&) {
            // setting a pragma does not touch the file; nothing more can be done
        }
    }
    NoBusyWait(const NoBusyWait&) = delete;
    NoBusyWait& operator=(const NoBusyWait&) = delete;

private:
    static std::int64_t busyTimeoutMs(Database& db) {
        Statement query(db, "PRAGMA busy_timeout");
        query.step();
        return query.integer(0);
    }

    Database& db_;
    std::int64_t timeoutMs_;
};

// A file made with the costlier hash of old gets the database password's own, once, so
// that every later start checks the light one. Only when it can be done at once: a busy
// (or otherwise unwritable) file keeps its hash, and the next open tries again.
void lightenPasswordHash(Database& db, const std::string& hash, std::string_view password) {
    if (!needsRehash(hash, Strength::DatabaseKey)) return;
    std::string light;
    try {
        light = hashPassword(password, Strength::DatabaseKey);
        const NoBusyWait noWait(db);
        Transaction transaction(db);
        {
            // Only the hash that was checked: one changed meanwhile is left alone.
            Statement update(db, std::string("UPDATE \"") + kPasswordTable +
                                     "\" SET password_hash = ?1 WHERE password_hash = ?2");
            update.bindText(1, light);
            update.bindText(2, hash);
            update.step();
        }
        transaction.commit();
    } catch (const Error&) {
        return;
    }
    rememberDatabasePassword(light, password);
}

std::string storedPasswordHash(Database& db) {
    Statement read(db, std::string("SELECT password_hash FROM \"") + kPasswordTable + "\" LIMIT 1");
    if (!read.step()) cannotOpen("the database password is not set");
    return read.text(0);
}

// This first query is also where a file that is not a database shows itself.
void requirePassword(Database& db, std::string_view password) {
    // A file without any table (an empty file is a valid empty database) is let through,
    // so that opening a cursor on it reports the missing table.
    if (!hasAnyTable(db)) return;
    if (!hasTable(db, kPasswordTable)) cannotOpen("the file is not the delivered database");

    const std::string hash = storedPasswordHash(db);
    if (!verifyDatabasePassword(hash, password)) cannotOpen("wrong database password");
    lightenPasswordHash(db, hash, password);
}

// Someone else's trigger or view would run its author's statements at the user's saves:
// such a file is not Quillory's, as one without the password table is not.
void requireOurSchema(Database& db) {
    const std::vector<ForeignObject> foreign = foreignObjects(db);
    if (!foreign.empty()) throw Error(kCannotOpen, "the file holds what Quillory did not make: " + inWords(foreign));
}

// A file where the UID table was made for one contact table first kept the UIDs of the
// other's deleted rows: mended once, when it can be done. A file busy with a writer, or
// not writable, keeps them for the next open to try again.
void mendUidsLeftBehind(Database& db) {
    try {
        if (uidsWithoutTrigger(db).empty()) return;
        Transaction transaction(db);
        mendUids(db);
        transaction.commit();
    } catch (const Error&) {
        // left for the next open
    }
}

}  // namespace

bool acceptsDatabasePassword(Database& db, std::string_view password) {
    if (!hasTable(db, kPasswordTable)) return false;
    Statement read(db, std::string("SELECT password_hash FROM \"") + kPasswordTable + "\" LIMIT 1");
    return read.step() && verifyDatabasePassword(read.text(0), password);
}

Connection::Connection() = default;

Connection::Connection(std::filesystem::path registryFile) : registryFile_(std::move(registryFile)) {}

Connection::~Connection() = default;
Connection::Connection(Connection&&) noexcept = default;
Connection& Connection::operator=(Connection&&) noexcept = default;

void Connection::open(std::string_view connectionString, std::string_view, std::string_view) {
    close();
    const ConnectionString parts = parseConnectionString(connectionString);
    openFile(registeredFile(registryFile_, parts.dataSource), parts.password);
}

void Connection::openFile(const std::filesystem::path& file, std::string_view databasePassword) {
    close();
    std::error_code failed;
    const std::filesystem::path absolute = std::filesystem::absolute(file, failed);  // never a "file:" URI
    if (failed) cannotOpen("the database path cannot be resolved");
    requireWritableFile(absolute);
    try {
        std::shared_ptr<Database> db = Database::open(absolute);
        requireOurSchema(*db);
        requirePassword(*db, databasePassword);
        mendUidsLeftBehind(*db);
        db_ = std::move(db);
    } catch (const Error& e) {
        if (e.number() == kCannotOpen) throw;
        throw Error(kCannotOpen, e.what(), e.sqliteCode());  // not a database, truncated, busy...
    }
}

void Connection::close() { db_.reset(); }

void Connection::eraseFreedContent() { database()->execute("PRAGMA secure_delete=ON"); }

void Connection::checkpoint() { database()->checkpoint(); }

std::filesystem::path Connection::file() const { return database()->file(); }

std::shared_ptr<Database> Connection::database() const {
    if (!db_) throw Error(kBadArgument, "the connection is closed");
    return db_;
}

}  // namespace data
