// Writing vCard 3.0 or 4.0: CRLF, lines folded at 75 octets without splitting a UTF-8
// sequence, parameter values quoted when they need it.

#include "exchange/vcard/vcard.h"

#include "common/text/ascii.h"

namespace vcard {
namespace {

using text::equalsIgnoringCase;

constexpr std::size_t kFoldOctets = 75;

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// A name as it can stand: letters, digits, '-' and '_' (and '.' between a group and the
// name where `dots`); anything else would end or split it.
std::string cleanName(std::string_view name, bool dots) {
    std::string out;
    for (char c : name)
        if (isNameChar(c) || (dots && c == '.')) out.push_back(c);
    return out;
}

// Appends `text` with every CRLF, CR or LF turned into the two characters "\n".
void appendWithoutLineBreaks(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "\\n";
        } else {
            out.push_back(c);
        }
    }
}

// A parameter value as it can stand: no double quote (neither 3.0 nor 4.0 without RFC 6868
// can hold one), no line break.
std::string standingParameterValue(std::string_view value) {
    std::string clean;
    clean.reserve(value.size());
    for (char c : value) {
        if (c == '"') continue;
        clean.push_back(c == '\r' || c == '\n' ? ' ' : c);
    }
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

// Quoted when it holds ',' ';' or ':' (or starts or ends with a blank, which a reader
// would trim).
void appendParameterValue(std::string& out, std::string_view value) {
    const std::string clean = standingParameterValue(value);
    bool quote = clean.find_first_of(",;:") != std::string::npos ||
                 (!clean.empty() && (clean.front() == ' ' || clean.front() == '\t' || clean.back() == ' ' ||
                                     clean.back() == '\t'));
    if (quote) out.push_back('"');
    out += clean;
    if (quote) out.push_back('"');
}

}  // namespace

Writer::Writer(std::ostream& out, Version version) : out_(out), version_(version) {}

void Writer::begin() {
    line("BEGIN:VCARD");
    line(version_ == Version::V4 ? "VERSION:4.0" : "VERSION:3.0");
}

void Writer::property(std::string_view name, const std::vector<Parameter>& parameters, std::string_view value) {
    std::string text = cleanName(name, true);
    std::string_view bare = std::string_view(text).substr(text.rfind('.') + 1);  // npos + 1 == 0
    // Nothing a reader could take for a property, nor a line that begin() and end() write.
    if (bare.empty() || equalsIgnoringCase(bare, "BEGIN") || equalsIgnoringCase(bare, "END") ||
        equalsIgnoringCase(bare, "VERSION"))
        return;
    text.reserve(text.size() + value.size() + 16);
    for (const Parameter& p : parameters) {
        std::string parameterName = cleanName(p.name, false);
        if (parameterName.empty() || isLeftOut(parameterName, p)) continue;
        text.push_back(';');
        text += parameterName;
        text.push_back('=');
        for (std::size_t i = 0; i < p.values.size(); ++i) {
            if (i) text.push_back(',');
            appendParameterValue(text, p.values[i]);
        }
    }
    text.push_back(':');
    // A line break in the value would end the property: it is written as "\n".
    appendWithoutLineBreaks(text, value);
    line(text);
}

void Writer::end() { line("END:VCARD"); }

void Writer::line(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / (kFoldOctets - 1) * 3 + 2);
    std::size_t pos = 0;
    bool first = true;
    for (;;) {
        // A continuation line is one space and 74 octets: 75 in all, as the first.
        std::size_t room = first ? kFoldOctets : kFoldOctets - 1;
        if (!first) out.push_back(' ');
        if (text.size() - pos <= room) {
            out.append(text, pos, std::string::npos);
            break;
        }
        std::size_t cut = pos + room;
        while (cut > pos && isContinuationByte(text[cut])) --cut;
        if (cut == pos) cut = pos + room;  // not UTF-8: any cut will do
        out.append(text, pos, cut - pos);
        out += "\r\n";
        pos = cut;
        first = false;
    }
    out += "\r\n";
    out_ << out;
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

std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        switch (c) {
        case '\\': out += "\\\\"; break;
        case ',': out += "\\,"; break;
        case ';': out += "\\;"; break;
        case '\r':
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "\\n";
            break;
        case '\n': out += "\\n"; break;
        default: out.push_back(c);
        }
    }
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

std::string joinComponents(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out.push_back(';');
        out += escape(parts[i]);
    }
    return out;
}

}  // namespace vcard
