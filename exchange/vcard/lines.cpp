/*
 * Reads one logical line in two steps and takes its head apart. readHead() stops just after the
 * ':' that ends the head, and readValue() streams the value from there. A head of kind Colon must
 * be followed by readValue(), even for a value that is not wanted, or the value's bytes would be
 * read as the next head. parseHead() needs only the head's text. readHead() and splitHead() follow
 * the same quote rule and must stay alike, or a ':' and a ';' in the same quotes would be judged
 * differently.
 */
#include "exchange/vcard/lines.h"

#include "exchange/vcard/ascii.h"

#include "common/text/utf8.h"

#include <cstring>
#include <utility>

namespace vcard {
namespace {

using text::equalsIgnoringCase;

// Splits a head at ';' outside double quotes; a quote opens only at the start of a
// parameter value (after '=' or ',', blanks aside), as in readHead.
void splitHead(std::string_view s, std::vector<std::string_view>& parts) {
    // The parts are views into `s`, and there is at least one even for an empty head, which
    // parseHead() counts on. TEL;X="a;b";PREF=1 gives TEL, X="a;b" and PREF=1.
    parts.clear();
    bool inParams = false, inQuote = false;
    char prevSig = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char ch = s[i];
        if (ch == '"' && inParams) {
            if (inQuote) inQuote = false;
            else if (prevSig == '=' || prevSig == ',') inQuote = true;
        } else if (ch == ';' && !inQuote) {
            parts.push_back(s.substr(start, i - start));
            start = i + 1;
            inParams = true;
        }
        if (!inQuote && ch != ' ' && ch != '\t') prevSig = ch;
    }
    parts.push_back(s.substr(start));
}

// The items of a comma list, blanks around them trimmed, quotes taken off; empty ones left out.
// `splitQuoted`: a quoted item is split at its commas too (TYPE="work,voice" of RFC 6350).
void splitValues(std::string_view s, bool splitQuoted, std::vector<std::string>& out) {
    std::size_t i = 0;
    while (i <= s.size()) {
        std::size_t j = i;
        while (j < s.size() && (s[j] == ' ' || s[j] == '\t')) ++j;
        if (j < s.size() && s[j] == '"') {
            std::size_t close = s.find('"', j + 1);
            std::size_t end = close == std::string_view::npos ? s.size() : close;
            std::string_view inner = s.substr(j + 1, end - j - 1);
            // The inner text holds no quote, so this goes one level deep: "work,voice" gives work
            // and voice for TYPE and stays one value elsewhere.
            if (splitQuoted) splitValues(inner, false, out);
            else if (!inner.empty()) out.emplace_back(inner);
            // Whatever follows the closing quote up to the next ',' is passed over.
            std::size_t comma = close == std::string_view::npos ? std::string_view::npos : s.find(',', close);
            // size() + 1 ends the loop, which still runs for i == size().
            i = comma == std::string_view::npos ? s.size() + 1 : comma + 1;
            continue;
        }
        std::size_t comma = s.find(',', i);
        std::size_t end = comma == std::string_view::npos ? s.size() : comma;
        std::string_view item = trim(s.substr(i, end - i));
        if (!item.empty()) out.emplace_back(item);
        i = end + 1;
    }
}

bool isEncodingWord(std::string_view token) {
    return equalsIgnoringCase(token, "QUOTED-PRINTABLE") || equalsIgnoringCase(token, "BASE64") ||
           equalsIgnoringCase(token, "8BIT") || equalsIgnoringCase(token, "7BIT");
}

}  // namespace

void readValue(Source& src, const ValueMode& mode, std::string& value, bool& overflow, bool atLineEnd,
               Tail tail) {
    // Without `keep` the bytes are still taken, so the source ends up at the next logical line
    // either way.
    bool keep = mode.keep && !overflow;
    auto lineEnd = [&]() -> bool {  // true: the value goes on on the next line
        // A soft break is tested before a fold, as it joins the next line whole: "a=" and then "
        // b" give "a b", while a fold of "a" and " b" drops the one blank and gives "ab".
        bool soft = mode.quotedPrintable && tail.softBreak();
        tail = Tail{};
        if (soft) {
            if (keep) value.pop_back();
            return src.peek() >= 0;
        }
        int c = src.peek();
        if (c == ' ' || c == '\t') {
            src.get();
            return true;
        }
        return false;
    };
    // The head took this line's end along with an unclosed quote, so whether the value goes on is
    // asked before any byte is read.
    if (atLineEnd && !lineEnd()) return;
    for (;;) {
        std::string_view w = src.window();
        if (w.empty()) return;
        const void* nl = std::memchr(w.data(), '\n', w.size());
        std::size_t chunk = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - w.data()) : w.size();
        std::string_view piece = w.substr(0, chunk);
        if (keep) {
            if (value.size() + piece.size() > mode.limit) {
                keep = false;
                overflow = true;
                // Swapped, not cleared, so that the buffer is given back too.
                std::string().swap(value);
            } else {
                value.append(piece);
            }
        }
        // Carried from one window to the next, since the '=' may be the last byte of one and the
        // '\n' the first of the following one.
        tail.add(piece);
        src.take(chunk + (nl ? 1 : 0), nl != nullptr);
        if (nl && !lineEnd()) return;
    }
}

void readHead(Source& src, Head& h) {
    h.kind = HeadKind::End;
    h.text.clear();
    h.valueStart.clear();
    h.lineEnded = false;
    h.line = src.line();
    if (src.peek() < 0) return;
    std::string& text = h.text;
    bool inParams = false, inQuote = false, folded = false;
    char prevSig = 0;  // the last byte outside quotes that is not a blank
    std::size_t physStart = 0, firstColon = std::string::npos;
    for (;;) {
        int c = src.get();
        if (c < 0 || c == '\n') {
            // A blank first line never takes the next line as its continuation, so an indented
            // line after it is read as a head of its own.
            if (c == '\n' && !(physStart == 0 && !folded && allBlank(text))) {
                int next = src.peek();
                if (next == ' ' || next == '\t') {
                    src.get();
                    folded = true;
                    physStart = text.size();
                    continue;
                }
            }
            if (inQuote && firstColon != std::string::npos) {
                // An unclosed quote: the first ':' ends the head after all.
                h.kind = HeadKind::Colon;
                // NOTE;X="a:b leaves NOTE;X="a in the text and b as the start of the value. When
                // the line end is already taken, lineEnded tells readValue() so.
                h.valueStart = text.substr(firstColon + 1);
                text.resize(firstColon);
                h.lineEnded = c == '\n';
                return;
            }
            h.kind = allBlank(text) ? HeadKind::Blank : HeadKind::NoColon;
            return;
        }
        char ch = static_cast<char>(c);
        if (ch == ':') {
            if (!inQuote) {
                h.kind = HeadKind::Colon;
                return;
            }
            if (firstColon == std::string::npos) firstColon = text.size();
        } else if (ch == '"' && inParams) {
            if (inQuote) inQuote = false;
            else if (prevSig == '=' || prevSig == ',') inQuote = true;
        } else if (ch == ';' && !inQuote) {
            inParams = true;
        }
        if (!inQuote && ch != ' ' && ch != '\t') prevSig = ch;
        text.push_back(ch);
        // The bytes so far stay in the text and the rest of the line in the source. The reader
        // passes that rest over or, inside a kept 2.1 base64 value, appends both.
        if (text.size() > kMaxHeadBytes) {
            h.kind = HeadKind::TooLong;
            return;
        }
    }
}

// Expects `p` empty: the group is set only when there is a dot, and parameters are added to those
// present. The last dot parts group from name, so a.b.TEL gives the group a.b and the name TEL.
void parseHead(std::string_view head, Property& p, std::vector<std::string_view>& parts) {
    splitHead(head, parts);
    std::string_view fullName = trim(parts[0]);
    std::size_t dot = fullName.rfind('.');
    if (dot != std::string_view::npos) {
        p.group.assign(trim(fullName.substr(0, dot)));
        fullName = trim(fullName.substr(dot + 1));
    }
    assignUpper(p.name, fullName);
    std::size_t bareType = std::string::npos;  // the TYPE parameter that bare tokens go to
    for (std::size_t k = 1; k < parts.size(); ++k) {
        std::string_view part = parts[k];
        std::size_t eq = part.find('=');
        if (eq == std::string_view::npos) {
            std::string_view token = trim(part);
            if (token.empty()) continue;
            // Stored as ENCODING, so that a bare QUOTED-PRINTABLE is found by the same lookup as
            // ENCODING=QUOTED-PRINTABLE.
            if (isEncodingWord(token)) {
                p.parameters.push_back(Parameter{"ENCODING", {std::string(token)}});
                continue;
            }
            // An index and not a pointer, as a later push_back may move the parameters.
            // TEL;HOME;CELL gives one TYPE with HOME and CELL; a TYPE= written out makes a
            // parameter of its own.
            if (bareType == std::string::npos) {
                bareType = p.parameters.size();
                p.parameters.push_back(Parameter{"TYPE", {}});
            }
            splitValues(token, true, p.parameters[bareType].values);  // as TYPE= would be
            continue;
        }
        std::string_view name = trim(part.substr(0, eq));
        if (name.empty()) continue;
        Parameter& param = p.parameters.emplace_back();
        assignUpper(param.name, name);
        // The name is upper-cased by now, so type= has its quoted lists split as well.
        splitValues(part.substr(eq + 1), param.name == "TYPE", param.values);
    }
}

// Has to find the same name as parseHead(): the search for a card's BEGIN uses this one, the lines
// inside a card the other.
std::string headName(std::string_view head) {
    std::string_view name = head.substr(0, std::min(head.find(';'), head.size()));
    std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) name = name.substr(dot + 1);
    return upper(trim(name));
}

// Nothing is decoded here, so the '=' padding stays in the text.
std::string packBase64(std::string_view v) {
    std::string packed;
    packed.reserve(v.size());
    for (char c : v)
        if (c != ' ' && c != '\t') packed.push_back(c);
    return text::utf8OrCp1252(std::move(packed));
}

}  // namespace vcard
