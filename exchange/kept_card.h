#pragma once
// Cards kept whole: what a card brought beyond the thirteen columns, stored with its
// contact (the data layer's kept cards, by UID) and written back from at every export.
//
// A card keeps its version and its properties in order, each with its group, parameters
// and value as read (2.1's quoted-printable and CHARSET decoded, the value in UTF-8,
// escapes still in), all but UID and X-QUILLORY-RECNO, which are the contact's own. A card
// that is just what writeCard writes of its contact keeps nothing.
//
// Written back, a property whose column still holds what was read from it is written as it
// came; a changed column rewrites only the property it came from (an emptied one drops it),
// and one that came from no property adds the property writeCard would write. Between
// versions only what the target cannot say is changed: a binary value's ENCODING=b and
// TYPE become a data: address in 4.0 and back in 3.0, GENDER is X-GENDER in 3.0, PREF=1
// is TYPE=pref in 3.0 and back, and 2.1's ENCODING=BASE64 is ENCODING=b.

#include "exchange/contact.h"
#include "exchange/vcard/vcard.h"

#include <optional>
#include <string>
#include <string_view>

namespace exchange {

// Sets in.kept, and moves what no column holds from in.notKept to in.keptNotShown, for
// the card `in` was read from.
void keepWhole(Incoming& in, const vcard::Card& card);

// False, with nothing written, when `kept` is not a kept card.
bool writeKeptCard(vcard::Writer& out, const Contact& contact, vcard::Version version, std::string_view kept);

// Whether two kept cards (either may be empty) make the same card of `contact`: an own
// export read back is, whatever version it was written in.
bool sameKeptCards(const Contact& contact, std::string_view a, std::string_view b);

// The words a contact is found by beside its columns: the text of each property of the
// kept card that gave no column (components joined by spaces, a number's digits also on
// their own), binary values and the card's own bookkeeping aside. Empty for none.
std::string searchWordsOf(std::string_view kept);

// The kept form of a card and back; nothing for what is not one.
std::string keptText(const vcard::Card& card);
std::optional<vcard::Card> keptCardOf(std::string_view kept);

}  // namespace exchange
