#pragma once
// Internal: contact tables are named by their callers and always quoted, never pasted.

#include <string>
#include <string_view>
#include <vector>

namespace data {

class Database;

std::string quotedName(std::string_view name);  // "name" with " doubled
std::string quotedText(std::string_view text);  // 'text' with ' doubled: an SQL literal
// The table's name as stored; the layer's own tables and SQLite's are not there for
// callers: kTableNotFound.
std::string storedTableName(Database& db, std::string_view name);
bool hasTable(Database& db, std::string_view name);  // a table of exactly that name
bool hasColumn(Database& db, std::string_view table, std::string_view column);
std::vector<std::string> quotedColumnsOf(Database& db, const std::string& table);  // in table order

}  // namespace data
