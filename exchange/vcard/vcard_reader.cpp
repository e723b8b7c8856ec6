// The streaming vCard reader: cards out of logical lines (lines.h), one card held at a time.

#include "exchange/vcard/vcard.h"

#include "exchange/vcard/ascii.h"
#include "exchange/vcard/encodings.h"
#include "exchange/vcard/lines.h"
#include "exchange/vcard/source.h"

#include "common/text/ascii.h"

#include <algorithm>
#include <utility>

namespace vcard {
namespace {

constexpr std::size_t kMaxCardBytes = 16 * 1024 * 1024;  // all kept values of one card
constexpr std::size_t kPropertyOverhead = 128;           // counted per kept property
constexpr std::size_t kMaxMarkerBytes = 256;             // the value of BEGIN, END, VERSION

using text::equalsIgnoringCase;

bool isBinaryName(std::string_view name) {
    return name == "PHOTO" || name == "LOGO" || name == "SOUND" || name == "KEY";
}

std::string lineText(long line) { return "line " + std::to_string(line); }

std::string tooLargeText() { return "its values run over " + std::to_string(kMaxCardBytes >> 20) + " MiB"; }

// What a kept property costs the card's bound: its text and something for each piece.
std::size_t heldBytes(const Property& p) {
    std::size_t held = p.value.size() + p.group.size() + p.name.size() + kPropertyOverhead;
    for (const Parameter& param : p.parameters) {
        held += param.name.size() + kPropertyOverhead / 4;
        for (const std::string& s : param.values) held += s.size() + kPropertyOverhead / 4;
    }
    return held;
}

// The card being read, and what is known of it so far.
struct CardRead {
    CardRead(Card& c, long line) : card(c), begin(line) {}
    Card& card;
    long begin = 0;
    std::string why;          // set once the card is found malformed
    std::size_t held = 0;     // bytes kept for the card so far
    bool base64Open = false;  // the last property is 2.1 base64: lines without ':' go on it
    bool base64Kept = false;  // ... and its value is the last of card.properties

    void fail(std::string reason) {
        if (why.empty()) why = std::move(reason);
        std::vector<Property>().swap(card.properties);
        closeBase64();
    }
    void closeBase64() { base64Open = base64Kept = false; }
};

// What a line did to the card: nothing more to say, or the card is at its end.
enum class Step { GoOn, Card, Skipped };

}  // namespace

struct Reader::Impl {
    Impl(std::istream& in, ReadOptions o) : src(in), options(o) {}

    Source src;
    ReadOptions options;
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

    Result next(Card& card, Skipped& skipped) {
        recycle(card);
        long begin = 0;
        if (!findBegin(begin)) return Result::End;
        sawCard = true;
        card.line = begin;
        CardRead read(card, begin);
        for (;;) {
            switch (line(read)) {
            case Step::GoOn: break;
            case Step::Card: return Result::Card;
            case Step::Skipped: return skip(read, skipped);
            }
        }
    }

    // The last card emptied, its properties kept to read into again.
    void recycle(Card& card) {
        for (Property& p : card.properties) spare.push_back(std::move(p));
        card.properties.clear();
        card.line = 0;
        card.version.clear();
        card.dropped.clear();
    }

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

    Result skip(const CardRead& read, Skipped& skipped) {
        skipped = Skipped{read.begin, read.why};
        read.card = Card{};
        return Result::Skipped;
    }

    // The BEGIN:VCARD met inside the card before, or the next one; false at the end.
    bool findBegin(long& begin) {
        if (!pendingBegin) return seekBegin(begin);
        pendingBegin = false;
        begin = pendingLine;
        return true;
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
                if (headName(h.text) != "BEGIN") {
                    passOver(h);
                } else if (readMarker()) {
                    line = h.line;
                    return true;
                }
                break;
            }
        }
    }

    // The value of BEGIN or END just met: whether it is VCARD.
    bool readMarker() {
        bool overflow = false;
        value(h, true, false, kMaxMarkerBytes, overflow, marker);
        return !overflow && equalsIgnoringCase(trim(marker), "VCARD");
    }

    // Reads the value of the head just read into `v`, keeping at most `limit` bytes.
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
    // Its soft line breaks still join lines when `quotedPrintable`.
    void passOver(const Head& h, bool quotedPrintable = false) {
        std::string none;
        bool overflow = false;
        value(h, false, quotedPrintable, 0, overflow, none);
    }
    // The rest of a head too long to be one.
    void passOverRest() {
        std::string none;
        bool overflow = false;
        readValue(src, ValueMode{false, false, 0}, none, overflow, false, Tail{});
    }

    // The next logical line of the card.
    Step line(CardRead& read) {
        readHead(src, h);
        switch (h.kind) {
        case HeadKind::End:
            if (read.why.empty()) read.why = "no END:VCARD before the end of the input";
            return Step::Skipped;
        case HeadKind::Blank: read.closeBase64(); return Step::GoOn;
        case HeadKind::NoColon:
        case HeadKind::TooLong: lineWithoutColon(read); return Step::GoOn;
        case HeadKind::Colon: break;
        }
        read.closeBase64();
        return property(read);
    }

    void lineWithoutColon(CardRead& read) {
        if (read.base64Open) return base64Goes(read);
        if (h.kind == HeadKind::TooLong) {
            read.fail(lineText(h.line) + ": the name and parameters run over " + std::to_string(kMaxHeadBytes >> 10) +
                      " KiB");
            passOverRest();
        } else {
            read.fail(lineText(h.line) + " has no ':' and does not go on from the line before");
        }
    }

    // A 2.1 base64 value going on on lines that start without a blank.
    void base64Goes(CardRead& read) {
        if (!read.base64Kept) {
            if (h.kind == HeadKind::TooLong) passOverRest();
            return;
        }
        Property& last = read.card.properties.back();
        std::size_t before = last.value.size();
        bool overflow = false;
        last.value += packBase64(h.text);
        if (h.kind == HeadKind::TooLong) {
            std::string rest;
            readValue(src, ValueMode{false, true, kMaxValueBytes}, rest, overflow, false, Tail{});
            last.value += packBase64(rest);
        }
        read.held += last.value.size() - before;
        if (overflow || last.value.size() > kMaxValueBytes) {
            read.held -= std::min(read.held, last.value.size());
            read.card.dropped.push_back(last.name);
            read.card.properties.pop_back();
            read.base64Kept = false;
        } else if (read.held > kMaxCardBytes) {
            read.fail(tooLargeText());
        }
    }

    // A line with a name and a value.
    Step property(CardRead& read) {
        Property p = fresh();
        parseHead(h.text, p, parts);
        p.line = h.line;
        if (p.name == "BEGIN" || p.name == "END") return boundary(read, p.name == "BEGIN");
        const std::string encoding = p.parameter("ENCODING");
        const bool qp = equalsIgnoringCase(encoding, "QUOTED-PRINTABLE");
        if (p.name.empty() || !read.why.empty()) {
            passOver(h, qp);
            return Step::GoOn;
        }
        if (p.name == "VERSION") {
            readVersion(read.card, qp);
            return Step::GoOn;
        }
        const bool base64 = equalsIgnoringCase(encoding, "BASE64") || equalsIgnoringCase(encoding, "B");
        const bool binary = !options.keepBinary && isBinaryName(p.name);
        bool overflow = false;
        value(h, !binary, qp, kMaxValueBytes, overflow, p.value);
        if (binary || overflow) {
            read.card.dropped.push_back(p.name);
            read.base64Open = base64;
            return Step::GoOn;
        }
        if (!decode(p, base64, qp)) {
            read.card.dropped.push_back(p.name);
            return Step::GoOn;
        }
        hold(read, std::move(p), base64);
        return Step::GoOn;
    }

    // BEGIN or END of a card; of anything else (BEGIN:VCALENDAR and the like) nothing.
    Step boundary(CardRead& read, bool begin) {
        if (!readMarker()) return Step::GoOn;
        if (!begin) return read.why.empty() ? Step::Card : Step::Skipped;
        pendingBegin = true;
        pendingLine = h.line;
        if (read.why.empty()) read.why = "no END:VCARD before the next BEGIN:VCARD on " + lineText(h.line);
        return Step::Skipped;
    }

    void readVersion(Card& card, bool qp) {
        bool overflow = false;
        value(h, true, qp, kMaxMarkerBytes, overflow, marker);
        if (card.version.empty() && !overflow) card.version = std::string(trim(marker));
    }

    // The value as UTF-8 text; false when it has grown past kMaxValueBytes on the way.
    bool decode(Property& p, bool base64, bool qp) {
        std::string& v = p.value;
        if (base64) {
            v = packBase64(v);
            return true;
        }
        if (qp) v = decodeQuotedPrintable(v);
        v = toUtf8(std::move(v), p.parameter("CHARSET"), iconv);
        return v.size() <= kMaxValueBytes;
    }

    void hold(CardRead& read, Property&& p, bool base64) {
        read.held += heldBytes(p);
        if (read.held > kMaxCardBytes) return read.fail(tooLargeText());
        read.card.properties.push_back(std::move(p));
        read.base64Open = read.base64Kept = base64;
    }
};

Reader::Reader(std::istream& in, ReadOptions options) : impl_(std::make_unique<Impl>(in, options)) {}
Reader::~Reader() = default;

Reader::Result Reader::next(Card& card, Skipped& skipped) { return impl_->next(card, skipped); }
bool Reader::sawCard() const { return impl_->sawCard; }
long Reader::line() const { return impl_->src.linesRead(); }

}  // namespace vcard
