#pragma once
// What an import or export did, told to its user at the end: counts, the cards or rows
// passed over with their lines and why, and the values that could not be kept.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace exchange {

struct Place {
    std::string file;  // empty for the one file named; a vdir's card file otherwise
    long line = 0;
};

struct SkippedContact {
    Place where;
    std::string why;
};

struct NotKept {
    Place where;
    std::string name;                // of the contact
    std::vector<std::string> what;   // "PHOTO", "TEL", "ADR postal code", ...
};

struct Summary {
    long read = 0;
    long added = 0;
    long updated = 0;
    long unchanged = 0;
    long renumbered = 0;     // came with a record number already taken
    long withoutForm = 0;    // no form of address could be told; left empty
    long namedFromOther = 0; // no name of their own: named by a nickname, e-mail or phone
    long skippedCount = 0;
    long notKeptCount = 0;   // contacts with at least one value not kept
    std::map<std::string, long> notKeptTotals;  // by what
    long keptCount = 0;      // contacts with at least one value kept with their cards, not shown
    std::map<std::string, long> keptTotals;
    // The first kListed of each, in order; the counts above count them all.
    std::vector<SkippedContact> skipped;
    std::vector<NotKept> notKept;
    std::vector<NotKept> kept;
    // Exports.
    long written = 0;
    long removed = 0;
    bool cancelled = false;

    static constexpr std::size_t kListed = 1000;
    void skip(Place where, std::string why);
    void lose(Place where, const std::string& name, std::vector<std::string> what);
    void keepAside(Place where, const std::string& name, std::vector<std::string> what);
};

// The summary in lines of text, each list cut after `listed` entries with a word on the rest.
std::string importReport(const Summary& summary, std::size_t listed = Summary::kListed);
std::string exportReport(const Summary& summary);

}  // namespace exchange
