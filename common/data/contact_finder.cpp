#include "common/data/contact_finder.h"

#include "common/data/connection.h"
#include "common/data/database.h"
#include "common/data/error.h"
#include "common/data/find_index.h"
#include "common/data/schema.h"
#include "common/data/table_names.h"
#include "common/text/utf8.h"

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_set>
#include <utility>

namespace data {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Bytes that are not UTF-8 are read as windows-1252, as text from other address books is.
std::vector<std::string> wordsOf(std::string_view typed) {
    const std::string text = text::utf8OrCp1252(std::string(typed));
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        if (!isSpace(c)) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// A word as a quoted phrase, its quotes doubled, taken as a prefix: whatever it holds, the
// index only ever reads it as text.
std::string prefixPhrase(std::string_view word) {
    std::string out = "\"";
    for (const char c : word) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"*";
}

struct Queries {
    std::string anyField, inName, nameStart;
};

Queries queriesOf(const std::vector<std::string>& words) {
    Queries q;
    std::string whole;
    for (const std::string& word : words) {
        q.anyField += (q.anyField.empty() ? "" : " ") + prefixPhrase(word);
        whole += (whole.empty() ? "" : " ") + word;
    }
    q.inName = q.anyField;  // in the index of names
    q.nameStart = "^ " + prefixPhrase(whole);
    return q;
}

std::string contactTableOf(Database& db, std::string_view table) {
    const std::string stored = storedTableName(db, table);
    for (const char* contact : kContactTables)
        if (stored == contact) return stored;
    throw Error(kTableNotFound, "the table of the query does not exist");
}

constexpr const char* kFoundColumns = "t.rowid, t.RecNo, t.Name, t.Phone, t.Mobile, t.Email, t.City";

FoundContact foundOf(const Statement& row) {
    return {row.integer(0), row.integer(1), row.text(2), row.text(3), row.text(4), row.text(5), row.text(6)};
}

}  // namespace

ContactFinder::ContactFinder(const Connection& connection, std::string_view table)
    : db_(connection.database()), table_(contactTableOf(*db_, table)) {
    requireFindIndex(*db_, table_, true);
}

ContactFinder::~ContactFinder() = default;

namespace {

// Row ids matching `query` in `index`, in row order, added to `found` at `rank` until it
// holds `limit`; rows found at a better rank are passed over. A LIMIT lets the index stop
// at the last row wanted rather than read every match.
void addMatches(Database& db, const std::string& index, const std::string& query, int rank, std::size_t limit,
                std::vector<std::pair<int, std::int64_t>>& found, std::unordered_set<std::int64_t>& seen) {
    if (found.size() >= limit) return;
    const std::size_t wanted = limit - found.size();
    Statement match(db, "SELECT rowid FROM " + quotedName(index) + " WHERE " + quotedName(index) + " MATCH ?1 LIMIT ?2");
    match.bindText(1, query);
    const std::size_t most = static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max());
    match.bind(2, static_cast<std::int64_t>(wanted > most - seen.size() ? most : wanted + seen.size()));
    while (found.size() < limit && match.step()) {
        const std::int64_t row = match.integer(0);
        if (seen.insert(row).second) found.emplace_back(rank, row);
    }
}

}  // namespace

std::vector<FoundContact> ContactFinder::find(std::string_view text, std::size_t limit) const {
    const std::vector<std::string> words = wordsOf(text);
    if (words.empty() || limit == 0) return {};
    requireFindIndex(*db_, table_, false);  // rows written since
    const Queries q = queriesOf(words);
    std::vector<std::pair<int, std::int64_t>> ranked;  // rank, row id
    std::unordered_set<std::int64_t> seen;
    addMatches(*db_, findNamesName(table_), q.nameStart, 0, limit, ranked, seen);
    addMatches(*db_, findNamesName(table_), q.inName, 1, limit, ranked, seen);
    addMatches(*db_, findIndexName(table_), q.anyField, 2, limit, ranked, seen);
    std::vector<std::pair<int, FoundContact>> rows;
    const std::string sql = std::string("SELECT ") + kFoundColumns + " FROM " + quotedName(table_) + " AS t WHERE t.rowid=?1";
    for (const auto& [rank, id] : ranked) {
        Statement row(*db_, sql);
        row.bind(1, id);
        if (row.step()) rows.emplace_back(rank, foundOf(row));
    }
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second.recNo < b.second.recNo;
    });
    std::vector<FoundContact> out;
    out.reserve(rows.size());
    for (auto& [rank, found] : rows) out.push_back(std::move(found));
    return out;
}

std::vector<FoundContact> ContactFinder::all() const {
    Statement all(*db_, std::string("SELECT ") + kFoundColumns + " FROM " + quotedName(table_) + " AS t ORDER BY t.RecNo");
    std::vector<FoundContact> out;
    while (all.step()) out.push_back(foundOf(all));
    return out;
}

std::vector<FoundContact> findContacts(const Connection& connection, std::string_view table, std::string_view text,
                                       std::size_t limit) {
    return ContactFinder(connection, table).find(text, limit);
}

bool findIndexToMake(const Connection& connection, std::string_view table) {
    const std::shared_ptr<Database> db = connection.database();
    return findIndexToMake(*db, contactTableOf(*db, table));
}

void makeFindIndex(const Connection& connection, std::string_view table, const FindIndexProgress& progress) {
    const std::shared_ptr<Database> db = connection.database();
    requireFindIndex(*db, contactTableOf(*db, table), progress);
}

bool findIndexInStep(const Connection& connection, std::string_view table) {
    const std::shared_ptr<Database> db = connection.database();
    return findIndexInStep(*db, contactTableOf(*db, table));
}

}  // namespace data
