#include "common/data/find_index.h"

#include "common/data/contact_finder.h"
#include "common/data/database.h"
#include "common/data/schema.h"
#include "common/data/table_names.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <unordered_map>

namespace data {
namespace {

// The index's columns and the table's they come from; "digits" holds the phone and mobile
// numbers without separators, so that "5550100" finds "555-0100".
constexpr std::array<const char*, 8> kIndexed = {"Name", "Phone", "Mobile", "Email", "Address", "City", "Country", "Webpage"};
constexpr std::array<const char*, 8> kIndexNames = {"name", "phone", "mobile", "email", "address", "city", "country", "webpage"};
constexpr const char* kIndexColumns = "name, phone, mobile, email, address, city, country, webpage, digits, kept";

// Past this share of the table, the changed rows are taken in by building the index anew.
constexpr std::int64_t kRebuildShare = 4;

enum class Kind { Add, Drop, Change };
constexpr std::array<Kind, 3> kKinds = {Kind::Add, Kind::Drop, Kind::Change};

// The tables a row's index row is made from: the contact table itself, and the UID table
// and the table of kept cards, which give a row its kept words.
enum class Source { Row, Uid, Kept };
constexpr std::array<Source, 2> kWordSources = {Source::Uid, Source::Kept};

const char* wordsTable(Source source) { return source == Source::Uid ? kUidTable : kKeptTable; }

std::string triggerName(Kind kind, std::string_view table, Source source = Source::Row) {
    const char* verb = kind == Kind::Add ? "add_" : kind == Kind::Drop ? "drop_" : "change_";
    const char* of = source == Source::Row ? "" : source == Source::Uid ? "uid_" : "kept_";
    return std::string(kFindIndexPrefix) + of + verb + std::string(table);
}

std::string changedName(std::string_view table) { return std::string(kFindIndexPrefix) + "changed_" + std::string(table); }

// No key: a row noted twice is taken in once, and no writer's conflict clause can make the
// note fail.
std::string changedTableSql(std::string_view table) { return "CREATE TABLE " + quotedName(changedName(table)) + " (row INTEGER)"; }

std::string note(std::string_view table, const char* row) {
    return "INSERT INTO " + quotedName(changedName(table)) + " (row) VALUES (" + row + ");";
}

const char* event(Kind kind) {
    return kind == Kind::Add ? " AFTER INSERT ON " : kind == Kind::Drop ? " AFTER DELETE ON " : " AFTER UPDATE ON ";
}

// Built-in functions only: another program that writes the file runs these triggers.
std::string triggerSql(Kind kind, std::string_view table) {
    const std::string body = kind == Kind::Add    ? note(table, "new.rowid")
                             : kind == Kind::Drop ? note(table, "old.rowid")
                                                  : note(table, "old.rowid") + " " + note(table, "new.rowid");
    return "CREATE TRIGGER " + quotedName(triggerName(kind, table)) + event(kind) + quotedName(table) + " BEGIN " + body +
           " END";
}

// Only the rows of `table`: the UID and kept tables hold both contact tables'. A row noted
// that did not change is only taken in again.
std::string whenOf(Kind kind, std::string_view table) {
    const std::string name = quotedText(table);
    return kind == Kind::Add ? " WHEN new.tbl=" + name : kind == Kind::Drop ? " WHEN old.tbl=" + name
                                                                         : " WHEN old.tbl=" + name + " OR new.tbl=" + name;
}

// The row of the UID `uid` noted, when a card is kept for it.
std::string noteWithCard(std::string_view table, const char* row, const char* uid) {
    return "INSERT INTO " + quotedName(changedName(table)) + " (row) SELECT " + row + " WHERE EXISTS (SELECT 1 FROM " +
           quotedName(kKeptTable) + " WHERE tbl=" + quotedText(table) + " AND uid=" + uid + ");";
}

// A row's kept words change with its kept card, and with its UID, which names the card; a
// UID without a card (every row's, once the first export gives them) changes none.
std::string wordsTriggerSql(Kind kind, std::string_view table, Source source, bool ifNotExists = false) {
    std::string body;
    if (source == Source::Uid) {
        body = kind == Kind::Add    ? noteWithCard(table, "new.row", "new.uid")
               : kind == Kind::Drop ? noteWithCard(table, "old.row", "old.uid")
                                    : noteWithCard(table, "old.row", "old.uid") + " " + noteWithCard(table, "new.row", "new.uid");
    } else {
        const char* uids = kind == Kind::Add ? "new.uid" : kind == Kind::Drop ? "old.uid" : "old.uid, new.uid";
        body = "INSERT INTO " + quotedName(changedName(table)) + " (row) SELECT row FROM " + quotedName(kUidTable) +
               " WHERE tbl=" + quotedText(table) + " AND uid IN (" + uids + ");";
    }
    return std::string("CREATE TRIGGER ") + (ifNotExists ? "IF NOT EXISTS " : "") +
           quotedName(triggerName(kind, table, source)) + event(kind) + quotedName(wordsTable(source)) +
           whenOf(kind, table) + " BEGIN " + body + " END";
}

// Prefixes of one to three characters indexed on their own: a short prefix reads one list
// of rows, in row order, that a LIMIT stops early, where it would merge every word it
// starts first.
constexpr const char* kIndexOptions = ", tokenize='unicode61 remove_diacritics 2', prefix='1 2 3')";

std::string indexTableSql(std::string_view table) {
    return "CREATE VIRTUAL TABLE " + quotedName(findIndexName(table)) + " USING fts5(" + kIndexColumns + kIndexOptions;
}

// The names alone, for the ranks that look at the name only: in the index of every field
// a word of the name shares its list with the same word of any field.
std::string namesTableSql(std::string_view table) {
    return "CREATE VIRTUAL TABLE " + quotedName(findNamesName(table)) + " USING fts5(name, columnsize=0" + kIndexOptions;
}

std::string digitsOf(const std::string& column) {
    std::string out = "coalesce(" + column + ",'')";
    for (const char* separator : {" ", "-", ".", "(", ")", "/", "+"}) out = "replace(" + out + ",'" + separator + "','')";
    return out;
}

std::string digitsValue(const std::string& of) { return digitsOf(of + "Phone") + " || ' ' || " + digitsOf(of + "Mobile"); }

std::int64_t countOf(Database& db, const std::string& sql) {
    Statement count(db, sql);
    count.step();
    return count.integer(0);
}

// Both are made when first needed, the UID table first; the triggers of each read the other.
bool hasWordTables(Database& db) { return hasTable(db, kUidTable) && hasTable(db, kKeptTable); }

// A kept table of an earlier file has no words.
bool hasKeptWords(Database& db) { return hasWordTables(db) && hasColumn(db, kKeptTable, "words"); }

// The kept words of the row of the table named "t".
std::string keptValue(Database& db, const std::string& table) {
    if (!hasKeptWords(db)) return "''";
    return "coalesce((SELECT k.words FROM " + quotedName(kUidTable) + " AS u JOIN " + quotedName(kKeptTable) +
           " AS k ON k.tbl=u.tbl AND k.uid=u.uid WHERE u.tbl=" + quotedText(table) + " AND u.row=t.rowid),'')";
}

// The values of a row of the table named "t" for the index.
std::string indexValues(Database& db, const std::string& table) {
    std::string out;
    for (const char* column : kIndexed) out += std::string("t.") + column + ", ";
    return out + digitsValue("t.") + ", " + keptValue(db, table);
}

// A row of the table "t" whose index row "f" is not what the index takes in.
std::string differences(Database& db, const std::string& table) {
    std::string out;
    for (std::size_t i = 0; i < kIndexed.size(); ++i)
        out += std::string("f.") + kIndexNames[i] + " IS NOT t." + kIndexed[i] + " OR ";
    return out + "f.digits IS NOT (" + digitsValue("t.") + ") OR f.kept IS NOT " + keptValue(db, table);
}

// The index's objects and the tables its words come from, as stored: one read of the
// schema, where a look at each would read it a dozen times for every finder made.
class StoredObjects {
public:
    explicit StoredObjects(Database& db) {
        Statement rows(db, "SELECT type, name, sql FROM sqlite_master WHERE substr(name, 1, ?1)=?2 OR name IN (?3, ?4)");
        rows.bind(1, static_cast<std::int64_t>(kFindIndexPrefix.size()));
        rows.bindText(2, kFindIndexPrefix);
        rows.bindText(3, kUidTable);
        rows.bindText(4, kKeptTable);
        while (rows.step()) sql_.emplace(rows.text(0) + ' ' + rows.text(1), rows.text(2));
    }
    bool has(const char* type, const std::string& name) const { return sql_.contains(type + (' ' + name)); }
    bool storedAs(const char* type, const std::string& name, const std::string& sql) const {
        const auto it = sql_.find(type + (' ' + name));
        return it != sql_.end() && it->second == sql;
    }

private:
    std::unordered_map<std::string, std::string> sql_;  // by type and name
};

bool madeHere(Database& db, const std::string& table) {
    const StoredObjects stored(db);
    if (!stored.storedAs("table", findIndexName(table), indexTableSql(table)) ||
        !stored.storedAs("table", findNamesName(table), namesTableSql(table)) ||
        !stored.storedAs("table", changedName(table), changedTableSql(table)))
        return false;
    for (const Kind kind : kKinds)
        if (!stored.storedAs("trigger", triggerName(kind, table), triggerSql(kind, table))) return false;
    if (!stored.has("table", kUidTable) || !stored.has("table", kKeptTable)) return true;  // no kept words
    for (const Source source : kWordSources)
        for (const Kind kind : kKinds)
            if (!stored.storedAs("trigger", triggerName(kind, table, source), wordsTriggerSql(kind, table, source)))
                return false;
    return true;
}

std::int64_t changedRows(Database& db, const std::string& table) {
    return countOf(db, "SELECT count(*) FROM " + quotedName(changedName(table)));
}

// A varint of the engine's records: seven bits a byte, high bits first, the ninth byte whole.
std::optional<std::uint64_t> varintAt(std::string_view bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes.size() && i < 9; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (i == 8) return (value << 8) | byte;
        value = (value << 7) | (byte & 0x7f);
        if ((byte & 0x80) == 0) return value;
    }
    return std::nullopt;
}

// The rows of a full-text table as its record of totals tells them (the record's first
// number): one page read, where a count reads a row of sizes for each row.
std::int64_t indexRowCount(Database& db, const std::string& index) {
    Statement totals(db, "SELECT block FROM " + quotedName(index + "_data") + " WHERE id=1");
    if (!totals.step()) return 0;  // nothing ever written
    const std::optional<std::uint64_t> rows = varintAt(totals.textView(0));
    if (rows && *rows <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(*rows);
    return -1;  // not a record of totals: no row count matches
}

bool sameRowCount(Database& db, const std::string& table) {
    const std::int64_t rows = countOf(db, "SELECT count(*) FROM " + quotedName(table));
    return indexRowCount(db, findIndexName(table)) == rows && indexRowCount(db, findNamesName(table)) == rows;
}

using Progress = std::function<void(std::int64_t done, std::int64_t total)>;

constexpr std::int64_t kFirstRow = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kLastRow = std::numeric_limits<std::int64_t>::max();


// The rows of the table "t" that `where` picks (with ?1 and ?2 the first and last row id
// of a slice) taken into both indexes.
void fill(Database& db, const std::string& table, const std::string& where, std::int64_t from, std::int64_t upto) {
    const std::string rows = " FROM " + quotedName(table) + " AS t" + where;
    for (const std::string& sql :
         {"INSERT INTO " + quotedName(findIndexName(table)) + " (rowid, " + kIndexColumns + ") SELECT t.rowid, " +
              indexValues(db, table) + rows,
          "INSERT INTO " + quotedName(findNamesName(table)) + " (rowid, name) SELECT t.rowid, t.Name" + rows}) {
        Statement insert(db, sql);
        insert.bind(1, from);
        insert.bind(2, upto);
        insert.step();
    }
}

// The rows that `noted` (a table of row ids, column "row") holds from `from` up to `upto`
// taken in.
void takeIn(Database& db, const std::string& table, const std::string& noted, std::int64_t from, std::int64_t upto) {
    const std::string rows = "(SELECT row FROM " + noted + " WHERE row BETWEEN ?1 AND ?2)";
    for (const std::string& index : {findIndexName(table), findNamesName(table)}) {
        Statement drop(db, "DELETE FROM " + quotedName(index) + " WHERE rowid IN " + rows);
        drop.bind(1, from);
        drop.bind(2, upto);
        drop.step();
    }
    fill(db, table, " WHERE t.rowid IN " + rows, from, upto);
}

// The last of the next `kFindIndexSliceRows` ids from `from` on in `sql` (which picks ?1, orders
// and limits by ?2), and how many there are.
std::pair<std::int64_t, std::int64_t> nextSlice(Database& db, const std::string& sql, std::int64_t from) {
    Statement bounds(db, "SELECT count(*), max(id) FROM (" + sql + ")");
    bounds.bind(1, from);
    bounds.bind(2, kFindIndexSliceRows);
    bounds.step();
    return {bounds.integer(0), bounds.integer(1)};
}

// Every slice of the ids `sql` picks handed to `take`, `progress` told after each.
void inSlices(Database& db, const std::string& sql, std::int64_t total, const Progress& progress,
              const std::function<void(std::int64_t from, std::int64_t upto)>& take) {
    std::int64_t done = 0, from = kFirstRow;
    progress(0, total);
    for (;;) {
        const auto [taken, upto] = nextSlice(db, sql, from);
        if (taken == 0) return;
        take(from, upto);
        done += taken;
        progress(std::min(done, total), total);
        if (upto == kLastRow) return;
        from = upto + 1;
    }
}

std::int64_t distinctChanged(Database& db, const std::string& table) {
    return countOf(db, "SELECT count(DISTINCT row) FROM " + quotedName(changedName(table)));
}

// With progress, the noted rows are first copied once into a table of this connection's
// keyed by row id, so that each slice is a range of it rather than a look at every note.
void takeInChanged(Database& db, const std::string& table, const Progress& progress) {
    const std::string changed = quotedName(changedName(table));
    if (progress) {
        const std::string taking = "temp." + quotedName(std::string(kFindIndexPrefix) + "taking_" + table);
        db.execute("DROP TABLE IF EXISTS " + taking);
        db.execute("CREATE TABLE " + taking + " (row INTEGER PRIMARY KEY)");
        db.execute("INSERT OR IGNORE INTO " + taking + " (row) SELECT row FROM " + changed + " WHERE typeof(row)='integer'");
        inSlices(db, "SELECT row AS id FROM " + taking + " WHERE row >= ?1 ORDER BY row LIMIT ?2",
                 countOf(db, "SELECT count(*) FROM " + taking), progress,
                 [&](std::int64_t from, std::int64_t upto) { takeIn(db, table, taking, from, upto); });
        db.execute("DROP TABLE " + taking);
    } else {
        takeIn(db, table, changed, kFirstRow, kLastRow);
    }
    db.execute("DELETE FROM " + changed);
}

// What is to be done, looked at again once the write lock is held.
enum class Work { None, TakeIn, Rebuild };

Work workFor(Database& db, const std::string& table, bool countRows) {
    if (!madeHere(db, table)) return Work::Rebuild;
    const std::int64_t changed = changedRows(db, table);
    if (changed > 0 && changed * kRebuildShare > countOf(db, "SELECT count(*) FROM " + quotedName(table))) return Work::Rebuild;
    if (changed > 0) return Work::TakeIn;
    return countRows && !sameRowCount(db, table) ? Work::Rebuild : Work::None;
}

}  // namespace

std::string findIndexName(std::string_view table) { return std::string(kFindIndexPrefix) + std::string(table); }

std::string findNamesName(std::string_view table) { return std::string(kFindIndexPrefix) + "names_" + std::string(table); }

bool isFindTrigger(std::string_view name, std::string_view table, std::string_view sql) {
    for (const Kind kind : kKinds) {
        if (name == triggerName(kind, table) && sql == triggerSql(kind, table)) return true;
        for (const Source source : kWordSources)
            for (const char* contacts : kContactTables)
                if (table == wordsTable(source) && name == triggerName(kind, contacts, source) &&
                    sql == wordsTriggerSql(kind, contacts, source))
                    return true;
    }
    return false;
}

void requireKeptWordsTriggers(Database& db) {
    if (!hasWordTables(db)) return;
    for (const char* table : kContactTables) {
        if (!hasTable(db, changedName(table))) continue;  // no index, or one to be made anew
        for (const Source source : kWordSources)
            for (const Kind kind : kKinds) db.execute(wordsTriggerSql(kind, table, source, true));
    }
}

namespace {

void require(Database& db, const std::string& table, bool countRows, const Progress& progress) {
    if (workFor(db, table, countRows) == Work::None) return;
    Transaction transaction(db);
    const Work work = workFor(db, table, countRows);
    if (work == Work::TakeIn) {
        takeInChanged(db, table, progress);
        // Rows written while the triggers were gone show here.
        if (countRows && !sameRowCount(db, table)) rebuildFindIndex(db, table, progress);
    } else if (work == Work::Rebuild) {
        rebuildFindIndex(db, table, progress);
    }
    transaction.commit();
}

}  // namespace

void requireFindIndex(Database& db, const std::string& table, bool countRows) { require(db, table, countRows, {}); }

namespace {

std::int64_t schemaVersion(Database& db) { return countOf(db, "PRAGMA schema_version"); }

}  // namespace

void takeInChangedRows(Database& db, const std::string& table, std::int64_t& schemaSeen) {
    {
        Statement look(db, "SELECT schema_version, NOT EXISTS (SELECT 1 FROM " + quotedName(changedName(table)) +
                               ") FROM pragma_schema_version");
        look.step();
        if (look.integer(0) == schemaSeen && look.integer(1) != 0) return;
    }
    require(db, table, false, {});
    schemaSeen = schemaVersion(db);
}

void requireFindIndex(Database& db, const std::string& table, const Progress& progress) {
    require(db, table, true, progress);
}

bool findIndexToMake(Database& db, const std::string& table) {
    const Work work = workFor(db, table, true);
    if (work != Work::TakeIn) return work == Work::Rebuild;
    return distinctChanged(db, table) > kFindIndexSliceRows || !sameRowCount(db, table);
}

namespace {

bool hasFindIndex(Database& db, const std::string& table) {
    Statement find(db, "SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE name=?1)");
    const std::string name = findIndexName(table);
    find.bindText(1, name);
    find.step();
    return find.integer(0) != 0;
}

// Rows of the table not as the index `index` holds them (a row missing there, or `differs`
// true of the table's "t" and the index's "f"), and rows of the index the table lacks;
// rows noted as changed aside.
bool sameRows(Database& db, const std::string& table, const std::string& index, const std::string& differs) {
    const std::string unchanged = " NOT IN (SELECT row FROM " + quotedName(changedName(table)) + ")";
    return countOf(db, "SELECT count(*) FROM " + quotedName(table) + " AS t LEFT JOIN " + quotedName(index) +
                           " AS f ON f.rowid=t.rowid WHERE t.rowid" + unchanged + " AND (f.rowid IS NULL OR " + differs +
                           ")") == 0 &&
           countOf(db, "SELECT count(*) FROM " + quotedName(index) + " AS f WHERE f.rowid" + unchanged +
                           " AND NOT EXISTS (SELECT 1 FROM " + quotedName(table) + " WHERE rowid=f.rowid)") == 0;
}

}  // namespace

std::vector<std::string> findIndexesOutOfStep(Database& db) {
    std::vector<std::string> out;
    for (const char* table : kContactTables)
        if (hasFindIndex(db, table) && !findIndexInStep(db, table)) out.emplace_back(table);
    return out;
}

bool findIndexInStep(Database& db, const std::string& table) {
    try {
        if (!madeHere(db, table) || !sameRows(db, table, findIndexName(table), differences(db, table)) ||
            !sameRows(db, table, findNamesName(table), "f.name IS NOT t.Name"))
            return false;
    } catch (const Error&) {
        return false;  // damaged
    }
    // The index's own check runs as a write; a file busy with a writer is not looked at.
    try {
        for (const std::string& name : {findIndexName(table), findNamesName(table)}) {
            const std::string index = quotedName(name);
            db.execute("INSERT INTO " + index + " (" + index + ", rank) VALUES ('integrity-check', 1)");
        }
    } catch (const Error& e) {
        return e.number() == kCurrentlyLocked;
    }
    return true;
}

void rebuildFindIndex(Database& db, const std::string& table, const Progress& progress) {
    for (const Kind kind : kKinds)
        for (const Source source : {Source::Row, Source::Uid, Source::Kept})
            db.execute("DROP TRIGGER IF EXISTS " + quotedName(triggerName(kind, table, source)));
    db.execute("DROP TABLE IF EXISTS " + quotedName(findIndexName(table)));
    db.execute("DROP TABLE IF EXISTS " + quotedName(findNamesName(table)));
    db.execute("DROP TABLE IF EXISTS " + quotedName(changedName(table)));
    db.execute(indexTableSql(table));
    db.execute(namesTableSql(table));
    db.execute(changedTableSql(table));
    const std::string range = " WHERE t.rowid BETWEEN ?1 AND ?2";
    if (progress) {
        inSlices(db, "SELECT rowid AS id FROM " + quotedName(table) + " WHERE rowid >= ?1 ORDER BY rowid LIMIT ?2",
                 countOf(db, "SELECT count(*) FROM " + quotedName(table)), progress,
                 [&](std::int64_t from, std::int64_t upto) { fill(db, table, range, from, upto); });
    } else {
        fill(db, table, range, kFirstRow, kLastRow);
    }
    for (const Kind kind : kKinds) db.execute(triggerSql(kind, table));
    if (hasWordTables(db))
        for (const Source source : kWordSources)
            for (const Kind kind : kKinds) db.execute(wordsTriggerSql(kind, table, source));
}

}  // namespace data
