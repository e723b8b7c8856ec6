#include "common/data/find_index.h"

#include "common/data/database.h"
#include "common/data/schema.h"
#include "common/data/table_names.h"

#include <algorithm>
#include <array>
#include <limits>

namespace data {
namespace {

// The index's columns and the table's they come from; "digits" holds the phone and mobile
// numbers without separators, so that "5550100" finds "555-0100".
constexpr std::array<const char*, 8> kIndexed = {"Name", "Phone", "Mobile", "Email", "Address", "City", "Country", "Webpage"};
constexpr std::array<const char*, 8> kIndexNames = {"name", "phone", "mobile", "email", "address", "city", "country", "webpage"};
constexpr const char* kIndexColumns = "name, phone, mobile, email, address, city, country, webpage, digits";

// Past this share of the table, the changed rows are taken in by building the index anew.
constexpr std::int64_t kRebuildShare = 4;

enum class Kind { Add, Drop, Change };
constexpr std::array<Kind, 3> kKinds = {Kind::Add, Kind::Drop, Kind::Change};

std::string triggerName(Kind kind, std::string_view table) {
    const char* verb = kind == Kind::Add ? "add_" : kind == Kind::Drop ? "drop_" : "change_";
    return std::string(kFindIndexPrefix) + verb + std::string(table);
}

std::string changedName(std::string_view table) { return std::string(kFindIndexPrefix) + "changed_" + std::string(table); }

// No key: a row noted twice is taken in once, and no writer's conflict clause can make the
// note fail.
std::string changedTableSql(std::string_view table) { return "CREATE TABLE " + quotedName(changedName(table)) + " (row INTEGER)"; }

std::string note(std::string_view table, const char* row) {
    return "INSERT INTO " + quotedName(changedName(table)) + " (row) VALUES (" + row + ");";
}

// Built-in functions only: another program that writes the file runs these triggers.
std::string triggerSql(Kind kind, std::string_view table) {
    const char* when = kind == Kind::Add ? " AFTER INSERT ON " : kind == Kind::Drop ? " AFTER DELETE ON " : " AFTER UPDATE ON ";
    const std::string body = kind == Kind::Add    ? note(table, "new.rowid")
                             : kind == Kind::Drop ? note(table, "old.rowid")
                                                  : note(table, "old.rowid") + " " + note(table, "new.rowid");
    return "CREATE TRIGGER " + quotedName(triggerName(kind, table)) + when + quotedName(table) + " BEGIN " + body + " END";
}

std::string indexTableSql(std::string_view table) {
    return "CREATE VIRTUAL TABLE " + quotedName(findIndexName(table)) + " USING fts5(" + kIndexColumns +
           ", tokenize='unicode61 remove_diacritics 2')";
}

std::string digitsOf(const std::string& column) {
    std::string out = "coalesce(" + column + ",'')";
    for (const char* separator : {" ", "-", ".", "(", ")", "/", "+"}) out = "replace(" + out + ",'" + separator + "','')";
    return out;
}

std::string digitsValue(const std::string& of) { return digitsOf(of + "Phone") + " || ' ' || " + digitsOf(of + "Mobile"); }

// The values of a row of the table named "t" for the index.
std::string indexValues() {
    std::string out;
    for (const char* column : kIndexed) out += std::string("t.") + column + ", ";
    return out + digitsValue("t.");
}

// A row of the table "t" whose index row "f" is not what the index takes in.
std::string differences() {
    std::string out;
    for (std::size_t i = 0; i < kIndexed.size(); ++i)
        out += std::string("f.") + kIndexNames[i] + " IS NOT t." + kIndexed[i] + " OR ";
    return out + "f.digits IS NOT (" + digitsValue("t.") + ")";
}

std::int64_t countOf(Database& db, const std::string& sql) {
    Statement count(db, sql);
    count.step();
    return count.integer(0);
}

bool storedAs(Database& db, const char* type, const std::string& name, const std::string& sql) {
    Statement find(db, "SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE type=?1 AND name=?2 AND sql=?3)");
    find.bindText(1, type);
    find.bindText(2, name);
    find.bindText(3, sql);
    find.step();
    return find.integer(0) != 0;
}

bool madeHere(Database& db, const std::string& table) {
    if (!storedAs(db, "table", findIndexName(table), indexTableSql(table)) ||
        !storedAs(db, "table", changedName(table), changedTableSql(table)))
        return false;
    for (const Kind kind : kKinds)
        if (!storedAs(db, "trigger", triggerName(kind, table), triggerSql(kind, table))) return false;
    return true;
}

std::int64_t changedRows(Database& db, const std::string& table) {
    return countOf(db, "SELECT count(*) FROM " + quotedName(changedName(table)));
}

// The index's rows counted in its table of sizes, one row each: a count of the index
// itself reads every row's fields.
bool sameRowCount(Database& db, const std::string& table) {
    return countOf(db, "SELECT count(*) FROM " + quotedName(table)) ==
           countOf(db, "SELECT count(*) FROM " + quotedName(findIndexName(table) + "_docsize"));
}

void takeInChanged(Database& db, const std::string& table) {
    const std::string index = quotedName(findIndexName(table));
    const std::string changed = "(SELECT row FROM " + quotedName(changedName(table)) + ")";
    db.execute("DELETE FROM " + index + " WHERE rowid IN " + changed);
    db.execute("INSERT INTO " + index + " (rowid, " + kIndexColumns + ") SELECT t.rowid, " + indexValues() + " FROM " +
               quotedName(table) + " AS t WHERE t.rowid IN " + changed);
    db.execute("DELETE FROM " + quotedName(changedName(table)));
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

bool isFindTrigger(std::string_view name, std::string_view table, std::string_view sql) {
    for (const Kind kind : kKinds)
        if (name == triggerName(kind, table) && sql == triggerSql(kind, table)) return true;
    return false;
}

namespace {

void require(Database& db, const std::string& table, bool countRows,
             const std::function<void(std::int64_t, std::int64_t)>& progress) {
    if (workFor(db, table, countRows) == Work::None) return;
    Transaction transaction(db);
    const Work work = workFor(db, table, countRows);
    if (work == Work::TakeIn) {
        takeInChanged(db, table);
        // Rows written while the triggers were gone show here.
        if (countRows && !sameRowCount(db, table)) rebuildFindIndex(db, table, progress);
    } else if (work == Work::Rebuild) {
        rebuildFindIndex(db, table, progress);
    }
    transaction.commit();
}

}  // namespace

void requireFindIndex(Database& db, const std::string& table, bool countRows) { require(db, table, countRows, {}); }

void requireFindIndex(Database& db, const std::string& table,
                      const std::function<void(std::int64_t, std::int64_t)>& progress) {
    require(db, table, true, progress);
}

bool findIndexToRebuild(Database& db, const std::string& table) {
    const Work work = workFor(db, table, true);
    return work == Work::Rebuild || (work == Work::TakeIn && !sameRowCount(db, table));
}

namespace {

bool hasFindIndex(Database& db, const std::string& table) {
    Statement find(db, "SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE name=?1)");
    const std::string name = findIndexName(table);
    find.bindText(1, name);
    find.step();
    return find.integer(0) != 0;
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
        if (!madeHere(db, table)) return false;
        const std::string index = quotedName(findIndexName(table));
        const std::string unchanged = " NOT IN (SELECT row FROM " + quotedName(changedName(table)) + ")";
        const bool sameRows = countOf(db, "SELECT count(*) FROM " + quotedName(table) + " AS t LEFT JOIN " + index +
                                              " AS f ON f.rowid=t.rowid WHERE t.rowid" + unchanged +
                                              " AND (f.rowid IS NULL OR " + differences() + ")") == 0 &&
                              countOf(db, "SELECT count(*) FROM " + index + " AS f WHERE f.rowid" + unchanged +
                                              " AND NOT EXISTS (SELECT 1 FROM " + quotedName(table) + " WHERE rowid=f.rowid)") == 0;
        if (!sameRows) return false;
    } catch (const Error&) {
        return false;  // damaged
    }
    // The index's own check runs as a write; a file busy with a writer is not looked at.
    try {
        const std::string index = quotedName(findIndexName(table));
        db.execute("INSERT INTO " + index + " (" + index + ", rank) VALUES ('integrity-check', 1)");
    } catch (const Error& e) {
        return e.number() == kCurrentlyLocked;
    }
    return true;
}

namespace {

// Rows taken in at a time while an index is made with progress: a slice keeps a window
// waiting a few tens of milliseconds at most.
constexpr std::int64_t kRowsPerSlice = 5000;

void fillInSlices(Database& db, const std::string& table,
                  const std::function<void(std::int64_t, std::int64_t)>& progress) {
    const std::string from = " FROM " + quotedName(table) + " AS t WHERE t.rowid > ?1";
    const std::int64_t total = countOf(db, "SELECT count(*) FROM " + quotedName(table));
    std::int64_t done = 0, last = std::numeric_limits<std::int64_t>::min();
    progress(0, total);
    for (;;) {
        Statement bounds(db, "SELECT count(*), max(rowid) FROM (SELECT t.rowid" + from + " ORDER BY t.rowid LIMIT ?2)");
        bounds.bind(1, last);
        bounds.bind(2, kRowsPerSlice);
        bounds.step();
        const std::int64_t taken = bounds.integer(0);
        if (taken == 0) return;
        const std::int64_t upto = bounds.integer(1);
        Statement slice(db, "INSERT INTO " + quotedName(findIndexName(table)) + " (rowid, " + kIndexColumns +
                                ") SELECT t.rowid, " + indexValues() + from + " AND t.rowid <= ?2");
        slice.bind(1, last);
        slice.bind(2, upto);
        slice.step();
        last = upto;
        done += taken;
        progress(std::min(done, total), total);
    }
}

}  // namespace

void rebuildFindIndex(Database& db, const std::string& table,
                      const std::function<void(std::int64_t, std::int64_t)>& progress) {
    for (const Kind kind : kKinds) db.execute("DROP TRIGGER IF EXISTS " + quotedName(triggerName(kind, table)));
    db.execute("DROP TABLE IF EXISTS " + quotedName(findIndexName(table)));
    db.execute("DROP TABLE IF EXISTS " + quotedName(changedName(table)));
    db.execute(indexTableSql(table));
    db.execute(changedTableSql(table));
    if (progress) {
        fillInSlices(db, table, progress);
    } else {
        db.execute("INSERT INTO " + quotedName(findIndexName(table)) + " (rowid, " + kIndexColumns + ") SELECT t.rowid, " +
                   indexValues() + " FROM " + quotedName(table) + " AS t");
    }
    for (const Kind kind : kKinds) db.execute(triggerSql(kind, table));
}

}  // namespace data
