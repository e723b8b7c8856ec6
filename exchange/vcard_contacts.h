#pragma once
// Contacts as vCards: which property fills which column, and back.
//   FN and N (the form of address as N's prefix), BDAY, GENDER, the first TEL of a cell
//   phone and the first other TEL, ADR's street, locality and country, the first EMAIL and
//   URL, UID, and X-QUILLORY-RECNO for the record number. A card with no FN, N or ORG is
//   named by its NICKNAME, EMAIL or first TEL (nameTheNameless).

#include "exchange/contact.h"
#include "exchange/vcard/vcard.h"

#include <string>
#include <string_view>

namespace exchange {

inline constexpr const char* kRecNoProperty = "X-QUILLORY-RECNO";

// The contact, and in Incoming::kept what the card brought beyond the columns (see
// kept_card.h): empty when it is the card writeCard would write of the contact.
Incoming contactOfCard(const vcard::Card& card);

// The card of a contact, its UID included.
void writeCard(vcard::Writer& out, const Contact& contact, vcard::Version version);
std::string cardText(const Contact& contact, vcard::Version version);
// The same from the card kept for it (Incoming::kept, as stored): what the contact's
// columns still hold as they came is written as it came, a changed column rewrites only
// the property it came from, and the rest of the card is written back as read.
void writeCard(vcard::Writer& out, const Contact& contact, vcard::Version version, std::string_view kept);
std::string cardText(const Contact& contact, vcard::Version version, std::string_view kept);

}  // namespace exchange
