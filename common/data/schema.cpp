/*
 * Writes the SQL of the contact tables, the kept-card table and the triggers that clear side
 * tables when a row is deleted. foreignObjects holds the stored schema against these same texts
 * through isOwn, so making and checking share one source. mendUids works from what
 * uidsWithoutTrigger finds, adding each missing trigger and deleting the entries left behind.
 */
#include "common/data/schema.h"

#include "common/data/database.h"
#include "common/data/find_index.h"
#include "common/data/table_names.h"

namespace data {
namespace {

// Compared character for character with the text in sqlite_master: even a changed space would make
// the contact tables of existing files count as foreign.
constexpr const char* kContactColumns =
    "(RecNo INTEGER NOT NULL UNIQUE, Name TEXT, DOB TEXT, Age TEXT, Sex TEXT, Phone TEXT, Mobile TEXT, "
    "Address TEXT, City TEXT, Country TEXT, Email TEXT, Webpage TEXT, Category TEXT)";

std::string forgetUidTriggerName(std::string_view table) { return std::string(kUidTable) + "_forget_" + std::string(table); }
std::string forgetKeptTriggerName(std::string_view table) { return std::string(kKeptTable) + "_forget_" + std::string(table); }

bool isOwn(const ForeignObject& o, const std::string& sql) {
    // Name and text must both match. SQLite stores the text without IF NOT EXISTS, so the
    // builders' default form is the one to compare.
    if (o.type == "trigger")
        return (o.name == forgetUidTriggerName(o.table) && sql == forgetUidTriggerSql(o.table)) ||
               (o.name == forgetKeptTriggerName(o.table) && sql == forgetKeptTriggerSql(o.table)) ||
               isFindTrigger(o.name, o.table, sql);
    if (o.type == "table") return sql == contactTableSql(o.name);
    return false;  // no view is
}

bool hasUidTable(Database& db) { return hasTable(db, kUidTable); }

std::int64_t uidsOfDeletedRows(Database& db, const std::string& table) {
    Statement count(db, "SELECT count(*) FROM " + quotedName(kUidTable) + " AS u WHERE u.tbl=?1 AND NOT EXISTS (SELECT 1 FROM " +
                            quotedName(table) + " WHERE rowid=u.row)");
    count.bindText(1, table);
    count.step();
    return count.integer(0);
}

}  // namespace

std::string contactTableSql(std::string_view table) { return "CREATE TABLE " + std::string(table) + " " + kContactColumns; }

// Without AUTOINCREMENT, SQLite gives out the rowid of a deleted last row again: after row 7 goes,
// the next insert is row 7, and without this trigger it would meet the old row's UID.
std::string forgetUidTriggerSql(std::string_view table, bool ifNotExists) {
    return std::string("CREATE TRIGGER ") + (ifNotExists ? "IF NOT EXISTS " : "") + quotedName(forgetUidTriggerName(table)) +
           " AFTER DELETE ON " + quotedName(table) + " BEGIN DELETE FROM " + quotedName(kUidTable) +
           " WHERE tbl=" + quotedText(table) + " AND row=old.rowid; END";
}

std::string keptTableSql() {
    return "CREATE TABLE IF NOT EXISTS " + quotedName(kKeptTable) +
           " (tbl TEXT NOT NULL, uid TEXT NOT NULL, card TEXT NOT NULL, words TEXT NOT NULL DEFAULT '', PRIMARY KEY (tbl, uid))"
           " WITHOUT ROWID";
}

// For a row without a UID the subquery is NULL, which equals nothing, so no card is deleted.
std::string forgetKeptTriggerSql(std::string_view table, bool ifNotExists) {
    return std::string("CREATE TRIGGER ") + (ifNotExists ? "IF NOT EXISTS " : "") + quotedName(forgetKeptTriggerName(table)) +
           " BEFORE DELETE ON " + quotedName(table) + " BEGIN DELETE FROM " + quotedName(kKeptTable) + " WHERE tbl=" +
           quotedText(table) + " AND uid=(SELECT uid FROM " + quotedName(kUidTable) + " WHERE tbl=" + quotedText(table) +
           " AND row=old.rowid); END";
}

std::vector<ForeignObject> foreignObjects(Database& db) {
    // NOCASE because SQLite takes Reminder and reminder for one table; tables of other names are
    // not looked at.
    Statement find(db, "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE type IN ('trigger', 'view') OR "
                       "(type='table' AND (name=?1 COLLATE NOCASE OR name=?2 COLLATE NOCASE)) ORDER BY rowid");
    find.bindText(1, kContactTables[0]);
    find.bindText(2, kContactTables[1]);
    std::vector<ForeignObject> out;
    while (find.step()) {
        ForeignObject o{find.text(0), find.text(1), find.text(0) == "trigger" ? find.text(2) : std::string()};
        if (!isOwn(o, find.text(3))) out.push_back(std::move(o));
    }
    return out;
}

std::string inWords(const std::vector<ForeignObject>& objects) {
    std::string out;
    for (const ForeignObject& o : objects) {
        if (!out.empty()) out += ", ";
        out += "the " + o.type + " " + quotedName(o.name);
        if (o.type == "trigger") out += " on " + o.table;
        if (o.type == "table") out += " of another shape";
    }
    return out;
}

std::vector<UidsOfDeletedRows> uidsWithoutTrigger(Database& db) {
    if (!hasUidTable(db)) return {};
    std::vector<std::string> tables;
    {
        // Walks the tables that exist, so entries of a table since dropped are passed over. The
        // trigger is looked for by name alone.
        Statement find(db, "SELECT m.name FROM sqlite_master AS m WHERE m.type='table' AND EXISTS (SELECT 1 FROM " +
                               quotedName(kUidTable) + " WHERE tbl=m.name) AND NOT EXISTS (SELECT 1 FROM sqlite_master"
                               " WHERE type='trigger' AND name=?1 || m.name) ORDER BY m.name");
        const std::string prefix = forgetUidTriggerName("");
        find.bindText(1, prefix);
        while (find.step()) tables.push_back(find.text(0));
    }
    std::vector<UidsOfDeletedRows> out;
    // A table with no leftover entries is listed too, with a count of 0, since its trigger is
    // still missing.
    for (const std::string& table : tables) out.push_back({table, uidsOfDeletedRows(db, table)});
    return out;
}

std::vector<UidsOfDeletedRows> mendUids(Database& db) {
    // Counted before the deletes, so the result tells how many entries went; once the triggers are
    // made, a second call finds nothing.
    const std::vector<UidsOfDeletedRows> found = uidsWithoutTrigger(db);
    for (const UidsOfDeletedRows& left : found) {
        db.execute(forgetUidTriggerSql(left.table));
        // With entries for rows 1, 2 and 3 and only rows 1 and 3 in the table, the entry for row 2
        // goes.
        Statement drop(db, "DELETE FROM " + quotedName(kUidTable) + " WHERE tbl=?1 AND NOT EXISTS (SELECT 1 FROM " +
                               quotedName(left.table) + " WHERE rowid=" + quotedName(kUidTable) + ".row)");
        drop.bindText(1, left.table);
        drop.step();
    }
    return found;
}

}  // namespace data
