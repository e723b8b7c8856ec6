#pragma once
// Internal to the exchange: which property of a card fed which column, and the properties
// of a contact as the exchange writes them, for the cards kept whole (kept_card.h).

#include "exchange/contact.h"
#include "exchange/vcard/vcard.h"

#include <array>
#include <string>
#include <vector>

namespace exchange {

inline constexpr const char* kOurProductId = "-//Quillory//Quillory//EN";  // the first property we write

// The TYPE of the Phone column's TEL when no card kept says its kind: a voice number at
// home. A bare "voice" says no kind, and address books that keep only home, work, cell and
// fax numbers drop it.
inline constexpr std::array<const char*, 2> kPhoneTypes = {"home", "voice"};

// The index in the card's properties of the one that gave each column; -1 for none.
struct Feeders {
    int name = -1;      // FN only: a name from N or ORG has no property of its own
    int n = -1;         // the N read (its prefix may give the form of address)
    int birthday = -1, phone = -1, mobile = -1, address = -1, email = -1, webpage = -1;
};

struct MappedCard {
    Incoming in;
    Feeders fed;
};

MappedCard mapCard(const vcard::Card& card);

// The properties writeCard writes of a contact, in order, without BEGIN, VERSION and END.
std::vector<vcard::Property> propertiesOf(const Contact& contact, vcard::Version version);

// The values those properties take.
std::string birthdayValue(const data::Date& birthday, vcard::Version version);
std::vector<vcard::Parameter> birthdayParameters(const data::Date& birthday, vcard::Version version);
std::string webpageValue(const std::string& webpage);
std::string genderName(vcard::Version version);  // GENDER, or X-GENDER in 3.0
std::string genderValue(const std::string& sex);  // "M", "F", or "" for neither

// Whether a TEL gives its number as an address (VALUE=uri), after "tel:"; else it is text.
bool isTelAddress(const vcard::Property& tel);

// The version a card read says, as the versions written: 4.0 or else 3.0.
vcard::Version versionOf(const vcard::Card& card);

// Writes one property, its group before its name.
void write(vcard::Writer& out, const vcard::Property& property);

}  // namespace exchange
