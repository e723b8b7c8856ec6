// The small helpers on what the reader reads: parameters, escapes, structured values.

#include "exchange/vcard/vcard.h"

#include "common/text/ascii.h"

#include <algorithm>

namespace vcard {

using text::equalsIgnoringCase;

// Goes through each TYPE parameter, as TYPE=home;TYPE=cell is kept as two of them while the bare
// HOME;CELL shares one.
bool Property::hasType(std::string_view type) const {
    for (const Parameter& p : parameters) {
        if (!equalsIgnoringCase(p.name, "TYPE")) continue;
        for (const std::string& v : p.values)
            if (equalsIgnoringCase(v, type)) return true;
    }
    return false;
}

std::string Property::parameter(std::string_view name) const {
    for (const Parameter& p : parameters)
        if (equalsIgnoringCase(p.name, name)) return p.values.empty() ? std::string() : p.values.front();
    return {};
}

// Line breaks are skipped only before BEGIN, blanks also on both sides of the ':', so "begin :
// vcard" passes. `start` has to reach the end of VCARD, or the answer is false.
bool looksLikeVcard(std::string_view start) {
    if (start.substr(0, 3) == "\xEF\xBB\xBF") start.remove_prefix(3);
    auto skipBlanks = [&](bool newlines) {
        while (!start.empty() && (start.front() == ' ' || start.front() == '\t' ||
                                  (newlines && (start.front() == '\r' || start.front() == '\n'))))
            start.remove_prefix(1);
    };
    skipBlanks(true);
    if (!text::startsWithIgnoringCase(start, "BEGIN")) return false;
    start.remove_prefix(5);
    skipBlanks(false);
    if (start.empty() || start.front() != ':') return false;
    start.remove_prefix(1);
    skipBlanks(false);
    return text::startsWithIgnoringCase(start, "VCARD");
}

std::string unescape(std::string_view value) {
    if (value.find('\\') == std::string_view::npos) return std::string(value);  // most values escape nothing
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        // Each pair is taken whole from left to right, so two backslashes and an n give one
        // backslash and an n, not a new line. A backslash that ends the value has no partner and
        // is copied.
        if (c == '\\' && i + 1 < value.size()) {
            char n = value[i + 1];
            if (n == 'n' || n == 'N') {
                out.push_back('\n');
                ++i;
                continue;
            }
            if (n == ',' || n == ';' || n == ':' || n == '\\') {
                out.push_back(n);
                ++i;
                continue;
            }
        }
        out.push_back(c);
    }
    return out;
}

std::vector<std::string> rawComponents(std::string_view value) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Steps over the byte after a backslash, so an escaped ";" does not split. a\;b;c; gives
        // a\;b, c and an empty part, and an empty value gives one empty part.
        if (value[i] == '\\') {
            ++i;
        } else if (value[i] == ';') {
            parts.emplace_back(value.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.emplace_back(value.substr(std::min(start, value.size())));
    return parts;
}

std::vector<std::string> components(std::string_view value) {
    std::vector<std::string> parts = rawComponents(value);
    // Unescaping has to come after the split, or an escaped ";" would already look like a
    // separator.
    for (std::string& part : parts) part = unescape(part);
    return parts;
}

}  // namespace vcard
