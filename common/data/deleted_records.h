#pragma once
// Deleted records, kept until removed for good.
//
// A row the cursor deletes from a contact table goes first, in the same transaction, into
// the layer's own table of deleted records: the table it came from, its thirteen columns,
// its UID (read before the delete, whose trigger drops it), its kept card (see
// ContactTable) and when it went, as UTC text "YYYY-MM-DDTHH:MM:SSZ". A file without that
// table gets it at its first delete, one made before kept cards their column. Each
// record has an id of its own, never reused; a table's records are only ever read, restored
// or removed through that table, so personal ones never show through the public table.

#include "common/data/value.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace data {

class Connection;
class ContactTable;
class Database;

inline constexpr const char* kDeletedTable = "quillory_deleted";

// Called by a delete of the row `rowid` of `table` (as stored), in its transaction, before
// the delete. Rows of any other table than the contact tables are not kept.
void keepDeletedRow(Database& db, const std::string& table, std::int64_t rowid);

struct DeletedRecord {
    std::int64_t id = 0;
    std::vector<Value> columns;  // the thirteen, by position
    std::string uid;             // empty when it had none
    std::string deletedAt;       // UTC, "YYYY-MM-DDTHH:MM:SSZ"
};

struct Restored {
    std::int64_t row = 0;    // its row id in the table now
    std::int64_t recNo = 0;
    bool sameRecNo = false;  // false: its number was taken (or not a number), so the next free one
    bool hadUid = false;
    bool uidBack = false;    // false when it had none or another row holds it now
};

class DeletedRecords {
public:
    // Unknown table: kTableNotFound.
    DeletedRecords(const Connection& connection, std::string_view table);
    ~DeletedRecords();
    DeletedRecords(const DeletedRecords&) = delete;
    DeletedRecords& operator=(const DeletedRecords&) = delete;

    std::vector<DeletedRecord> list() const;  // newest first
    // A slice of list(), for a long one read as it is shown: at most `count` records, from
    // the one next older than the record `olderThan` (from the newest without it).
    std::vector<DeletedRecord> list(std::optional<std::int64_t> olderThan, std::size_t count) const;
    // Back into the table, in one transaction. An id not of this table: kNoCurrentRow.
    Restored restore(std::int64_t id);
    void removeForGood(std::int64_t id);  // the same

private:
    bool hasTable() const;
    struct Kept {
        std::optional<std::int64_t> recNo;  // when a whole number
        std::string uid;
        std::string card;  // kept with the row; empty for none
        std::string words;  // the card's words for the find
    };
    Kept read(std::int64_t id) const;
    void drop(std::int64_t id);

    std::shared_ptr<Database> db_;
    std::unique_ptr<ContactTable> table_;
    std::string name_;  // as stored
};

}  // namespace data
