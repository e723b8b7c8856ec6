#pragma once
// Internal: the schema Quillory makes, and what a file holds besides.
//
// A file is Quillory's when every trigger and view in it is one of the layer's own and the
// contact tables are as the delivery tool made them: a trigger, a view or a reshaped
// contact table of someone else's would run its author's statements at the user's saves.
//
// The UID table keeps, for each table it holds UIDs of, a trigger that drops the UID of a
// deleted row. A file where one of them is missing (the table first made for the other
// contact table) has UIDs left over from deleted rows; mendUids makes the trigger and drops
// those UIDs.

#include "common/data/database_file.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace data {

class Database;

// The contact tables and their one layout, as stored.
inline constexpr const char* kContactTables[] = {"reminder", "personal"};
std::string contactTableSql(std::string_view table);

// The UID trigger of `table`, as SQLite keeps its text; made with "IF NOT EXISTS" when asked.
std::string forgetUidTriggerSql(std::string_view table, bool ifNotExists = false);
// The table of kept cards, and the trigger of `table` that drops a deleted row's kept card
// (before the delete, while the row's UID is still there to name it).
std::string keptTableSql();
std::string forgetKeptTriggerSql(std::string_view table, bool ifNotExists = false);

std::vector<ForeignObject> foreignObjects(Database& db);
// "the trigger "t" on reminder, the view "v"".
std::string inWords(const std::vector<ForeignObject>& objects);

// The tables with UIDs and without their trigger, and the UIDs of their deleted rows.
std::vector<UidsOfDeletedRows> uidsWithoutTrigger(Database& db);
// Makes the missing triggers and drops those UIDs, in the caller's transaction.
std::vector<UidsOfDeletedRows> mendUids(Database& db);

}  // namespace data
