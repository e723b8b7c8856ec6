// Writing vCard 3.0 or 4.0: CRLF, lines folded at 75 octets without splitting a UTF-8
// sequence, parameter values quoted when they need it.

#include "exchange/vcard/vcard.h"

#include "common/text/ascii.h"

#include <array>

namespace vcard {
namespace {

using text::equalsIgnoringCase;

constexpr std::size_t kFoldOctets = 75;

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Appends a name as it can stand: letters, digits, '-' and '_' (and '.' between a group
// and the name where `dots`); anything else would end or split it.
void appendName(std::string& out, std::string_view name, bool dots) {
    for (char c : name)
        if (isNameChar(c) || (dots && c == '.')) out.push_back(c);
}

std::string cleanName(std::string_view name, bool dots) {
    std::string out;
    appendName(out, name, dots);
    return out;
}

bool isLineBreak(char c) { return c == '\r' || c == '\n'; }

// The first position from `from` whose character `stops` says must be written otherwise;
// the text's size for none.
template <class Stops>
std::size_t nextStop(std::string_view text, std::size_t from, const Stops& stops) {
    while (from < text.size() && !stops(text[from])) ++from;
    return from;
}

// Appends `text` with every CRLF, CR or LF turned into the two characters "\n".
void appendWithoutLineBreaks(std::string& out, std::string_view text) {
    std::size_t i = 0;
    for (;;) {
        const std::size_t stop = nextStop(text, i, isLineBreak);
        out.append(text, i, stop - i);
        if (stop == text.size()) return;
        i = stop + 1;
        if (text[stop] == '\r' && i < text.size() && text[i] == '\n') ++i;
        out += "\\n";
    }
}

// Appends a parameter value as it can stand: no double quote (neither 3.0 nor 4.0 without
// RFC 6868 can hold one), no line break.
void appendStanding(std::string& out, std::string_view value) {
    for (char c : value) {
        if (c == '"') continue;
        out.push_back(isLineBreak(c) ? ' ' : c);
    }
}

std::string standingParameterValue(std::string_view value) {
    std::string clean;
    clean.reserve(value.size());
    appendStanding(clean, value);
    return clean;
}

// What this writer never means: it writes UTF-8 and no quoted-printable, so a CHARSET
// or a text ENCODING kept from a card read (whose value is decoded by now) would be false.
// An ENCODING is judged as a reader will see it once written: its quotes gone, its blanks
// trimmed.
bool isLeftOut(std::string_view name, const Parameter& p) {
    if (equalsIgnoringCase(name, "CHARSET")) return true;
    if (!equalsIgnoringCase(name, "ENCODING")) return false;
    for (const std::string& value : p.values) {
        const std::string standing = standingParameterValue(value);
        const std::string_view v = text::trim(standing, text::kBlanks);
        if (equalsIgnoringCase(v, "QUOTED-PRINTABLE") || equalsIgnoringCase(v, "8BIT") || equalsIgnoringCase(v, "7BIT"))
            return true;
    }
    return false;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Quoted when it holds ',' ';' or ':' (or starts or ends with a blank, which a reader
// would trim).
void appendParameterValue(std::string& out, std::string_view value) {
    const std::size_t start = out.size();
    appendStanding(out, value);
    const std::string_view clean = std::string_view(out).substr(start);
    const bool quote = clean.find_first_of(",;:") != std::string_view::npos ||
                       (!clean.empty() && (isBlank(clean.front()) || isBlank(clean.back())));
    if (!quote) return;
    out.insert(start, 1, '"');
    out.push_back('"');
}

// What escape() writes otherwise, looked up: every text of every card passes by here.
constexpr std::array<bool, 256> kEscaped = [] {
    std::array<bool, 256> table{};
    for (const unsigned char c : {'\\', ',', ';', '\r', '\n'}) table[c] = true;
    return table;
}();

bool isEscaped(char c) { return kEscaped[static_cast<unsigned char>(c)]; }

}  // namespace

Writer::Writer(std::ostream& out, Version version) : out_(out), version_(version) {}

Writer::~Writer() { flush(); }

void Writer::begin() {
    open_ = true;
    line("BEGIN:VCARD");
    line(version_ == Version::V4 ? "VERSION:4.0" : "VERSION:3.0");
}

// The name and parameters after the lines held, up to and with the ':'.
bool Writer::startLine(std::string_view name, const std::vector<Parameter>& parameters) {
    std::string& out = card_;
    start_ = out.size();
    appendName(out, name, true);
    const std::string_view written = std::string_view(out).substr(start_);
    const std::string_view bare = written.substr(written.rfind('.') + 1);  // npos + 1 == 0
    // Nothing a reader could take for a property, nor a line that begin() and end() write.
    if (bare.empty() || equalsIgnoringCase(bare, "BEGIN") || equalsIgnoringCase(bare, "END") ||
        equalsIgnoringCase(bare, "VERSION")) {
        out.resize(start_);
        return false;
    }
    for (const Parameter& p : parameters) {
        const std::size_t start = out.size();
        out.push_back(';');
        appendName(out, p.name, false);
        const std::string_view parameterName = std::string_view(out).substr(start + 1);
        if (parameterName.empty() || isLeftOut(parameterName, p)) {
            out.resize(start);
            continue;
        }
        out.push_back('=');
        for (std::size_t i = 0; i < p.values.size(); ++i) {
            if (i) out.push_back(',');
            appendParameterValue(out, p.values[i]);
        }
    }
    out.push_back(':');
    return true;
}

void Writer::property(std::string_view name, const std::vector<Parameter>& parameters, std::string_view value) {
    if (!startLine(name, parameters)) return;
    // A line break in the value would end the property: it is written as "\n".
    appendWithoutLineBreaks(card_, value);
    finishLine();
}

void Writer::textProperty(std::string_view name, const std::vector<Parameter>& parameters, std::string_view text) {
    if (!startLine(name, parameters)) return;
    appendEscaped(card_, text);  // leaves no line break
    finishLine();
}

void Writer::structuredProperty(std::string_view name, std::initializer_list<std::string_view> parts) {
    static const std::vector<Parameter> none;
    if (!startLine(name, none)) return;
    appendComponents(card_, parts);
    finishLine();
}

void Writer::end() {
    line("END:VCARD");
    open_ = false;
    flush();
}

void Writer::line(std::string_view text) {
    start_ = card_.size();
    card_.append(text);
    finishLine();
}

// The line from start_ folded where it is longer than a line may be, and ended.
void Writer::finishLine() {
    if (card_.size() - start_ > kFoldOctets) {
        line_.assign(card_, start_);
        card_.resize(start_);
        fold(line_);
    }
    card_ += "\r\n";
    if (!open_) flush();
}

void Writer::fold(std::string_view text) {
    std::size_t pos = 0;
    bool first = true;
    for (;;) {
        // A continuation line is one space and 74 octets: 75 in all, as the first.
        std::size_t room = first ? kFoldOctets : kFoldOctets - 1;
        if (!first) card_.push_back(' ');
        if (text.size() - pos <= room) {
            card_.append(text, pos);
            return;
        }
        std::size_t cut = pos + room;
        while (cut > pos && isContinuationByte(text[cut])) --cut;
        if (cut == pos) cut = pos + room;  // not UTF-8: any cut will do
        card_.append(text, pos, cut - pos);
        card_ += "\r\n";
        pos = cut;
        first = false;
    }
}

void Writer::flush() {
    if (card_.empty()) return;
    out_.write(card_.data(), static_cast<std::streamsize>(card_.size()));
    card_.clear();
}

bool asWritten(Property& p) {
    p.group = cleanName(p.group, true);
    p.name = cleanName(p.name, false);
    if (p.name.empty() || equalsIgnoringCase(p.name, "BEGIN") || equalsIgnoringCase(p.name, "END") ||
        equalsIgnoringCase(p.name, "VERSION"))
        return false;
    std::erase_if(p.parameters, [](Parameter& parameter) {
        parameter.name = cleanName(parameter.name, false);
        return parameter.name.empty() || isLeftOut(parameter.name, parameter);
    });
    for (Parameter& parameter : p.parameters)
        for (std::string& value : parameter.values) value = standingParameterValue(value);
    if (p.value.find_first_of("\r\n") != std::string::npos) {
        std::string value;
        appendWithoutLineBreaks(value, p.value);
        p.value = std::move(value);
    }
    return true;
}

void appendEscaped(std::string& out, std::string_view text) {
    std::size_t i = 0;
    for (;;) {
        const std::size_t stop = nextStop(text, i, isEscaped);
        out.append(text, i, stop - i);
        if (stop == text.size()) return;
        const char c = text[stop];
        i = stop + 1;
        switch (c) {
        case '\\': out += "\\\\"; break;
        case ',': out += "\\,"; break;
        case ';': out += "\\;"; break;
        case '\r':
            if (i < text.size() && text[i] == '\n') ++i;
            out += "\\n";
            break;
        default: out += "\\n";  // '\n'
        }
    }
}

std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    appendEscaped(out, text);
    return out;
}

std::string escapeAddress(std::string_view address) {
    std::string out;
    out.reserve(address.size());
    for (const char c : address) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

template <class Parts>
void appendJoined(std::string& out, const Parts& parts) {
    bool first = true;
    for (const auto& part : parts) {
        if (!first) out.push_back(';');
        first = false;
        appendEscaped(out, part);
    }
}

}  // namespace

std::string joinComponents(const std::vector<std::string>& parts) {
    std::string out;
    appendJoined(out, parts);
    return out;
}

void appendComponents(std::string& out, std::initializer_list<std::string_view> parts) { appendJoined(out, parts); }

}  // namespace vcard
