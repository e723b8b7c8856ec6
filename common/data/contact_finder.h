#pragma once
// Contacts found by what a user types: every word typed starts a word of a field (name,
// phone, mobile, e-mail, address, city, country, web page), case and accents ignored, and
// digits match a phone number whatever its separators.
//
// The words are looked up in a full-text index of the layer's own beside each contact
// table, kept in step by triggers of the layer's own in the same transactions as the rows
// (so whatever writes the file keeps it right). A finder makes the index when it is
// missing and builds it anew when it is not in step with its table; it never trusts one
// that is not. What is typed is only ever words to look for, never query syntax.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace data {

class Connection;
class Database;

struct FoundContact {
    std::int64_t row = 0;    // the row id, for a cursor to move to
    std::int64_t recNo = 0;
    std::string name, phone, mobile, email, city;
};

class ContactFinder {
public:
    // `table` is a contact table ("reminder", "personal"); another: kTableNotFound. A busy
    // file while the index is made: kCurrentlyLocked.
    ContactFinder(const Connection& connection, std::string_view table);
    ~ContactFinder();
    ContactFinder(const ContactFinder&) = delete;
    ContactFinder& operator=(const ContactFinder&) = delete;

    // Best first: the name starting with the text, then a word of the name starting with
    // each word, then the rest. Where `limit` cuts a rank, the rows added first are kept;
    // the rows kept are listed by rank, then record number. Text without a word finds
    // nothing.
    std::vector<FoundContact> find(std::string_view text, std::size_t limit) const;
    // Every row, by record number.
    std::vector<FoundContact> all() const;

private:
    std::shared_ptr<Database> db_;
    std::string table_;  // as stored
    mutable std::int64_t schemaSeen_ = 0;  // the schema the index was last found made at
};

std::vector<FoundContact> findContacts(const Connection& connection, std::string_view table, std::string_view text,
                                       std::size_t limit);

// Rows an index takes in at a time while it is made with progress: a slice keeps a window
// waiting a few tens of milliseconds (the full-text engine's merges of its segments aside).
inline constexpr std::int64_t kFindIndexSliceRows = 1000;

// How far the making of an index has come: rows of the table taken in, of `total`.
using FindIndexProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// Whether the index of `table` is to be made (missing, not as made here, or another number
// of rows than the table), or more rows changed since than one slice takes in (as after a
// large import): cheap, for a caller that shows progress only when there is work.
bool findIndexToMake(const Connection& connection, std::string_view table);
// The index of `table` made when it is to be, its rows (or the changed rows) taken in slice
// by slice in one transaction, `progress` told after each slice.
void makeFindIndex(const Connection& connection, std::string_view table, const FindIndexProgress& progress);

// Whether the index of `table` is there and holds exactly the table's rows, its own
// integrity check passing too: for the file check, which reads every row. Only looks.
bool findIndexInStep(const Connection& connection, std::string_view table);

}  // namespace data
