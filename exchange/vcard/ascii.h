#pragma once
// Internal to the reader: upper-casing and trimming as it does them, in ASCII only.

#include "common/text/ascii.h"

#include <string>
#include <string_view>

namespace vcard {

inline char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Into `out`, whose buffer is kept from one line to the next.
inline void assignUpper(std::string& out, std::string_view s) {
    out.assign(s);
    for (char& c : out) c = upperAscii(c);
}

inline std::string upper(std::string_view s) {
    std::string out;
    assignUpper(out, s);
    return out;
}

inline std::string_view trim(std::string_view s) { return text::trim(s, text::kLineBlanks); }

inline bool allBlank(std::string_view s) { return trim(s).empty(); }

}  // namespace vcard
