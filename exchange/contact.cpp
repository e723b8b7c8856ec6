#include "exchange/contact.h"

#include "common/contacts/contact_rules.h"
#include "common/data/error.h"
#include "common/text/ascii.h"

#include <algorithm>

namespace exchange {
namespace {

using text::lowered;

// Only blanks, as the window's save trims.
std::string_view trimmedView(std::string_view s) { return text::trim(s, text::kSpaces); }

std::string trimmed(std::string_view text) { return std::string(trimmedView(text)); }

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int number(std::string_view digits) {
    int out = 0;
    for (const char c : digits) out = out * 10 + (c - '0');
    return out;
}

// Lines parted by "\n" only, as the window's boxes keep them ("\r\n" and a lone "\r" are the
// same line break from other systems); other control characters, which no box shows or
// takes, are dropped. Tabs stay.
bool isPlain(unsigned char c) { return c >= 0x20 || c == '\n' || c == '\t'; }

std::string plainText(std::string_view text) {
    // Most text has nothing to change: copied whole.
    if (std::all_of(text.begin(), text.end(), [](char c) { return isPlain(static_cast<unsigned char>(c)); }))
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r') {
            if (i + 1 >= text.size() || text[i + 1] != '\n') out += '\n';
        } else if (isPlain(c)) {
            out += text[i];
        }
    }
    return out;
}

// The same for a text of its own, kept whole when nothing changes.
std::string plainTextOf(std::string text) {
    if (std::all_of(text.begin(), text.end(), [](char c) { return isPlain(static_cast<unsigned char>(c)); }))
        return text;
    return plainText(text);
}

std::string text(const data::Value& value) { return value.isNull() ? std::string() : value.text(); }

}  // namespace

bool hasYear(const data::Date& birthday) { return birthday.year != kNoYear; }

std::string joinedNonEmpty(const std::vector<std::string>& parts, char separator) {
    std::string out;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

// As stored, a name is blank when it holds nothing above a space: control characters are
// dropped or become line breaks, and a blank, a tab and a line break are all blank.
bool isBlankName(std::string_view name) {
    return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
}

void nameTheNameless(Incoming& in, std::string_view nickname, std::string_view firstPhone, std::string why) {
    for (const std::string_view standIn : {nickname, std::string_view(in.contact.email), firstPhone}) {
        const std::string name = trimmed(plainText(standIn));
        if (isBlankName(name)) continue;
        in.contact.name = name;
        in.namedFromOther = true;
        return;
    }
    in.skipWhy = std::move(why);
}

std::optional<std::string> categoryOf(std::string_view word) {
    std::string key = lowered(trimmed(word));
    if (!key.empty() && key.back() == '.') key.pop_back();
    if (key == "mr") return "Mr.";
    if (key == "ms") return "Ms.";
    if (key == "mrs") return "Mrs.";
    return std::nullopt;
}

std::optional<std::string> categoryOfGender(std::string_view gender) {
    const std::string key = lowered(trimmed(gender));
    if (key == "m" || key == "male") return "Mr.";
    if (key == "f" || key == "female") return "Ms.";
    return std::nullopt;
}

std::optional<std::int64_t> parseRecordNumber(std::string_view text) {
    if (!allDigits(text) || text.size() > 18) return std::nullopt;
    const std::int64_t number = std::stoll(std::string(text));
    if (number <= 0) return std::nullopt;
    return number;
}

std::string webpageOfUrl(std::string_view url) {
    return contacts::webpageOfAddress(trimmed(plainText(url)));  // as it will be stored
}

std::vector<data::Value> toColumns(const Contact& contact, int currentYear) {
    std::vector<data::Value> row;
    row.reserve(13);
    // Controls dropped before the trim: blanks they hid are trimmed too, so a stored row
    // stored again stays as it is.
    const auto trimmedLines = [](const std::string& text) { return std::string(trimmedView(plainText(text))); };
    const auto lines = [](const std::string& text) { return plainText(text); };
    row.emplace_back(contact.recNo ? data::Value(*contact.recNo) : data::Value());
    row.emplace_back(lines(contact.name));
    row.emplace_back(contact.birthday ? data::Value(*contact.birthday) : data::Value(""));
    const bool ageKnown = contact.birthday && hasYear(*contact.birthday);
    row.emplace_back(ageKnown ? contacts::ageFromBirthYear(currentYear, contact.birthday->year) : std::string());
    row.emplace_back(std::string(contacts::sexOfCategory(trimmedView(contact.category)).value_or("")));
    row.emplace_back(lines(contact.phone));
    row.emplace_back(lines(contact.mobile));
    row.emplace_back(trimmedLines(contact.address));
    row.emplace_back(trimmedLines(contact.city));
    row.emplace_back(trimmedLines(contact.country));
    row.emplace_back(trimmedLines(contact.email));
    row.emplace_back(contacts::webpageColumn(trimmedLines(contact.webpage)));
    row.emplace_back(trimmedLines(contact.category));
    return row;
}

// Text pasted into a box can hold control characters the files must not carry (a NUL makes
// a file binary): they go out as an import would store them.
Contact fromColumns(const std::vector<data::Value>& columns) {
    Contact out;
    const auto at = [&](std::size_t i) { return i < columns.size() ? plainTextOf(text(columns[i])) : std::string(); };
    out.recNo = parseRecordNumber(at(0));
    out.name = at(1);
    out.birthday = parseBirthday(at(2));
    out.age = at(3);
    out.sex = at(4);
    out.phone = at(5);
    out.mobile = at(6);
    out.address = at(7);
    out.city = at(8);
    out.country = at(9);
    out.email = at(10);
    out.webpage = contacts::webpageOfColumn(at(11));
    out.category = at(12);
    return out;
}

std::vector<std::string> columnTexts(const std::vector<data::Value>& columns) {
    std::vector<std::string> out;
    out.reserve(columns.size());
    for (const data::Value& value : columns) out.push_back(text(value));
    return out;
}

std::optional<data::Date> parseBirthday(std::string_view written) {
    std::string_view date = written.substr(0, written.find('T'));
    while (!date.empty() && date.back() == ' ') date.remove_suffix(1);
    while (!date.empty() && date.front() == ' ') date.remove_prefix(1);
    std::string digits;
    bool yearless = false;
    if (date.substr(0, 2) == "--") {
        yearless = true;
        date.remove_prefix(2);
    }
    for (const char c : date) {
        if (c == '-') continue;
        if (c < '0' || c > '9') return std::nullopt;
        digits += c;
    }
    // The dashes must be where a date has them: "1985-04-12" or "19850412", "04-12" or "0412".
    const bool extended = date.find('-') != std::string_view::npos;
    if (extended && date.size() != (yearless ? 5u : 10u)) return std::nullopt;
    if (extended && (date[yearless ? 2 : 4] != '-' || (!yearless && date[7] != '-'))) return std::nullopt;
    if (digits.size() != (yearless ? 4u : 8u)) return std::nullopt;
    data::Date out;
    out.year = yearless ? kNoYear : number(std::string_view(digits).substr(0, 4));
    out.month = number(std::string_view(digits).substr(yearless ? 0 : 4, 2));
    out.day = number(std::string_view(digits).substr(yearless ? 2 : 6, 2));
    if (!out.isValid()) return std::nullopt;
    return out;
}

std::string isoBirthday(const data::Date& birthday) {
    if (hasYear(birthday)) return birthday.iso();
    return "--" + birthday.iso().substr(5);
}

}  // namespace exchange
