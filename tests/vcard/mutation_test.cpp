// A small deterministic fuzz: the fixtures' bytes mutated a few thousand times with a
// fixed-seed generator. The reader must come to the end of each without crashing or
// looping, give lines in order and values in UTF-8, and what it reads must write and read
// back as the same properties.

#include "common/text/utf8.h"
#include "tests/vcard/fixtures.h"
#include "tests/vcard/read_all.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>

namespace {

// xorshift64*: the same numbers on every platform and library.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1DULL;
    }
    std::size_t below(std::size_t n) { return n ? static_cast<std::size_t>(next() % n) : 0; }

private:
    std::uint64_t state_;
};

const char* const kTokens[] = {":", ";", "\n", "\r\n", "\r", " ", "\t", "=", "\"", ",", "\\", ".",
                               "=\r\n", "\r\n ", "\xFF", "\xC3", "\xE2\x82", "BEGIN:VCARD\r\n",
                               "END:VCARD\r\n", "ENCODING=QUOTED-PRINTABLE", "ENCODING=BASE64", ";BASE64",
                               "CHARSET=SHIFT_JIS", "CHARSET=UTF-16", "CHARSET=X-NONE", "PHOTO;", "TYPE=\"",
                               "VERSION:2.1\r\n", "\xEF\xBB\xBF", "=C3=A9", "=0", "\0"};

std::string mutate(std::string text, Random& rnd) {
    int count = 1 + static_cast<int>(rnd.below(8));
    for (int k = 0; k < count; ++k) {
        std::size_t at = rnd.below(text.size() + 1);
        switch (rnd.below(6)) {
        case 0:  // a byte changed
            if (!text.empty()) text[rnd.below(text.size())] = static_cast<char>(rnd.below(256));
            break;
        case 1: {  // a token put in
            const char* token = kTokens[rnd.below(std::size(kTokens))];
            text.insert(at, token, std::max<std::size_t>(1, std::strlen(token)));
            break;
        }
        case 2:  // a run taken out
            if (at < text.size()) text.erase(at, 1 + rnd.below(std::min<std::size_t>(40, text.size() - at)));
            break;
        case 3: {  // a run repeated
            if (at < text.size()) {
                std::string run = text.substr(at, 1 + rnd.below(60));
                text.insert(rnd.below(text.size() + 1), run);
            }
            break;
        }
        case 4:  // cut short
            text.resize(at);
            break;
        case 5: {  // a line end made CRLF, LF or removed
            std::size_t nl = text.find('\n', at);
            if (nl != std::string::npos) {
                if (rnd.below(2) && nl > 0 && text[nl - 1] != '\r') text.insert(nl, "\r");
                else text.erase(nl, 1);
            }
            break;
        }
        }
    }
    return text;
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

// Writes the card and reads it back: the same properties by group and name must come.
void expectRoundTrip(const vcard::Card& card) {
    std::ostringstream out;
    vcard::Writer w(out, vcard::Version::V4);
    w.begin();
    for (const vcard::Property& p : card.properties)
        w.property(p.group.empty() ? p.name : p.group + "." + p.name, p.parameters, p.value);
    w.end();
    std::istringstream in(out.str());
    vcard::Reader reader(in);
    vcard::Card again;
    vcard::Skipped skipped;
    ASSERT_EQ(reader.next(again, skipped), vcard::Reader::Result::Card) << skipped.why << "\n" << out.str();
    std::vector<std::string> expected, got;
    for (const vcard::Property& p : card.properties) {
        std::string group, name;
        if (writtenName(p, group, name)) expected.push_back(group + "." + name);
    }
    for (const vcard::Property& p : again.properties) got.push_back(p.group + "." + p.name);
    EXPECT_EQ(got, expected) << vcard_test::visible(out.str());
    EXPECT_EQ(reader.next(again, skipped), vcard::Reader::Result::End);
}

TEST(Mutation, TheReaderSurvivesMutatedFixtures) {
    Random rnd(0x5EEDC0FFEEULL);
    const auto& all = vcard_test::fixtures();
    int cards = 0, skipped = 0;
    for (int round = 0; round < 4000; ++round) {
        const vcard_test::Fixture& f = all[rnd.below(all.size())];
        std::string text = mutate(f.text, rnd);
        SCOPED_TRACE("round " + std::to_string(round) + " of " + f.name + ": " + vcard_test::visible(text));
        std::istringstream in(text);
        vcard::Reader reader(in);
        vcard::Card card;
        vcard::Skipped skip;
        long lastLine = 0;
        bool ended = false;
        // Every result but the end takes at least one line, so there are never more of
        // them than lines.
        for (std::size_t i = 0; i <= text.size() + 1; ++i) {
            vcard::Reader::Result r = reader.next(card, skip);
            if (r == vcard::Reader::Result::End) {
                ended = true;
                break;
            }
            long line = r == vcard::Reader::Result::Card ? card.line : skip.line;
            ASSERT_GT(line, lastLine);
            ASSERT_LE(line, reader.line());
            lastLine = line;
            if (r == vcard::Reader::Result::Skipped) {
                ++skipped;
                ASSERT_FALSE(skip.why.empty());
                continue;
            }
            ++cards;
            long propertyLine = card.line;
            for (const vcard::Property& p : card.properties) {
                ASSERT_GT(p.line, propertyLine);
                propertyLine = p.line;
                ASSERT_FALSE(p.name.empty());
                ASSERT_TRUE(::text::isUtf8(p.value)) << vcard_test::visible(p.value);
                ASSERT_LE(p.value.size(), vcard::kMaxValueBytes);
            }
            expectRoundTrip(card);
            if (HasFatalFailure()) return;
        }
        ASSERT_TRUE(ended);
        ASSERT_TRUE(reader.sawCard() || lastLine == 0);
    }
    // The mutations leave most cards readable and break some.
    EXPECT_GT(cards, 1000);
    EXPECT_GT(skipped, 100);
}

}  // namespace
