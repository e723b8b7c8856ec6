#pragma once
// Internal to the sync: a card changed on both sides, merged against the version of the
// last sync. A property is its name with its parameters ("TEL;TYPE=cell"); its value is
// the list of its lines' values. What only one side changed (a new value, a property added
// or removed) is taken from that side; where both changed the same property to different
// values, the register's wins and the property is named among the conflicts.

#include "exchange/vcard/vcard.h"

#include <optional>
#include <string>
#include <vector>

namespace exchange {

struct MergedCard {
    vcard::Card card;
    std::vector<std::string> conflicts;  // the properties both sides changed differently
};

// `base` empty: no version in common (first met), so a property both hold with different
// values is a conflict, and one that only one side holds is taken from it.
MergedCard mergeCards(const vcard::Card& base, const vcard::Card& ours, const vcard::Card& theirs);

// The one card of a text, or nothing when it holds none or more than one.
std::optional<vcard::Card> onlyCardOf(const std::string& text);

}  // namespace exchange
