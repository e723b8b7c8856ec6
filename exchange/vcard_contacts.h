#pragma once
// Contacts as vCards: which property fills which column, and back.
//   FN and N (the form of address as N's prefix), BDAY, GENDER, the first TEL of a cell
//   phone and the first other TEL, ADR's street, locality and country, the first EMAIL and
//   URL, UID, and X-QUILLORY-RECNO for the record number.

#include "exchange/contact.h"
#include "exchange/vcard/vcard.h"

#include <string>

namespace exchange {

inline constexpr const char* kRecNoProperty = "X-QUILLORY-RECNO";

Incoming contactOfCard(const vcard::Card& card);

// The card of a contact, its UID included.
void writeCard(vcard::Writer& out, const Contact& contact, vcard::Version version);
std::string cardText(const Contact& contact, vcard::Version version);

}  // namespace exchange
