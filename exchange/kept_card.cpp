#include "exchange/kept_card.h"

#include "common/contacts/contact_rules.h"
#include "common/text/ascii.h"
#include "exchange/card_mapping.h"
#include "exchange/vcard_contacts.h"

#include <algorithm>
#include <charconv>

namespace exchange {
namespace {

using vcard::Card;
using vcard::Parameter;
using vcard::Property;
using vcard::Version;
using text::equalsIgnoringCase;

constexpr std::string_view kMagic = "QK1:";  // what a kept card starts with
constexpr int kAnyYear = 2000;               // the age, the one column a year changes, is never compared

// ---- The kept form: every piece as its length, ':' and its bytes -----------------------

void put(std::string& out, std::string_view piece) {
    out += std::to_string(piece.size());
    out += ':';
    out += piece;
}

void putCount(std::string& out, std::size_t n) {
    out += std::to_string(n);
    out += ':';
}

class Pieces {
public:
    explicit Pieces(std::string_view text) : rest_(text) {}
    bool count(std::size_t& n) {
        const std::size_t colon = rest_.find(':');
        if (colon == std::string_view::npos || colon == 0) return false;
        const auto [end, ec] = std::from_chars(rest_.data(), rest_.data() + colon, n);
        if (ec != std::errc() || end != rest_.data() + colon) return false;
        rest_.remove_prefix(colon + 1);
        return true;
    }
    bool piece(std::string& out) {
        std::size_t n = 0;
        if (!count(n) || n > rest_.size()) return false;
        out.assign(rest_.substr(0, n));
        rest_.remove_prefix(n);
        return true;
    }
    bool atEnd() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

bool readProperty(Pieces& in, Property& p) {
    std::size_t parameters = 0;
    if (!in.piece(p.group) || !in.piece(p.name) || !in.count(parameters)) return false;
    for (std::size_t i = 0; i < parameters; ++i) {
        Parameter& parameter = p.parameters.emplace_back();
        std::size_t values = 0;
        if (!in.piece(parameter.name) || !in.count(values)) return false;
        for (std::size_t k = 0; k < values; ++k)
            if (!in.piece(parameter.values.emplace_back())) return false;
    }
    return in.piece(p.value);
}

// ---- What the columns held as read ------------------------------------------------------

// The contact as it is stored, and so as an export reads it back.
Contact asStored(const Contact& read) {
    Contact out = fromColumns(toColumns(read, kAnyYear));
    out.recNo = read.recNo;
    out.uid = read.uid;
    return out;
}

// Whether `written` is what escape() makes of `text`.
bool isEscaped(std::string_view written, std::string_view text) {
    if (written.size() < text.size()) return false;
    std::size_t at = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        char escaped = 0;  // what follows the backslash escape() writes for it
        switch (c) {
        case '\\':
        case ',':
        case ';': escaped = c; break;
        case '\r':
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            escaped = 'n';
            break;
        case '\n': escaped = 'n'; break;
        default:
            if (at >= written.size() || written[at] != c) return false;
            ++at;
            continue;
        }
        if (at + 2 > written.size() || written[at] != '\\' || written[at + 1] != escaped) return false;
        at += 2;
    }
    return at == written.size();
}

// Whether a structured value is `parts` each escaped, joined by ';' (joinComponents).
bool isJoined(std::string_view written, std::initializer_list<std::string_view> parts) {
    std::size_t start = 0;
    auto part = parts.begin();
    for (std::size_t i = 0; i <= written.size(); ++i) {
        if (i < written.size() && written[i] == '\\') {
            ++i;
            continue;
        }
        if (i < written.size() && written[i] != ';') continue;
        if (part == parts.end() || !isEscaped(written.substr(start, i - start), *part)) return false;
        ++part;
        start = i + 1;
    }
    return part == parts.end();
}

// The properties of a card, each taken when it is the next one writeCard writes.
class OwnProperties {
public:
    explicit OwnProperties(const std::vector<Property>& properties) : properties_(properties) {}

    using Values = std::initializer_list<std::string_view>;

    // The next property, without group, named `name`, with no parameter or only
    // `parameter`=`values` (or the older form `formerly`); its value for `matches` to judge.
    template <class Match>
    bool next(std::string_view name, std::string_view parameter, Values values, const Match& matches,
              Values formerly = {}) {
        if (at_ >= properties_.size()) return false;
        const Property& p = properties_[at_++];
        if (!p.group.empty() || p.name != name) return false;
        if (parameter.empty() != p.parameters.empty()) return false;
        if (!parameter.empty() &&
            (p.parameters.size() != 1 || p.parameters[0].name != parameter ||
             !(same(p.parameters[0].values, values) || (formerly.size() && same(p.parameters[0].values, formerly)))))
            return false;
        return matches(p.value);
    }
    bool atEnd() const { return at_ == properties_.size(); }

private:
    static bool same(const std::vector<std::string>& read, Values values) {
        return std::equal(read.begin(), read.end(), values.begin(), values.end());
    }

    const std::vector<Property>& properties_;
    std::size_t at_ = 0;
};

// Whether the card is what writeCard writes of `c` (propertiesOf, taken one by one without
// making them: every import reads whole address books of them). Told first by our PRODID;
// compared as read, the sex derived as a save derives it: what a save would trim, a card
// of ours never holds.
bool isOurs(const Card& card, const Contact& c) {
    OwnProperties own(card.properties);
    const Version version = versionOf(card);
    const auto equals = [](std::string_view expected) { return [=](std::string_view v) { return v == expected; }; };
    const auto escaped = [](std::string_view text) { return [=](std::string_view v) { return isEscaped(v, text); }; };
    if (!own.next("PRODID", {}, {}, equals(kOurProductId))) return false;
    if (!c.uid.empty() && !own.next("UID", {}, {}, escaped(c.uid))) return false;
    if (!own.next("FN", {}, {}, escaped(c.name))) return false;
    const std::size_t space = c.name.find_last_of(' ');
    const std::string_view name = c.name;
    const std::string_view family = space == std::string::npos ? name : name.substr(space + 1);
    const std::string_view given = space == std::string::npos ? std::string_view() : name.substr(0, space);
    if (!own.next("N", {}, {}, [&](std::string_view v) { return isJoined(v, {family, given, "", c.category, ""}); }))
        return false;
    const std::string gender = genderValue(std::string(contacts::sexOfCategory(c.category).value_or("")));
    if (!gender.empty() && !own.next(genderName(version), {}, {}, equals(gender))) return false;
    if (c.birthday) {
        const std::vector<Parameter> omitted = birthdayParameters(*c.birthday, version);
        const std::string_view parameter = omitted.empty() ? std::string_view() : omitted[0].name;
        const std::string_view value = omitted.empty() ? std::string_view() : omitted[0].values[0];
        if (!own.next("BDAY", parameter, {value}, equals(birthdayValue(*c.birthday, version)))) return false;
    }
    // Our cards once gave the phone a bare "voice": such a card keeps nothing either.
    if (!c.phone.empty() &&
        !own.next("TEL", "TYPE", {kPhoneTypes[0], kPhoneTypes[1]}, escaped(c.phone), {"voice"}))
        return false;
    if (!c.mobile.empty() && !own.next("TEL", "TYPE", {"cell"}, escaped(c.mobile))) return false;
    if ((!c.address.empty() || !c.city.empty() || !c.country.empty()) &&
        !own.next("ADR", {}, {}, [&](std::string_view v) { return isJoined(v, {"", "", c.address, c.city, "", "", c.country}); }))
        return false;
    if (!c.email.empty() && !own.next("EMAIL", {}, {}, escaped(c.email))) return false;
    if (!c.webpage.empty() && !own.next("URL", {}, {}, equals(webpageValue(c.webpage)))) return false;
    if (c.recNo && !own.next(kRecNoProperty, {}, {}, equals(std::to_string(*c.recNo)))) return false;
    return own.atEnd();
}

bool isTheContactsOwn(const Property& p) { return p.name == "UID" || p.name == kRecNoProperty; }

// ---- Structured values changed in one component, the others left as written -------------

std::string joinedRaw(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += ';';
        out += parts[i];
    }
    return out;
}

void setComponent(std::vector<std::string>& parts, std::size_t i, const std::string& text) {
    if (parts.size() <= i) parts.resize(i + 1);
    parts[i] = vcard::escape(text);
}

bool allEmpty(const std::vector<std::string>& parts) {
    for (const std::string& part : parts)
        if (!part.empty()) return false;
    return true;
}

// ---- Between versions -------------------------------------------------------------------

bool isBinaryName(std::string_view name) {
    return name == "PHOTO" || name == "LOGO" || name == "SOUND" || name == "KEY";
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string mediaKind(std::string_view name) {
    if (name == "SOUND") return "audio/";
    if (name == "KEY") return "application/";
    return "image/";
}

void eraseParameter(std::vector<Parameter>& parameters, std::string_view name) {
    std::erase_if(parameters, [&](const Parameter& p) { return equalsIgnoringCase(p.name, name); });
}

bool encodedBase64(const Property& p) {
    const std::string encoding = p.parameter("ENCODING");
    return equalsIgnoringCase(encoding, "b") || equalsIgnoringCase(encoding, "BASE64");
}

// "PHOTO;ENCODING=b;TYPE=JPEG:..." as 4.0 says it: "PHOTO:data:image/jpeg;base64,...".
void toDataAddress(Property& p) {
    std::string type = p.parameter("TYPE");
    std::string media = type.find('/') != std::string::npos ? lower(type) : mediaKind(p.name) + lower(type);
    if (type.empty()) media = "application/octet-stream";
    eraseParameter(p.parameters, "ENCODING");
    eraseParameter(p.parameters, "TYPE");
    p.value = "data:" + media + ";base64," + p.value;
}

// And back: ENCODING=b, TYPE=JPEG.
void fromDataAddress(Property& p) {
    const std::string_view value = p.value;
    const std::size_t comma = value.find(',');
    if (!value.starts_with("data:") || comma == std::string_view::npos) return;
    const std::string_view head = value.substr(5, comma - 5);
    if (!head.ends_with(";base64")) return;
    const std::string_view media = head.substr(0, head.size() - 7);
    const std::size_t slash = media.find('/');
    std::string data(value.substr(comma + 1));
    eraseParameter(p.parameters, "VALUE");  // MEDIATYPE stays: 3.0 passes it over, and 4.0 gets it back
    p.parameters.push_back({"ENCODING", {"b"}});
    if (!media.empty()) p.parameters.push_back({"TYPE", {upper(slash == std::string_view::npos ? media : media.substr(slash + 1))}});
    p.value = std::move(data);
}

// PREF=1 of 4.0 and TYPE=pref of 3.0.
void preferenceFor(Property& p, Version to) {
    if (to == Version::V3) {
        if (p.parameter("PREF").empty()) return;
        eraseParameter(p.parameters, "PREF");
        p.parameters.push_back({"TYPE", {"pref"}});
        return;
    }
    for (Parameter& parameter : p.parameters) {
        if (parameter.name != "TYPE") continue;
        if (std::erase_if(parameter.values, [](const std::string& v) { return equalsIgnoringCase(v, "pref"); }) == 0)
            continue;
        p.parameters.push_back({"PREF", {"1"}});
        break;
    }
    std::erase_if(p.parameters, [](const Parameter& parameter) { return parameter.name == "TYPE" && parameter.values.empty(); });
}

void convert(Property& p, const std::string& from, Version to) {
    if (from == "2.1" && encodedBase64(p)) {
        eraseParameter(p.parameters, "ENCODING");
        p.parameters.push_back({"ENCODING", {"b"}});
    }
    if ((from == "4.0") == (to == Version::V4)) return;
    if (p.name == "GENDER" || p.name == "X-GENDER") p.name = genderName(to);
    if (isBinaryName(p.name)) {
        if (to == Version::V4 && encodedBase64(p)) toDataAddress(p);
        if (to == Version::V3) fromDataAddress(p);
    }
    preferenceFor(p, to);
}

// ---- Written back -----------------------------------------------------------------------

bool sameBirthday(const std::optional<data::Date>& a, const std::optional<data::Date>& b) {
    return a.has_value() == b.has_value() && (!a || a->iso() == b->iso());
}

// The telephone number as the property gave it: after "tel:" when it was written so.
std::string telephoneValue(const Property& was, const std::string& number) {
    if (isTelAddress(was)) return "tel:" + number;
    return vcard::escape(number);
}

bool isGender(std::string_view name) { return name == "GENDER" || name == "X-GENDER"; }

// The card of `now` from the card kept for it, which gave the contact `was`. A property
// whose column was emptied goes, unless a later one of its kind would then give the column
// on the next reading: that one stays, empty, where the kind has an empty value that still
// counts (TEL, ADR, EMAIL, URL); of the others (FN, BDAY) the later ones go too. The form
// of address goes into N's prefix, the strongest source, and every GENDER follows the sex.
class Rewrite {
public:
    Rewrite(const Contact& now, const Contact& was, const Feeders& fed, const std::vector<Property>& kept,
            Version version)
        : now_(now), fed_(fed), kept_(kept), version_(version) {
        name_ = now.name != was.name;
        category_ = now.category != was.category;
        birthday_ = !sameBirthday(now.birthday, was.birthday);
        phone_ = now.phone != was.phone;
        mobile_ = now.mobile != was.mobile;
        address_ = now.address != was.address || now.city != was.city || now.country != was.country;
        email_ = now.email != was.email;
        webpage_ = now.webpage != was.webpage;
    }

    // False: the property goes.
    bool property(std::size_t i, Property& p) const {
        const int at = static_cast<int>(i);
        if (category_ && at == fed_.n) return nameWithCategory(p);
        if (category_ && isGender(p.name)) return gender(p);
        if (name_ && at == fed_.name) return text(p, now_.name);
        if (name_ && now_.name.empty() && p.name == "FN" && at > fed_.name) return false;
        if (birthday_ && at == fed_.birthday) return birthday(p);
        if (birthday_ && !now_.birthday && p.name == "BDAY" && at > fed_.birthday) return false;
        if (phone_ && at == fed_.phone) return telephone(i, p, now_.phone, false);
        if (mobile_ && at == fed_.mobile) return telephone(i, p, now_.mobile, true);
        if (address_ && at == fed_.address) return address(i, p);
        if (email_ && at == fed_.email) return text(p, now_.email) || laterOfKind(i, p, false);
        if (webpage_ && at == fed_.webpage) return webpage(i, p);
        return true;
    }

    // What changed columns that came from no property add.
    std::vector<Property> added() const {
        std::vector<Property> out;
        for (const Property& p : propertiesOf(now_, version_)) {
            const std::string_view n = p.name;
            const bool cell = p.hasType("cell");
            const bool add = (n == "FN" && name_ && fed_.name < 0) || (n == "N" && category_ && fed_.n < 0) ||
                             (n == "BDAY" && birthday_ && fed_.birthday < 0) ||
                             (n == "TEL" && !cell && phone_ && fed_.phone < 0) ||
                             (n == "TEL" && cell && mobile_ && fed_.mobile < 0) ||
                             (n == "ADR" && address_ && fed_.address < 0) ||
                             (n == "EMAIL" && email_ && fed_.email < 0) || (n == "URL" && webpage_ && fed_.webpage < 0);
            if (add) out.push_back(p);
        }
        return out;
    }

private:
    // Whether a property after the `i`th, of the same name (and, for TEL, the same kind),
    // would give the column once the `i`th is gone: then the `i`th stays with no value.
    bool laterOfKind(std::size_t i, Property& p, bool cell) const {
        for (std::size_t k = i + 1; k < kept_.size(); ++k) {
            const Property& later = kept_[k];
            if (later.name != p.name) continue;
            if (p.name == "TEL" && (later.hasType("cell") || later.hasType("mobile")) != cell) continue;
            p.value.clear();
            return true;
        }
        return false;
    }

    static bool text(Property& p, const std::string& value) {
        p.value = vcard::escape(value);
        return !value.empty();
    }

    bool nameWithCategory(Property& p) const {
        std::vector<std::string> parts = vcard::rawComponents(p.value);
        setComponent(parts, 3, now_.category);
        p.value = joinedRaw(parts);
        return true;
    }

    bool gender(Property& p) const {
        const std::string value = genderValue(now_.sex);
        if (value.empty()) return false;
        std::vector<std::string> parts = vcard::rawComponents(p.value);
        setComponent(parts, 0, value);
        p.value = joinedRaw(parts);
        return true;
    }

    bool birthday(Property& p) const {
        if (!now_.birthday) return false;
        eraseParameter(p.parameters, "X-APPLE-OMIT-YEAR");
        for (Parameter& parameter : birthdayParameters(*now_.birthday, version_)) p.parameters.push_back(parameter);
        p.value = birthdayValue(*now_.birthday, version_);
        return true;
    }

    bool telephone(std::size_t i, Property& p, const std::string& number, bool cell) const {
        if (number.empty()) return laterOfKind(i, p, cell);
        p.value = telephoneValue(p, number);
        return true;
    }

    bool address(std::size_t i, Property& p) const {
        std::vector<std::string> parts = vcard::rawComponents(p.value);
        setComponent(parts, 2, now_.address);
        setComponent(parts, 3, now_.city);
        if (parts.size() < 7) parts.resize(7);
        setComponent(parts, 6, now_.country);
        p.value = joinedRaw(parts);
        return !allEmpty(parts) || laterOfKind(i, p, false);
    }

    bool webpage(std::size_t i, Property& p) const {
        if (now_.webpage.empty()) return laterOfKind(i, p, false);
        p.value = webpageValue(now_.webpage);
        return true;
    }

    const Contact& now_;
    const Feeders& fed_;
    const std::vector<Property>& kept_;
    Version version_;
    bool name_ = false, category_ = false, birthday_ = false, phone_ = false, mobile_ = false, address_ = false,
         email_ = false, webpage_ = false;
};

// ---- Found by ----------------------------------------------------------------------------

bool fedAColumn(const Feeders& fed, int at) {
    for (const int feeder : {fed.name, fed.n, fed.birthday, fed.phone, fed.mobile, fed.address, fed.email, fed.webpage})
        if (at == feeder) return true;
    return false;
}

// Nothing a user types to find a contact: data, the card's bookkeeping, and the sex, which
// its column shows.
bool hasNoWords(const Property& p) {
    for (const char* name : {"VERSION", "PRODID", "REV", "UID", kRecNoProperty})
        if (p.name == name) return true;
    return isBinaryName(p.name) || isGender(p.name) || encodedBase64(p) || p.value.starts_with("data:");
}

void addWords(std::string& out, std::string_view words) {
    if (words.empty()) return;
    if (!out.empty()) out += ' ';
    out += words;
}

std::string digitsOf(std::string_view number) {
    std::string out;
    for (const char c : number)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

}  // namespace

std::string searchWordsOf(std::string_view kept) {
    const std::optional<Card> card = keptCardOf(kept);
    if (!card) return {};
    const Feeders fed = mapCard(*card).fed;
    std::string out;
    for (std::size_t i = 0; i < card->properties.size(); ++i) {
        const Property& p = card->properties[i];
        if (fedAColumn(fed, static_cast<int>(i)) || hasNoWords(p)) continue;
        for (const std::string& part : vcard::components(p.value)) addWords(out, part);
        if (const std::string digits = digitsOf(p.value); p.name == "TEL" && digits != p.value) addWords(out, digits);
    }
    return out;
}

std::string keptText(const Card& card) {
    std::string out(kMagic);
    put(out, card.version);
    std::size_t count = 0;
    for (const Property& p : card.properties) count += isTheContactsOwn(p) ? 0 : 1;
    putCount(out, count);
    for (const Property& p : card.properties) {
        if (isTheContactsOwn(p)) continue;
        put(out, p.group);
        put(out, p.name);
        putCount(out, p.parameters.size());
        for (const Parameter& parameter : p.parameters) {
            put(out, parameter.name);
            putCount(out, parameter.values.size());
            for (const std::string& value : parameter.values) put(out, value);
        }
        put(out, p.value);
    }
    return out;
}

std::optional<Card> keptCardOf(std::string_view kept) {
    if (!kept.starts_with(kMagic)) return std::nullopt;
    Pieces in(kept.substr(kMagic.size()));
    Card card;
    std::size_t count = 0;
    if (!in.piece(card.version) || !in.count(count) || count > kept.size()) return std::nullopt;
    card.properties.resize(count);
    for (Property& p : card.properties)
        if (!readProperty(in, p)) return std::nullopt;
    if (!in.atEnd()) return std::nullopt;
    return card;
}

// What no column holds, kept; of it what cannot be written back is lost after all.
void keepWhole(Incoming& in, const Card& card) {
    if (isOurs(card, in.contact)) return;
    in.keptNotShown = std::move(in.notKept);
    in.notKept.clear();
    // Kept as it will be written: should the written form read otherwise than the card
    // did, the export tells its columns changed and writes them from the row.
    Card written;
    written.version = card.version;
    written.properties.reserve(card.properties.size());
    for (const Property& p : card.properties) {
        Property w = p;
        if (vcard::asWritten(w)) {
            written.properties.push_back(std::move(w));
        } else if (const auto it = std::find(in.keptNotShown.begin(), in.keptNotShown.end(), p.name);
                   it != in.keptNotShown.end()) {
            in.notKept.push_back(*it);
            in.keptNotShown.erase(it);
        }
    }
    in.kept = keptText(written);
}

bool sameKeptCards(const Contact& contact, std::string_view a, std::string_view b) {
    return a == b || cardText(contact, Version::V4, a) == cardText(contact, Version::V4, b);
}

bool writeKeptCard(vcard::Writer& out, const Contact& now, Version version, std::string_view kept) {
    const std::optional<Card> card = keptCardOf(kept);
    if (!card) return false;
    const MappedCard mapped = mapCard(*card);
    const Rewrite rewrite(now, asStored(mapped.in.contact), mapped.fed, card->properties, version);
    out.begin();
    if (!now.uid.empty()) out.textProperty("UID", {}, now.uid);
    for (std::size_t i = 0; i < card->properties.size(); ++i) {
        Property p = card->properties[i];
        if (!rewrite.property(i, p)) continue;
        convert(p, card->version, version);
        write(out, p);
    }
    for (const Property& p : rewrite.added()) write(out, p);
    if (now.recNo) out.property(kRecNoProperty, {}, std::to_string(*now.recNo));
    out.end();
    return true;
}

}  // namespace exchange
