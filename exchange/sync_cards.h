#pragma once
// Internal to the sync: every conversion between a stored row and a card goes through
// here, so that what a pass compares, merges and writes is one mapping.
//
// Both sides are compared as the register would write them: a folder's card is read into
// the columns and written out again before it is compared with the last synced card, so
// that a peer's own spelling of what the columns hold (another property order, PRODID,
// line folding) is no change.

#include "common/data/value.h"
#include "exchange/vcard/vcard.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace exchange {

// The card of a row as the sync writes it to the folder and keeps it as the merge base:
// the card kept for it (empty for none) with what the columns hold now.
std::string syncedCard(const std::vector<data::Value>& columns, const std::string& uid, const std::string& kept);

struct CardAsRow {
    std::vector<data::Value> columns;
    std::string uid;      // as the card gives it; empty when it has none
    std::string kept;     // what the row keeps of the card beyond its columns
    std::string skipWhy;  // not empty: the card cannot be a row, and why
};
// A folder's card as a row; its record number (the first column) is the card's own, or
// null for the caller to number.
CardAsRow rowOfCard(const vcard::Card& card, int currentYear);

// A folder's card as the sync writes it (see syncedCard), as the row `recNo` and `uid`
// with the card kept of it.
std::string syncedCardOf(const vcard::Card& card, const data::Value& recNo, const std::string& uid,
                         int currentYear);

}  // namespace exchange
