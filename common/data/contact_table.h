#pragma once
// A whole contact table, for the exchange with other address books: rows read in stored
// order, added and replaced in one transaction, and the UID each contact carries to other
// address books.
//
// UIDs are kept in a table of the layer's own, keyed by the table and the row id, so that
// a changed record number keeps its UID; a deleted row drops its UID (a trigger for each
// table, made at its first UID), so that a later row with a reused id never inherits one.
// Every row is read and written as the thirteen columns, by position.
//
// What a contact's card brought that no column shows is kept by its UID in another table of
// the layer's own, as the exchange gives it (the layer never reads it), with the words the
// exchange finds in it for the find; a trigger for each table drops it with its row, and a
// deleted record keeps it.

#include "common/data/value.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace data {

class CacheSize;
class Connection;
class Database;
class Transaction;

class ContactTable {
public:
    // Unknown table: kTableNotFound. The connection may close: the table keeps the file open.
    ContactTable(const Connection& connection, std::string_view table);
    ~ContactTable();
    ContactTable(const ContactTable&) = delete;
    ContactTable& operator=(const ContactTable&) = delete;

    // The database file the table is in: what is held beside it goes in its folder.
    std::filesystem::path databaseFile() const;

    // Everything until commit() is one transaction, taken at once (a busy file fails here);
    // without commit() it is all undone, also when an exception leaves the caller.
    void begin();
    void commit();
    void rollback() noexcept;  // what was begun is undone

    // The row's UID is empty when it has none.
    using RowVisitor =
        std::function<void(std::int64_t id, const std::vector<Value>& columns, const std::string& uid)>;
    void forEachRow(const RowVisitor& visit) const;  // in stored order
    std::int64_t rowCount() const;

    std::optional<std::vector<Value>> row(std::int64_t id) const;
    std::optional<std::int64_t> rowOfRecNo(std::int64_t recNo) const;
    std::optional<std::int64_t> largestRecNo() const;  // of the rows whose RecNo is a number
    // The number for a new row: one above every numeric RecNo (1 for none), while it is at
    // most kLargestNewRecNo, the largest that every reader of the file holds exactly; none
    // once no such number is left.
    static constexpr std::int64_t kLargestNewRecNo = std::int64_t{1} << 53;
    std::optional<std::int64_t> nextRecNo() const;

    std::int64_t insert(const std::vector<Value>& columns);  // a taken RecNo: kIntegrityViolation
    // Both keep the row as it was among the deleted records, so that what an import or a
    // sync overwrites or removes can be brought back.
    void replace(std::int64_t id, const std::vector<Value>& columns);
    void remove(std::int64_t id);  // and its UID
    // A row added in the caller's own transaction, written again or taken back: nothing
    // to keep.
    void overwrite(std::int64_t id, const std::vector<Value>& columns);
    void takeBack(std::int64_t id);
    // The largest row id, 0 for none: rows added after this reading have larger ones.
    std::int64_t lastRow() const;

    std::optional<std::string> uidOf(std::int64_t id) const;
    std::optional<std::int64_t> rowOfUid(std::string_view uid) const;
    // The row takes `uid`; a row that held it before loses it.
    void setUid(std::int64_t id, std::string_view uid);
    // The same for a row just added, when no row holds `uid`: one insert, nothing to drop.
    void addUid(std::int64_t id, std::string_view uid);
    // The same for a row just added, unless another row holds `uid`: then false, and
    // nothing changed. The UID's own index answers, so no lookup goes before.
    bool addUidUnlessHeld(std::int64_t id, std::string_view uid);
    // Every row without a UID gets a new one.
    void giveEveryRowAUid();
    // The row's UID; a new one when it has none.
    std::string uidOrNew(std::int64_t id);

    // The card kept for the contact of `uid`: nothing when none is.
    std::optional<std::string> keptCard(std::string_view uid) const;
    // Kept from now on, with the words it is found by (the exchange tells them); an empty
    // `card` drops what was kept.
    void keepCard(std::string_view uid, std::string_view card, std::string_view words);
    // As forEachRow, with the row's kept card (empty for none). The visitor may swap the
    // columns for a vector of its own: the next row is read into that one's buffers.
    using CardRowVisitor = std::function<void(std::int64_t id, std::vector<Value>& columns,
                                              const std::string& uid, const std::string& card)>;
    void forEachRowWithCard(const CardRowVisitor& visit) const;

private:
    friend class SyncState;  // reads and writes the sync's own table in this transaction
    void requireUidTable();
    bool hasUidTable() const;
    void requireKeptTable();
    bool hasKeptTable() const;
    bool insertUid(const std::string& sql, std::int64_t id, std::string_view uid);
    void walkRows(bool withCards, const CardRowVisitor& visit) const;

    // The texts of the statements run once for each contact, made once.
    struct Statements {
        std::string insert, rowOfRecNo, rowOfUid, addUid, addUidUnlessHeld, keepCard;
    };

    std::shared_ptr<Database> db_;
    std::string table_;    // as stored
    std::string quoted_;   // quoted for statements
    std::string columns_;     // the quoted columns, joined
    std::string rowColumns_;  // the same, of the row named "t"
    std::size_t columnCount_ = 0;
    Statements sql_;
    std::unique_ptr<Transaction> transaction_;
    std::unique_ptr<CacheSize> cacheSize_;  // for as long as the transaction
    mutable std::optional<bool> uidTable_;
    bool uidTrigger_ = false;  // the UID table and this table's trigger made, in this transaction
    mutable std::optional<bool> keptTable_;
    bool keptTrigger_ = false;  // the same for kept cards
};

// One write of a table: begun at once, and undone at the end of the scope unless commit()
// came first, so that a failure never leaves the file's write lock held until the next one.
class TableWrite {
public:
    explicit TableWrite(ContactTable& table) : table_(table) { table_.begin(); }
    ~TableWrite() {
        if (!committed_) table_.rollback();
    }
    TableWrite(const TableWrite&) = delete;
    TableWrite& operator=(const TableWrite&) = delete;
    void commit() {
        table_.commit();
        committed_ = true;
    }

private:
    ContactTable& table_;
    bool committed_ = false;
};

}  // namespace data
