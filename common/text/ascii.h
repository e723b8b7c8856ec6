#pragma once
// Text chores in ASCII: trimming, letter case, comparing without it. The names and words
// the files and settings are read by are ASCII, and these give the same answer in every
// locale, where std::tolower follows the user's (in a Turkish one, 'I' has no small
// letter of one byte). Bytes above 0x7F are left as they are. No Qt.

#include <string>
#include <string_view>

namespace text {

// What a trim takes off: each kind of text says which blanks it has.
inline constexpr std::string_view kSpaces = " ";          // what the records window trims
inline constexpr std::string_view kBlanks = " \t";        // around a connection string's parts
inline constexpr std::string_view kLineBlanks = " \t\r";  // around a line whose "\r\n" is cut at the "\n"

constexpr std::string_view trim(std::string_view s, std::string_view blanks) {
    const std::size_t first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

constexpr char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view s);  // ASCII letters in small letters

constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    }
    return true;
}

constexpr bool startsWithIgnoringCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && equalsIgnoringCase(s.substr(0, prefix.size()), prefix);
}

}  // namespace text
