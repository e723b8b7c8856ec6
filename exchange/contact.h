#pragma once
// One contact on its way in or out: the thirteen columns as values another address book
// can carry, and the rules that turn them into a stored row and back, as a save would.

#include "common/data/value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace exchange {

// The year some address books give a birthday whose year is not known; a leap year, so
// that 29 February is a date in it. Such a birthday is stored with it and an empty age.
inline constexpr int kNoYear = 1604;

struct Contact {
    std::optional<std::int64_t> recNo;
    std::string name;
    std::optional<data::Date> birthday;  // year kNoYear when the year is not known
    std::string sex;                     // as stored; on import derived from the category
    std::string age;                     // as stored; on import derived from the birthday
    std::string phone;
    std::string mobile;
    std::string address;  // lines parted by "\n"
    std::string city;
    std::string country;
    std::string email;
    std::string webpage;   // without "http://"; empty when there is none
    std::string category;  // "Mr.", "Ms.", "Mrs.", or empty when not known
    std::string uid;       // empty when the contact has none
};

// A contact as read from another address book's card or row.
struct Incoming {
    Contact contact;
    std::vector<std::string> notKept;  // what the columns cannot hold, and that is lost
    std::vector<std::string> keptNotShown;  // ... and that is kept with the contact's card
    std::string kept;                       // that card, when it is more than the columns
    std::string skipWhy;               // not empty: the contact cannot come in, and why
    bool namedFromOther = false;       // no name of its own: see nameTheNameless
};

bool hasYear(const data::Date& birthday);
// The parts that are not empty, with `separator` between them.
std::string joinedNonEmpty(const std::vector<std::string>& parts, char separator);
// With one blank between them: a name from its parts.
inline std::string joinedWords(const std::vector<std::string>& parts) { return joinedNonEmpty(parts, ' '); }
// A name that would be stored as nothing: only blanks and control characters.
bool isBlankName(std::string_view name);

// A contact with no name of its own (none written, none of its parts, no organisation) is
// named by its nickname, else its e-mail address, else its first phone number (a mobile
// one too), each trimmed; one with none of these gets `why` as the reason it cannot come in.
void nameTheNameless(Incoming& in, std::string_view nickname, std::string_view firstPhone, std::string why);

// "Mr.", "Ms." or "Mrs." for those words in any letter case, with or without the dot.
std::optional<std::string> categoryOf(std::string_view word);
// "Mr." for male, "Ms." for female: "M", "F", "male", "female", any letter case.
std::optional<std::string> categoryOfGender(std::string_view gender);

// A record number as text: decimal digits of a positive number that fits; else nothing.
std::optional<std::int64_t> parseRecordNumber(std::string_view text);

// The web page as stored, from an address another address book gives: cleaned and trimmed
// as a stored text, then kept as the contact rules keep an address ("http://" dropped, the
// window adds it back; "https://" kept). What it opens: contacts::addressOfWebpage.
std::string webpageOfUrl(std::string_view url);

// The stored row: RecNo given (see Importer), the age and sex derived by the contact rules
// as a save derives them (no age for a birthday without a year), "No Webpage" for none,
// text trimmed where a save trims it. A web page of blanks is none here: trimmed, it is
// empty (the window's save stores such a box as empty text).
std::vector<data::Value> toColumns(const Contact& contact, int currentYear);
// A stored row as a contact; nulls read as empty, a DOB that is no date as none.
Contact fromColumns(const std::vector<data::Value>& columns);

// Each column as text, a null as empty: how rows are compared.
std::vector<std::string> columnTexts(const std::vector<data::Value>& columns);

// A birthday as written by peers: "1985-04-12", "19850412", "--04-12", "--0412", with a
// time after "T" passed over; year 1604 means none. Nothing for anything else.
std::optional<data::Date> parseBirthday(std::string_view text);
// "1985-04-12", or "--04-12" without a year.
std::string isoBirthday(const data::Date& birthday);

}  // namespace exchange
