/*
 * Moves contact rows into the table of deleted records and back, mostly by SQL that copies from
 * one table to the other. A delete runs the keeping step first, which makes or extends that table
 * as needed and copies the row with its UID, card and words. Later reads, restores and removals
 * filter by the contact table's stored name, which each record carries. Restoring and removing
 * each run inside one TableWrite: the record is looked up first, so an unknown id throws before
 * anything is written, and the commit comes last.
 */
#include "common/data/deleted_records.h"

#include "common/data/connection.h"
#include "common/data/contact_table.h"
#include "common/data/database.h"
#include "common/data/error.h"
#include "common/data/schema.h"
#include "common/data/table_names.h"
#include "common/text/ascii.h"

#include <algorithm>
#include <limits>

namespace data {
namespace {

// The contact columns, by the names the contact tables have; the values are kept as they
// were stored (no type, so no conversion).
constexpr const char* kColumns = "RecNo,Name,DOB,Age,Sex,Phone,Mobile,Address,City,Country,Email,Webpage,Category";
// The same list without RecNo, in the same order: a restore supplies the number itself and copies
// the other twelve.
constexpr const char* kColumnsAfterRecNo = "Name,DOB,Age,Sex,Phone,Mobile,Address,City,Country,Email,Webpage,Category";
constexpr int kColumnCount = 13;

std::string deletedTable() { return quotedName(kDeletedTable); }

bool isContactTable(const std::string& table) {
    for (const char* name : kContactTables)
        if (text::equalsIgnoringCase(table, name)) return true;
    return false;
}

}  // namespace

bool hasCardColumn(Database& db) { return hasColumn(db, kDeletedTable, "card"); }

// The columns of kept cards and their words, added to a table made before there were any.
void requireCardColumn(Database& db) {
    // Each column is checked on its own, since a table may have card and still lack words.
    if (!hasCardColumn(db)) db.execute("ALTER TABLE " + deletedTable() + " ADD COLUMN card TEXT");
    if (!hasColumn(db, kDeletedTable, "words")) db.execute("ALTER TABLE " + deletedTable() + " ADD COLUMN words TEXT");
}

// The copy is one INSERT ... SELECT, so a rowid that matches no row keeps nothing and raises no
// error here.
void keepDeletedRow(Database& db, const std::string& table, std::int64_t rowid) {
    if (!isContactTable(table)) return;
    // AUTOINCREMENT: an id said to the user never comes to mean another record.
    db.execute("CREATE TABLE IF NOT EXISTS " + deletedTable() +
               " (id INTEGER PRIMARY KEY AUTOINCREMENT, tbl TEXT NOT NULL, deleted TEXT NOT NULL, uid TEXT, " + kColumns +
               ", card TEXT, words TEXT)");
    requireCardColumn(db);
    // A statement naming a missing table would not prepare, so NULL stands in for each lookup
    // whose table or column the file lacks.
    const bool uids = hasTable(db, kUidTable);
    const std::string uid = uids ? "(SELECT u.uid FROM " + quotedName(kUidTable) + " AS u WHERE u.tbl=?1 AND u.row=t.rowid)"
                                 : std::string("NULL");
    // A card is found through the row's UID, so without the UID table there is no way to it.
    const bool kept = uids && hasTable(db, kKeptTable);
    const auto ofKept = [&](const char* column) {
        return "(SELECT k." + std::string(column) + " FROM " + quotedName(kKeptTable) + " AS k WHERE k.tbl=?1 AND k.uid=" +
               uid + ")";
    };
    const std::string card = kept ? ofKept("card") : std::string("NULL");
    const std::string words = kept && hasColumn(db, kKeptTable, "words") ? ofKept("words") : std::string("NULL");
    // ?1 is bound once but used throughout: as the record's tbl and inside the UID and card
    // subqueries, which follow the copied row through t.rowid.
    Statement keep(db, "INSERT INTO " + deletedTable() + " (tbl,deleted,uid,card,words," + kColumns + ") SELECT ?1," +
                           "strftime('%Y-%m-%dT%H:%M:%SZ','now')," + uid + "," + card + "," + words + "," + kColumns +
                           " FROM " + quotedName(table) + " AS t WHERE t.rowid=?2");
    keep.bindText(1, table);
    keep.bind(2, rowid);
    keep.step();
}

// The stored spelling matters because tbl is compared exactly, and keepDeletedRow writes the name
// as stored.
DeletedRecords::DeletedRecords(const Connection& connection, std::string_view table)
    : db_(connection.database()), table_(std::make_unique<ContactTable>(connection, table)),
      name_(storedTableName(*db_, table)) {}

// Defined here because the header only declares ContactTable, and unique_ptr needs the complete
// type to destroy it.
DeletedRecords::~DeletedRecords() = default;

bool DeletedRecords::hasTable() const { return data::hasTable(*db_, kDeletedTable); }

std::vector<DeletedRecord> DeletedRecords::list() const {
    return list(std::nullopt, std::numeric_limits<std::size_t>::max());
}

// With ids 9, 7 and 4, olderThan 7 and count 2 give just 4; passing the last id shown fetches the
// next slice.
std::vector<DeletedRecord> DeletedRecords::list(std::optional<std::int64_t> olderThan, std::size_t count) const {
    std::vector<DeletedRecord> out;
    if (!hasTable() || count == 0) return out;
    Statement rows(*db_, "SELECT id,deleted,uid," + std::string(kColumns) + " FROM " + deletedTable() +
                             " WHERE tbl=?1 AND id<?2 ORDER BY id DESC LIMIT ?3");
    rows.bindText(1, name_);
    rows.bind(2, olderThan.value_or(std::numeric_limits<std::int64_t>::max()));
    // A larger count would turn negative in the cast, and SQLite takes a negative LIMIT as no
    // limit.
    constexpr auto kAll = static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max());
    rows.bind(3, static_cast<std::int64_t>(std::min(count, kAll)));
    while (rows.step()) {
        DeletedRecord r;
        r.id = rows.integer(0);
        r.deletedAt = rows.text(1);
        const Value uid = rows.value(2);
        if (!uid.isNull()) r.uid = uid.text();
        for (int i = 0; i < kColumnCount; ++i) r.columns.push_back(rows.value(3 + i));
        out.push_back(std::move(r));
    }
    return out;
}

// Matching tbl as well as id makes another table's record look absent, so it ends in the same
// error as an unknown id.
DeletedRecords::Kept DeletedRecords::read(std::int64_t id) const {
    if (hasTable()) {
        const char* card = hasCardColumn(*db_) ? "card" : "NULL";
        const char* words = hasColumn(*db_, kDeletedTable, "words") ? "words" : "NULL";
        Statement find(*db_, "SELECT uid, typeof(RecNo)='integer', RecNo, " + std::string(card) + ", " + words + " FROM " +
                                 deletedTable() + " WHERE id=?1 AND tbl=?2");
        find.bind(1, id);
        find.bindText(2, name_);
        if (find.step()) {
            Kept r;
            const Value uid = find.value(0);
            if (!uid.isNull()) r.uid = uid.text();
            if (find.integer(1) != 0) r.recNo = find.integer(2);
            r.card = find.text(3);
            r.words = find.text(4);
            return r;
        }
    }
    throw Error(kNoCurrentRow, "there is no deleted record " + std::to_string(id) + " of this table");
}

void DeletedRecords::drop(std::int64_t id) {
    Statement erase(*db_, "DELETE FROM " + deletedTable() + " WHERE id=?1 AND tbl=?2");
    erase.bind(1, id);
    erase.bindText(2, name_);
    erase.step();
}

Restored DeletedRecords::restore(std::int64_t id) {
    TableWrite write(*table_);
    const Kept kept = read(id);
    Restored done;
    // A record numbered 12 gets 12 back while no row holds it; if one does, or the stored RecNo is
    // not an integer, the next number is used.
    if (kept.recNo && !table_->rowOfRecNo(*kept.recNo)) {
        done.recNo = *kept.recNo;
        done.sameRecNo = true;
    } else {
        const std::optional<std::int64_t> next = table_->nextRecNo();
        if (!next) throw Error(kIntegrityViolation, "its number is taken, and no number above the largest one is left");
        done.recNo = *next;
    }
    std::int64_t& row = done.row;
    {
        Statement back(*db_, "INSERT INTO " + quotedName(name_) + " (" + kColumns + ") SELECT ?1," + kColumnsAfterRecNo +
                                 " FROM " + deletedTable() + " WHERE id=?2");
        back.bind(1, done.recNo);
        back.bind(2, id);
        back.step();
        // Read straight after the insert, before another one on this connection can replace it.
        row = db_->lastInsertRowid();
    }
    done.hadUid = !kept.uid.empty();
    if (done.hadUid) done.uidBack = table_->addUidUnlessHeld(row, kept.uid);
    // Cards are keyed by UID, so putting one back while another row holds the UID would give it to
    // that row.
    if (done.uidBack) table_->keepCard(kept.uid, kept.card, kept.words);
    drop(id);
    write.commit();
    return done;
}

void DeletedRecords::removeForGood(std::int64_t id) {
    TableWrite write(*table_);
    // Called for its throw alone: the DELETE in drop would pass silently over an id that matches
    // nothing.
    read(id);
    drop(id);
    write.commit();
}

}  // namespace data
