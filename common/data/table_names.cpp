/*
 * Writes names and texts into SQL in quoted form and looks tables and columns up in the database's
 * schema. A statement can't bind an identifier, hence the quoting, while the lookups bind the name
 * they seek as a plain value.
 */
#include "common/data/table_names.h"

#include "common/data/database.h"
#include "common/data/error.h"

namespace data {

std::string quotedName(std::string_view name) {
    std::string out = "\"";
    for (const char c : name) {
        out += c;
        // Doubled so that it can't end the identifier early: a"b becomes "a""b".
        if (c == '"') out += '"';
    }
    out += '"';
    return out;
}

std::string quotedText(std::string_view text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

bool hasTable(Database& db, std::string_view name) {
    Statement find(db, "SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1)");
    find.bindText(1, name);
    find.step();
    // EXISTS gives one row whatever it finds, so a missing table reads as 0 and the result of
    // step() needs no check.
    return find.integer(0) != 0;
}

bool hasColumn(Database& db, std::string_view table, std::string_view column) {
    Statement find(db, "SELECT EXISTS (SELECT 1 FROM pragma_table_info(?1) WHERE name=?2)");
    find.bindText(1, table);
    find.bindText(2, column);
    find.step();
    return find.integer(0) != 0;
}

std::string storedTableName(Database& db, std::string_view name) {
    // Case is ignored in the match, but the stored spelling is returned. In LIKE a bare underscore
    // matches any character, so it is escaped: a table named sqlitex stays visible.
    Statement find(db,
                   "SELECT name FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE"
                   " AND name<>?2 COLLATE NOCASE AND name<>?3 COLLATE NOCASE AND name<>?4 COLLATE NOCASE"
                   " AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND name NOT LIKE 'quillory\\_find\\_%' ESCAPE '\\'");
    find.bindText(1, name);
    find.bindText(2, kPasswordTable);
    find.bindText(3, kUidTable);
    find.bindText(4, kKeptTable);  // it holds the personal table's cards too
    if (!find.step()) throw Error(kTableNotFound, "the table of the query does not exist");
    return find.text(0);
}

std::vector<std::string> quotedColumnsOf(Database& db, const std::string& table) {
    // An unknown table has no rows here, so the result is then empty.
    Statement columns(db, "SELECT name FROM pragma_table_info(?1) ORDER BY cid");
    columns.bindText(1, table);
    std::vector<std::string> out;
    while (columns.step()) out.push_back(quotedName(columns.text(0)));
    return out;
}

}  // namespace data
