#include "common/data/contact_table.h"

#include "common/data/connection.h"
#include "common/data/database.h"
#include "common/data/deleted_records.h"
#include "common/data/error.h"
#include "common/data/find_index.h"
#include "common/data/schema.h"
#include "common/data/sodium_init.h"
#include "common/data/table_names.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <mutex>

namespace data {
namespace {

// About the UID index of a million contacts.
constexpr std::int64_t kTransactionCacheKib = 64 * 1024;

std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

std::string parameters(std::size_t count, std::size_t first = 1) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) out += ',';
        out += '?' + std::to_string(first + i);
    }
    return out;
}

// A version 7 UUID: the time in milliseconds, a 12-bit count within the millisecond and
// libsodium's random bits. The count keeps each one above the last this process made, so
// that a row after row gets its UID at the end of the UID index rather than anywhere in it.
std::string newUid() {
    requireSodium();
    std::array<unsigned char, 16> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    static std::mutex guard;
    static std::uint64_t lastMs = 0;
    static std::uint32_t count = 0;
    std::uint64_t ms = 0;
    {
        const std::lock_guard<std::mutex> lock(guard);
        const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::system_clock::now().time_since_epoch());
        ms = static_cast<std::uint64_t>(now.count());
        if (ms > lastMs) {
            count = (bytes[6] << 8 | bytes[7]) & 0x3FF;  // a random start, with room to count up
        } else if (++count > 0xFFF) {
            ++lastMs;  // the millisecond's counts are spent: the next one is taken early
            count = 0;
        }
        ms = std::max(ms, lastMs);
        lastMs = ms;
    }
    for (int i = 0; i < 6; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<unsigned char>(ms >> (40 - 8 * i));
    bytes[6] = static_cast<unsigned char>(0x70 | (count >> 8));
    bytes[7] = static_cast<unsigned char>(count & 0xFF);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
        out += hex;
    }
    return out;
}

// `count` columns from `first` into `out`, whose texts' buffers are used again.
void readColumns(const Statement& statement, int first, std::size_t count, std::vector<Value>& out) {
    out.resize(count);
    for (std::size_t i = 0; i < count; ++i) statement.readValue(first + static_cast<int>(i), out[i]);
}

}  // namespace

// UIDs come in no order, so a transaction over the whole table writes all over the UID
// index; in SQLite's default 2 MB cache its pages go out to the journal and come back
// again and again. The connection keeps more of them (kTransactionCacheKib, whatever the
// size of the table) for as long as the transaction.
class CacheSize {
public:
    CacheSize(Database& db, std::int64_t kib) : db_(db) {
        Statement now(db_, "PRAGMA cache_size");
        now.step();
        before_ = now.integer(0);
        db_.execute("PRAGMA cache_size=-" + std::to_string(kib));
    }
    ~CacheSize() {
        try {
            db_.execute("PRAGMA cache_size=" + std::to_string(before_));
        } catch (const Error&) {
            // setting a pragma does not touch the file; nothing more can be done
        }
    }
    CacheSize(const CacheSize&) = delete;
    CacheSize& operator=(const CacheSize&) = delete;

private:
    Database& db_;
    std::int64_t before_ = 0;
};

ContactTable::ContactTable(const Connection& connection, std::string_view table) : db_(connection.database()) {
    table_ = storedTableName(*db_, table);
    quoted_ = quotedName(table_);
    const std::vector<std::string> columns = quotedColumnsOf(*db_, table_);
    columns_ = joined(columns, ",");
    std::vector<std::string> ofRow;
    for (const std::string& column : columns) ofRow.push_back("t." + column);
    rowColumns_ = joined(ofRow, ",");
    columnCount_ = columns.size();
    const std::string uids = quotedName(kUidTable);
    sql_.insert = "INSERT INTO " + quoted_ + " (" + columns_ + ") VALUES (" + parameters(columnCount_) + ")";
    sql_.rowOfRecNo = "SELECT rowid FROM " + quoted_ + " WHERE RecNo=?1";
    sql_.rowOfUid = "SELECT row FROM " + uids + " WHERE tbl=?1 AND uid=?2";
    sql_.addUid = "INSERT INTO " + uids + " (tbl, row, uid) VALUES (?1, ?2, ?3)";
    sql_.addUidUnlessHeld = sql_.addUid + " ON CONFLICT (tbl, uid) DO NOTHING";
    sql_.keepCard = "INSERT INTO " + quotedName(kKeptTable) +
                    " (tbl, uid, card, words) VALUES (?1, ?2, ?3, ?4) ON CONFLICT (tbl, uid) DO UPDATE SET card=excluded.card,"
                    " words=excluded.words";
}

ContactTable::~ContactTable() = default;  // an open transaction is rolled back

std::filesystem::path ContactTable::databaseFile() const { return db_->file(); }

void ContactTable::begin() {
    cacheSize_.reset();
    transaction_.reset();

    transaction_ = std::make_unique<Transaction>(*db_);
    cacheSize_ = std::make_unique<CacheSize>(*db_, kTransactionCacheKib);
    uidTable_.reset();  // another connection may have made it meanwhile
    uidTrigger_ = false;
    keptTable_.reset();
    keptTrigger_ = false;
}

void ContactTable::commit() {
    if (!transaction_) return;
    transaction_->commit();
    cacheSize_.reset();
    transaction_.reset();
}

void ContactTable::rollback() noexcept {
    cacheSize_.reset();
    transaction_.reset();  // rolls back on the way out, never throws
    uidTable_.reset();
    uidTrigger_ = false;  // undone with the rest
    keptTable_.reset();
    keptTrigger_ = false;
}

namespace {

// The UIDs of a table's rows in the order of the rows (with the card kept for each, where
// the statement reads it), walked beside them: one pass over the UID table rather than a
// lookup for each row.
class UidsInRowOrder {
public:
    // `sql` reads the row, the UID (and the card) of the table bound as ?1, ordered by row.
    UidsInRowOrder(Database& db, const std::string& sql, const std::string& table) : uids_(db, sql) {
        uids_.bindText(1, table);
    }

    // Whether row `id` has a UID: then uid() and card() give it until the next call. Each
    // id is larger than the one before.
    bool seek(std::int64_t id) {
        while (more_ && (!held_ || row_ < id)) {
            more_ = uids_.step();
            held_ = more_;
            if (more_) row_ = uids_.integer(0);
        }
        return held_ && row_ == id;
    }
    std::string_view uid() const { return uids_.textView(1); }
    std::string_view card() const { return uids_.textView(2); }

    // The UID of row `id` into `uid` (empty for none), and its card into `card` where read.
    void at(std::int64_t id, std::string& uid, std::string* card) {
        const bool found = seek(id);
        uid.assign(found ? this->uid() : std::string_view());
        if (card) card->assign(found ? this->card() : std::string_view());
    }

private:
    Statement uids_;
    bool more_ = true;   // the statement has not ended
    bool held_ = false;  // a UID row is read and not yet passed
    std::int64_t row_ = 0;
};

}  // namespace

// The rows in rowid order, each with its UID and, when `withCards`, its kept card.
void ContactTable::walkRows(bool withCards, const CardRowVisitor& visit) const {
    Statement rows(*db_, "SELECT t.rowid," + rowColumns_ + " FROM " + quoted_ + " AS t ORDER BY t.rowid");
    std::optional<UidsInRowOrder> uids;
    if (hasUidTable()) {
        const std::string kept = withCards ? ",k.card FROM " + quotedName(kUidTable) + " AS u LEFT JOIN " +
                                                 quotedName(kKeptTable) + " AS k ON k.tbl=?1 AND k.uid=u.uid"
                                           : " FROM " + quotedName(kUidTable) + " AS u";
        uids.emplace(*db_, "SELECT u.row,u.uid" + kept + " WHERE u.tbl=?1 ORDER BY u.row", table_);
    }
    std::vector<Value> columns(columnCount_);
    std::string uid, card;
    // The UIDs are first read once a row is: both statements then read the same state of the file.
    while (rows.step()) {
        const std::int64_t id = rows.integer(0);
        readColumns(rows, 1, columnCount_, columns);
        if (uids) uids->at(id, uid, withCards ? &card : nullptr);
        visit(id, columns, uid, card);
    }
}

void ContactTable::forEachRow(const RowVisitor& visit) const {
    walkRows(false, [&](std::int64_t id, const std::vector<Value>& columns, const std::string& uid,
                        const std::string&) { visit(id, columns, uid); });
}

void ContactTable::forEachRowWithCard(const CardRowVisitor& visit) const {
    walkRows(hasKeptTable(), visit);  // the kept table is made only after the UID table
}

std::int64_t ContactTable::rowCount() const {
    Statement count(*db_, "SELECT count(*) FROM " + quoted_);
    count.step();
    return count.integer(0);
}

std::optional<std::vector<Value>> ContactTable::row(std::int64_t id) const {
    Statement read(*db_, "SELECT " + columns_ + " FROM " + quoted_ + " WHERE rowid=?1");
    read.bind(1, id);
    if (!read.step()) return std::nullopt;
    std::vector<Value> columns;
    readColumns(read, 0, columnCount_, columns);
    return columns;
}

std::optional<std::int64_t> ContactTable::rowOfRecNo(std::int64_t recNo) const {
    Statement find(*db_, sql_.rowOfRecNo);
    find.bind(1, recNo);
    if (!find.step()) return std::nullopt;
    return find.integer(0);
}

std::optional<std::int64_t> ContactTable::largestRecNo() const {
    // A range on the column, so that the unique index answers; text sorts above numbers.
    Statement find(*db_, "SELECT max(RecNo) FROM " + quoted_ +
                             " WHERE RecNo BETWEEN -9223372036854775808 AND 9223372036854775807");
    find.step();
    if (find.value(0).isNull()) return std::nullopt;
    // As SQLite holds it: by way of a double, a number above 2^53 would change, and one
    // near 2^63 would not convert at all.
    return find.integer(0);
}

std::optional<std::int64_t> ContactTable::nextRecNo() const {
    const std::int64_t largest = largestRecNo().value_or(0);
    if (largest >= kLargestNewRecNo) return std::nullopt;
    return largest + 1;
}

std::int64_t ContactTable::insert(const std::vector<Value>& columns) {
    if (columns.size() != columnCount_) throw Error(kBadArgument, "a row has one value for each column");
    Statement add(*db_, sql_.insert);
    for (std::size_t i = 0; i < columns.size(); ++i) add.bind(static_cast<int>(i + 1), columns[i]);
    add.step();
    return db_->lastInsertRowid();
}

void ContactTable::replace(std::int64_t id, const std::vector<Value>& columns) {
    if (columns.size() != columnCount_) throw Error(kBadArgument, "a row has one value for each column");
    keepDeletedRow(*db_, table_, id);
    overwrite(id, columns);
}

void ContactTable::overwrite(std::int64_t id, const std::vector<Value>& columns) {
    if (columns.size() != columnCount_) throw Error(kBadArgument, "a row has one value for each column");
    Statement change(*db_, "UPDATE " + quoted_ + " SET (" + columns_ + ") = (" + parameters(columnCount_, 2) +
                               ") WHERE rowid=?1");
    change.bind(1, id);
    for (std::size_t i = 0; i < columns.size(); ++i) change.bind(static_cast<int>(i + 2), columns[i]);
    change.step();
}

void ContactTable::remove(std::int64_t id) {
    keepDeletedRow(*db_, table_, id);
    takeBack(id);
}

void ContactTable::takeBack(std::int64_t id) {
    Statement drop(*db_, "DELETE FROM " + quoted_ + " WHERE rowid=?1");
    drop.bind(1, id);
    drop.step();
}

std::int64_t ContactTable::lastRow() const {
    Statement last(*db_, "SELECT coalesce(max(rowid), 0) FROM " + quoted_);
    last.step();
    return last.integer(0);
}

bool ContactTable::hasUidTable() const {
    if (!uidTable_) uidTable_ = hasTable(*db_, kUidTable);
    return *uidTable_;
}

// The table's own trigger too, whichever table made the UID table first.
void ContactTable::requireUidTable() {
    const bool madeNow = !hasUidTable();
    db_->execute("CREATE TABLE IF NOT EXISTS " + quotedName(kUidTable) +
                 " (tbl TEXT NOT NULL, row INTEGER NOT NULL, uid TEXT NOT NULL, PRIMARY KEY (tbl, row), UNIQUE (tbl, uid))");
    db_->execute(forgetUidTriggerSql(table_, true));
    if (madeNow) requireKeptWordsTriggers(*db_);
    uidTable_ = true;
    uidTrigger_ = true;
}

bool ContactTable::hasKeptTable() const {
    if (!keptTable_) keptTable_ = hasTable(*db_, kKeptTable);
    return *keptTable_;
}

void ContactTable::requireKeptTable() {
    requireUidTable();  // the trigger reads it
    const bool madeNow = !hasKeptTable();
    db_->execute(keptTableSql());
    // A table of kept cards made before they had words; its cards have none.
    if (!madeNow && !hasColumn(*db_, kKeptTable, "words"))
        db_->execute("ALTER TABLE " + quotedName(kKeptTable) + " ADD COLUMN words TEXT NOT NULL DEFAULT ''");
    db_->execute(forgetKeptTriggerSql(table_, true));
    if (madeNow) requireKeptWordsTriggers(*db_);
    keptTable_ = true;
    keptTrigger_ = true;
}

std::optional<std::string> ContactTable::keptCard(std::string_view uid) const {
    if (!hasKeptTable()) return std::nullopt;
    Statement find(*db_, "SELECT card FROM " + quotedName(kKeptTable) + " WHERE tbl=?1 AND uid=?2");
    find.bindText(1, table_);
    find.bindText(2, uid);
    if (!find.step()) return std::nullopt;
    return find.text(0);
}

void ContactTable::keepCard(std::string_view uid, std::string_view card, std::string_view words) {
    if (card.empty()) {
        if (!hasKeptTable()) return;
        Statement drop(*db_, "DELETE FROM " + quotedName(kKeptTable) + " WHERE tbl=?1 AND uid=?2");
        drop.bindText(1, table_);
        drop.bindText(2, uid);
        drop.step();
        return;
    }
    if (!keptTrigger_) requireKeptTable();
    Statement keep(*db_, sql_.keepCard);
    keep.bindText(1, table_);
    keep.bindText(2, uid);
    keep.bindText(3, card);
    keep.bindText(4, words);
    keep.step();
}

std::optional<std::string> ContactTable::uidOf(std::int64_t id) const {
    if (!hasUidTable()) return std::nullopt;
    Statement find(*db_, std::string("SELECT uid FROM ") + quotedName(kUidTable) + " WHERE tbl=?1 AND row=?2");
    find.bindText(1, table_);
    find.bind(2, id);
    if (!find.step()) return std::nullopt;
    return find.text(0);
}

std::optional<std::int64_t> ContactTable::rowOfUid(std::string_view uid) const {
    if (!hasUidTable()) return std::nullopt;
    Statement find(*db_, sql_.rowOfUid);
    find.bindText(1, table_);
    find.bindText(2, uid);
    if (!find.step()) return std::nullopt;
    return find.integer(0);
}

void ContactTable::setUid(std::int64_t id, std::string_view uid) {
    requireUidTable();
    const std::string uids = quotedName(kUidTable);
    {
        Statement dropHolder(*db_, "DELETE FROM " + uids + " WHERE tbl=?1 AND uid=?2");  // each by its own index
        dropHolder.bindText(1, table_);
        dropHolder.bindText(2, uid);
        dropHolder.step();
    }
    {
        Statement dropOwn(*db_, "DELETE FROM " + uids + " WHERE tbl=?1 AND row=?2");
        dropOwn.bindText(1, table_);
        dropOwn.bind(2, id);
        dropOwn.step();
    }
    addUid(id, uid);
}

void ContactTable::addUid(std::int64_t id, std::string_view uid) { insertUid(sql_.addUid, id, uid); }

bool ContactTable::addUidUnlessHeld(std::int64_t id, std::string_view uid) {
    return insertUid(sql_.addUidUnlessHeld, id, uid);
}

bool ContactTable::insertUid(const std::string& sql, std::int64_t id, std::string_view uid) {
    if (!uidTrigger_) requireUidTable();
    Statement keep(*db_, sql);
    keep.bindText(1, table_);
    keep.bind(2, id);
    keep.bindText(3, uid);
    keep.step();
    return db_->changes() == 1;
}

std::string ContactTable::uidOrNew(std::int64_t id) {
    if (std::optional<std::string> uid = uidOf(id)) return *uid;
    std::string uid = newUid();
    addUid(id, uid);  // the row has none, and a new UID is no other row's
    return uid;
}

void ContactTable::giveEveryRowAUid() {
    requireUidTable();
    std::vector<std::int64_t> missing;
    {
        Statement rows(*db_, "SELECT rowid FROM " + quoted_ + " ORDER BY rowid");
        UidsInRowOrder uids(*db_, "SELECT row FROM " + quotedName(kUidTable) + " WHERE tbl=?1 ORDER BY row", table_);
        while (rows.step()) {
            const std::int64_t id = rows.integer(0);
            if (!uids.seek(id)) missing.push_back(id);
        }
    }
    for (const std::int64_t id : missing) addUid(id, newUid());  // none of them has one, and a new UID is no other row's
}

}  // namespace data
