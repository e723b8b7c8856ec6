// Huge lines go through in bounded pieces: a 30 MB photo on one line, a 30 MB note, a
// 30 MB line of garbage; the cards after them are read, and the heap never holds them.

#include "tests/vcard/heap_probe.h"
#include "tests/vcard/read_all.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <streambuf>

namespace {

constexpr std::size_t kHuge = 30u * 1000 * 1000;
// Far below kHuge: the reader's buffer, one value of at most kMaxValueBytes as it grows,
// the card around it.
constexpr std::size_t kHeapAllowed = 6u * 1024 * 1024;

// A stream made of pieces, each a text or a byte repeated a number of times; only one
// small buffer of it ever exists.
class GeneratedBuf : public std::streambuf {
public:
    struct Piece {
        std::string text;
        char repeated = 0;
        std::size_t count = 0;  // of `repeated`, when text is empty
        std::size_t lineEvery = 0;  // with `repeated`: a CRLF after every so many bytes
    };
    explicit GeneratedBuf(std::vector<Piece> pieces) : pieces_(std::move(pieces)) {}
    std::size_t produced() const { return produced_; }

protected:
    int_type underflow() override {
        std::size_t n = 0;
        while (n < sizeof buf_ && piece_ < pieces_.size()) {
            const Piece& p = pieces_[piece_];
            std::size_t total = p.text.empty() ? p.count : p.text.size();
            if (offset_ == total) {
                ++piece_;
                offset_ = 0;
                continue;
            }
            std::size_t take = std::min(sizeof buf_ - n, total - offset_);
            if (!p.text.empty()) {
                std::memcpy(buf_ + n, p.text.data() + offset_, take);
            } else if (p.lineEvery) {
                for (std::size_t i = 0; i < take; ++i) {
                    std::size_t at = (offset_ + i) % (p.lineEvery + 2);
                    buf_[n + i] = at < p.lineEvery ? p.repeated : at == p.lineEvery ? '\r' : '\n';
                }
            } else {
                std::memset(buf_ + n, p.repeated, take);
            }
            n += take;
            offset_ += take;
        }
        if (n == 0) return traits_type::eof();
        produced_ += n;
        setg(buf_, buf_, buf_ + n);
        return traits_type::to_int_type(buf_[0]);
    }

private:
    std::vector<Piece> pieces_;
    std::size_t piece_ = 0, offset_ = 0, produced_ = 0;
    char buf_[8192];
};

using Piece = GeneratedBuf::Piece;

const std::string kAfter = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:After\r\nEND:VCARD\r\n";

struct Outcome {
    std::string described;
    std::size_t heapGrowth = 0;
    std::size_t produced = 0;
};

Outcome readGenerated(std::vector<Piece> pieces) {
    GeneratedBuf buf(std::move(pieces));
    std::istream in(&buf);
    vcard_test::resetHeapPeak();
    std::size_t before = vcard_test::heapInUse();
    Outcome o;
    o.described = vcard_test::readAll(in);
    o.heapGrowth = vcard_test::heapPeak() - before;
    o.produced = buf.produced();
    return o;
}

TEST(Stream, TheProbeSeesAHeldValue) {
    vcard_test::resetHeapPeak();
    std::size_t before = vcard_test::heapInUse();
    {
        std::string held(kHuge, 'x');
        asm volatile("" : : "r"(held.data()) : "memory");  // kept: no compiler may leave it out
    }
    EXPECT_GE(vcard_test::heapPeak() - before, kHuge);
}

TEST(Stream, AThirtyMegabytePhotoOnOneLine) {
    Outcome o = readGenerated({{"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Big\r\nPHOTO;ENCODING=b;TYPE=JPEG:"},
                               {"", 'A', kHuge},
                               {"\r\nTEL:1\r\nEND:VCARD\r\n" + kAfter}});
    EXPECT_EQ(o.described, "card 1 v3.0\n 3 FN:Big\n 5 TEL:1\n dropped PHOTO\ncard 7 v3.0\n 9 FN:After\n");
    EXPECT_GT(o.produced, kHuge);
    EXPECT_LT(o.heapGrowth, kHeapAllowed);
}

TEST(Stream, AThirtyMegabyteNoteIsDroppedToo) {
    Outcome o = readGenerated({{"BEGIN:VCARD\r\nNOTE:"}, {"", 'n', kHuge}, {"\r\nEND:VCARD\r\n" + kAfter}});
    EXPECT_EQ(o.described, "card 1 v-\n dropped NOTE\ncard 4 v3.0\n 6 FN:After\n");
    EXPECT_LT(o.heapGrowth, kHeapAllowed);
}

TEST(Stream, AThirtyMegabyteFoldedPhoto) {
    // 3.0 style: folded lines of base64 that each start with a space, LF line ends.
    std::vector<Piece> pieces = {{"BEGIN:VCARD\nVERSION:3.0\nPHOTO;ENCODING=b:"}};
    for (int i = 0; i < 3; ++i) pieces.push_back({"", 'Q', kHuge / 3});
    // Folding: every piece above is followed by a fold.
    std::vector<Piece> folded;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        folded.push_back(pieces[i]);
        if (i + 1 < pieces.size()) folded.push_back({"\n "});
    }
    folded.push_back({"\nFN:Folded\nEND:VCARD\n"});
    Outcome o = readGenerated(folded);
    EXPECT_EQ(o.described, "card 1 v3.0\n 7 FN:Folded\n dropped PHOTO\n");
    EXPECT_LT(o.heapGrowth, kHeapAllowed);
}

TEST(Stream, AThirtyMegabyteVcard21PhotoInManyLines) {
    // 2.1 style: base64 lines without a leading blank, ended by a blank line.
    std::size_t lines = kHuge / 78;
    Outcome o = readGenerated({{"BEGIN:VCARD\r\nVERSION:2.1\r\nPHOTO;ENCODING=BASE64;TYPE=JPEG:\r\n"},
                               {"", 'Z', lines * 78, 76},
                               {"\r\nTEL;CELL:1\r\nEND:VCARD\r\n" + kAfter}});
    long tel = 4 + static_cast<long>(lines) + 1;
    EXPECT_EQ(o.described, "card 1 v2.1\n " + std::to_string(tel) + " TEL;TYPE=CELL:1\n dropped PHOTO\ncard " +
                               std::to_string(tel + 2) + " v3.0\n " + std::to_string(tel + 4) + " FN:After\n");
    EXPECT_LT(o.heapGrowth, kHeapAllowed);
}

TEST(Stream, AThirtyMegabyteLineOfGarbageOutsideCards) {
    Outcome o = readGenerated({{"junk "}, {"", '\x01', kHuge}, {"\r\n" + kAfter}});
    EXPECT_EQ(o.described, "card 2 v3.0\n 4 FN:After\n");
    EXPECT_LT(o.heapGrowth, kHeapAllowed);
}

TEST(Stream, AThirtyMegabyteLineWithoutColonInACard) {
    Outcome o = readGenerated({{"BEGIN:VCARD\r\nX-"}, {"", 'h', kHuge}, {"\r\nEND:VCARD\r\n" + kAfter}});
    EXPECT_EQ(o.described,
              "skipped 1: line 2: the name and parameters run over 64 KiB\ncard 4 v3.0\n 6 FN:After\n");
    EXPECT_LT(o.heapGrowth, kHeapAllowed);
}

TEST(Stream, AThirtyMegabyteQuotedPrintableNote) {
    // Soft line breaks every 74 bytes: one logical value of 30 MB.
    std::size_t lines = kHuge / 76;
    Outcome o = readGenerated({{"BEGIN:VCARD\nVERSION:2.1\nNOTE;ENCODING=QUOTED-PRINTABLE:"},
                               {"", '=', lines * 76, 74},
                               {"x\nEND:VCARD\n" + kAfter}});
    EXPECT_EQ(o.described, "card 1 v2.1\n dropped NOTE\ncard " + std::to_string(5 + lines) + " v3.0\n " +
                               std::to_string(7 + lines) + " FN:After\n");
    EXPECT_LT(o.heapGrowth, kHeapAllowed);
}

}  // namespace
