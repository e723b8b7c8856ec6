#include "common/data/sync_state.h"

#include "common/data/contact_table.h"
#include "common/data/database.h"
#include "common/data/error.h"
#include "common/data/sodium_init.h"
#include "common/data/table_names.h"

#include <sodium.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>

namespace data {
namespace {

constexpr int kSlice = 512;
constexpr std::size_t kListedHeld = 8192;
constexpr const char* kListing = "temp.quillory_listing";
constexpr const char* kTouched = "temp.quillory_touched";
constexpr const char* kSyncRowIndex = "quillory_sync_row";
constexpr const char* kSyncFilesIndex = "quillory_sync_files";

// The column of the row an entry was last synced with, added to a state made before it.
bool hasRowColumn(Database& db) {
    Statement find(db, "SELECT EXISTS (SELECT 1 FROM pragma_table_info(?1) WHERE name='row')");
    find.bindText(1, kSyncTable);
    find.step();
    return find.integer(0) != 0;
}

std::optional<ListedFile> listedAt(const Statement& s, int first, const std::string& name) {
    if (s.value(first).isNull()) return std::nullopt;
    return ListedFile{name, s.integer(first) != 0, {s.integer(first + 1), s.integer(first + 2), s.integer(first + 3)}};
}

// The digest of a row: of its UID, its columns and, when it has one, its kept card (a row
// without one keeps the digest it had before kept cards were).
std::string digestSql(const std::string& uid, const std::string& columns, const std::string& kept) {
    return "CASE WHEN " + kept + " IS NULL THEN quillory_sync_digest(" + uid + "," + columns +
           ") ELSE quillory_sync_digest(" + uid + "," + columns + "," + kept + ") END";
}

std::optional<SyncedEntry> entryAt(const Statement& s, int first, const std::string& uid) {
    if (s.value(first).isNull()) return std::nullopt;
    return SyncedEntry{uid, s.text(first), {s.integer(first + 1), s.integer(first + 2), s.integer(first + 3)},
                       s.text(first + 4)};
}

// FNV-1a, 64 bits, over each argument's text after its length (a null as a length of its
// own): stable from build to build, which the stored digests need.
void digestFunction(sqlite3_context* context, int count, sqlite3_value** values) {
    std::uint64_t hash = 14695981039346656037ull;
    const auto add = [&hash](std::uint64_t byte) { hash = (hash ^ byte) * 1099511628211ull; };
    for (int i = 0; i < count; ++i) {
        const bool null = sqlite3_value_type(values[i]) == SQLITE_NULL;
        const auto* text = null ? nullptr : sqlite3_value_text(values[i]);
        const std::uint64_t size = null ? ~std::uint64_t{0} : static_cast<std::uint64_t>(sqlite3_value_bytes(values[i]));
        for (int b = 0; b < 8; ++b) add((size >> (8 * b)) & 0xFF);
        for (std::uint64_t b = 0; text && b < size; ++b) add(text[b]);
    }
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
    sqlite3_result_text(context, out, 16, SQLITE_TRANSIENT);
}

}  // namespace

SyncState::SyncState(ContactTable& table, std::string vdirId) : table_(table), vdir_(std::move(vdirId)) {
    Database& db = *table_.db_;
    const int defined = sqlite3_create_function(db.db_.get(), "quillory_sync_digest", -1,
                                                SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, digestFunction, nullptr, nullptr);
    if (defined != SQLITE_OK && defined != SQLITE_BUSY) db.check(defined);  // busy: defined before, in use
    db.execute("CREATE TABLE IF NOT EXISTS " + quotedName(kSyncFoldersTable) +
               " (id INTEGER PRIMARY KEY, tbl TEXT NOT NULL, vdir TEXT NOT NULL, UNIQUE (tbl, vdir))");
    // Without row ids: each lookup of the walk is one search of one tree.
    if (!table_.hasKeptTable()) table_.requireKeptTable();  // the digests join it
    db.execute("CREATE TABLE IF NOT EXISTS " + quotedName(kSyncTable) +
               " (folder INTEGER NOT NULL, uid TEXT NOT NULL, file TEXT NOT NULL, size INTEGER NOT NULL,"
               " mtime INTEGER NOT NULL, inode INTEGER NOT NULL, digest TEXT NOT NULL, PRIMARY KEY (folder, uid))"
               " WITHOUT ROWID");
    if (!hasRowColumn(db)) db.execute("ALTER TABLE " + quotedName(kSyncTable) + " ADD COLUMN row INTEGER");
    // Holds all that the comparison with the listing reads, in the order of the names.
    db.execute("DROP INDEX IF EXISTS " + quotedName(std::string(kSyncTable) + "_file"));
    db.execute("CREATE INDEX IF NOT EXISTS " + quotedName(kSyncFilesIndex) + " ON " + quotedName(kSyncTable) +
               " (folder, file, size, mtime, inode)");
    // The walk of the rows meets the entries in the rows' own order through this one, and
    // finds in it all it compares: no search of the whole tree for each row.
    db.execute("CREATE INDEX IF NOT EXISTS " + quotedName(kSyncRowIndex) + " ON " + quotedName(kSyncTable) +
               " (folder, row, digest)");
    db.execute("CREATE TABLE IF NOT EXISTS " + quotedName(kSyncCardsTable) +
               " (folder INTEGER NOT NULL, uid TEXT NOT NULL, card TEXT NOT NULL, PRIMARY KEY (folder, uid)) WITHOUT ROWID");
    // The listing stays in memory up to this size (a few hundred thousand files), whatever
    // the default.
    db.execute("PRAGMA temp.cache_size=-32768");
    db.execute("CREATE TEMP TABLE IF NOT EXISTS quillory_listing (name TEXT PRIMARY KEY, regular INTEGER NOT NULL,"
               " size INTEGER NOT NULL, mtime INTEGER NOT NULL, inode INTEGER NOT NULL) WITHOUT ROWID");
    // The UIDs whose file is gone or is not as last synced.
    db.execute("CREATE TEMP TABLE IF NOT EXISTS quillory_touched (uid TEXT PRIMARY KEY) WITHOUT ROWID");
    {
        Statement add(db, "INSERT OR IGNORE INTO " + quotedName(kSyncFoldersTable) + " (tbl, vdir) VALUES (?1, ?2)");
        add.bindText(1, table_.table_);
        add.bindText(2, vdir_);
        add.step();
    }
    Statement find(db, "SELECT id FROM " + quotedName(kSyncFoldersTable) + " WHERE tbl=?1 AND vdir=?2");
    find.bindText(1, table_.table_);
    find.bindText(2, vdir_);
    if (!find.step()) throw Error(kProviderFailure, "the sync state of the folder cannot be kept");
    folder_ = find.integer(0);
}

bool SyncState::everyRowHasAUid(const ContactTable& table) {
    Database& db = *table.db_;
    Statement rows(db, "SELECT count(*) FROM " + table.quoted_);
    rows.step();
    if (!hasTable(db, kUidTable)) return rows.integer(0) == 0;
    Statement uids(db, "SELECT count(*) FROM " + quotedName(kUidTable) + " WHERE tbl=?1");
    uids.bindText(1, table.table_);
    uids.step();
    return uids.integer(0) == rows.integer(0);
}

std::string SyncState::newId() {
    requireSodium();
    std::array<unsigned char, 16> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    std::string out;
    for (const unsigned char b : bytes) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", b);
        out += hex;
    }
    return out;
}

void SyncState::clearListing() {
    Database& db = *table_.db_;
    db.execute(std::string("DELETE FROM ") + kListing);
    db.execute(std::string("DELETE FROM ") + kTouched);
}

void SyncState::list(ListedFile file) {
    listedNow_.push_back(std::move(file));
    if (listedNow_.size() >= kListedHeld) endListing();
}

// Placed in the tree in the order of the names, each next to the last, a few thousand at a
// time: far cheaper than in the folder's order.
void SyncState::endListing() {
    std::sort(listedNow_.begin(), listedNow_.end(),
              [](const ListedFile& a, const ListedFile& b) { return a.name < b.name; });
    static const std::string sql = std::string("INSERT OR REPLACE INTO ") + kListing +
                                   " (name, regular, size, mtime, inode) VALUES (?1, ?2, ?3, ?4, ?5)";
    for (const ListedFile& file : listedNow_) {
        Statement add(*table_.db_, sql);
        add.bindText(1, file.name);
        add.bind(2, std::int64_t{file.regular ? 1 : 0});
        add.bind(3, file.stamp.size);
        add.bind(4, file.stamp.mtime);
        add.bind(5, file.stamp.inode);
        add.step();
    }
    listedNow_.clear();
}

bool SyncState::isListed(std::string_view name) const { return listed(name).has_value(); }

std::optional<ListedFile> SyncState::listed(std::string_view name) const {
    Statement find(*table_.db_, std::string("SELECT regular, size, mtime, inode FROM ") + kListing + " WHERE name=?1");
    find.bindText(1, name);
    if (!find.step()) return std::nullopt;
    return listedAt(find, 0, std::string(name));
}

std::optional<SyncedEntry> SyncState::ofUid(std::string_view uid) const {
    Statement find(*table_.db_, "SELECT file, size, mtime, inode, digest FROM " + quotedName(kSyncTable) +
                                    " WHERE folder=?1 AND uid=?2");
    find.bind(1, folder_);
    find.bindText(2, uid);
    if (!find.step()) return std::nullopt;
    return entryAt(find, 0, std::string(uid));
}

std::string SyncState::cardOf(std::string_view uid) const {
    Statement find(*table_.db_, "SELECT card FROM " + quotedName(kSyncCardsTable) + " WHERE folder=?1 AND uid=?2");
    find.bind(1, folder_);
    find.bindText(2, uid);
    return find.step() ? find.text(0) : std::string();
}

bool SyncState::knowsAny() const {
    Statement find(*table_.db_, "SELECT 1 FROM " + quotedName(kSyncTable) + " WHERE folder=?1 LIMIT 1");
    find.bind(1, folder_);
    return find.step();
}

std::optional<std::string> SyncState::otherTable() const {
    Statement find(*table_.db_, "SELECT tbl FROM " + quotedName(kSyncFoldersTable) +
                                    " AS f WHERE f.vdir=?1 AND f.tbl<>?2 AND EXISTS (SELECT 1 FROM " +
                                    quotedName(kSyncTable) + " WHERE folder=f.id) LIMIT 1");
    find.bindText(1, vdir_);
    find.bindText(2, table_.table_);
    if (!find.step()) return std::nullopt;
    return find.text(0);
}

void SyncState::put(const SyncedEntry& e, std::string_view card, std::int64_t row) {
    {
        Statement keep(*table_.db_, "INSERT OR REPLACE INTO " + quotedName(kSyncTable) +
                                        " (folder, uid, file, size, mtime, inode, digest, row) VALUES (?1, ?2, ?3, ?4, ?5,"
                                        " ?6, ?7, ?8)");
        keep.bind(1, folder_);
        keep.bindText(2, e.uid);
        keep.bindText(3, e.file);
        keep.bind(4, e.stamp.size);
        keep.bind(5, e.stamp.mtime);
        keep.bind(6, e.stamp.inode);
        keep.bindText(7, e.digest);
        keep.bind(8, row);
        keep.step();
    }
    Statement keep(*table_.db_, "INSERT OR REPLACE INTO " + quotedName(kSyncCardsTable) +
                                    " (folder, uid, card) VALUES (?1, ?2, ?3)");
    keep.bind(1, folder_);
    keep.bindText(2, e.uid);
    keep.bindText(3, card);
    keep.step();
}

void SyncState::rename(std::string_view uid, std::string_view file) {
    Statement change(*table_.db_, "UPDATE " + quotedName(kSyncTable) +
                                      " SET file=?3, size=-1, mtime=-1, inode=-1 WHERE folder=?1 AND uid=?2");
    change.bind(1, folder_);
    change.bindText(2, uid);
    change.bindText(3, file);
    change.step();
    touch({std::string(uid)});
}

void SyncState::drop(std::string_view uid) {
    for (const char* table : {kSyncTable, kSyncCardsTable}) {
        Statement drop(*table_.db_, "DELETE FROM " + quotedName(table) + " WHERE folder=?1 AND uid=?2");
        drop.bind(1, folder_);
        drop.bindText(2, uid);
        drop.step();
    }
}

// The listing and the entries side by side in the order of the names, two plain scans
// instead of a search for each file.
void SyncState::forEachNewFile(const std::function<void(const ListedFile&)>& visit) const {
    const std::string files = std::string("SELECT name, regular, size, mtime, inode FROM ") + kListing +
                              " WHERE name>?1 ORDER BY name";
    const std::string entries = "SELECT file, uid, size, mtime, inode FROM " + quotedName(kSyncTable) +
                                " INDEXED BY " + quotedName(kSyncFilesIndex) + " WHERE folder=?1 AND file>?2 ORDER BY file";
    std::string after;
    for (bool more = true; more;) {
        std::vector<ListedFile> fresh;
        std::vector<std::string> touched;
        {
            const std::string from = after;  // bound, so kept as it is while `after` moves on
            Statement file(*table_.db_, files);
            file.bindText(1, from);
            Statement entry(*table_.db_, entries);
            entry.bind(1, folder_);
            entry.bindText(2, from);
            bool entryLeft = entry.step();
            more = false;
            while (file.step()) {
                const std::string_view name = file.textView(0);
                const bool regular = file.integer(1) != 0;
                const FileStamp stamp{file.integer(2), file.integer(3), file.integer(4)};
                bool known = false;
                for (; entryLeft; entryLeft = entry.step()) {
                    const std::string_view named = entry.textView(0);
                    if (named > name) break;
                    known = known || named == name;
                    const FileStamp synced{entry.integer(2), entry.integer(3), entry.integer(4)};
                    if (named != name || !regular || synced != stamp) touched.push_back(entry.text(1));
                }
                if (!known) fresh.push_back(ListedFile{std::string(name), regular, stamp});
                after.assign(name);
                if (fresh.size() + touched.size() >= kSlice) {
                    more = true;
                    break;
                }
            }
            for (; !more && entryLeft; entryLeft = entry.step()) {  // past the last name: files gone
                touched.push_back(entry.text(1));
                after = entry.text(0);
                more = touched.size() >= kSlice;
            }
        }
        touch(touched);
        for (const ListedFile& f : fresh) visit(f);
    }
}

void SyncState::touch(const std::vector<std::string>& uids) const {
    for (const std::string& uid : uids) {
        Statement add(*table_.db_, std::string("INSERT OR IGNORE INTO ") + kTouched + " (uid) VALUES (?1)");
        add.bindText(1, uid);
        add.step();
    }
}

std::string SyncState::digestOf(std::int64_t id, std::string_view uid) const {
    Statement find(*table_.db_, "SELECT " + digestSql("?2", table_.rowColumns_, "k.card") + " FROM " + table_.quoted_ +
                                    " AS t LEFT JOIN " + quotedName(kKeptTable) +
                                    " AS k ON k.tbl=?3 AND k.uid=?2 WHERE t.rowid=?1");
    find.bind(1, id);
    find.bindText(2, uid);
    find.bindText(3, table_.table_);
    if (!find.step()) throw Error(kNoCurrentRow, "the row is gone");
    return find.text(0);
}

std::int64_t SyncState::forEachRow(std::int64_t lastRow, const std::function<void(const RowAndState&)>& visit) const {
    const std::string digest = digestSql("u.uid", table_.rowColumns_, "k.card");
    // In the order of the rows, so that every search of the walk starts where the last ended:
    // a row is passed over when an entry of this folder has its row and its digest and its
    // file was not touched.
    const std::string sql = "SELECT t.rowid," + table_.rowColumns_ + ",u.uid," + digest + " AS d FROM " +
                            quotedName(kUidTable) + " AS u JOIN " + table_.quoted_ +
                            " AS t ON t.rowid=u.row LEFT JOIN " + quotedName(kKeptTable) +
                            " AS k ON k.tbl=u.tbl AND k.uid=u.uid WHERE u.tbl=?1 AND u.row>?3 AND u.row<=?4 AND"
                            " (NOT EXISTS (SELECT 1 FROM " + quotedName(kSyncTable) + " AS s INDEXED BY " +
                            quotedName(kSyncRowIndex) + " WHERE s.folder=?2 AND s.row=u.row AND s.digest=d) OR"
                            " EXISTS (SELECT 1 FROM " + kTouched + " AS x WHERE x.uid=u.uid)) ORDER BY u.row LIMIT " +
                            std::to_string(kSlice);
    std::int64_t rows = 0;  // before the visits, which may delete some
    {
        Statement count(*table_.db_, "SELECT count(*) FROM " + quotedName(kUidTable) + " WHERE tbl=?1 AND row<=?2");
        count.bindText(1, table_.table_);
        count.bind(2, lastRow);
        count.step();
        rows = count.integer(0);
    }
    const int uidAt = static_cast<int>(table_.columnCount_) + 1;
    std::int64_t after = std::numeric_limits<std::int64_t>::min(), visited = 0;
    for (;;) {
        std::vector<RowAndState> slice;
        {
            Statement find(*table_.db_, sql);
            find.bindText(1, table_.table_);
            find.bind(2, folder_);
            find.bind(3, after);
            find.bind(4, lastRow);
            while (find.step()) {
                RowAndState r;
                r.id = find.integer(0);
                for (std::size_t i = 0; i < table_.columnCount_; ++i) r.columns.push_back(find.value(1 + static_cast<int>(i)));
                r.uid = find.text(uidAt);
                r.digest = find.text(uidAt + 1);
                slice.push_back(std::move(r));
            }
        }
        if (slice.empty()) break;
        for (RowAndState& r : slice) fillState(r);
        after = slice.back().id;
        visited += static_cast<std::int64_t>(slice.size());
        for (const RowAndState& r : slice) visit(r);
    }
    return rows - visited;
}

// The entry of a row the walk stopped at, and its file as listed; the entry learns the
// row's number, which changes when the row was taken back or restored.
void SyncState::fillState(RowAndState& r) const {
    r.entry = ofUid(r.uid);
    if (!r.entry) return;
    r.file = listed(r.entry->file);
    Statement learn(*table_.db_, "UPDATE " + quotedName(kSyncTable) +
                                     " SET row=?3 WHERE folder=?1 AND uid=?2 AND row IS NOT ?3");
    learn.bind(1, folder_);
    learn.bindText(2, r.uid);
    learn.bind(3, r.id);
    learn.step();
}

// The entries and the table's UIDs side by side in the order of the UIDs.
void SyncState::forEachGoneRow(
    const std::function<void(const SyncedEntry&, const std::optional<ListedFile>&)>& visit) const {
    const std::string entries = "SELECT uid, file, size, mtime, inode, digest FROM " + quotedName(kSyncTable) +
                                " WHERE folder=?1 AND uid>?2 ORDER BY uid";
    const std::string uids = "SELECT uid FROM " + quotedName(kUidTable) + " WHERE tbl=?1 AND uid>?2 ORDER BY uid";
    std::string after;
    for (bool more = true; more;) {
        std::vector<SyncedEntry> gone;
        {
            const std::string from = after;  // bound, so kept as it is while `after` moves on
            Statement entry(*table_.db_, entries);
            entry.bind(1, folder_);
            entry.bindText(2, from);
            Statement row(*table_.db_, uids);
            row.bindText(1, table_.table_);
            row.bindText(2, from);
            bool rowLeft = row.step();
            more = false;
            while (entry.step()) {
                const std::string_view uid = entry.textView(0);
                while (rowLeft && row.textView(0) < uid) rowLeft = row.step();
                if (!rowLeft || row.textView(0) != uid) gone.push_back(*entryAt(entry, 1, std::string(uid)));
                after.assign(uid);
                if (gone.size() >= kSlice) {
                    more = true;
                    break;
                }
            }
        }
        for (const SyncedEntry& e : gone) visit(e, listed(e.file));
    }
}

}  // namespace data
