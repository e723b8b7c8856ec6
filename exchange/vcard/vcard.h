#pragma once
// vCard 2.1, 3.0 and 4.0 as peers really write them, read as a stream of cards, and
// vCard 3.0 or 4.0 written one card at a time. No Qt.
//
// Reading accepts folded lines, any line ends (LF, CRLF, CR CR LF, a lone CR, mixed),
// UTF-16 (made UTF-8 first), a byte-order mark, groups ("item1.TEL"),
// parameters in any letter case, 2.1's bare types ("TEL;HOME;CELL"), quoted-printable
// with soft line breaks and CHARSET, blank lines and no VERSION line. Only one card is
// ever held: values over kMaxValueBytes, and binary values (PHOTO, LOGO, SOUND, KEY) unless
// asked for, are passed over as they stream by and only named in Card::dropped.

#include <cstddef>
#include <initializer_list>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vcard {

inline constexpr std::size_t kMaxValueBytes = 1 << 20;

struct Parameter {
    std::string name;                 // upper-cased; a 2.1 bare type is named "TYPE"
    std::vector<std::string> values;  // unquoted, comma lists split, as written
};

struct Property {
    std::string group;  // "item1" of "item1.TEL", as written; empty without one
    std::string name;   // upper-cased: "TEL", "X-QUILLORY-RECNO"
    std::vector<Parameter> parameters;
    std::string value;  // unfolded, quoted-printable decoded, in UTF-8; escapes still in
    long line = 0;      // the physical line it starts on, from 1

    // Whether a TYPE value equals `type`, letter case aside ("cell", "CELL").
    bool hasType(std::string_view type) const;
    // The first value of the parameter named `name` (letter case aside), or "".
    std::string parameter(std::string_view name) const;
};

struct Card {
    long line = 0;         // of its BEGIN:VCARD
    std::string version;   // "2.1", "3.0", "4.0", or "" when the card has no VERSION
    std::vector<Property> properties;  // in file order, without BEGIN, END and VERSION
    std::vector<std::string> dropped;  // upper-cased names of properties passed over
};

struct Skipped {
    long line = 0;    // where the malformed card starts
    std::string why;  // in words: "no END:VCARD before the next BEGIN:VCARD", ...
};

struct ReadOptions {
    bool keepBinary = false;  // binary values kept as the others are, base64 as text
};

class Reader {
public:
    explicit Reader(std::istream& in, ReadOptions options = {});
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    enum class Result { Card, Skipped, End };
    // The next card, or the next malformed card passed over (the ones after it still
    // come), or the end of the input. Text outside cards is passed over without a word.
    Result next(Card& card, Skipped& skipped);

    // Whether any BEGIN:VCARD was met so far: false at the end means not a vCard file.
    bool sawCard() const;
    long line() const;  // physical lines read so far

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Whether `start`, the first bytes of a file, begin like a vCard file: after a BOM and
// blank lines, "BEGIN:VCARD" in any letter case.
bool looksLikeVcard(std::string_view start);

// A text value: "\n" and "\N" become a new line; "\,", "\;", "\:" and "\\" the character
// itself; any other backslash is kept as written.
std::string unescape(std::string_view value);
// The components of a structured value (N, ADR) split at unescaped ";", each unescaped.
std::vector<std::string> components(std::string_view value);
// The same, each left as written (escapes still in), to change one and write the rest back.
std::vector<std::string> rawComponents(std::string_view value);

enum class Version { V3, V4 };

// One card after another, UTF-8, CRLF, lines folded at 75 octets without splitting a
// character. A card's lines are made in buffers kept from one card to the next and go to
// the stream at end(); a property outside a card goes at once.
class Writer {
public:
    Writer(std::ostream& out, Version version);
    ~Writer();  // what a card left open holds goes out
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    void begin();  // BEGIN:VCARD and VERSION
    // `value` is written as given: escape text with escape() or joinComponents() first.
    // `name` may carry a group ("item1.X-ABLabel"). What would break the card is left out:
    // in names, anything but letters, digits, '-', '_' (and '.' in `name`); a property
    // whose name is then empty or is BEGIN, END or VERSION; '"' in parameter values; and
    // CHARSET and ENCODING=QUOTED-PRINTABLE, 8BIT or 7BIT, as the value is written as
    // UTF-8 text. A line break in `value` is written as "\n", in a parameter value as a space.
    void property(std::string_view name, const std::vector<Parameter>& parameters, std::string_view value);
    // The same as property(name, parameters, escape(text)), without the copy.
    void textProperty(std::string_view name, const std::vector<Parameter>& parameters, std::string_view text);
    // The same as property(name, {}, joinComponents(parts)).
    void structuredProperty(std::string_view name, std::initializer_list<std::string_view> parts);
    void end();    // END:VCARD

private:
    bool startLine(std::string_view name, const std::vector<Parameter>& parameters);  // false: left out
    void line(std::string_view text);
    void finishLine();
    void fold(std::string_view text);
    void flush();
    std::ostream& out_;
    Version version_;
    bool open_ = false;      // between begin() and end()
    std::string card_;       // the lines not yet written, the last one being made
    std::size_t start_ = 0;  // where in card_ the line being made starts
    std::string line_;       // a line too long for one, before it is folded
};

// A property read, made what Writer::property writes of it, as a reader reads that back:
// its names cleaned, the parameters left out that the writer leaves out, line breaks in
// the value "\n" and in parameter values a space. False when nothing would be written.
bool asWritten(Property& p);

std::string escape(std::string_view text);  // "\" "," ";" and new lines escaped
void appendEscaped(std::string& out, std::string_view text);  // the same after what `out` holds
// An address (URL, a tel: URI) is not escaped like text, its commas and semicolons staying as
// they are: only a line break, which must not end the line, and "\", which must not start
// an escape.
std::string escapeAddress(std::string_view address);
std::string joinComponents(const std::vector<std::string>& parts);  // each escaped, joined by ";"
void appendComponents(std::string& out, std::initializer_list<std::string_view> parts);  // the same after `out`

}  // namespace vcard
