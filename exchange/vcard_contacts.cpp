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
    return name == "PRODID" || name == "REV" || name == "KIND" || name == "X-ABLABEL" || name == "SOURCE" ||
           name.starts_with("X-QUILLORY-");
}

// A UID is matched byte for byte: control characters, which no writer keeps as they are,
// would make a card's UID differ from its own export's.
std::string printableUid(const std::string& uid) {
    std::string out;
    for (const char c : uid)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
    return out;
}

std::string component(const std::vector<std::string>& parts, std::size_t i) {
    return i < parts.size() ? parts[i] : std::string();
}

// The first of a list of texts ("Jim,Jimmie"), unescaped.
std::string firstOfList(std::string_view value) {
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
    static const char* const kLost[] = {"ADR post office box", "ADR extended address", nullptr, nullptr,
                                        "ADR region", "ADR postal code"};
    for (std::size_t i = 0; i < std::size(kLost); ++i)
        if (kLost[i] && !component(adr, i).empty()) notKept.emplace_back(kLost[i]);
    return component(adr, 2);
}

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
        ++at;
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
            c.uid = printableUid(vcard::unescape(p.value));
        } else if (n == kRecNoProperty) {
            if (std::optional<std::int64_t> number = parseRecordNumber(p.value)) c.recNo = number;
        } else if (n == "NICKNAME" && nickname.empty()) {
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
        if (date && !p.parameter("X-APPLE-OMIT-YEAR").empty() && p.parameter("X-APPLE-OMIT-YEAR") ==
                                                                    std::to_string(date->year))
            date->year = kNoYear;
        if (!date) {
            in.notKept.emplace_back("BDAY (not a date)");
            return;
        }
        in.contact.birthday = date;
        hasBirthday = true;
        fed.birthday = at;
    }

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
            c.name = joinedWords({component(nParts, 1), component(nParts, 2), component(nParts, 0)});
            if (isBlankName(c.name)) c.name = org;
        }
        if (isBlankName(c.name))
            nameTheNameless(in, nickname, firstPhone(), "no name (no FN, N, ORG, NICKNAME, EMAIL or TEL)");
    }

    // The first TEL of the card, whichever column it gave.
    const std::string& firstPhone() const {
        const bool phoneFirst = fed.phone >= 0 && (fed.mobile < 0 || fed.phone < fed.mobile);
        return phoneFirst ? in.contact.phone : in.contact.mobile;
    }
};

// "ROE;JANE;;Mr.;": the last word is taken for the family name.
std::vector<std::string> nameParts(const Contact& c) {
    const std::size_t space = c.name.find_last_of(' ');
    const std::string family = space == std::string::npos ? c.name : c.name.substr(space + 1);
    const std::string given = space == std::string::npos ? std::string() : c.name.substr(0, space);
    return {family, given, "", c.category, ""};
}

Property property(const char* name, std::vector<vcard::Parameter> parameters, std::string value) {
    Property p;
    p.name = name;
    p.parameters = std::move(parameters);
    p.value = std::move(value);
    return p;
}

}  // namespace

std::string birthdayValue(const data::Date& d, vcard::Version version) {
    const std::string iso = d.iso();
    if (version == vcard::Version::V3) return iso;
    if (!hasYear(d)) return "--" + iso.substr(5, 2) + iso.substr(8, 2);
    return iso.substr(0, 4) + iso.substr(5, 2) + iso.substr(8, 2);
}

std::vector<vcard::Parameter> birthdayParameters(const data::Date& d, vcard::Version version) {
    if (hasYear(d) || version != vcard::Version::V3) return {};
    return {{"X-APPLE-OMIT-YEAR", {std::to_string(kNoYear)}}};
}

std::string webpageValue(const std::string& webpage) {
    return vcard::escapeAddress(contacts::addressOfWebpage(webpage));
}

std::string genderName(vcard::Version version) { return version == vcard::Version::V4 ? "GENDER" : "X-GENDER"; }

std::string genderValue(const std::string& sex) {
    if (sex == contacts::kMale) return "M";
    if (sex == contacts::kFemale) return "F";
    return {};
}

bool isTelAddress(const Property& tel) {
    return text::equalsIgnoringCase(tel.parameter("VALUE"), "uri") && tel.value.starts_with("tel:");
}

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
    vcard::Card out = card;
    out.properties.insert(out.properties.begin(), property("FN", {}, vcard::escape(name)));
    return out;
}

}  // namespace

Incoming contactOfCard(const vcard::Card& card) {
    MappedCard mapped = mapCard(card);
    if (mapped.in.skipWhy.empty())
        keepWhole(mapped.in, mapped.in.namedFromOther ? withName(card, mapped.in.contact.name) : card);
    for (const std::string& dropped : card.dropped) mapped.in.notKept.push_back(dropped);
    return std::move(mapped.in);
}

std::vector<Property> propertiesOf(const Contact& c, vcard::Version version) {
    using vcard::escape;
    std::vector<Property> out;
    out.reserve(12);
    out.push_back(property("PRODID", {}, kOurProductId));
    if (!c.uid.empty()) out.push_back(property("UID", {}, escape(c.uid)));
    out.push_back(property("FN", {}, escape(c.name)));
    out.push_back(property("N", {}, vcard::joinComponents(nameParts(c))));
    if (const std::string gender = genderValue(c.sex); !gender.empty())
        out.push_back(property(genderName(version).c_str(), {}, gender));
    if (c.birthday)
        out.push_back(property("BDAY", birthdayParameters(*c.birthday, version), birthdayValue(*c.birthday, version)));
    if (!c.phone.empty()) out.push_back(property("TEL", {{"TYPE", {kPhoneTypes.begin(), kPhoneTypes.end()}}}, escape(c.phone)));
    if (!c.mobile.empty()) out.push_back(property("TEL", {{"TYPE", {"cell"}}}, escape(c.mobile)));
    if (!c.address.empty() || !c.city.empty() || !c.country.empty())
        out.push_back(property("ADR", {}, vcard::joinComponents({"", "", c.address, c.city, "", "", c.country})));
    if (!c.email.empty()) out.push_back(property("EMAIL", {}, escape(c.email)));
    if (!c.webpage.empty()) out.push_back(property("URL", {}, webpageValue(c.webpage)));
    if (c.recNo) out.push_back(property(kRecNoProperty, {}, std::to_string(*c.recNo)));
    return out;
}

void writeCard(vcard::Writer& out, const Contact& c, vcard::Version version) {
    out.begin();
    for (const Property& p : propertiesOf(c, version)) write(out, p);
    out.end();
}

void writeCard(vcard::Writer& out, const Contact& contact, vcard::Version version, std::string_view kept) {
    if (kept.empty() || !writeKeptCard(out, contact, version, kept)) writeCard(out, contact, version);
}

std::string cardText(const Contact& contact, vcard::Version version, std::string_view kept) {
    std::ostringstream text;
    vcard::Writer out(text, version);
    writeCard(out, contact, version, kept);
    return text.str();
}

std::string cardText(const Contact& contact, vcard::Version version) { return cardText(contact, version, {}); }

}  // namespace exchange
