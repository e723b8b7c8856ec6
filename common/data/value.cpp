/*
 * Checks, parses and prints dates, and reads a value as text, number or date. The parsing helpers
 * report failure by returning false, which the readers of Value turn into a type mismatch; a null
 * has an error of its own.
 */
#include "common/data/value.h"

#include "common/data/error.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

namespace data {
namespace {

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12 here, as it indexes the array.
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Digits only: from_chars alone would take a sign.
bool readDigits(std::string_view text, int& out) {
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    // An empty text passes the loop but is refused here, as is a number too large for an int.
    return std::from_chars(text.data(), text.data() + text.size(), out).ec == std::errc();
}

void appendPadded(std::string& out, int n, int width) {
    const std::string digits = std::to_string(n);
    if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), '0');
    out += digits;
}

// to_chars, unlike printf, ignores the locale the GUI may have set.
std::string numberText(double n) {
    if (n == 0) return "0";  // also -0
    char buffer[32];
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives 0.3. From 1e15 on an
    // exponent appears. The longest result, such as -1.23456789012345e-308, has 22 characters and
    // fits the buffer.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, n, std::chars_format::general, 15);
    return std::string(buffer, result.ptr);
}

bool parseNumber(std::string_view text, double& out) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // from_chars takes a minus but no plus.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, out);
    // The whole text must be used up, so "12a" fails. from_chars also reads "inf" and "nan", which
    // isfinite turns away.
    return result.ec == std::errc() && result.ptr == end && std::isfinite(out);
}

[[noreturn]] void nullUsed() { throw Error(kInvalidUseOfNull, "invalid use of null"); }
[[noreturn]] void mismatch() { throw Error(kTypeMismatch, "type mismatch"); }

}  // namespace

bool Date::isValid() const {
    // The order matters: the month is checked before daysInMonth uses it.
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

std::string Date::iso() const {
    std::string out;
    appendPadded(out, year, 4);
    out += '-';
    appendPadded(out, month, 2);
    out += '-';
    appendPadded(out, day, 2);
    return out;
}

bool Date::parseIso(const std::string& text, Date& out) {
    // With the length fixed at 10, the substr calls below stay in range; "2024-2-29" is refused
    // here.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    const std::string_view view(text);
    Date d;
    if (!readDigits(view.substr(0, 4), d.year) || !readDigits(view.substr(5, 2), d.month) ||
        !readDigits(view.substr(8, 2), d.day) || !d.isValid()) {
        return false;
    }
    // Written only on success, so a failed parse leaves the caller's date as it was.
    out = d;
    return true;
}

void Value::assignText(std::string_view text) {
    if (std::string* held = std::get_if<std::string>(&v_)) {
        held->assign(text);
        return;
    }
    v_ = std::string(text);
}

std::string Value::text() const {
    // kind() is the variant's index, so Kind must list its types in the variant's order, or
    // std::get would throw.
    switch (kind()) {
    // No break is needed, as nullUsed() never returns; mismatch() doesn't either.
    case Kind::Null: nullUsed();
    case Kind::Text: return std::get<std::string>(v_);
    case Kind::Number: return numberText(std::get<double>(v_));
    case Kind::Date: return std::get<Date>(v_).iso();
    }
    mismatch();
}

double Value::number() const {
    switch (kind()) {
    case Kind::Null: nullUsed();
    case Kind::Number: return std::get<double>(v_);
    case Kind::Text: {
        double n = 0;
        if (parseNumber(std::get<std::string>(v_), n)) return n;
        mismatch();
    }
    case Kind::Date: mismatch();
    }
    mismatch();
}

Date Value::date() const {
    switch (kind()) {
    case Kind::Null: nullUsed();
    case Kind::Date: return std::get<Date>(v_);
    case Kind::Text: {
        Date d;
        if (Date::parseIso(std::get<std::string>(v_), d)) return d;
        mismatch();
    }
    case Kind::Number: mismatch();
    }
    mismatch();
}

}  // namespace data
