#pragma once
// Internal: the full-text index of a contact table, and what keeps it in step.
//
// The file's own triggers cannot write the index: a connection of the layer runs no virtual
// table from a trigger (the schema is not trusted). So each trigger notes the row ids that a
// statement adds, changes or deletes in a plain table of changed rows, in the writer's own
// transaction, whichever program writes; the index takes those rows in before it answers.
// A row's kept words (what the exchange found in its kept card) come by its UID: triggers on
// the UID table and the table of kept cards note its row too.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace data {

class Database;

inline constexpr std::string_view kFindIndexPrefix = "quillory_find_";

// Whether `name` with text `sql` is one of the index triggers on `table`, as made here.
bool isFindTrigger(std::string_view name, std::string_view table, std::string_view sql);
// The triggers that note a row whose kept words change (a change of its kept card or of its
// UID), for every index there, made once both the UID and kept tables are: made after an
// index, the index would otherwise be made anew at the next find.
void requireKeptWordsTriggers(Database& db);

std::string findIndexName(std::string_view table);  // the index's own table
std::string findNamesName(std::string_view table);  // the index of the names alone

// The index made (or made anew when it is not as made here, or holds another number of rows
// than the table) and the changed rows taken in; takes the write lock when there is work.
void requireFindIndex(Database& db, const std::string& table, bool countRows);
// As requireFindIndex without the row count, only the changed rows looked at while the
// file's schema is still the one `schemaSeen` tells (the schema version the index was last
// found made here at, or 0); set to the version the index is now made at.
void takeInChangedRows(Database& db, const std::string& table, std::int64_t& schemaSeen);
// The index there and every row in it as the table holds it (rows changed since the last
// find aside), its own integrity check passing too (unless a writer holds the file): reads
// every row. Only looks.
bool findIndexInStep(Database& db, const std::string& table);
// The contact tables whose index is there but not in step.
std::vector<std::string> findIndexesOutOfStep(Database& db);
// Whether the index is to be made anew (missing, not as made here, or another number of rows
// than the table), or more changed rows are to be taken in than one slice of its making.
bool findIndexToMake(Database& db, const std::string& table);
// Made anew from the table, with its triggers, in the caller's transaction; `progress` (when
// set) told the rows taken in so far after each slice of rows.
void rebuildFindIndex(Database& db, const std::string& table,
                      const std::function<void(std::int64_t done, std::int64_t total)>& progress = {});
// As requireFindIndex with the row count, a rebuild or the changed rows' taking in done in
// slices, telling `progress`.
void requireFindIndex(Database& db, const std::string& table,
                      const std::function<void(std::int64_t done, std::int64_t total)>& progress);

}  // namespace data
