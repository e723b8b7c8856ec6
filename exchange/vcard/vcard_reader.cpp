// The streaming vCard reader, and the small helpers on what it reads.
//
// Bytes come through a fixed buffer; a line is never read whole. A logical line is read in
// two steps: its head (group, name and parameters, up to the first ':' outside a quoted
// parameter value, capped at kMaxHeadBytes) and then its value, which is streamed in
// buffer-sized pieces and either kept (up to kMaxValueBytes) or passed over.

#include "exchange/vcard/vcard.h"

#include "common/text/ascii.h"
#include "common/text/utf8.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace vcard {
namespace {

constexpr std::size_t kMaxHeadBytes = 64 * 1024;       // the name and parameters of a line
constexpr std::size_t kMaxCardBytes = 16 * 1024 * 1024;  // all kept values of one card
constexpr std::size_t kPropertyOverhead = 128;           // counted per kept property
constexpr std::size_t kMaxMarkerBytes = 256;             // the value of BEGIN, END, VERSION
// The fuzz build makes the buffer tiny, so that every byte meets a refill somewhere.
#ifdef QUILLORY_VCARD_BUFFER_BYTES
constexpr std::size_t kBufferBytes = QUILLORY_VCARD_BUFFER_BYTES;
#else
constexpr std::size_t kBufferBytes = 64 * 1024;
#endif

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Into `out`, whose buffer is kept from one line to the next.
void assignUpper(std::string& out, std::string_view s) {
    out.assign(s);
    for (char& c : out) c = upperAscii(c);
}

std::string upper(std::string_view s) {
    std::string out;
    assignUpper(out, s);
    return out;
}

using text::equalsIgnoringCase;

std::string_view trim(std::string_view s) { return text::trim(s, text::kLineBlanks); }

bool allBlank(std::string_view s) { return trim(s).empty(); }

// ---- Text encodings ---------------------------------------------------------------------

// Converts through glibc's iconv, holding the last descriptor opened.
class Iconv {
public:
    ~Iconv() { close(); }
    // False when iconv does not know `charset` or the bytes are not in it.
    bool convert(const std::string& charset, std::string_view in, std::string& out) {
        if (charset != name_) {
            close();
            name_ = charset;
            cd_ = iconv_open("UTF-8", charset.c_str());
        }
        if (cd_ == reinterpret_cast<iconv_t>(-1)) return false;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out.clear();
        std::string input(in);
        char* src = input.data();
        std::size_t srcLeft = input.size();
        char buf[4096];
        for (;;) {
            char* dst = buf;
            std::size_t dstLeft = sizeof buf;
            std::size_t r = iconv(cd_, srcLeft ? &src : nullptr, srcLeft ? &srcLeft : nullptr, &dst, &dstLeft);
            out.append(buf, static_cast<std::size_t>(dst - buf));
            if (r != static_cast<std::size_t>(-1)) {
                if (srcLeft == 0) {
                    // Flush any shift state.
                    dst = buf;
                    dstLeft = sizeof buf;
                    iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
                    out.append(buf, static_cast<std::size_t>(dst - buf));
                    return text::isUtf8(out);
                }
                continue;
            }
            if (errno == E2BIG) continue;
            return false;  // EILSEQ, EINVAL: not text in that charset
        }
    }

private:
    void close() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
        cd_ = reinterpret_cast<iconv_t>(-1);
        name_.clear();
    }
    std::string name_;
    iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
};

std::string toUtf8(std::string value, std::string_view charsetParam, Iconv& iconv) {
    std::string charset = upper(trim(charsetParam));
    if (charset.empty() || charset == "UTF-8" || charset == "UTF8" || charset == "US-ASCII" ||
        charset == "ASCII")
        return text::utf8OrCp1252(std::move(value));
    // ISO-8859-1 is read as windows-1252, as browsers do: the writers that say it mean it.
    if (charset == "ISO-8859-1" || charset == "ISO8859-1" || charset == "ISO_8859-1" || charset == "LATIN1" ||
        charset == "LATIN-1" || charset == "WINDOWS-1252" || charset == "CP1252" || charset == "X-CP1252")
        return text::fromCp1252(value);
    bool ascii = true;
    for (char c : value)
        if (static_cast<unsigned char>(c) >= 0x80) { ascii = false; break; }
    std::string out;
    if (iconv.convert(charset, value, out)) return out;
    if (ascii) return value;
    return text::utf8OrCp1252(std::move(value));
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "=XX" becomes the byte; an "=" without two hex digits after it stays.
std::string decodeQuotedPrintable(std::string_view v) {
    std::string out;
    out.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '=' && i + 2 < v.size()) {
            int hi = hexDigit(v[i + 1]), lo = hexDigit(v[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(v[i]);
    }
    return out;
}

// ---- Bytes in ---------------------------------------------------------------------------

class Source {
public:
    explicit Source(std::istream& in) : in_(in), buf_(kBufferBytes) {}

    // The next byte without taking it, or -1 at the end.
    int peek() {
        if (pos_ == len_ && !fill()) return -1;
        return static_cast<unsigned char>(buf_[pos_]);
    }
    int get() {
        int c = peek();
        if (c >= 0) take(1, c == '\n');
        return c;
    }
    // What the buffer holds now: at least one byte, or none at the end.
    std::string_view window() {
        if (pos_ == len_ && !fill()) return {};
        return {buf_.data() + pos_, len_ - pos_};
    }
    // Takes n bytes of window(); `endsLine` when the last of them is the '\n'.
    void take(std::size_t n, bool endsLine) {
        pos_ += n;
        if (endsLine) {
            ++line_;
            partial_ = false;
        } else if (n) {
            partial_ = true;
        }
    }
    long line() const { return line_; }  // of the next byte
    long linesRead() const { return line_ - 1 + (partial_ ? 1 : 0); }

private:
    bool fill() {
        pos_ = len_ = 0;
        while (!end_) {
            std::streamsize n = 0;
            try {
                in_.read(buf_.data(), static_cast<std::streamsize>(buf_.size()));
                n = in_.gcount();
            } catch (...) {
                // A stream set to throw: what it read before still counts, then it ends.
                n = in_.gcount();
                end_ = true;
            }
            if (n <= 0) {
                end_ = true;
                break;
            }
            len_ = static_cast<std::size_t>(n);
            if (first_) {
                first_ = false;
                if (len_ >= 3 && std::memcmp(buf_.data(), "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
            }
            if (pos_ < len_) return true;
            pos_ = len_ = 0;
        }
        return false;
    }

    std::istream& in_;
    std::vector<char> buf_;
    std::size_t pos_ = 0, len_ = 0;
    bool end_ = false, first_ = true, partial_ = false;
    long line_ = 1;
};

// ---- Lines ------------------------------------------------------------------------------

enum class HeadKind { End, Blank, NoColon, TooLong, Colon };

struct Head {
    HeadKind kind = HeadKind::End;
    long line = 0;
    std::string text;         // unfolded; for Colon the part before the ':'
    std::string valueStart;   // Colon after an unclosed quote: the value read along with the head
    bool lineEnded = false;   // that value already met its line end
};

// The last two bytes of the physical line being read, for "=" soft breaks and CRLF.
struct Tail {
    std::size_t n = 0;
    char last = 0, prev = 0;
    void add(std::string_view s) {
        if (s.empty()) return;
        prev = s.size() >= 2 ? s[s.size() - 2] : last;
        last = s.back();
        n += s.size();
    }
    bool endsWithCr() const { return n > 0 && last == '\r'; }
    // Whether the line, less a closing CR, ends with '='.
    bool softBreak() const {
        if (endsWithCr()) return n >= 2 && prev == '=';
        return n > 0 && last == '=';
    }
};

struct ValueMode {
    bool quotedPrintable = false;
    bool keep = true;
    std::size_t limit = kMaxValueBytes;
};

// Reads a value to the end of its logical line. With `mode.keep` it goes into `value`
// until it passes the limit; then `value` is emptied and `overflow` set.
void readValue(Source& src, const ValueMode& mode, std::string& value, bool& overflow, bool atLineEnd,
               Tail tail) {
    bool keep = mode.keep && !overflow;
    auto lineEnd = [&]() -> bool {  // true: the value goes on on the next line
        if (keep && tail.endsWithCr()) value.pop_back();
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
                std::string().swap(value);
            } else {
                value.append(piece);
            }
        }
        tail.add(piece);
        src.take(chunk + (nl ? 1 : 0), nl != nullptr);
        if (nl && !lineEnd()) return;
    }
}

// Reads the head of the next logical line: up to the first ':' outside a quoted parameter
// value, or to the line's end, or kMaxHeadBytes.
// `h` is reused from line to line, so its buffers are.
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
            bool cr = c == '\n' && text.size() > physStart && text.back() == '\r';
            if (cr) text.pop_back();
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
                h.valueStart = text.substr(firstColon + 1);
                if (cr) h.valueStart.push_back('\r');  // the value reader takes it off as the line's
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
        if (text.size() > kMaxHeadBytes) {
            h.kind = HeadKind::TooLong;
            return;
        }
    }
}

// Splits a head at ';' outside double quotes; a quote opens only at the start of a
// parameter value (after '=' or ',', blanks aside), as in readHead.
void splitHead(std::string_view s, std::vector<std::string_view>& parts) {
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
            if (splitQuoted) splitValues(inner, false, out);
            else if (!inner.empty()) out.emplace_back(inner);
            // Whatever follows the closing quote up to the next ',' is passed over.
            std::size_t comma = close == std::string_view::npos ? std::string_view::npos : s.find(',', close);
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

// `parts` is scratch space, kept by the caller from line to line.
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
            if (isEncodingWord(token)) {
                p.parameters.push_back(Parameter{"ENCODING", {std::string(token)}});
                continue;
            }
            if (bareType == std::string::npos) {
                bareType = p.parameters.size();
                p.parameters.push_back(Parameter{"TYPE", {}});
            }
            splitValues(token, false, p.parameters[bareType].values);
            continue;
        }
        std::string_view name = trim(part.substr(0, eq));
        if (name.empty()) continue;
        Parameter& param = p.parameters.emplace_back();
        assignUpper(param.name, name);
        splitValues(part.substr(eq + 1), param.name == "TYPE", param.values);
    }
}

// The name of a head without parsing its parameters: "BEGIN" of "begin:vcard".
std::string headName(std::string_view head) {
    std::string_view name = head.substr(0, std::min(head.find(';'), head.size()));
    std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) name = name.substr(dot + 1);
    return upper(trim(name));
}

// A piece of a base64 value kept as text: blanks taken out; base64 is ASCII, and
// anything else in it is made UTF-8 like any value.
std::string packBase64(std::string_view v) {
    std::string packed;
    packed.reserve(v.size());
    for (char c : v)
        if (c != ' ' && c != '\t') packed.push_back(c);
    return text::utf8OrCp1252(std::move(packed));
}

bool isBinaryName(std::string_view name) {
    return name == "PHOTO" || name == "LOGO" || name == "SOUND" || name == "KEY";
}

std::string lineText(long line) { return "line " + std::to_string(line); }

}  // namespace

// ---- Reader -----------------------------------------------------------------------------

struct Reader::Impl {
    explicit Impl(std::istream& in) : src(in) {}

    Source src;
    Iconv iconv;
    bool sawCard = false;
    bool pendingBegin = false;  // a BEGIN:VCARD was met inside the card before
    long pendingLine = 0;
    // Kept from line to line and card to card, with their buffers: a card is read without
    // a new allocation for each line.
    Head h;
    std::vector<std::string_view> parts;
    std::vector<Property> spare;  // the last card's properties, to be read into again
    std::string marker;           // the value of BEGIN, END, VERSION

    // A property to read into, with the buffers of one of the last card's.
    Property fresh() {
        if (spare.empty()) return {};
        Property p = std::move(spare.back());
        spare.pop_back();
        p.group.clear();
        p.name.clear();
        p.parameters.clear();
        p.value.clear();
        p.line = 0;
        return p;
    }

    // Reads the value of the head just read into `v`, keeping at most `limit` bytes.
    std::string value(const Head& h, bool keep, bool quotedPrintable, std::size_t limit, bool& overflow) {
        std::string v;
        value(h, keep, quotedPrintable, limit, overflow, v);
        return v;
    }
    void value(const Head& h, bool keep, bool quotedPrintable, std::size_t limit, bool& overflow, std::string& v) {
        v.assign(h.valueStart);
        Tail tail;
        tail.add(v);
        overflow = false;
        if (keep && v.size() > limit) {
            overflow = true;
            v.clear();
        }
        ValueMode mode{quotedPrintable, keep, limit};
        readValue(src, mode, v, overflow, h.lineEnded, tail);
    }
    void passOver(const Head& h) {
        bool overflow = false;
        value(h, false, false, 0, overflow);
    }
    // The rest of a head too long to be one.
    void passOverRest() {
        std::string none;
        bool overflow = false;
        readValue(src, ValueMode{false, false, 0}, none, overflow, false, Tail{});
    }

    // Passes over text to the next BEGIN:VCARD; false at the end of the input.
    bool seekBegin(long& line) {
        for (;;) {
            readHead(src, h);
            switch (h.kind) {
            case HeadKind::End: return false;
            case HeadKind::Blank:
            case HeadKind::NoColon: break;
            case HeadKind::TooLong: passOverRest(); break;
            case HeadKind::Colon:
                if (headName(h.text) == "BEGIN") {
                    bool overflow = false;
                    value(h, true, false, kMaxMarkerBytes, overflow, marker);
                    if (!overflow && equalsIgnoringCase(trim(marker), "VCARD")) {
                        line = h.line;
                        return true;
                    }
                } else {
                    passOver(h);
                }
                break;
            }
        }
    }

    Result next(Card& card, Skipped& skipped) {
        for (Property& p : card.properties) spare.push_back(std::move(p));
        card.properties.clear();
        card.line = 0;
        card.version.clear();
        card.dropped.clear();
        long begin = 0;
        if (pendingBegin) {
            pendingBegin = false;
            begin = pendingLine;
        } else if (!seekBegin(begin)) {
            return Result::End;
        }
        sawCard = true;
        card.line = begin;

        std::string why;           // set once the card is found malformed
        std::size_t held = 0;      // bytes kept for the card so far
        bool base64Open = false;   // the last property is 2.1 base64: lines without ':' go on it
        bool base64Kept = false;   // ... and its value is the last of card.properties
        auto fail = [&](std::string reason) {
            if (why.empty()) why = std::move(reason);
            std::vector<Property>().swap(card.properties);
            base64Open = base64Kept = false;
        };
        auto skip = [&]() {
            skipped = Skipped{begin, why};
            card = Card{};
            return Result::Skipped;
        };

        for (;;) {
            readHead(src, h);
            switch (h.kind) {
            case HeadKind::End:
                if (why.empty()) why = "no END:VCARD before the end of the input";
                return skip();
            case HeadKind::Blank:
                base64Open = base64Kept = false;
                continue;
            case HeadKind::NoColon:
            case HeadKind::TooLong:
                if (base64Open) {
                    // A 2.1 base64 value going on on lines that start without a blank.
                    if (base64Kept) {
                        Property& last = card.properties.back();
                        std::size_t before = last.value.size();
                        bool overflow = false;
                        last.value += packBase64(h.text);
                        if (h.kind == HeadKind::TooLong) {
                            std::string rest;
                            readValue(src, ValueMode{false, true, kMaxValueBytes}, rest, overflow, false, Tail{});
                            last.value += packBase64(rest);
                        }
                        held += last.value.size() - before;
                        if (overflow || last.value.size() > kMaxValueBytes) {
                            held -= std::min(held, last.value.size());
                            card.dropped.push_back(last.name);
                            card.properties.pop_back();
                            base64Kept = false;
                        } else if (held > kMaxCardBytes) {
                            fail("its values run over " + std::to_string(kMaxCardBytes >> 20) + " MiB");
                        }
                    } else if (h.kind == HeadKind::TooLong) {
                        passOverRest();
                    }
                    continue;
                }
                if (h.kind == HeadKind::TooLong) {
                    fail(lineText(h.line) + ": the name and parameters run over " +
                         std::to_string(kMaxHeadBytes >> 10) + " KiB");
                    passOverRest();
                } else {
                    fail(lineText(h.line) + " has no ':' and does not go on from the line before");
                }
                continue;
            case HeadKind::Colon: break;
            }

            base64Open = base64Kept = false;
            Property p = fresh();
            parseHead(h.text, p, parts);
            p.line = h.line;
            if (p.name == "BEGIN" || p.name == "END") {
                bool overflow = false;
                value(h, true, false, kMaxMarkerBytes, overflow, marker);
                if (overflow || !equalsIgnoringCase(trim(marker), "VCARD")) continue;  // BEGIN:VCALENDAR and the like
                if (p.name == "BEGIN") {
                    pendingBegin = true;
                    pendingLine = h.line;
                    if (why.empty()) why = "no END:VCARD before the next BEGIN:VCARD on " + lineText(h.line);
                    return skip();
                }
                if (!why.empty()) return skip();
                return Result::Card;
            }
            std::string encoding = p.parameter("ENCODING");
            bool qp = equalsIgnoringCase(encoding, "QUOTED-PRINTABLE");
            if (p.name.empty() || !why.empty()) {
                bool overflow = false;
                value(h, false, qp, 0, overflow);  // its soft line breaks still join lines
                continue;
            }
            bool base64 = equalsIgnoringCase(encoding, "BASE64") || equalsIgnoringCase(encoding, "B");
            bool binary = isBinaryName(p.name);
            bool overflow = false;
            bool isVersion = p.name == "VERSION";
            std::string& v = isVersion ? marker : p.value;
            value(h, !binary, qp, isVersion ? kMaxMarkerBytes : kMaxValueBytes, overflow, v);
            if (isVersion) {
                if (card.version.empty() && !overflow) card.version = std::string(trim(v));
                continue;
            }
            if (binary || overflow) {
                card.dropped.push_back(p.name);
                base64Open = base64;
                continue;
            }
            if (base64) {
                v = packBase64(v);
            } else {
                if (qp) v = decodeQuotedPrintable(v);
                v = toUtf8(std::move(v), p.parameter("CHARSET"), iconv);
                if (v.size() > kMaxValueBytes) {
                    card.dropped.push_back(p.name);
                    continue;
                }
            }
            held += p.value.size() + p.group.size() + p.name.size() + kPropertyOverhead;
            for (const Parameter& param : p.parameters) {
                held += param.name.size() + kPropertyOverhead / 4;
                for (const std::string& s : param.values) held += s.size() + kPropertyOverhead / 4;
            }
            if (held > kMaxCardBytes) {
                fail("its values run over " + std::to_string(kMaxCardBytes >> 20) + " MiB");
                continue;
            }
            card.properties.push_back(std::move(p));
            base64Open = base64Kept = base64;
        }
    }
};

Reader::Reader(std::istream& in) : impl_(std::make_unique<Impl>(in)) {}
Reader::~Reader() = default;

Reader::Result Reader::next(Card& card, Skipped& skipped) { return impl_->next(card, skipped); }
bool Reader::sawCard() const { return impl_->sawCard; }
long Reader::line() const { return impl_->src.linesRead(); }

// ---- Helpers ----------------------------------------------------------------------------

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

std::vector<std::string> components(std::string_view value) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\') {
            ++i;
        } else if (value[i] == ';') {
            parts.push_back(unescape(value.substr(start, i - start)));
            start = i + 1;
        }
    }
    parts.push_back(unescape(value.substr(std::min(start, value.size()))));
    return parts;
}

}  // namespace vcard
