/*
 * Turns a read card into a contact and a contact back into card lines. Reading, CardReading takes
 * the properties in card order, filling the contact, noting in `notKept` what it cannot hold and
 * in `fed` which property fed which field, and finish() then settles category and name, which
 * depend on several properties at once. contactOfCard() adds the keeping of the whole card.
 * Writing, ownProperties() lists a contact's properties once and hands them to one of two
 * receivers, ToProperties for a list or ToWriter for the stream. A kept card is tried first, the
 * contact's own card being the fallback.
 */
#include "exchange/vcard_contacts.h"

#include "common/contacts/contact_rules.h"
#include "common/text/ascii.h"
#include "exchange/card_mapping.h"
#include "exchange/kept_card.h"

#include <algorithm>
#include <sstream>

namespace exchange {
namespace {

using vcard::Property;

// Properties that say something about the card, not the person: nothing is lost without them.
bool isAboutTheCard(std::string_view name) {
    // Exact comparison, so the name is expected in upper case. take() asks this last, after the
    // names it maps.
    return name == "PRODID" || name == "REV" || name == "KIND" || name == "X-ABLABEL" || name == "SOURCE" ||
           name.starts_with("X-QUILLORY-");
}

// A UID is matched byte for byte: control characters, which no writer keeps as they are,
// would make a card's UID differ from its own export's.
std::string printableUid(const std::string& uid) {
    std::string out;
    // The cast matters where char is signed: the bytes of a UTF-8 sequence would be negative
    // there, fail the comparison and be dropped.
    for (const char c : uid)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
    return out;
}

// A card may give fewer parts than the property has: "ROE;JANE" has no part 3, which reads as
// empty rather than out of range.
std::string component(const std::vector<std::string>& parts, std::size_t i) {
    return i < parts.size() ? parts[i] : std::string();
}

// The first of a list of texts ("Jim,Jimmie"), unescaped.
std::string firstOfList(std::string_view value) {
    // A backslash and the character after it are stepped over together, so "a\,b,c" stops at the
    // second comma and gives "a,b". A backslash at the very end takes `end` one past the size,
    // hence the min below.
    std::size_t end = 0;
    while (end < value.size() && value[end] != ',') end += value[end] == '\\' ? 2 : 1;
    return vcard::unescape(value.substr(0, std::min(end, value.size())));
}

bool isCell(const Property& tel) { return tel.hasType("cell") || tel.hasType("mobile"); }

// "tel:+1-555-0100" as 4.0 writes a number given as an address; a text that starts so is
// the text.
std::string telephone(const Property& tel) {
    const std::string_view value = tel.value;
    return vcard::unescape(isTelAddress(tel) ? value.substr(4) : value);
}

std::string address(const std::vector<std::string>& adr, std::vector<std::string>& notKept) {
    // Indexed by position in ADR. The null entries, 2 and 3, are the street and city, which the
    // contact keeps; position 6, the country, lies past the table and is kept by take().
    static const char* const kLost[] = {"ADR post office box", "ADR extended address", nullptr, nullptr,
                                        "ADR region", "ADR postal code"};
    for (std::size_t i = 0; i < std::size(kLost); ++i)
        if (kLost[i] && !component(adr, i).empty()) notKept.emplace_back(kLost[i]);
    return component(adr, 2);
}

// One use per card: take() for each property in order, then finish() once. The has… flags let the
// first usable property win; later ones fall through to the last branch of take() and are
// reported.
struct CardReading {
    Incoming in;
    Feeders fed;
    int at = -1;  // the index of the property taken
    bool hasPhone = false, hasMobile = false, hasAddress = false, hasEmail = false, hasUrl = false;
    std::vector<std::string> nParts;
    std::string gender, org, nickname;
    bool hasName = false, hasBirthday = false;

    void take(const Property& p) {
        Contact& c = in.contact;
        const std::string_view n = p.name;  // compared by length first
        // Counted before any branch, also for properties that are ignored, so `at` stays the index
        // in the card's own list.
        ++at;
        // A blank FN does not set hasName, so a later FN can still give the name, and failing that
        // finish() builds one.
        if (n == "FN" && !hasName) {
            c.name = vcard::unescape(p.value);
            hasName = !isBlankName(c.name);
            if (hasName) fed.name = at;
        } else if (n == "N" && nParts.empty()) {
            nParts = vcard::components(p.value);
            fed.n = at;
        } else if (n == "BDAY" && !hasBirthday) {
            takeBirthday(p);
        } else if ((n == "GENDER" || n == "X-GENDER") && gender.empty()) {
            gender = component(vcard::components(p.value), 0);
        } else if (n == "TEL") {
            takeTelephone(p);
        } else if (n == "ADR" && !hasAddress) {
            const std::vector<std::string> adr = vcard::components(p.value);
            c.address = address(adr, in.notKept);
            c.city = component(adr, 3);
            c.country = component(adr, 6);
            hasAddress = true;
            fed.address = at;
        } else if (n == "EMAIL" && !hasEmail) {
            c.email = vcard::unescape(p.value);
            hasEmail = true;
            fed.email = at;
        } else if (n == "URL" && !hasUrl) {
            c.webpage = webpageOfUrl(vcard::unescape(p.value));
            hasUrl = true;
            fed.webpage = at;
        } else if (n == "UID") {
            // Unlike the fields above, a later UID replaces an earlier one.
            c.uid = printableUid(vcard::unescape(p.value));
        } else if (n == kRecNoProperty) {
            // A number that does not parse leaves the one already read in place.
            if (std::optional<std::int64_t> number = parseRecordNumber(p.value)) c.recNo = number;
        } else if (n == "NICKNAME" && nickname.empty()) {
            // Reported as not kept even though it is remembered: the contact has no field for it,
            // and it serves just as a last resort for the name. ORG below is treated the same way.
            nickname = firstOfList(p.value);
            in.notKept.push_back(p.name);
        } else if (n == "ORG" && org.empty()) {
            org = joinedWords(vcard::components(p.value));
            in.notKept.push_back(p.name);
        } else if (!isAboutTheCard(n)) {
            in.notKept.push_back(p.name);
        }
    }

    void takeBirthday(const Property& p) {
        std::optional<data::Date> date = parseBirthday(vcard::unescape(p.value));
        // A year equal to the parameter's is a filler: with X-APPLE-OMIT-YEAR=1900, the date
        // 1900-05-03 is a birthday without a year, while 1980-05-03 keeps its year.
        if (date && !p.parameter("X-APPLE-OMIT-YEAR").empty() && p.parameter("X-APPLE-OMIT-YEAR") ==
                                                                    std::to_string(date->year))
            date->year = kNoYear;
        // hasBirthday stays false here, so a second BDAY that does parse is still taken.
        if (!date) {
            in.notKept.emplace_back("BDAY (not a date)");
            return;
        }
        in.contact.birthday = date;
        hasBirthday = true;
        fed.birthday = at;
    }

    // One number for each of the two fields. A second cell number does not spill into a free phone
    // field; it is reported instead.
    void takeTelephone(const Property& p) {
        if (isCell(p) && !hasMobile) {
            in.contact.mobile = telephone(p);
            hasMobile = true;
            fed.mobile = at;
        } else if (!isCell(p) && !hasPhone) {
            in.contact.phone = telephone(p);
            hasPhone = true;
            fed.phone = at;
        } else {
            in.notKept.emplace_back("TEL");
        }
    }

    // Waits for the whole card because N, GENDER and ORG may come in any order. A prefix known as
    // a category outranks the gender; an unknown one is reported and the gender decides.
    void finish() {
        Contact& c = in.contact;
        const std::string prefix = component(nParts, 3);
        if (std::optional<std::string> form = categoryOf(prefix)) {
            c.category = *form;
        } else {
            if (!prefix.empty()) in.notKept.emplace_back("N prefix");
            if (std::optional<std::string> form = categoryOfGender(gender)) c.category = *form;
        }
        if (!component(nParts, 4).empty()) in.notKept.emplace_back("N suffix");
        if (!hasName) {
            // N puts the family name first, the contact last: given (1), additional (2), family
            // (0), so "ROE;JANE;ANN" is read as JANE, ANN, ROE.
            c.name = joinedWords({component(nParts, 1), component(nParts, 2), component(nParts, 0)});
            if (isBlankName(c.name)) c.name = org;
        }
        if (isBlankName(c.name))
            nameTheNameless(in, nickname, firstPhone(), "no name (no FN, N, ORG, NICKNAME, EMAIL or TEL)");
    }

    // The first TEL of the card, whichever column it gave.
    const std::string& firstPhone() const {
        // A negative index means no such number was taken. With the phone at 4 and the mobile at
        // 2, the mobile is the first.
        const bool phoneFirst = fed.phone >= 0 && (fed.mobile < 0 || fed.phone < fed.mobile);
        return phoneFirst ? in.contact.phone : in.contact.mobile;
    }
};

// "ROE;JANE;;Mr.;": the last word is taken for the family name.
struct NameParts {
    std::string_view family, given;
};

// "JANE ANN ROE" gives family "ROE" and given "JANE ANN"; a single word is all family. Both views
// point into c.name, so the contact must outlive them unchanged.
NameParts namePartsOf(const Contact& c) {
    const std::string_view name = c.name;
    const std::size_t space = name.find_last_of(' ');
    if (space == std::string_view::npos) return {name, {}};
    return {name.substr(space + 1), name.substr(0, space)};
}

const std::vector<vcard::Parameter> kNoParameters;

const std::vector<vcard::Parameter>& phoneParameters() {
    static const std::vector<vcard::Parameter> types{{"TYPE", {kPhoneTypes.begin(), kPhoneTypes.end()}}};
    return types;
}

const std::vector<vcard::Parameter>& mobileParameters() {
    static const std::vector<vcard::Parameter> types{{"TYPE", {"cell"}}};
    return types;
}

// The value goes in as it will stand on the line, so the caller escapes it first.
Property property(const char* name, std::vector<vcard::Parameter> parameters, std::string value) {
    Property p;
    p.name = name;
    p.parameters = std::move(parameters);
    p.value = std::move(value);
    return p;
}

}  // namespace

// 5 April 1980 is "1980-04-05" in 3.0 and "19800405" in 4.0, or "--0405" without a year. In 3.0 a
// missing year is written as kNoYear, which birthdayParameters() has to mark.
std::string birthdayValue(const data::Date& d, vcard::Version version) {
    const std::string iso = d.iso();
    if (version == vcard::Version::V3) return iso;
    if (!hasYear(d)) return "--" + iso.substr(5, 2) + iso.substr(8, 2);
    return iso.substr(0, 4) + iso.substr(5, 2) + iso.substr(8, 2);
}

// The parameter repeats the filler year that birthdayValue() writes, which is how takeBirthday()
// recognises it on the way back.
std::vector<vcard::Parameter> birthdayParameters(const data::Date& d, vcard::Version version) {
    if (hasYear(d) || version != vcard::Version::V3) return {};
    return {{"X-APPLE-OMIT-YEAR", {std::to_string(kNoYear)}}};
}

// Escapes backslashes and newlines but leaves ',' and ';' alone, as they may be part of an
// address. The result is therefore written raw; escaping it as text would double the backslashes.
std::string webpageValue(const std::string& webpage) {
    return vcard::escapeAddress(contacts::addressOfWebpage(webpage));
}

std::string genderName(vcard::Version version) { return version == vcard::Version::V4 ? "GENDER" : "X-GENDER"; }

// Empty for any other value, upon which ownProperties() leaves the property out.
std::string genderValue(const std::string& sex) {
    if (sex == contacts::kMale) return "M";
    if (sex == contacts::kFemale) return "F";
    return {};
}

// telephone() cuts four characters on the strength of this, the length of "tel:".
bool isTelAddress(const Property& tel) {
    return text::equalsIgnoringCase(tel.parameter("VALUE"), "uri") && tel.value.starts_with("tel:");
}

// Anything but exactly "4.0", an empty version included, counts as 3.0.
vcard::Version versionOf(const vcard::Card& card) {
    return card.version == "4.0" ? vcard::Version::V4 : vcard::Version::V3;
}

void write(vcard::Writer& out, const Property& p) {
    if (p.group.empty()) return out.property(p.name, p.parameters, p.value);
    out.property(p.group + "." + p.name, p.parameters, p.value);
}

MappedCard mapCard(const vcard::Card& card) {
    CardReading reading;
    for (const Property& p : card.properties) reading.take(p);
    reading.finish();
    return {std::move(reading.in), reading.fed};
}

namespace {

// A card named by its nickname, e-mail or phone is kept with that name as its FN: written
// back, it has the name a card must have, and the name stays when those values change.
vcard::Card withName(const vcard::Card& card, const std::string& name) {
    // The new FN comes first, so it is the one taken when the card is read again. It shifts the
    // other properties by one: indexes in a Feeders made from the original card do not fit this
    // copy.
    vcard::Card out = card;
    out.properties.insert(out.properties.begin(), property("FN", {}, vcard::escape(name)));
    return out;
}

}  // namespace

Incoming contactOfCard(const vcard::Card& card) {
    MappedCard mapped = mapCard(card);
    // A card to be skipped is not kept, but what was dropped from it is still reported below.
    if (mapped.in.skipWhy.empty())
        keepWhole(mapped.in, mapped.in.namedFromOther ? withName(card, mapped.in.contact.name) : card);
    for (const std::string& dropped : card.dropped) mapped.in.notKept.push_back(dropped);
    // A member is not moved implicitly on return; without std::move it would be copied.
    return std::move(mapped.in);
}

namespace {

// The properties writeCard writes of a contact, in order, each given to `to` as a value
// written as given (raw), a text (escaped) or the parts of a structured value (each
// escaped): the one place that says what a contact's own card holds.
template <class To>
void ownProperties(const Contact& c, vcard::Version version, To& to) {
    // PRODID, FN and N are written for every contact, the rest when there is something to say. The
    // version affects just the gender's name and the birthday's form.
    to.raw("PRODID", kNoParameters, kOurProductId);
    if (!c.uid.empty()) to.text("UID", kNoParameters, c.uid);
    to.text("FN", kNoParameters, c.name);
    const NameParts name = namePartsOf(c);
    // The category goes to position 3, where finish() looks for the prefix. ADR below likewise
    // uses positions 2, 3 and 6, those take() reads; the two sides must change together.
    to.parts("N", {name.family, name.given, "", c.category, ""});
    if (const std::string gender = genderValue(c.sex); !gender.empty())
        to.raw(genderName(version), kNoParameters, gender);
    if (c.birthday) {
        const std::vector<vcard::Parameter> parameters = birthdayParameters(*c.birthday, version);
        to.raw("BDAY", parameters, birthdayValue(*c.birthday, version));
    }
    if (!c.phone.empty()) to.text("TEL", phoneParameters(), c.phone);
    if (!c.mobile.empty()) to.text("TEL", mobileParameters(), c.mobile);
    if (!c.address.empty() || !c.city.empty() || !c.country.empty())
        to.parts("ADR", {"", "", c.address, c.city, "", "", c.country});
    if (!c.email.empty()) to.text("EMAIL", kNoParameters, c.email);
    if (!c.webpage.empty()) to.raw("URL", kNoParameters, webpageValue(c.webpage));
    if (c.recNo) to.raw(kRecNoProperty, kNoParameters, std::to_string(*c.recNo));
}

// Each as a Property, its value as written.
struct ToProperties {
    std::vector<Property> out;
    void raw(std::string_view name, const std::vector<vcard::Parameter>& parameters, std::string_view value) {
        Property& p = out.emplace_back();
        p.name = name;
        p.parameters = parameters;
        p.value = value;
    }
    // Escapes here what ToWriter leaves to textProperty(), so both receivers give the same value
    // for the same contact.
    void text(std::string_view name, const std::vector<vcard::Parameter>& parameters, std::string_view text) {
        raw(name, parameters, vcard::escape(text));
    }
    void parts(std::string_view name, std::initializer_list<std::string_view> parts) {
        std::string value;
        vcard::appendComponents(value, parts);
        raw(name, kNoParameters, value);
    }
};

// Each written at once, without a Property made of it.
struct ToWriter {
    vcard::Writer& out;
    void raw(std::string_view name, const std::vector<vcard::Parameter>& parameters, std::string_view value) {
        out.property(name, parameters, value);
    }
    void text(std::string_view name, const std::vector<vcard::Parameter>& parameters, std::string_view text) {
        out.textProperty(name, parameters, text);
    }
    void parts(std::string_view name, std::initializer_list<std::string_view> parts) {
        out.structuredProperty(name, parts);
    }
};

}  // namespace

std::vector<Property> propertiesOf(const Contact& c, vcard::Version version) {
    ToProperties to;
    // The most ownProperties() can give: twelve, with both telephones and every optional property
    // present.
    to.out.reserve(12);
    ownProperties(c, version, to);
    return std::move(to.out);
}

void writeCard(vcard::Writer& out, const Contact& c, vcard::Version version) {
    // Between begin() and end() the writer holds the lines; end() sends the card to the stream in
    // one piece.
    out.begin();
    ToWriter to{out};
    ownProperties(c, version, to);
    out.end();
}

void writeCard(vcard::Writer& out, const Contact& contact, vcard::Version version, std::string_view kept) {
    // writeKeptCard() returning false means the contact's own card is written instead.
    if (kept.empty() || !writeKeptCard(out, contact, version, kept)) writeCard(out, contact, version);
}

std::string cardText(const Contact& contact, vcard::Version version, std::string_view kept) {
    std::ostringstream text;
    // Declared after the stream so that it is destroyed first: its destructor flushes into the
    // stream. The text is read before that, which works because end() has already flushed.
    vcard::Writer out(text, version);
    writeCard(out, contact, version, kept);
    return text.str();
}

std::string cardText(const Contact& contact, vcard::Version version) { return cardText(contact, version, {}); }

}  // namespace exchange
