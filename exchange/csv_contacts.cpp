#include "exchange/csv_contacts.h"

#include "common/contacts/contact_rules.h"
#include "common/text/ascii.h"
#include "common/text/utf8.h"

#include <algorithm>
#include <array>
#include <map>

namespace exchange {
namespace {

using Field = CsvColumns::Field;
using Kind = CsvColumns::Kind;
using DayOrder = CsvColumns::DayOrder;

std::string key(std::string_view header) { return text::lowered(text::trim(header, text::kSpaces)); }

bool allDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct KnownHeader {
    std::string_view name;  // lower-cased
    Field field;
    Kind kind = Kind::Plain;
};

// Header names as the common exports write them, and the kind of what each holds.
constexpr KnownHeader kKnownHeaders[] = {
    {"recno", Field::RecNo},
    {"name", Field::Name}, {"display name", Field::Name}, {"full name", Field::Name},
    {"first name", Field::Given}, {"given name", Field::Given},
    {"middle name", Field::Middle}, {"additional name", Field::Middle},
    {"last name", Field::Family}, {"family name", Field::Family}, {"surname", Field::Family},
    {"title", Field::Prefix}, {"name prefix", Field::Prefix}, {"prefix", Field::Prefix},
    {"nickname", Field::Nickname}, {"nick name", Field::Nickname},
    {"company", Field::Organization}, {"organization", Field::Organization},
    {"organisation", Field::Organization}, {"company name", Field::Organization},
    {"category", Field::Category},
    {"gender", Field::Gender}, {"sex", Field::Gender},
    {"dob", Field::Birthday}, {"birthday", Field::Birthday}, {"birth date", Field::Birthday},
    {"date of birth", Field::Birthday},
    {"birth year", Field::BirthYear}, {"birth month", Field::BirthMonth}, {"birth day", Field::BirthDay},
    {"phone", Field::Phone}, {"telephone", Field::Phone},
    {"home phone", Field::Phone, Kind::Home}, {"home phone 2", Field::Phone, Kind::Home},
    {"primary phone", Field::Phone, Kind::Main}, {"main phone", Field::Phone, Kind::Main},
    {"business phone", Field::Phone, Kind::Work}, {"business phone 2", Field::Phone, Kind::Work},
    {"work phone", Field::Phone, Kind::Work}, {"company main phone", Field::Phone, Kind::Work},
    {"other phone", Field::Phone, Kind::Other}, {"car phone", Field::Phone, Kind::Other},
    {"pager", Field::Phone, Kind::PagerOrFax}, {"pager number", Field::Phone, Kind::PagerOrFax},
    {"fax", Field::Phone, Kind::PagerOrFax}, {"fax number", Field::Phone, Kind::PagerOrFax},
    {"home fax", Field::Phone, Kind::PagerOrFax}, {"business fax", Field::Phone, Kind::PagerOrFax},
    {"other fax", Field::Phone, Kind::PagerOrFax},
    {"mobile", Field::Mobile}, {"mobile phone", Field::Mobile}, {"mobile number", Field::Mobile},
    {"cell phone", Field::Mobile}, {"cell", Field::Mobile}, {"home mobile", Field::Mobile, Kind::Home},
    {"work mobile", Field::Mobile, Kind::Work}, {"business mobile", Field::Mobile, Kind::Work},
    {"address", Field::Street}, {"street", Field::Street}, {"home street", Field::Street},
    {"home address", Field::Street},
    {"city", Field::City}, {"home city", Field::City},
    {"country", Field::Country}, {"home country", Field::Country}, {"home country/region", Field::Country},
    {"email", Field::Email}, {"e-mail", Field::Email}, {"e-mail address", Field::Email},
    {"email address", Field::Email}, {"primary email", Field::Email}, {"e-mail 2 address", Field::Email},
    {"e-mail 3 address", Field::Email}, {"secondary email", Field::Email},
    {"email home", Field::Email, Kind::Home}, {"home email", Field::Email, Kind::Home},
    {"home e-mail", Field::Email, Kind::Home}, {"personal email", Field::Email, Kind::Home},
    {"personal e-mail", Field::Email, Kind::Home},
    {"email work", Field::Email, Kind::Work}, {"work email", Field::Email, Kind::Work},
    {"work e-mail", Field::Email, Kind::Work}, {"business email", Field::Email, Kind::Work},
    {"email other", Field::Email, Kind::Other}, {"other email", Field::Email, Kind::Other},
    {"webpage", Field::Webpage}, {"web page", Field::Webpage}, {"website", Field::Webpage},
    {"web site", Field::Webpage}, {"web page 1", Field::Webpage, Kind::Work},
    {"web page 2", Field::Webpage, Kind::Home},  // a mail program's work page, then its home page
    {"url", Field::Webpage},
    {"home page", Field::Webpage, Kind::Home}, {"homepage", Field::Webpage, Kind::Home},
    {"personal web page", Field::Webpage, Kind::Home}, {"personal website", Field::Webpage, Kind::Home},
    {"website home", Field::Webpage, Kind::Home}, {"web site home", Field::Webpage, Kind::Home},
    {"business web page", Field::Webpage, Kind::Work}, {"work web page", Field::Webpage, Kind::Work},
    {"website work", Field::Webpage, Kind::Work}, {"web site work", Field::Webpage, Kind::Work},
    {"website other", Field::Webpage, Kind::Other}, {"web site other", Field::Webpage, Kind::Other},
    {"profile", Field::Webpage, Kind::Profile}, {"blog", Field::Webpage, Kind::Profile},
    {"website profile", Field::Webpage, Kind::Profile}, {"website blog", Field::Webpage, Kind::Profile},
    {"web site profile", Field::Webpage, Kind::Profile}, {"web site blog", Field::Webpage, Kind::Profile},
    {"age", Field::Ignored},  // derived again from the birthday
    // What these say an address already holds, or how it is sent: nothing lost without them.
    {"e-mail type", Field::Ignored}, {"e-mail display name", Field::Ignored},
};

// Of several columns for one field, the one of the lowest rank fills it; of equal ranks, the
// first. A phone: a home or main line, a plain one, a work one, any other, then a pager or a
// fax (and that only when there is no mobile either). A web page: a home page first, a
// profile or blog last. An e-mail address: a home or personal one, else the first.
int rankOf(Field field, Kind kind) {
    if (field == Field::Email) return kind == Kind::Home ? 0 : 1;
    switch (kind) {
    case Kind::Home:
    case Kind::Main: return 0;
    case Kind::Plain:
    case Kind::Mobile: return 1;
    case Kind::Work: return 2;
    case Kind::Other: return 3;
    case Kind::Profile: return 4;
    case Kind::PagerOrFax: return 5;
    }
    return 5;
}

struct TypeWord {
    std::string_view word;
    Kind kind;
};

// The kinds a type or label cell names ("* Home", "Work Fax", "Home Page"): the first found.
constexpr TypeWord kTypeWords[] = {
    {"fax", Kind::PagerOrFax}, {"pager", Kind::PagerOrFax}, {"mobile", Kind::Mobile},  {"cell", Kind::Mobile},
    {"iphone", Kind::Mobile},
    {"profile", Kind::Profile}, {"blog", Kind::Profile},    {"home", Kind::Home},      {"personal", Kind::Home},
    {"main", Kind::Main},       {"work", Kind::Work},       {"business", Kind::Work},  {"office", Kind::Work},
};

Kind kindOfType(const std::string& type) {
    if (type.empty()) return Kind::Plain;
    for (const TypeWord& t : kTypeWords)
        if (type.find(t.word) != std::string::npos) return t.kind;
    return Kind::Other;
}

struct Telltale {
    std::string_view name;
    DayOrder order;
};

// Headers only one program writes, and the order of day and month in the dates it writes:
// the office program's "1/2/1950" is January the 2nd.
constexpr Telltale kTelltales[] = {
    {"e-mail display name", DayOrder::MonthFirst}, {"e-mail 2 address", DayOrder::MonthFirst},
    {"home country/region", DayOrder::MonthFirst}, {"business country/region", DayOrder::MonthFirst},
    {"business phone", DayOrder::MonthFirst},      {"business street", DayOrder::MonthFirst},
};

struct Pattern {
    std::string_view head, tail;
    Field field;
};

// The numbered columns of a webmail export: "Phone 1 - Type" names what "Phone 1 - Value" holds.
constexpr Pattern kNumbered[] = {
    {"phone ", " - type", Field::PhoneType},       {"phone ", " - label", Field::PhoneType},
    {"phone ", " - value", Field::PhoneValue},     {"e-mail ", " - type", Field::EmailType},
    {"e-mail ", " - label", Field::EmailType},     {"e-mail ", " - value", Field::EmailValue},
    {"website ", " - type", Field::WebsiteType},   {"website ", " - label", Field::WebsiteType},
    {"website ", " - value", Field::WebsiteValue}, {"address ", " - street", Field::Street},
    {"address ", " - city", Field::City},          {"address ", " - country", Field::Country},
    {"organization ", " - name", Field::Organization},
    // nothing to keep them in, nothing lost without them
    {"address ", " - type", Field::Ignored},       {"address ", " - label", Field::Ignored},
    {"organization ", " - type", Field::Ignored},
};

std::optional<std::pair<Field, int>> numberedField(const std::string& name) {
    for (const Pattern& p : kNumbered) {
        if (name.size() <= p.head.size() + p.tail.size() || !name.starts_with(p.head) || !name.ends_with(p.tail))
            continue;
        const std::string number = name.substr(p.head.size(), name.size() - p.head.size() - p.tail.size());
        if (number.size() > 3 || !allDigits(number)) continue;
        return std::pair{p.field, std::stoi(number)};
    }
    return std::nullopt;
}

// The field a typed value fills, by the kind its type cell names.
Field fieldOfTyped(Field valueField, Kind kind) {
    if (valueField == Field::EmailValue) return Field::Email;
    if (valueField == Field::WebsiteValue) return Field::Webpage;
    return kind == Kind::Mobile ? Field::Mobile : Field::Phone;
}

Field valueFieldOf(Field typeField) {
    if (typeField == Field::EmailType) return Field::EmailValue;
    if (typeField == Field::WebsiteType) return Field::WebsiteValue;
    return Field::PhoneValue;
}

bool isTypeField(Field f) { return f == Field::PhoneType || f == Field::EmailType || f == Field::WebsiteType; }
bool isTypedValue(Field f) { return f == Field::PhoneValue || f == Field::EmailValue || f == Field::WebsiteValue; }

// What a file of contacts has a column of: a name, or what stands for one.
bool isNamingField(Field f) {
    return f == Field::Name || f == Field::Given || f == Field::Family || f == Field::Nickname ||
           f == Field::Organization || f == Field::Email || f == Field::EmailValue;
}

int digitsValue(std::string_view text) {
    if (text.empty() || text.size() > 4 || !allDigits(text)) return -1;
    return std::stoi(std::string(text));
}

const KnownHeader* knownHeader(std::string_view name) {
    const auto found = std::find_if(std::begin(kKnownHeaders), std::end(kKnownHeaders),
                                    [&](const KnownHeader& h) { return h.name == name; });
    return found == std::end(kKnownHeaders) ? nullptr : found;
}

DayOrder dayOrderTold(std::string_view name) {
    for (const Telltale& t : kTelltales)
        if (t.name == name) return t.order;
    return DayOrder::Unknown;
}

// ---- Birthdays written with two numbers and a year: "20/01/1991", "1.2.1950" -------------

struct DateNumbers {
    int first = 0, second = 0, year = 0;
    bool none = false;  // "0/0/00": an office export's empty birthday
};

std::optional<DateNumbers> dateNumbers(std::string_view written) {
    const std::string_view date = text::trim(written, text::kSpaces);
    const std::size_t at = date.find_first_of("/.-");
    if (at == std::string_view::npos) return std::nullopt;
    const char mark = date[at];
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = date.find(mark, start);
        parts.push_back(date.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    const auto digits = [](std::string_view part, std::size_t most) {
        return !part.empty() && part.size() <= most && allDigits(part);
    };
    if (parts.size() != 3 || !digits(parts[0], 2) || !digits(parts[1], 2) || !digits(parts[2], 4)) return std::nullopt;
    DateNumbers out{digitsValue(parts[0]), digitsValue(parts[1]), digitsValue(parts[2])};
    out.none = out.first == 0 && out.second == 0 && out.year == 0;
    if (!out.none && parts[2].size() != 4) return std::nullopt;  // which century is not told
    return out;
}

struct BirthdayCell {
    std::optional<data::Date> date;
    std::string why;  // when there is none and the cell was not empty
};

// A date in the file's order of day and month; where the program that wrote it is not
// known, in the one order that makes a date of it. Both orders making a different date is
// no date: which one the file means is not guessed.
BirthdayCell birthdayOfCell(const std::string& written, DayOrder order) {
    if (std::optional<data::Date> date = parseBirthday(written)) return {date, {}};
    const std::optional<DateNumbers> n = dateNumbers(written);
    if (n && n->none) return {};
    if (!n) return {std::nullopt, "birthday (not a date: " + written + ")"};
    const data::Date dayFirst{n->year, n->second, n->first}, monthFirst{n->year, n->first, n->second};
    if (order == DayOrder::Unknown && dayFirst.isValid() && monthFirst.isValid() && dayFirst != monthFirst)
        return {std::nullopt, "birthday (ambiguous, day or month first: " + written + ")"};
    if (order != DayOrder::MonthFirst && dayFirst.isValid()) return {dayFirst, {}};
    if (order != DayOrder::DayFirst && monthFirst.isValid()) return {monthFirst, {}};
    return {std::nullopt, "birthday (not a date: " + written + ")"};
}

// ---- One row ----------------------------------------------------------------------------

struct Candidate {
    int rank = 0;
    std::size_t order = 0;  // the column's place in the row
    Kind kind = Kind::Plain;
    std::string header, value;
};

// The value of a numbered column and the type its sibling names.
struct Typed {
    std::string type, value, header;
    std::size_t order = 0;
};

// The fields of one row as they are filled: of several columns for one field, the best
// (rankOf) fills it and the others are not kept.
struct RowReading {
    std::map<Field, Candidate> best;
    Incoming in;

    void offer(Field field, Candidate c) {
        if (field == Field::Ignored) return;
        const auto [at, added] = best.try_emplace(field, c);
        if (added) return;
        Candidate& held = at->second;
        const bool better = c.rank < held.rank || (c.rank == held.rank && c.order < held.order);
        in.notKept.push_back(better ? held.header : c.header);
        if (better) held = std::move(c);
    }

    void offerTyped(Field valueField, Typed t) {
        const Kind kind = kindOfType(t.type);
        const Field field = fieldOfTyped(valueField, kind);
        // One cell can hold several, " ::: " between them: the first is taken.
        if (const std::size_t more = t.value.find(" ::: "); more != std::string::npos) {
            in.notKept.push_back(t.header);
            t.value.resize(more);
        }
        offer(field, Candidate{rankOf(field, kind), t.order, kind, t.header, std::move(t.value)});
    }

    std::string at(Field f) const {
        const auto found = best.find(f);
        return found == best.end() ? std::string() : found->second.value;
    }

    void lose(Field f) {
        if (const auto found = best.find(f); found != best.end()) in.notKept.push_back(found->second.header);
    }

    void finish(DayOrder order) {
        Contact& c = in.contact;
        c.recNo = parseRecordNumber(at(Field::RecNo));
        takeBirthday(order);
        takeCategory();
        dropPagerBesideMobile();
        c.phone = at(Field::Phone);
        c.mobile = at(Field::Mobile);
        c.address = at(Field::Street);
        c.city = at(Field::City);
        c.country = at(Field::Country);
        c.email = at(Field::Email);
        c.webpage = contacts::isNoWebpage(at(Field::Webpage)) ? std::string() : webpageOfUrl(at(Field::Webpage));
        takeName();
    }

    void takeName() {
        Contact& c = in.contact;
        c.name = at(Field::Name);
        if (isBlankName(c.name)) c.name = joinedWords({at(Field::Given), at(Field::Middle), at(Field::Family)});
        if (isBlankName(c.name)) {
            c.name = at(Field::Organization);
        } else {
            lose(Field::Organization);
        }
        if (!isBlankName(c.name)) return lose(Field::Nickname);
        nameTheNameless(in, at(Field::Nickname), firstPhone(), "no name, nickname, e-mail or phone");
    }

    // The number of the first column that filled the phone or the mobile.
    std::string firstPhone() const {
        const auto phone = best.find(Field::Phone), mobile = best.find(Field::Mobile);
        if (phone == best.end()) return at(Field::Mobile);
        if (mobile == best.end() || phone->second.order < mobile->second.order) return phone->second.value;
        return mobile->second.value;
    }

    // A pager or a fax is no number to call a contact on who has a mobile.
    void dropPagerBesideMobile() {
        const auto phone = best.find(Field::Phone);
        if (phone == best.end() || phone->second.kind != Kind::PagerOrFax || at(Field::Mobile).empty()) return;
        in.notKept.push_back(phone->second.header);
        best.erase(phone);
    }

    void takeBirthday(DayOrder order) {
        const std::string written = at(Field::Birthday);
        if (!written.empty()) {
            BirthdayCell cell = birthdayOfCell(written, order);
            in.contact.birthday = cell.date;
            if (!cell.why.empty()) in.notKept.push_back(std::move(cell.why));
            return;
        }
        const int year = digitsValue(at(Field::BirthYear));
        const int month = digitsValue(at(Field::BirthMonth));
        const int day = digitsValue(at(Field::BirthDay));
        if (month < 0 && day < 0) return;
        const data::Date date{year > 0 ? year : kNoYear, month, day};
        if (date.isValid()) {
            in.contact.birthday = date;
        } else {
            in.notKept.emplace_back("birthday (not a date)");
        }
    }

    void takeCategory() {
        Contact& c = in.contact;
        for (const Field f : {Field::Category, Field::Prefix}) {
            if (std::optional<std::string> form = categoryOf(at(f))) {
                c.category = *form;
                return;
            }
        }
        if (!at(Field::Prefix).empty()) in.notKept.emplace_back("name prefix");
        if (std::optional<std::string> form = categoryOfGender(at(Field::Gender))) c.category = *form;
    }
};

bool isOurHeader(const std::vector<std::string>& keys) {
    const std::vector<std::string>& ours = ourHeader();
    return keys.size() == ours.size() &&
           std::equal(keys.begin(), keys.end(), ours.begin(), [](const std::string& k, const std::string& o) {
               return k == text::lowered(o);
           });
}

}  // namespace

const std::vector<std::string>& ourHeader() {
    static const std::vector<std::string> header = {"RecNo",   "Name", "DOB",     "Age",   "Sex",
                                                    "Phone",   "Mobile", "Address", "City", "Country",
                                                    "Email",   "Webpage", "Category"};
    return header;
}

std::vector<std::string> csvRow(const Contact& c) {
    return {c.recNo ? std::to_string(*c.recNo) : std::string(),
            c.name,
            c.birthday ? isoBirthday(*c.birthday) : std::string(),
            c.age,
            c.sex,
            c.phone,
            c.mobile,
            c.address,
            c.city,
            c.country,
            c.email,
            contacts::webpageColumn(c.webpage),
            c.category};
}

std::optional<CsvColumns> CsvColumns::ofHeader(const std::vector<std::string>& header) {
    CsvColumns out;
    bool named = false;
    std::vector<std::string> keys;
    for (const std::string& bytes : header) {
        const std::string written = text::utf8OrCp1252(bytes);
        const std::string name = key(written);
        Column column{Field::Ignored, Kind::Plain, written, -1};  // unknown: what it holds is not kept
        if (const KnownHeader* known = knownHeader(name)) {
            column.field = known->field;
            column.kind = known->kind;
            column.group = 0;
        } else if (const auto numbered = numberedField(name)) {
            column.field = numbered->first;
            column.group = numbered->second;
        }
        if (const DayOrder told = dayOrderTold(name); told != DayOrder::Unknown) out.dayOrder_ = told;
        named = named || isNamingField(column.field);
        out.columns_.push_back(std::move(column));
        keys.push_back(name);
    }
    if (!named) return std::nullopt;
    if (isOurHeader(keys)) out.dayOrder_ = DayOrder::DayFirst;  // as the records window shows a date
    return out;
}

Incoming CsvColumns::contactOf(const std::vector<std::string>& row) const {
    RowReading reading;
    std::map<std::pair<Field, int>, Typed> typed;  // by the value's field and group
    for (std::size_t i = 0; i < row.size(); ++i) {
        const std::string value = text::utf8OrCp1252(row[i]);  // office exports are often windows-1252
        if (value.empty()) continue;
        if (i >= columns_.size()) {
            reading.in.notKept.push_back("column " + std::to_string(i + 1));
            continue;
        }
        const Column& column = columns_[i];
        if (column.field == Field::Ignored && column.group < 0) {
            reading.in.notKept.push_back(column.header);
        } else if (isTypeField(column.field)) {
            typed[{valueFieldOf(column.field), column.group}].type = key(value);
        } else if (isTypedValue(column.field)) {
            Typed& t = typed[{column.field, column.group}];
            t.value = value;
            t.header = column.header;
            t.order = i;
        } else {
            reading.offer(column.field, {rankOf(column.field, column.kind), i, column.kind, column.header, value});
        }
    }
    for (auto& [where, t] : typed)
        if (!t.value.empty()) reading.offerTyped(where.first, std::move(t));
    reading.finish(dayOrder_);
    return std::move(reading.in);
}

}  // namespace exchange
