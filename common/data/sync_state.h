#pragma once
// What the last sync between a contact table and a vdir left: for each UID, the name of the
// file that holds its card, the file's size, modification time and inode as the sync saw
// them last (a file that still has them is not read again), a digest of the row, and the
// card as last synced, the base of a merge when both sides changed.
//
// Kept in the layer's own tables: each table and vdir id (which the vdir carries in a
// marker file of its own, so that a moved folder keeps its state and a new or replaced one
// starts afresh) gets a number, and the entries are keyed by that number and the UID (the
// cards beside them, apart, as only a merge reads one); read and written in the
// ContactTable's transaction.
// The folder's listing of this pass is held in a temporary table beside it, so that the
// three sides (rows, state, files) are never held in memory: a pass walks them in slices,
// whatever the number of contacts, each walk over two sides kept in one order (the names,
// the UIDs, the rows) rather than a search for each contact. The entries also keep the
// row they were synced with, so that the walk of the rows meets them in the rows' order.

#include "common/data/value.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace data {

class ContactTable;

inline constexpr const char* kSyncTable = "quillory_sync";
inline constexpr const char* kSyncFoldersTable = "quillory_sync_folders";
inline constexpr const char* kSyncCardsTable = "quillory_sync_cards";

struct FileStamp {
    std::int64_t size = 0, mtime = 0, inode = 0;  // mtime in nanoseconds
    bool operator==(const FileStamp&) const = default;
};

// A file of the folder as listed at the start of the pass.
struct ListedFile {
    std::string name;
    bool regular = false;  // false: a link, a folder, a FIFO... never read or written
    FileStamp stamp;
};

// One UID's entry, without its card (read only where a merge needs it).
struct SyncedEntry {
    std::string uid;
    std::string file;
    FileStamp stamp;
    std::string digest;
};

class SyncState {
public:
    // In `table`'s transaction, which must be begun; the sync's tables made when missing.
    SyncState(ContactTable& table, std::string vdirId);
    SyncState(const SyncState&) = delete;
    SyncState& operator=(const SyncState&) = delete;

    // A new random id for a vdir or a card: 32 hex digits.
    static std::string newId();
    // Whether every row of the table has a UID, told by counts alone (a full look would
    // read the whole table).
    static bool everyRowHasAUid(const ContactTable& table);

    // The listing of this pass, replacing the last one: cleared, listed file by file, ended.
    void clearListing();
    void list(ListedFile file);
    void endListing();
    bool isListed(std::string_view name) const;
    std::optional<ListedFile> listed(std::string_view name) const;

    std::optional<SyncedEntry> ofUid(std::string_view uid) const;
    std::string cardOf(std::string_view uid) const;  // "" when none
    // Whether any UID of this table and vdir is known: none means a first sync.
    bool knowsAny() const;
    // Another table of this file synced with the same vdir, if any (as stored).
    std::optional<std::string> otherTable() const;
    void put(const SyncedEntry& entry, std::string_view card, std::int64_t row);  // `row`: the one it was synced with
    void rename(std::string_view uid, std::string_view file);  // its stamp cleared: read again
    void drop(std::string_view uid);

    // The digest of a row as the state keeps it: of its UID, columns and kept card, computed by SQLite
    // so that the walk compares it without reading the row out.
    std::string digestOf(std::int64_t id, std::string_view uid) const;

    // The walks, each in slices of a few hundred: the visitor may change the table and the
    // state between calls.
    // Listed files no entry names. The first walk of a pass: on the way it notes the entries
    // whose file is gone or changed, which forEachRow then visits.
    void forEachNewFile(const std::function<void(const ListedFile&)>& visit) const;
    // Rows up to `lastRow` (each has a UID), with their entry and its file as listed: only
    // those that are not as the state has them (a new row, another digest, a file gone or
    // with another stamp). The number of rows passed over as they were is returned.
    struct RowAndState {
        std::int64_t id = 0;
        std::vector<Value> columns;
        std::string uid;
        std::string digest;  // of the row now
        std::optional<SyncedEntry> entry;
        std::optional<ListedFile> file;  // the entry's file, when listed
    };
    std::int64_t forEachRow(std::int64_t lastRow, const std::function<void(const RowAndState&)>& visit) const;
    // Entries whose UID no row holds any more, with their file as listed.
    void forEachGoneRow(const std::function<void(const SyncedEntry&, const std::optional<ListedFile>&)>& visit) const;

private:
    void fillState(RowAndState& r) const;
    void touch(const std::vector<std::string>& uids) const;

    ContactTable& table_;
    std::string vdir_;
    std::int64_t folder_ = 0;  // the number of this table and vdir
    std::vector<ListedFile> listedNow_;  // listed, not yet in the listing's table
};


}  // namespace data
