/*
 * Counts what an import or export did and puts it into text. During the run skip, lose and
 * keepAside raise their counters without limit but store details for the first kListed contacts;
 * the reports then print the stored entries and work out the rest from the counters. So totals
 * stay right while memory stays bounded on large inputs.
 */
#include "exchange/summary.h"

#include <sstream>

namespace exchange {
namespace {

std::string placeText(const Place& where) {
    std::string out = where.file.empty() ? std::string() : where.file + ", ";
    return out + "line " + std::to_string(where.line);
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : ", ") + part;
    return out;
}

void more(std::ostringstream& out, long total, std::size_t shown) {
    // total is the full counter, not the length of the list, so entries that were never stored are
    // included: 1500 skipped with 1000 shown gives "... and 500 more".
    if (total > static_cast<long>(shown)) out << "  ... and " << total - static_cast<long>(shown) << " more\n";
}

// "<title> (no column holds them), on N contacts:" with the totals, then the contacts.
void values(std::ostringstream& out, const char* title, long contacts, const std::map<std::string, long>& totals,
            const std::vector<NotKept>& listed, std::size_t most) {
    if (contacts <= 0) return;
    out << title << " (no column holds them), on " << contacts << " contacts:";
    for (const auto& [what, count] : totals) out << " " << what << " " << count << ";";
    out << "\n";
    std::size_t shown = 0;
    // Two bounds apply, what was stored and what the caller wants printed; the line after the loop
    // covers whatever either of them cut off.
    for (; shown < listed.size() && shown < most; ++shown) {
        const NotKept& n = listed[shown];
        out << "  " << placeText(n.where) << " (" << n.name << "): " << joined(n.what) << "\n";
    }
    more(out, contacts, shown);
}

void count(long& contacts, std::map<std::string, long>& totals, std::vector<NotKept>& listed, Place where,
           const std::string& name, std::vector<std::string> what) {
    // A contact that lost nothing is not counted, so callers may pass an empty list.
    if (what.empty()) return;
    ++contacts;
    // Totals count values and `contacts` counts contacts: one contact with two "TEL" entries adds
    // 2 to the total of TEL and 1 to contacts.
    for (const std::string& item : what) ++totals[item];
    if (listed.size() < Summary::kListed) listed.push_back({std::move(where), name, std::move(what)});
}

}  // namespace

void Summary::skip(Place where, std::string why) {
    ++skippedCount;
    if (skipped.size() < kListed) skipped.push_back({std::move(where), std::move(why)});
}

void Summary::lose(Place where, const std::string& name, std::vector<std::string> what) {
    count(notKeptCount, notKeptTotals, notKept, std::move(where), name, std::move(what));
}

void Summary::keepAside(Place where, const std::string& name, std::vector<std::string> what) {
    count(keptCount, keptTotals, kept, std::move(where), name, std::move(what));
}

std::string importReport(const Summary& s, std::size_t listed) {
    std::ostringstream out;
    if (s.cancelled) out << "Cancelled: nothing was stored.\n";
    out << "Read " << s.read << ", added " << s.added << ", updated " << s.updated << ", unchanged " << s.unchanged
        << ", skipped " << s.skippedCount << ".\n";
    // This line and the two after it appear only when they have something to tell.
    if (s.renumbered > 0) out << s.renumbered << " came with a record number already taken and got the next free one.\n";
    if (s.withoutForm > 0) out << s.withoutForm << " without a form of address (Mr., Ms., Mrs.): left empty.\n";
    if (s.namedFromOther > 0)
        out << s.namedFromOther << " without a name of their own: named from a nickname, e-mail or phone.\n";
    if (s.skippedCount > 0) {
        out << "Skipped:\n";
        std::size_t shown = 0;
        for (; shown < s.skipped.size() && shown < listed; ++shown)
            out << "  " << placeText(s.skipped[shown].where) << ": " << s.skipped[shown].why << "\n";
        more(out, s.skippedCount, shown);
    }
    values(out, "Kept, not shown", s.keptCount, s.keptTotals, s.kept, listed);
    values(out, "Not kept", s.notKeptCount, s.notKeptTotals, s.notKept, listed);
    return out.str();
}

std::string exportReport(const Summary& s) {
    std::ostringstream out;
    out << "Exported " << s.read << " contacts";
    // The details are left out when every contact was written and nothing removed. Read 10,
    // written 3, removed 1 gives "Exported 10 contacts: 3 files written, 7 unchanged, 1 removed."
    if (s.written != s.read || s.removed > 0)
        out << ": " << s.written << " files written, " << s.read - s.written << " unchanged, " << s.removed
            << " removed";
    out << ".\n";
    return out.str();
}

}  // namespace exchange
