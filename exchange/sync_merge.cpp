/*
 * Merges two versions of a card against the one they share. Each card is indexed by property key,
 * the three value lists under a key are compared, and the lines of that key are then copied from
 * one side as a whole. onlyCardOf parses text into a card of the same type.
 */
#include "exchange/sync_merge.h"

#include <algorithm>
#include <map>
#include <sstream>

namespace exchange {
namespace {

using vcard::Property;

// "TEL;TYPE=CELL": the name and the parameters, each parameter's values in the order given.
std::string keyOf(const Property& p) {
    std::string key = p.group.empty() ? p.name : p.group + "." + p.name;
    std::vector<std::string> params;
    for (const vcard::Parameter& parameter : p.parameters) {
        std::string one = parameter.name + "=";
        for (std::size_t i = 0; i < parameter.values.size(); ++i) one += (i ? "," : "") + parameter.values[i];
        params.push_back(std::move(one));
    }
    // Sorted so that the order of parameters makes no difference: TYPE=CELL;PREF=1 and
    // PREF=1;TYPE=CELL give the same key.
    std::sort(params.begin(), params.end());
    for (const std::string& one : params) key += ";" + one;
    return key;
}

// The properties of a card by key, in the order their keys first appear.
struct Keyed {
    std::vector<std::string> order;
    // Points into the card given to the constructor, which must outlive this object with its
    // properties unchanged.
    std::map<std::string, std::vector<const Property*>> lines;

    explicit Keyed(const vcard::Card& card) {
        for (const Property& p : card.properties) {
            const std::string key = keyOf(p);
            auto [at, added] = lines.try_emplace(key);
            if (added) order.push_back(key);
            at->second.push_back(&p);
        }
    }

    std::vector<std::string> valuesOf(const std::string& key) const {
        std::vector<std::string> out;
        if (const auto at = lines.find(key); at != lines.end())
            for (const Property* p : at->second) out.push_back(p->value);
        // Sorted so that the same lines in another order are no change; a repeated value still
        // counts.
        std::sort(out.begin(), out.end());
        return out;
    }
};

}  // namespace

MergedCard mergeCards(const vcard::Card& base, const vcard::Card& ours, const vcard::Card& theirs) {
    const Keyed b(base), o(ours), t(theirs);
    MergedCard out;
    out.card.line = ours.line;
    out.card.version = ours.version;
    std::vector<std::string> keys = o.order;
    for (const std::string& key : t.order)
        if (!o.lines.count(key)) keys.push_back(key);
    for (const std::string& key : keys) {
        const std::vector<std::string> was = b.valuesOf(key), mine = o.valuesOf(key), theirsNow = t.valuesOf(key);
        // With base 1, ours 1 and theirs 2, theirs is taken; with ours 3 it is a conflict and 3
        // stays. A key the chosen side has removed has no lines there, so nothing is copied and
        // the removal holds.
        const bool takeTheirs = mine == was && theirsNow != was;
        if (!takeTheirs && mine != was && theirsNow != was && mine != theirsNow) out.conflicts.push_back(key);
        const Keyed& from = takeTheirs ? t : o;
        if (const auto at = from.lines.find(key); at != from.lines.end())
            for (const Property* p : at->second) out.card.properties.push_back(*p);
    }
    return out;
}

std::optional<vcard::Card> onlyCardOf(const std::string& text) {
    std::istringstream in(text);
    vcard::Reader reader(in, vcard::ReadOptions{.keepBinary = true});  // a kept PHOTO is merged too
    vcard::Card card, second;
    vcard::Skipped skipped;
    if (reader.next(card, skipped) != vcard::Reader::Result::Card) return std::nullopt;
    if (reader.next(second, skipped) != vcard::Reader::Result::End) return std::nullopt;
    return card;
}

}  // namespace exchange
