/*
 * Turns one address book entry into a contact by first building a vCard in memory, then letting
 * contactOfCard map that card to the columns. CardOfEntry reads the entry's values, undoes their
 * backslash escapes and escapes them again as card properties. While card() runs it also fills the
 * side results: the birthday, the fields kept or lost, and the kind of phone. contactOfEntry
 * therefore calls card() before it reads any of them, and lays them over the mapped contact at the
 * end.
 */
#include "exchange/abook_contacts.h"

#include "common/text/ascii.h"
#include "exchange/contact.h"
#include "exchange/vcard_contacts.h"
#include "exchange/vcard/vcard.h"

#include <algorithm>
#include <array>

namespace exchange {
namespace {

using vcard::Parameter;

constexpr std::string_view kBlanks = " \t";
// The fields abook has of its own (and address_lines, of older files); any other is one the
// user defined.
constexpr std::array<std::string_view, 17> kOwnFields = {
    "name",   "email",     "address", "address2", "address_lines", "city", "state", "zip",        "country",
    "phone",  "workphone", "fax",     "mobile",   "nick",          "url",  "notes", "anniversary"};

bool isOwnField(std::string_view name) {
    return std::find(kOwnFields.begin(), kOwnFields.end(), name) != kOwnFields.end();
}

std::string textOf(std::string_view value) { return vcard::unescape(value); }

// The comma-parted items of a list field, blanks around each trimmed, empty ones left out.
std::vector<std::string> items(std::string_view list) {
    std::vector<std::string> out;
    // The last item has no comma after it, so the missing comma is clipped to the list's size and
    // start ends one past it, which stops the loop. "a, ,b" gives "a" and "b".
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string_view item = text::trim(list.substr(start, comma - start), kBlanks);
        if (!item.empty()) out.push_back(textOf(item));
        start = comma + 1;
    }
    return out;
}

// "X-ABOOK-BIRTH-PLACE" for a field of one's own named "birth_place"; "" for a name that
// no card could carry.
std::string propertyNameOf(std::string_view field) {
    std::string out = "X-ABOOK-";
    for (const char c : field) {
        // Both signs become "-", so "birth_place" and "birth-place" get the same property name.
        if (c == '_' || c == '-') {
            out += '-';
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
        } else {
            return {};
        }
    }
    return out;
}

// The card of an entry, and what it holds that no column shows, by abook's names.
class CardOfEntry {
public:
    // Holds a reference, so the entry must outlive this object.
    explicit CardOfEntry(const abook::Entry& entry) : entry_(entry) {
        card_.version = "4.0";
        card_.line = entry.line;
    }

    // Good for one call: the card is moved out at the end, and a second run would append to the
    // side lists again.
    vcard::Card card() {
        text("FN", "name");
        text("NICKNAME", "nick", true);
        telephones();
        address();
        emails();
        if (const std::string url = textOf(value("url")); !url.empty()) add("URL", {}, vcard::escapeAddress(url));
        anniversary();
        text("NOTE", "notes", true);
        ownFields();
        return std::move(card_);
    }

    std::vector<std::string> aside;  // kept, not shown
    std::vector<std::string> lost;
    std::optional<data::Date> birthday;
    // False when a work or fax number stands in for a missing phone; the card must then be kept,
    // or its TYPE would be lost.
    bool phoneOfItsKind = true;  // the Phone column, if any, is the entry's phone

private:
    std::string_view value(std::string_view name) const { return entry_.value(name); }

    void add(const char* name, std::vector<Parameter> parameters, std::string value) {
        vcard::Property& p = card_.properties.emplace_back();
        p.name = name;
        p.parameters = std::move(parameters);
        p.value = std::move(value);
        p.line = entry_.line;
    }

    // An empty value adds no property and is not named in aside.
    void text(const char* property, const char* field, bool kept = false) {
        const std::string v = textOf(value(field));
        if (v.empty()) return;
        add(property, {}, vcard::escape(v));
        if (kept) aside.emplace_back(field);
    }

    void telephones() {
        const std::string phone = textOf(value("phone")), work = textOf(value("workphone")),
                          mobile = textOf(value("mobile")), fax = textOf(value("fax"));
        const auto tel = [&](const std::string& number, const char* type) {
            if (!number.empty()) add("TEL", {{"TYPE", {type}}}, vcard::escape(number));
        };
        tel(phone, "home");
        tel(work, "work");
        tel(mobile, "cell");
        tel(fax, "fax");
        // A number is named as kept when an earlier one takes the Phone column. With workphone and
        // fax but no phone, only "fax" is named.
        if (!phone.empty() && !work.empty()) aside.emplace_back("workphone");
        if (!fax.empty() && (!phone.empty() || !work.empty())) aside.emplace_back("fax");
        phoneOfItsKind = !phone.empty() || (work.empty() && fax.empty());
    }

    void address() {
        std::vector<std::string> street = {textOf(value("address")), textOf(value("address2"))};
        // Stands in for the first street line alone; address2 still follows it. "1 Main St, Flat
        // 2" becomes two lines.
        if (street[0].empty()) street[0] = joinedNonEmpty(items(value("address_lines")), '\n');
        const std::vector<std::string> adr = {"",
                                              "",
                                              joinedNonEmpty(street, '\n'),
                                              textOf(value("city")),
                                              textOf(value("state")),
                                              textOf(value("zip")),
                                              textOf(value("country"))};
        if (std::all_of(adr.begin(), adr.end(), [](const std::string& part) { return part.empty(); })) return;
        add("ADR", {}, vcard::joinComponents(adr));
        // The indices follow ADR's fixed order of seven parts: 4 is the region, 5 the postal code.
        if (!adr[4].empty()) aside.emplace_back("state");
        if (!adr[5].empty()) aside.emplace_back("zip");
    }

    void emails() {
        const std::vector<std::string> emails = items(value("email"));
        for (const std::string& email : emails) add("EMAIL", {}, vcard::escape(email));
        if (emails.size() > 1) aside.emplace_back("email");  // the ones after the first
    }

    void anniversary() {
        const std::string date = textOf(value("anniversary"));
        if (date.empty()) return;
        // A date such as "1985-04-12" bypasses the card and reaches the contact through birthday;
        // "May 1985" does not parse and stays as text in a property.
        birthday = parseBirthday(date);
        if (birthday) return;  // the DOB column, written back as every birthday is
        add("X-ABOOK-ANNIVERSARY", {}, vcard::escape(date));
        aside.emplace_back("anniversary (not a date)");
    }

    void ownFields() {
        for (const abook::Field& f : entry_.fields) {
            if (isOwnField(f.name) || f.value.empty()) continue;
            const std::string name = propertyNameOf(f.name);
            if (name.empty()) {
                lost.push_back(f.name + " (a name no card can carry)");
                continue;
            }
            add(name.c_str(), {}, vcard::escape(textOf(f.value)));
            aside.push_back(f.name);
        }
    }

    const abook::Entry& entry_;
    vcard::Card card_;
};

}  // namespace

Incoming contactOfEntry(const abook::Entry& entry) {
    CardOfEntry of(entry);
    Incoming in = contactOfCard(of.card());
    if (!in.skipWhy.empty()) {
        in.skipWhy = "no name";
        return in;
    }
    // The card carries no birthday property, so it is set here.
    in.contact.birthday = of.birthday;
    in.keptNotShown = std::move(of.aside);
    in.notKept = std::move(of.lost);
    for (const std::string& dropped : entry.dropped) in.notKept.push_back(dropped);
    // An entry with just a name and a workphone has nothing in aside, yet keeps its card, because
    // the Phone column alone would be written back as a home number.
    if (in.keptNotShown.empty() && of.phoneOfItsKind) in.kept.clear();  // the columns say it all
    return in;
}

}  // namespace exchange
