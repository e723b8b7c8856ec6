// libFuzzer target for the vCard reader and writer (QUILLORY_FUZZ=ON, clang). The reader
// is built with a 7-byte buffer here, so that line ends, soft breaks and folds meet a
// refill everywhere. Besides crashes, it aborts when:
//   - the reader gives results after its End, out of line order, or more than lines,
//   - a value is not UTF-8 or is over kMaxValueBytes, a property has no name,
//   - a card read, written and read again does not give the same properties by name
//     (as the writer cleans names),
//   - unescape(escape(x)) or components(joinComponents(parts)) does not give x or parts,
//   - the writer writes a physical line over 75 octets or splits a UTF-8 character.

#include "common/text/utf8.h"
#include "exchange/vcard/vcard.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "vcard_fuzz: %s\n", what);
        std::abort();
    }
}

std::string newlinesAsLf(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
            out.push_back('\n');
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

void checkWritten(const std::string& text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        check(end != std::string::npos, "written text does not end with CRLF");
        std::string line = text.substr(start, end - start);
        check(line.size() <= 75, "written line over 75 octets");
        check(line.find('\n') == std::string::npos && line.find('\r') == std::string::npos,
              "line break inside a written line");
        start = end + 2;
    }
}

// The group and name a property is read back under once written: the writer keeps
// letters, digits, '-', '_' and '.'; none when it writes nothing for it or it reads back
// as no property.
bool writtenName(const vcard::Property& p, std::string& group, std::string& name) {
    std::string full;
    for (char c : p.group.empty() ? p.name : p.group + "." + p.name)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.')
            full.push_back(c);
    std::size_t dot = full.rfind('.');
    group = dot == std::string::npos ? "" : full.substr(0, dot);
    name = full.substr(dot == std::string::npos ? 0 : dot + 1);
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // Read back, a binary value is dropped.
    for (const char* left : {"", "BEGIN", "END", "VERSION", "PHOTO", "LOGO", "SOUND", "KEY"})
        if (name == left) return false;
    return true;
}

void roundTrip(const vcard::Card& card) {
    std::ostringstream out;
    vcard::Writer w(out, vcard::Version::V3);
    w.begin();
    for (const vcard::Property& p : card.properties) {
        w.property(p.group.empty() ? p.name : p.group + "." + p.name, p.parameters, p.value);
        std::string e = vcard::escape(p.value);
        check(vcard::unescape(e) == newlinesAsLf(p.value), "unescape(escape(x)) != x");
        std::vector<std::string> parts = vcard::components(p.value);
        std::vector<std::string> again = vcard::components(vcard::joinComponents(parts));
        for (std::string& s : parts) s = newlinesAsLf(s);
        check(again == parts, "components(joinComponents(parts)) != parts");

        // A value alone folds without splitting a character.
        std::ostringstream one;
        vcard::Writer single(one, vcard::Version::V4);
        single.property("X", {}, p.value);
        std::string text = one.str();
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find("\r\n", start);
            std::string line = text.substr(start, end - start);
            check(line.size() <= 75, "written line over 75 octets");
            if (start > 0) line.erase(0, 1);
            check(text::isUtf8(line), "a fold split a UTF-8 character");
            start = end + 2;
        }
    }
    w.end();
    checkWritten(out.str());

    std::istringstream in(out.str());
    vcard::Reader reader(in);
    vcard::Card back;
    vcard::Skipped skipped;
    check(reader.next(back, skipped) == vcard::Reader::Result::Card, "a written card does not read back");
    std::size_t k = 0;
    for (const vcard::Property& a : card.properties) {
        std::string group, name;
        if (!writtenName(a, group, name)) continue;
        check(k < back.properties.size(), "a written card reads back fewer properties");
        check(back.properties[k].name == name && back.properties[k].group == group,
              "a written property reads back under another name");
        ++k;
    }
    check(k == back.properties.size(), "a written card reads back more properties");
    check(reader.next(back, skipped) == vcard::Reader::Result::End, "a written card reads back as more");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    (void)vcard::looksLikeVcard(text);
    std::istringstream in(text);
    vcard::Reader reader(in);
    vcard::Card card;
    vcard::Skipped skipped;
    long last = 0;
    for (std::size_t i = 0;; ++i) {
        check(i <= size + 1, "more results than lines");
        vcard::Reader::Result r = reader.next(card, skipped);
        if (r == vcard::Reader::Result::End) break;
        long line = r == vcard::Reader::Result::Card ? card.line : skipped.line;
        check(line > last && line <= reader.line(), "a result out of line order");
        last = line;
        if (r == vcard::Reader::Result::Skipped) {
            check(!skipped.why.empty(), "skipped without a why");
            continue;
        }
        long propertyLine = card.line;
        for (const vcard::Property& p : card.properties) {
            check(p.line > propertyLine, "properties out of line order");
            propertyLine = p.line;
            check(!p.name.empty(), "a property without a name");
            check(text::isUtf8(p.value), "a value not in UTF-8");
            check(p.value.size() <= vcard::kMaxValueBytes, "a value over kMaxValueBytes");
        }
        roundTrip(card);
    }
    check(reader.next(card, skipped) == vcard::Reader::Result::End, "a result after the end");
    check(reader.sawCard() == (last > 0), "sawCard() disagrees with the cards");
    return 0;
}
