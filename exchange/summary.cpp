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
    if (total > static_cast<long>(shown)) out << "  ... and " << total - static_cast<long>(shown) << " more\n";
}

}  // namespace

void Summary::skip(Place where, std::string why) {
    ++skippedCount;
    if (skipped.size() < kListed) skipped.push_back({std::move(where), std::move(why)});
}

void Summary::lose(Place where, const std::string& name, std::vector<std::string> what) {
    if (what.empty()) return;
    ++notKeptCount;
    for (const std::string& item : what) ++notKeptTotals[item];
    if (notKept.size() < kListed) notKept.push_back({std::move(where), name, std::move(what)});
}

std::string importReport(const Summary& s, std::size_t listed) {
    std::ostringstream out;
    if (s.cancelled) out << "Cancelled: nothing was stored.\n";
    out << "Read " << s.read << ", added " << s.added << ", updated " << s.updated << ", unchanged " << s.unchanged
        << ", skipped " << s.skippedCount << ".\n";
    if (s.renumbered > 0) out << s.renumbered << " came with a record number already taken and got the next free one.\n";
    if (s.withoutForm > 0) out << s.withoutForm << " without a form of address (Mr., Ms., Mrs.): left empty.\n";
    if (s.skippedCount > 0) {
        out << "Skipped:\n";
        std::size_t shown = 0;
        for (; shown < s.skipped.size() && shown < listed; ++shown)
            out << "  " << placeText(s.skipped[shown].where) << ": " << s.skipped[shown].why << "\n";
        more(out, s.skippedCount, shown);
    }
    if (s.notKeptCount > 0) {
        out << "Not kept (no column holds them), on " << s.notKeptCount << " contacts:";
        for (const auto& [what, count] : s.notKeptTotals) out << " " << what << " " << count << ";";
        out << "\n";
        std::size_t shown = 0;
        for (; shown < s.notKept.size() && shown < listed; ++shown) {
            const NotKept& n = s.notKept[shown];
            out << "  " << placeText(n.where) << " (" << n.name << "): " << joined(n.what) << "\n";
        }
        more(out, s.notKeptCount, shown);
    }
    return out.str();
}

std::string exportReport(const Summary& s) {
    std::ostringstream out;
    out << "Exported " << s.read << " contacts";
    if (s.written != s.read || s.removed > 0)
        out << ": " << s.written << " files written, " << s.read - s.written << " unchanged, " << s.removed
            << " removed";
    out << ".\n";
    return out.str();
}

}  // namespace exchange
