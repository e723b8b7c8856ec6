// The reader on small texts in the shapes real programs write.

#include "tests/vcard/fixtures.h"
#include "tests/vcard/read_all.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using vcard_test::Fixture;
using vcard_test::fixtures;
using vcard_test::lf;
using vcard_test::readAll;

// The parameter is an index into fixtures(), so each test looks its entry up again.
class ReaderFixture : public testing::TestWithParam<std::size_t> {};

TEST_P(ReaderFixture, ReadsWhatIsWritten) {
    const Fixture& f = fixtures()[GetParam()];
    SCOPED_TRACE(f.name);
    bool saw = false;
    EXPECT_EQ(readAll(f.text, &saw), f.expected);
    // Holds for every fixture because each has at least one BEGIN:VCARD line, even where some of
    // its cards are skipped.
    EXPECT_TRUE(saw);
}

TEST_P(ReaderFixture, ReadsTheSameWithLfLineEnds) {
    const Fixture& f = fixtures()[GetParam()];
    SCOPED_TRACE(f.name);
    std::string expected = f.expected;
    // The only <CR> in a value comes from quoted-printable "=0D", which stays.
    EXPECT_EQ(readAll(lf(f.text)), expected);
}

// Range leaves out its end, so the indices run from 0 to size() - 1 and a new fixture joins both
// tests by itself.
INSTANTIATE_TEST_SUITE_P(Fixtures, ReaderFixture, testing::Range<std::size_t>(0, fixtures().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             // A failure is then listed under the fixture's name, such as
                             // byte_order_mark, instead of a bare index.
                             return std::string(fixtures()[info.param].name);
                         });

TEST(Reader, ManyCrlfCardsAllCome) {
    std::string text;
    for (int i = 0; i < 500; ++i)
        text += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Person " + std::to_string(i) + "\r\nTEL;TYPE=CELL:+49 " +
                std::to_string(i) + "\r\nEND:VCARD\r\n";
    std::istringstream in(text);
    vcard::Reader reader(in);
    vcard::Card card;
    vcard::Skipped skipped;
    int n = 0;
    // A skipped card ends this loop as the end does; the count of 500 below tells the two apart.
    while (reader.next(card, skipped) == vcard::Reader::Result::Card) {
        ASSERT_EQ(card.line, 1 + 5 * n);
        ASSERT_EQ(card.version, "3.0");
        ASSERT_EQ(card.properties.size(), 2u);
        EXPECT_EQ(card.properties[0].value, "Person " + std::to_string(n));
        EXPECT_TRUE(card.properties[1].hasType("cell"));
        ++n;
    }
    EXPECT_EQ(n, 500);
    EXPECT_EQ(reader.line(), 2500);
    EXPECT_EQ(reader.next(card, skipped), vcard::Reader::Result::End);
}

TEST(Reader, EveryByteOnTheBufferBoundary) {
    // The reader takes the input in 64 KiB reads: a line of padding before each fixture
    // puts each of its bytes, in turn, first after a refill (a CRLF split by it, an "="
    // soft break before it, a fold after it). What is read must not change.
    constexpr std::size_t kRead = 64 * 1024;
    for (const Fixture& f : fixtures()) {
        SCOPED_TRACE(f.name);
        // The expected text is read anew behind a short padding line, not taken from f.expected,
        // because that extra line moves every line number up by one.
        const std::string expected = readAll("X-PAD:\n" + f.text);
        for (std::size_t at = 0; at <= f.text.size(); ++at) {
            // "X-PAD:" and the line end make 7 bytes, so the padding is kRead - at bytes long and
            // byte "at" of the fixture lands at offset 65536, the first of the second read. For at
            // = 10 the padding has 65526 bytes and the fixture's first ten fill up the read. When
            // at equals the size, the input ends exactly on the boundary.
            std::string pad = "X-PAD:" + std::string(kRead - at - 7, 'p') + "\n";
            ASSERT_EQ(readAll(pad + f.text), expected) << "byte " << at << " first after a refill";
        }
    }
}

TEST(Reader, AnUnclosedQuoteEndsTheHeadAtTheFirstColon) {
    // CR CR LF is one line end: no CR is left in the value.
    EXPECT_EQ(readAll("BEGIN:VCARD\r\nX-D;X-P=\"open:value\r\r\nX-E;X-P=\"open:\r\nEND:VCARD\r\n"),
              "card 1 v-\n 2 X-D;X-P=open:value\n 3 X-E;X-P=open:\n");
}

TEST(Reader, NotAVcardFile) {
    // Starts as true so that the check below proves readAll() set it to false.
    bool saw = true;
    EXPECT_EQ(readAll("Name,Phone\nAnna,123\n", &saw), "");
    EXPECT_FALSE(saw);
    saw = true;
    EXPECT_EQ(readAll("", &saw), "");
    EXPECT_FALSE(saw);
    EXPECT_EQ(readAll("BEGIN:VCARDS\nFN:x\nEND:VCARD\n", &saw), "");
    EXPECT_FALSE(saw);
}

// sawCard() tells whether the input held a card at all, not whether one could be read, so a
// skipped card counts.
TEST(Reader, SawCardEvenWhenEveryCardIsMalformed) {
    bool saw = false;
    EXPECT_EQ(readAll("BEGIN:VCARD\nno colon\nEND:VCARD\n", &saw),
              "skipped 1: line 2 has no ':' and does not go on from the line before\n");
    EXPECT_TRUE(saw);
}

TEST(Reader, EndsAfterTheEnd) {
    std::istringstream in("BEGIN:VCARD\nFN:a\nEND:VCARD\n");
    vcard::Reader reader(in);
    vcard::Card card;
    vcard::Skipped skipped;
    EXPECT_EQ(reader.next(card, skipped), vcard::Reader::Result::Card);
    EXPECT_EQ(reader.next(card, skipped), vcard::Reader::Result::End);
    EXPECT_EQ(reader.next(card, skipped), vcard::Reader::Result::End);
    // Asking again after the end must not move the line count.
    EXPECT_EQ(reader.line(), 3);
}

TEST(Reader, LineCountsAPartLastLine) {
    std::istringstream in("BEGIN:VCARD\nFN:a\nEND:VCARD");
    vcard::Reader reader(in);
    vcard::Card card;
    vcard::Skipped skipped;
    EXPECT_EQ(reader.next(card, skipped), vcard::Reader::Result::Card);
    EXPECT_EQ(reader.line(), 3);
}

TEST(Reader, AFailedStreamJustEnds) {
    std::istringstream in("BEGIN:VCARD\nFN:a\nEND:VCARD\n");
    // With failbit set before the first read nothing can be extracted, so the whole text goes
    // unread.
    in.setstate(std::ios::failbit);
    EXPECT_EQ(readAll(in), "");

    std::istringstream throwing("BEGIN:VCARD\nFN:a\nEND:VCARD\n");
    // With this mask the stream throws from inside the read that runs out of input, so the reader
    // has to catch it and still use the bytes that read delivered.
    throwing.exceptions(std::ios::failbit | std::ios::badbit | std::ios::eofbit);
    std::string out;
    EXPECT_NO_THROW(out = readAll(throwing));
    EXPECT_EQ(out, "card 1 v-\n 2 FN:a\n")
        << "the read that meets the end throws; what it read still counts, then the reader ends";
}

TEST(Reader, AHeadOverItsCapMakesTheCardMalformed) {
    std::string text = "BEGIN:VCARD\nX-LONG;X-P=" + std::string(100 * 1024, 'p') + ":v\nEND:VCARD\n" +
                       "BEGIN:VCARD\nFN:After\nEND:VCARD\n";
    EXPECT_EQ(readAll(text), "skipped 1: line 2: the name and parameters run over 64 KiB\ncard 4 v-\n 5 FN:After\n");
}

TEST(Reader, AValueOverTheLimitIsDropped) {
    // NOTE is one byte over the limit and X-EXACT exactly on it: only the first is dropped, and
    // the card itself stays good.
    std::string text = "BEGIN:VCARD\nFN:Big\nNOTE:" + std::string(vcard::kMaxValueBytes + 1, 'n') +
                       "\nX-EXACT:" + std::string(vcard::kMaxValueBytes, 'x') + "\nEND:VCARD\n";
    std::istringstream in(text);
    vcard::Reader reader(in);
    vcard::Card card;
    vcard::Skipped skipped;
    ASSERT_EQ(reader.next(card, skipped), vcard::Reader::Result::Card);
    ASSERT_EQ(card.properties.size(), 2u);
    EXPECT_EQ(card.properties[1].name, "X-EXACT");
    EXPECT_EQ(card.properties[1].value.size(), vcard::kMaxValueBytes);
    EXPECT_EQ(card.dropped, std::vector<std::string>{"NOTE"});
}

TEST(Reader, ACardWithTooMuchTextIsMalformed) {
    std::string text = "BEGIN:VCARD\n";
    std::string note = "NOTE:" + std::string(1000 * 1000, 'n') + "\n";
    for (int i = 0; i < 20; ++i) text += note;
    text += "END:VCARD\nBEGIN:VCARD\nFN:Next\nEND:VCARD\n";
    EXPECT_EQ(readAll(text), "skipped 1: its values run over 16 MiB\ncard 23 v-\n 24 FN:Next\n");
}

TEST(Reader, PropertyHelpers) {
    std::istringstream in("BEGIN:VCARD\nTEL;type=Cell,voice;Pref=1;X-EMPTY=:1\nEND:VCARD\n");
    vcard::Reader reader(in);
    vcard::Card card;
    vcard::Skipped skipped;
    ASSERT_EQ(reader.next(card, skipped), vcard::Reader::Result::Card);
    ASSERT_EQ(card.properties.size(), 1u);
    const vcard::Property& tel = card.properties[0];
    EXPECT_TRUE(tel.hasType("CELL"));
    EXPECT_TRUE(tel.hasType("voice"));
    EXPECT_FALSE(tel.hasType("home"));
    EXPECT_EQ(tel.parameter("pref"), "1");
    // parameter() gives only the first value, in its own case, while hasType() above looks at all
    // of them and ignores case.
    EXPECT_EQ(tel.parameter("TYPE"), "Cell");
    EXPECT_EQ(tel.parameter("X-EMPTY"), "");
    // A missing parameter and an empty one both give "", so a caller cannot tell them apart this
    // way.
    EXPECT_EQ(tel.parameter("X-NONE"), "");
}

TEST(LooksLikeVcard, FirstBytes) {
    EXPECT_TRUE(vcard::looksLikeVcard("BEGIN:VCARD\r\nVERSION:3.0"));
    EXPECT_TRUE(vcard::looksLikeVcard("\xEF\xBB\xBF\r\n\r\n  begin:vcard\n"));
    EXPECT_TRUE(vcard::looksLikeVcard("Begin : VCard"));
    EXPECT_FALSE(vcard::looksLikeVcard(""));
    EXPECT_FALSE(vcard::looksLikeVcard("BEGIN:VCAL"));
    EXPECT_FALSE(vcard::looksLikeVcard("BEGIN:VCALENDAR"));
    EXPECT_FALSE(vcard::looksLikeVcard("Name;Phone\nBEGIN:VCARD"));
    // A UTF-16 byte order mark is not accepted as the UTF-8 one is. The literal is split because
    // \xFE would otherwise take in the B.
    EXPECT_FALSE(vcard::looksLikeVcard("\xFF\xFE" "B\0E\0"));
}

// A comma separates types even inside quotes, so all three spellings give home, cell and work; in
// the last one the unclosed quote ends at the colon.
TEST(Reader, AQuotedBareTypeSplitsAsATypeParameterDoes) {
    // The writer gives bare types back as TYPE=: read either way, the card means the same.
    for (const char* line : {"TEL;HOME,\"CELL,WORK\":1", "TEL;TYPE=HOME,\"CELL,WORK\":1", "TEL;HOME,\"CELL,WORK:1"}) {
        SCOPED_TRACE(line);
        std::istringstream in(std::string("BEGIN:VCARD\n") + line + "\nEND:VCARD\n");
        vcard::Reader reader(in);
        vcard::Card card;
        vcard::Skipped skipped;
        ASSERT_EQ(reader.next(card, skipped), vcard::Reader::Result::Card) << skipped.why;
        ASSERT_EQ(card.properties.size(), 1u);
        for (const char* type : {"home", "cell", "work"}) EXPECT_TRUE(card.properties[0].hasType(type)) << type;
    }
}

TEST(Unescape, TheEscapesOfText) {
    EXPECT_EQ(vcard::unescape("a\\nb\\Nc"), "a\nb\nc");
    EXPECT_EQ(vcard::unescape("\\,\\;\\:\\\\"), ",;:\\");
    // \t and \x are not escapes of text, so their backslashes stay.
    EXPECT_EQ(vcard::unescape("C:\\temp\\x"), "C:\\temp\\x");
    EXPECT_EQ(vcard::unescape("end\\"), "end\\");
    // The input is two backslashes and an n. Read from left to right the pair becomes one
    // backslash and the n stays a letter; replacing \n first would wrongly make a line break.
    EXPECT_EQ(vcard::unescape("\\\\n"), "\\n");
}

TEST(Components, SplitAtUnescapedSemicolons) {
    EXPECT_EQ(vcard::components(";;Main St. 4, Apt 2;Springfield;;12345;USA"),
              (std::vector<std::string>{"", "", "Main St. 4, Apt 2", "Springfield", "", "12345", "USA"}));
    // In "\\;" the backslash is itself escaped, so the semicolon after it does split, unlike the
    // one in "a\;b". Each part comes back unescaped.
    EXPECT_EQ(vcard::components("a\\;b;c\\\\;d\\ne"), (std::vector<std::string>{"a;b", "c\\", "d\ne"}));
    // Empty parts are kept so that positions hold: empty text is one empty part, and "x;" is two.
    EXPECT_EQ(vcard::components(""), std::vector<std::string>{""});
    EXPECT_EQ(vcard::components("x;"), (std::vector<std::string>{"x", ""}));
    EXPECT_EQ(vcard::components("x\\"), std::vector<std::string>{"x\\"});
}

}  // namespace
