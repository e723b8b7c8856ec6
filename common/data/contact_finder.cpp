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

struct Ranked {
    int rank = 0;
    FoundContact contact;
};

// The rows found, best rank first, until `limit`.
class Ranking {
public:
    Ranking(Database& db, const std::string& table, std::size_t limit) : db_(db), table_(table), limit_(limit) {}

    bool full() const { return ranked_.size() >= limit_; }

    // The rows matching `query` in `index` at `rank`, in row order, rows of a better rank
    // passed over. Each rank's rows are among the next one's, so its first `limit` rows
    // hold enough of it whatever the better ranks took: the LIMIT lets the index stop there
    // rather than read every match.
    void add(const std::string& index, const std::string& query, int rank) {
        if (full()) return;
        Statement match(db_, std::string("SELECT ") + kFoundColumns + " FROM " + quotedName(index) + " AS f JOIN " +
                                 quotedName(table_) + " AS t ON t.rowid=f.rowid WHERE f." + quotedName(index) +
                                 " MATCH ?1 LIMIT ?2");
        match.bindText(1, query);
        match.bind(2, static_cast<std::int64_t>(std::min<std::size_t>(limit_, std::numeric_limits<std::int64_t>::max())));
        while (!full() && match.step())
            if (seen_.insert(match.integer(0)).second) ranked_.push_back({rank, foundOf(match)});
    }

    // By rank, then record number.
    std::vector<FoundContact> listed() {
        std::sort(ranked_.begin(), ranked_.end(), [](const Ranked& a, const Ranked& b) {
            return a.rank != b.rank ? a.rank < b.rank : a.contact.recNo < b.contact.recNo;
        });
        std::vector<FoundContact> out;
        out.reserve(ranked_.size());
        for (Ranked& r : ranked_) out.push_back(std::move(r.contact));
        return out;
    }

private:
    Database& db_;
    const std::string& table_;
    std::size_t limit_;
    std::vector<Ranked> ranked_;
    std::unordered_set<std::int64_t> seen_;
};

bool anyMatch(Database& db, const std::string& index, const std::string& query) {
    Statement match(db, "SELECT EXISTS (SELECT 1 FROM " + quotedName(index) + " WHERE " + quotedName(index) + " MATCH ?1)");
    match.bindText(1, query);
    match.step();
    return match.integer(0) != 0;
}

}  // namespace

// A name starting with the text has each word start a word of it, and the name is a field:
// when no name has the words, only the other fields are looked at.
std::vector<FoundContact> ContactFinder::find(std::string_view text, std::size_t limit) const {
    const std::vector<std::string> words = wordsOf(text);
    if (words.empty() || limit == 0) return {};
    takeInChangedRows(*db_, table_, schemaSeen_);  // rows written since
    const Queries q = queriesOf(words);
    const std::string names = findNamesName(table_);
    Ranking ranking(*db_, table_, limit);
    if (anyMatch(*db_, names, q.inName)) {
        ranking.add(names, q.nameStart, 0);
        ranking.add(names, q.inName, 1);
    }
    ranking.add(findIndexName(table_), q.anyField, 2);
    return ranking.listed();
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
