#include "common/data/database.h"

#include "common/files/atomic_file.h"
#include "common/files/descriptor.h"
#include "common/files/error.h"
#include "common/files/temp_files.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstring>

namespace data {
namespace {

constexpr int kBusyTimeoutMs = 5000;
// Statement texts vary only with the table and the set of columns an update writes;
// past this many, further texts are used once and finalized.
constexpr std::size_t kMaxCachedStatements = 64;

bool isDuplicateKey(int rc) { return rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY; }
bool isBusy(int rc) { return (rc & 0xff) == SQLITE_BUSY; }  // and its extended codes

// Integers only where the double holds one exactly; 2^63 itself is out of range.
bool isWholeInt64(double n) { return std::trunc(n) == n && n >= -9223372036854775808.0 && n < 9223372036854775808.0; }

}  // namespace

void CloseDatabase::operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }

void FinalizeStatement::operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }

std::shared_ptr<Database> Database::open(const std::filesystem::path& file) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    DatabaseHandle handle(raw);  // a failed open still has to be closed
    if (rc != SQLITE_OK) {
        throw Error(kCannotOpen, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc), rc);
    }
    // Without write permission SQLite quietly opens read-only.
    if (sqlite3_db_readonly(raw, "main") != 0) throw Error(kCannotOpen, "the database file is read-only");
    sqlite3_extended_result_codes(raw, 1);
    auto db = std::make_shared<Database>(std::move(handle));
    // The file may come from anyone: no statement may write its schema or pages directly,
    // and nothing in the schema may call a function that is not harmless.
    db->check(sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr));
    db->check(sqlite3_db_config(raw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr));
    db->check(sqlite3_busy_timeout(raw, kBusyTimeoutMs));
    db->execute("PRAGMA synchronous=FULL");
    return db;
}

void Database::check(int rc) const {
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return;
    std::string message = sqlite3_errmsg(db_.get());
    if (isDuplicateKey(rc)) throw Error(kIntegrityViolation, std::move(message), rc);
    if (isBusy(rc)) throw Error(kCurrentlyLocked, std::move(message), rc);
    throw Error(kProviderFailure, std::move(message), rc);
}

void Database::execute(const std::string& sql) {
    Statement statement(*this, sql);
    while (statement.step()) {
    }
}

std::int64_t Database::changes() const { return sqlite3_changes64(db_.get()); }

// TRUNCATE answers SQLITE_BUSY unless every frame reached the file and the journal was emptied.
void Database::checkpoint() {
    check(sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr));
}

std::filesystem::path Database::file() const { return sqlite3_db_filename(db_.get(), "main"); }
namespace {

[[noreturn]] void cannotCopy(const std::filesystem::path& file, const std::string& why, int rc = 0) {
    throw Error(rc ? kProviderFailure : kCannotOpen, "the copy " + file.string() + " could not be made: " + why, rc);
}

// 4 MiB at the default page size: a stop is heeded within milliseconds.
constexpr int kPagesPerStep = 1024;

// A read transaction of its own on `db` for as long as it lives, unless one is open already:
// every backup step then reads the same moment of the file.
class HeldRead {
public:
    explicit HeldRead(sqlite3* db) : db_(sqlite3_get_autocommit(db) ? db : nullptr) {
        if (db_) rc_ = sqlite3_exec(db_, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    ~HeldRead() {
        if (db_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    HeldRead(const HeldRead&) = delete;
    HeldRead& operator=(const HeldRead&) = delete;
    int rc() const { return rc_; }

private:
    sqlite3* db_;
    int rc_ = SQLITE_OK;
};

// The backup's steps until it is done, fails or is stopped (SQLITE_INTERRUPT).
int stepBackup(sqlite3_backup* backup, const std::stop_token& stop) {
    int rc = SQLITE_OK;
    while (rc == SQLITE_OK) {
        if (stop.stop_requested()) return SQLITE_INTERRUPT;
        rc = sqlite3_backup_step(backup, kPagesPerStep);
    }
    return rc;
}

// The copy's pages from `source`; a journal would only be left behind by a kill.
int copyPages(sqlite3* source, const std::string& file, const std::stop_token& stop, std::string& why) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    DatabaseHandle copy(raw);
    // Synced once, by the caller, after the last page: a stop meanwhile waits for no sync.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(raw, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        why = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        return rc;
    }
    const HeldRead held(source);
    if (held.rc() != SQLITE_OK) {
        why = sqlite3_errmsg(source);
        return held.rc();
    }
    sqlite3_backup* backup = sqlite3_backup_init(raw, "main", source, "main");
    if (!backup) {
        why = sqlite3_errmsg(raw);
        return sqlite3_errcode(raw);
    }
    rc = stepBackup(backup, stop);
    const int finished = sqlite3_backup_finish(backup);  // leaves a failed step's error on the copy
    if (rc == SQLITE_INTERRUPT) {
        why = "it was stopped";
        return rc;
    }
    if (rc == SQLITE_DONE) rc = finished;
    if (rc != SQLITE_OK) why = sqlite3_errmsg(raw);
    return rc;
}

}  // namespace

// Made under a temporary name and given its own only once whole and on disk, never over
// something already there: a copy cut short is never taken for one.
void Database::copyTo(const std::filesystem::path& file, IfThere ifThere, const std::stop_token& stop) const {
    std::error_code ec;
    const std::filesystem::file_status there = std::filesystem::symlink_status(file, ec);
    if (std::filesystem::exists(there) && (ifThere == IfThere::Refuse || !std::filesystem::is_regular_file(there)))
        cannotCopy(file, ifThere == IfThere::Refuse ? "it exists already" : "it is not a regular file");
    files::removeDeadTempFiles(file);
    std::string temp = files::tempFilePattern(file);
    files::Descriptor fd;
    try {
        fd = files::createLocked(temp);
    } catch (const files::Error& e) {
        cannotCopy(file, e.what());
    }
    struct RemoveUnlessPlaced {
        const std::string& name;
        bool placed = false;
        ~RemoveUnlessPlaced() {
            if (!placed) ::unlink(name.c_str());
        }
    } made{temp};
    if (::fchmod(fd.get(), 0600) != 0) cannotCopy(file, files::systemError());
    std::string why;
    if (const int rc = copyPages(db_.get(), temp, stop, why); rc != SQLITE_OK) cannotCopy(file, why, rc);
    if (stop.stop_requested()) cannotCopy(file, "it was stopped", SQLITE_INTERRUPT);
    if (::fsync(fd.get()) != 0) cannotCopy(file, files::systemError());
    try {
        if (ifThere == IfThere::Replace) {
            if (::rename(temp.c_str(), file.c_str()) != 0) cannotCopy(file, files::systemError());
        } else if (!files::renameIfFree(temp, file)) {
            cannotCopy(file, "it exists already");
        }
        made.placed = true;
        files::syncFolder(files::folderOf(file));  // the name lasts as the bytes do
    } catch (const files::Error& e) {
        throw Error(kProviderFailure, "the copy " + file.string() + " could not be kept: " + e.what());
    }
}

namespace {
struct FinishBackup {
    void operator()(sqlite3_backup* backup) const noexcept { sqlite3_backup_finish(backup); }
};
using BackupHandle = std::unique_ptr<sqlite3_backup, FinishBackup>;
}  // namespace

// A step of no pages takes the locks and copies nothing; the next one copies the rest
// under the same lock. A backup finished before its end rolls back what it wrote.
void Database::replaceWith(const Database& source, const std::function<void()>& whileHeld) {
    BackupHandle backup(sqlite3_backup_init(db_.get(), "main", source.db_.get(), "main"));
    if (!backup) check(sqlite3_errcode(db_.get()));
    const auto fail = [&](int rc) {
        sqlite3_backup_finish(backup.release());  // leaves its error on this connection
        check(rc);
    };
    int rc = sqlite3_backup_step(backup.get(), 0);
    if (rc != SQLITE_OK && rc != SQLITE_DONE) fail(rc);
    whileHeld();
    rc = sqlite3_backup_step(backup.get(), -1);
    if (rc != SQLITE_DONE) fail(rc);
    check(sqlite3_backup_finish(backup.release()));
}

std::int64_t Database::lastInsertRowid() const { return sqlite3_last_insert_rowid(db_.get()); }

StatementHandle Database::take(std::string_view sql, StatementHandle*& slot) {
    const auto found = cache_.find(sql);
    if (found != cache_.end() && found->second) {
        slot = &found->second;
        return std::move(found->second);
    }
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v3(db_.get(), sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                      &raw, nullptr);
    StatementHandle statement(raw);
    check(rc);
    if (found != cache_.end()) {
        slot = &found->second;  // lent out already: this one goes back unless it is back first
    } else if (cache_.size() < kMaxCachedStatements) {
        try {
            slot = &cache_.emplace(std::string(sql), StatementHandle()).first->second;
        } catch (...) {
            // no room to keep it: it is finalized after its use instead
        }
    }
    return statement;
}

void Database::giveBack(StatementHandle* slot, StatementHandle statement) noexcept {
    sqlite3_reset(statement.get());
    sqlite3_clear_bindings(statement.get());
    if (slot && !*slot) *slot = std::move(statement);
}

Statement::Statement(Database& db, std::string_view sql) : db_(db), statement_(db.take(sql, slot_)) {}

Statement::~Statement() { db_.giveBack(slot_, std::move(statement_)); }

void Statement::bind(int index, std::int64_t number) {
    db_.check(sqlite3_bind_int64(statement_.get(), index, number));
}

// SQLite reads the caller's bytes where they are (see the class).
void Statement::bindText(int index, std::string_view text) {
    db_.check(sqlite3_bind_text64(statement_.get(), index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8));
}

// Text made for the call: SQLite keeps its own copy.
void Statement::bindCopy(int index, const std::string& text) {
    db_.check(sqlite3_bind_text64(statement_.get(), index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

void Statement::bind(int index, const Value& value) {
    switch (value.kind()) {
    case Value::Kind::Null: db_.check(sqlite3_bind_null(statement_.get(), index)); return;
    case Value::Kind::Text: bindCopy(index, value.text()); return;
    case Value::Kind::Date: bindCopy(index, value.date().iso()); return;
    case Value::Kind::Number: {
        const double n = value.number();
        if (isWholeInt64(n)) {
            bind(index, static_cast<std::int64_t>(n));
        } else {
            db_.check(sqlite3_bind_double(statement_.get(), index, n));
        }
        return;
    }
    }
}

bool Statement::step() {
    const int rc = sqlite3_step(statement_.get());
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    db_.check(rc);
    return false;
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(statement_.get(), column); }

std::string Statement::text(int column) const { return std::string(textView(column)); }

std::string_view Statement::textView(int column) const {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_.get(), column));
    const int size = sqlite3_column_bytes(statement_.get(), column);
    return bytes ? std::string_view(bytes, static_cast<std::size_t>(size)) : std::string_view();
}

void Statement::readValue(int column, Value& into) const {
    sqlite3_stmt* statement = statement_.get();
    if (sqlite3_column_type(statement, column) != SQLITE_TEXT) {
        into = value(column);
        return;
    }
    into.assignText(textView(column));
}

Value Statement::value(int column) const {
    std::size_t bytes = 0;
    return value(column, bytes);
}

// One call of each kind per column: a walk reads millions.
Value Statement::value(int column, std::size_t& bytes) const {
    sqlite3_stmt* statement = statement_.get();
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return Value(static_cast<std::int64_t>(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT: return Value(sqlite3_column_double(statement, column));
    case SQLITE_NULL: return Value();
    default: {  // text, and a blob as its bytes
        const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, column));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
        bytes += size;
        return data ? Value(std::string(data, size)) : Value(std::string());
    }
    }
}

Transaction::Transaction(Database& db) : db_(db) { db_.execute("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
    if (!open_ || sqlite3_get_autocommit(db_.db_.get())) return;  // some failures end it themselves
    try {
        db_.execute("ROLLBACK");
    } catch (...) {
        // nothing more can be done; the next BEGIN fails and says so
    }
}

void Transaction::commit() {
    db_.execute("COMMIT");
    open_ = false;
}

}  // namespace data
