#include "exchange/csv_contacts.h"

#include "common/contacts/contact_rules.h"
#include "common/text/ascii.h"
#include "common/text/utf8.h"

#include <algorithm>
#include <map>

namespace exchange {
namespace {

using Field = CsvColumns::Field;

std::string key(std::string_view header) { return text::lowered(text::trim(header, text::kSpaces)); }

// Header names as the common exports write them, lower-cased.
const std::map<std::string, Field>& knownNames() {
    static const std::map<std::string, Field> names = {
        {"recno", Field::RecNo},
        {"name", Field::Name}, {"display name", Field::Name}, {"full name", Field::Name},
        {"first name", Field::Given}, {"given name", Field::Given},
        {"middle name", Field::Middle}, {"additional name", Field::Middle},
        {"last name", Field::Family}, {"family name", Field::Family}, {"surname", Field::Family},
        {"title", Field::Prefix}, {"name prefix", Field::Prefix}, {"prefix", Field::Prefix},
        {"category", Field::Category},
        {"gender", Field::Gender}, {"sex", Field::Gender},
        {"dob", Field::Birthday}, {"birthday", Field::Birthday}, {"birth date", Field::Birthday},
        {"date of birth", Field::Birthday},
        {"birth year", Field::BirthYear}, {"birth month", Field::BirthMonth}, {"birth day", Field::BirthDay},
        {"phone", Field::Phone}, {"home phone", Field::Phone}, {"business phone", Field::Phone},
        {"work phone", Field::Phone}, {"primary phone", Field::Phone}, {"telephone", Field::Phone},
        {"mobile", Field::Mobile}, {"mobile phone", Field::Mobile}, {"mobile number", Field::Mobile},
        {"cell phone", Field::Mobile},
        {"address", Field::Street}, {"street", Field::Street}, {"home street", Field::Street},
        {"home address", Field::Street},
        {"city", Field::City}, {"home city", Field::City},
        {"country", Field::Country}, {"home country", Field::Country}, {"home country/region", Field::Country},
        {"email", Field::Email}, {"e-mail", Field::Email}, {"e-mail address", Field::Email},
        {"email address", Field::Email}, {"primary email", Field::Email},
        {"webpage", Field::Webpage}, {"web page", Field::Webpage}, {"website", Field::Webpage},
        {"web page 1", Field::Webpage}, {"url", Field::Webpage},
        {"age", Field::Ignored},  // derived again from the birthday
    };
    return names;
}

// Google's numbered columns: "Phone 1 - Value", "E-mail 2 - Value", "Address 1 - City".
std::optional<std::pair<Field, int>> numberedField(const std::string& name) {
    struct Pattern {
        std::string_view head, tail;
        Field field;
    };
    static const Pattern patterns[] = {
        {"phone ", " - type", Field::PhoneType},     {"phone ", " - value", Field::PhoneValue},
        {"e-mail ", " - value", Field::Email},       {"address ", " - street", Field::Street},
        {"address ", " - city", Field::City},        {"address ", " - country", Field::Country},
        {"website ", " - value", Field::Webpage},
        // the labels of those: nothing to keep them in, nothing lost without them
        {"e-mail ", " - type", Field::Ignored},      {"e-mail ", " - label", Field::Ignored},
        {"phone ", " - label", Field::PhoneType},    {"website ", " - type", Field::Ignored},
        {"website ", " - label", Field::Ignored},    {"address ", " - type", Field::Ignored},
        {"address ", " - label", Field::Ignored},
    };
    for (const Pattern& p : patterns) {
        if (name.size() <= p.head.size() + p.tail.size() || name.rfind(p.head, 0) != 0 ||
            name.compare(name.size() - p.tail.size(), p.tail.size(), p.tail) != 0)
            continue;
        const std::string number = name.substr(p.head.size(), name.size() - p.head.size() - p.tail.size());
        if (number.empty() || number.size() > 3 || !std::all_of(number.begin(), number.end(), ::isdigit)) continue;
        return std::pair{p.field, std::stoi(number)};
    }
    return std::nullopt;
}

bool isNameField(Field f) { return f == Field::Name || f == Field::Given || f == Field::Family; }

int digitsValue(std::string_view text) {
    if (text.empty() || text.size() > 4 || !std::all_of(text.begin(), text.end(), ::isdigit)) return -1;
    return std::stoi(std::string(text));
}

// The fields of one row as they are filled: the first column of each field wins.
struct RowReading {
    std::map<Field, std::string> first;
    std::map<int, std::string> phoneTypes;
    Incoming in;

    void offer(Field field, const std::string& header, const std::string& value) {
        if (field == Field::Ignored) return;
        if (first.count(field) == 0) {
            first[field] = value;
        } else {
            in.notKept.push_back(header);
        }
    }

    std::string at(Field f) const {
        const auto found = first.find(f);
        return found == first.end() ? std::string() : found->second;
    }

    void finish() {
        Contact& c = in.contact;
        c.name = at(Field::Name);
        if (isBlankName(c.name)) c.name = joinedWords({at(Field::Given), at(Field::Middle), at(Field::Family)});
        if (isBlankName(c.name)) in.skipWhy = "no name";
        c.recNo = parseRecordNumber(at(Field::RecNo));
        takeBirthday();
        takeCategory();
        c.phone = at(Field::Phone);
        c.mobile = at(Field::Mobile);
        c.address = at(Field::Street);
        c.city = at(Field::City);
        c.country = at(Field::Country);
        c.email = at(Field::Email);
        c.webpage = contacts::isNoWebpage(at(Field::Webpage)) ? std::string() : webpageOfUrl(at(Field::Webpage));
    }

    void takeBirthday() {
        const std::string written = at(Field::Birthday);
        if (!written.empty()) {
            in.contact.birthday = parseBirthday(written);
            if (!in.contact.birthday) in.notKept.push_back("birthday (not a date: " + written + ")");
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
    for (const std::string& bytes : header) {
        const std::string written = text::utf8OrCp1252(bytes);
        const std::string name = key(written);
        Column column{Field::Ignored, written, 0};
        if (const auto found = knownNames().find(name); found != knownNames().end()) {
            column.field = found->second;
        } else if (const auto numbered = numberedField(name)) {
            column.field = numbered->first;
            column.group = numbered->second;
        } else {
            column.field = Field::Ignored;
            column.group = -1;  // unknown: what it holds is not kept
        }
        named = named || isNameField(column.field);
        out.columns_.push_back(std::move(column));
    }
    if (!named) return std::nullopt;
    return out;
}

Incoming CsvColumns::contactOf(const std::vector<std::string>& row) const {
    RowReading reading;
    std::map<int, std::string> phoneValues;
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
        } else if (column.field == Field::PhoneType) {
            reading.phoneTypes[column.group] = key(value);
        } else if (column.field == Field::PhoneValue) {
            phoneValues[column.group] = value;
        } else {
            reading.offer(column.field, column.header, value);
        }
    }
    for (const auto& [group, value] : phoneValues) {
        const bool cell = reading.phoneTypes[group].find("mobile") != std::string::npos ||
                          reading.phoneTypes[group].find("cell") != std::string::npos;
        reading.offer(cell ? Field::Mobile : Field::Phone, "Phone " + std::to_string(group), value);
    }
    reading.finish();
    return std::move(reading.in);
}

}  // namespace exchange
