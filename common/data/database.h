#pragma once
// Internal: one open SQLite file, its prepared statements, and the two helpers every
// use of it goes through (Statement, Transaction).
//
// A Database is shared by a connection and the cursors opened on it. Statements are
// prepared once per database and lent out; a Statement is reset when it goes out of scope,
// so no read transaction survives a public call (it would stop WAL checkpoints and hide
// the rows other connections store).

#include "common/data/error.h"
#include "common/data/value.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace data {

struct CloseDatabase {
    void operator()(sqlite3* db) const noexcept;
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const noexcept;
};
using DatabaseHandle = std::unique_ptr<sqlite3, CloseDatabase>;
using StatementHandle = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// The data layer's own table in the delivered file: the database password's hash.
inline constexpr const char* kPasswordTable = "quillory_database";
// And the UIDs that contacts carry to other address books, by table and row id.
inline constexpr const char* kUidTable = "quillory_uid";
// And what the cards of contacts brought that no column shows, by table and UID.
inline constexpr const char* kKeptTable = "quillory_kept";

enum class IfThere { Refuse, Replace };

class Database {
public:
    // An existing file, read-write (creating nothing), with the storage settings of every
    // connection. A file that cannot be opened, or only read: kCannotOpen.
    static std::shared_ptr<Database> open(const std::filesystem::path& file);

    explicit Database(DatabaseHandle handle) : db_(std::move(handle)) {}
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Nothing for success codes; otherwise the layer's error for `rc`, with SQLite's
    // message copied at once (the next call overwrites it).
    void check(int rc) const;
    void execute(const std::string& sql);  // a statement without parameters, run to its end
    std::int64_t lastInsertRowid() const;
    std::int64_t changes() const;  // rows changed by the last statement
    // The journal folded into the file and emptied; kCurrentlyLocked when a reader holds
    // it back.
    void checkpoint();
    std::filesystem::path file() const;  // as opened: absolute
    // The whole file as this connection sees it, into `file`, a new file of mode 0600
    // (kCannotOpen when there is one, unless told to replace a regular file); nothing is
    // left of a copy that fails, and a copy that is killed is only ever under a temporary
    // name, the file it replaces whole until then. The copy is of one moment: writes by
    // other connections meanwhile do not start it over. Once `stop` is asked for it ends
    // within a step of a few megabytes, failing (kProviderFailure) with nothing left.
    void copyTo(const std::filesystem::path& file, IfThere ifThere = IfThere::Refuse,
                const std::stop_token& stop = {}) const;
    // The whole of `source` written into this file, through SQLite, as one transaction:
    // either all of it lands or none. `whileHeld` runs once this connection holds the
    // write lock and before a page is written, so what it reads through another connection
    // is what is replaced. kCurrentlyLocked when another connection holds the file past
    // the busy timeout.
    void replaceWith(const Database& source, const std::function<void()>& whileHeld);

private:
    friend class Statement;
    friend class Transaction;
    friend class SyncState;  // defines the digest function of its walk
    // A statement for `sql`, and the cache slot it goes back to (none once the cache is full).
    StatementHandle take(std::string_view sql, StatementHandle*& slot);
    void giveBack(StatementHandle* slot, StatementHandle statement) noexcept;

    // Looked up by the caller's text as it is, without a copy of it.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    };
    DatabaseHandle db_;
    // Declared after db_: finalized first. A node stays where it is while the map grows, so
    // a Statement holds on to its slot.
    std::unordered_map<std::string, StatementHandle, TextHash, std::equal_to<>> cache_;
};

// One use of a prepared statement. A text given to bindText is not copied: it must stay as
// it is until the Statement's last step (a temporary string is refused for that reason).
class Statement {
public:
    Statement(Database& db, std::string_view sql);
    ~Statement();  // reset and lent back
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, std::int64_t number);
    void bindText(int index, std::string_view text);
    void bindText(int index, const char* text) { bindText(index, std::string_view(text)); }
    void bindText(int index, std::string&& text) = delete;
    void bind(int index, const Value& value);  // whole numbers as integers, dates as ISO text

    bool step();  // true while there is a row
    std::int64_t integer(int column) const;
    std::string text(int column) const;
    std::string_view textView(int column) const;  // valid until the next step
    Value value(int column) const;
    Value value(int column, std::size_t& bytes) const;  // adds the size of a text or blob
    void readValue(int column, Value& into) const;      // the same, a text into the buffer `into` has

private:
    void bindCopy(int index, const std::string& text);

    Database& db_;
    StatementHandle* slot_ = nullptr;
    StatementHandle statement_;
};

// BEGIN IMMEDIATE: the write lock is taken at once, so a busy file fails here (after the
// busy timeout) rather than halfway. Rolled back unless committed; never throws on the
// way out.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    Database& db_;
    bool open_ = true;
};

}  // namespace data
