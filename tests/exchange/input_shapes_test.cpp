// Files in the shapes real programs leave them: every kind of line end, UTF-16 with and
// without a byte-order mark, binary data, and CSV rows too large to hold. What lands in
// each column, and what the summary says.

#include "tests/exchange/exchange_fixture.h"

#include "common/text/decoded_input.h"
#include "exchange/csv/csv_file.h"
#include "exchange/files.h"
#include "exchange/vcard/vcard.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace exchange_tests {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// RecNo, Name, DOB, Age, Sex, Phone, Mobile, Address, City, Country, Email, Webpage, Category
constexpr std::size_t kName = 1, kDob = 2, kMobile = 6, kCity = 8, kEmail = 10;

// Line ends, taken in turn line after line.
struct LineEnd {
    const char* name;
    // Line i takes entry i % size, so one entry makes a uniform file and six start over at the
    // seventh line. The list must not be empty, or the modulus would divide by zero.
    std::vector<std::string> ends;
};

// The CRLF entry must stay at index 1, because the test of files and vdir cards picks it by
// position.
const LineEnd kLineEnds[] = {
    {"LF", {"\n"}},
    {"CRLF", {"\r\n"}},
    {"CR_CR_LF", {"\r\r\n"}},
    {"lone_CR", {"\r"}},
    {"mixed", {"\r\n", "\n", "\r\r\n", "\r\n", "\r\r\n", "\n"}},
};

// The last line gets its end too, so a text built here never stops in the middle of a line.
std::string joined(const std::vector<std::string>& lines, const LineEnd& e) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += lines[i] + e.ends[i % e.ends.size()];
    return out;
}

// Two cards; the first with a line folded by a space and one folded by a tab.
std::string cards(const LineEnd& e) {
    return joined({"BEGIN:VCARD", "VERSION:3.0", "N:Doe;Carol;;;", "FN:Carol D", " oe", "TEL;TYPE=CELL:+49 170 1234",
                   "BDAY:1980-02-03", "ADR;TYPE=HOME:;;Main St 1;Köln;;;Germany", "EMAIL:carol@ex", "\tample.org",
                   "END:VCARD", "BEGIN:VCARD", "VERSION:3.0", "FN:Ben", "END:VCARD"},
                  e);
}

std::string csvFile(const LineEnd& e) {
    // These are the same two contacts as in the cards, so one check serves both formats. Ben's
    // four commas leave his other columns present but empty.
    return joined({"Name,DOB,Mobile,City,Email", "Carol Doe,1980-02-03,+49 170 1234,Köln,carol@example.org", "Ben,,,,"},
                  e);
}

// UTF-8 text as UTF-16.
std::string utf16(const std::string& utf8, bool little, bool bom) {
    std::string out;
    // Writes one 16-bit unit in the chosen byte order. The mark 0xFEFF goes through it as well and
    // comes out as FF FE for little-endian and FE FF for big-endian.
    const auto unit = [&](unsigned u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += little ? std::string{lo, hi} : std::string{hi, lo};
    };
    if (bom) unit(0xFEFF);
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // The lead byte tells the length, and the mask below keeps its payload bits; each further
        // byte adds six. For ö, C3 B6: C3 & 1F is 3, and 3 << 6 | 36 gives F6. The input must be
        // valid UTF-8, as the bytes after the lead are read without a check.
        const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        unsigned cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        for (std::size_t k = 1; k < len; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += len;
        // Code points from 0x10000 up need two units. For U+1F600 the rest is F600: its upper ten
        // bits are 3D, giving D83D, and its lower ten are 200, giving DE00.
        if (cp >= 0x10000) {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unit(cp);
        }
    }
    return out;
}

struct Encoding {
    const char* name;
    // A plain function pointer is enough, since the lambdas in the table capture nothing and
    // convert to one.
    std::string (*encode)(const std::string&);
};

// The last two entries give no mark, so the importer has only the pattern of the bytes to tell the
// encoding and byte order by.
const Encoding kEncodings[] = {
    {"UTF-8", [](const std::string& s) { return s; }},
    {"UTF-8 with BOM", [](const std::string& s) { return "\xEF\xBB\xBF" + s; }},
    {"UTF-16LE with BOM", [](const std::string& s) { return utf16(s, true, true); }},
    {"UTF-16BE with BOM", [](const std::string& s) { return utf16(s, false, true); }},
    {"UTF-16LE without BOM", [](const std::string& s) { return utf16(s, true, false); }},
    {"UTF-16BE without BOM", [](const std::string& s) { return utf16(s, false, false); }},
};

enum class Path { Stream, File, Vdir };

// The extension matters only for Path::File. A stream has no name, and a vdir card is always
// written as a.vcf. The output streams are temporaries, closed at the end of their statements, so
// the bytes are on disk before the import opens the file.
exchange::Summary importAs(ExchangeFixture& f, Path path, const std::string& bytes, const char* extension) {
    switch (path) {
    case Path::Stream: return imported(f.target.table(), bytes);
    case Path::File: {
        const fs::path file = f.dir / (std::string("in") + extension);
        std::ofstream(file, std::ios::binary) << bytes;
        return exchange::importFile(f.target.table(), file, std::nullopt, options());
    }
    case Path::Vdir: {
        fs::create_directory(f.dir / "cards");
        std::ofstream(f.dir / "cards" / "a.vcf", std::ios::binary) << bytes;
        return exchange::importVdir(f.target.table(), f.dir / "cards", options());
    }
    }
    // Each enumerator returns inside the switch; this only gives the function a value on the path
    // after it.
    return {};
}

// Carol and Ben, as both files hold them, whatever their shape.
void expectCarolAndBen(ExchangeFixture& f, const exchange::Summary& s) {
    EXPECT_EQ(s.added, 2) << exchange::importReport(s);
    EXPECT_EQ(s.skippedCount, 0) << exchange::importReport(s);
    const Rows rows = f.target.rows();
    // ASSERT leaves this helper at once, before rows[1] could be read out of range, and it can be
    // used here only because the function returns void. The calling test itself goes on.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][kName], "Carol Doe");
    EXPECT_EQ(rows[0][kDob], "1980-02-03");
    EXPECT_EQ(rows[0][kMobile], "+49 170 1234");
    EXPECT_EQ(rows[0][kCity], "Köln");
    EXPECT_EQ(rows[0][kEmail], "carol@example.org");
    EXPECT_EQ(rows[1][kName], "Ben");
    // A CR left over from CR CR LF would show up at the end of a column, where it is easily missed
    // in printed output.
    for (const auto& row : rows)
        for (const std::string& column : row) EXPECT_EQ(column.find_first_of("\r\n"), std::string::npos) << column;
}

TEST(InputShapes, EveryLineEndAndEncodingOfACardFileComesIn) {
    for (const LineEnd& e : kLineEnds) {
        for (const Encoding& enc : kEncodings) {
            SCOPED_TRACE(std::string(e.name) + ", " + enc.name);
            // Each pair of line end and encoding needs an empty table: in a shared one the same
            // contacts would already be there, and the count of two added would not be a fair
            // check.
            ExchangeFixture f;
            expectCarolAndBen(f, importAs(f, Path::Stream, enc.encode(cards(e)), ".vcf"));
        }
    }
}

// No format is passed with the stream and the extension is not used there, so each shape must also
// be recognised as CSV from its content alone.
TEST(InputShapes, EveryLineEndAndEncodingOfACsvFileComesIn) {
    for (const LineEnd& e : kLineEnds) {
        for (const Encoding& enc : kEncodings) {
            SCOPED_TRACE(std::string(e.name) + ", " + enc.name);
            ExchangeFixture f;
            expectCarolAndBen(f, importAs(f, Path::Stream, enc.encode(csvFile(e)), ".csv"));
        }
    }
}

TEST(InputShapes, Utf16ComesInFromAFileAndAVdirCardToo) {
    const LineEnd& crlf = kLineEnds[1];
    for (const Encoding& enc : kEncodings) {
        SCOPED_TRACE(enc.name);
        {
            ExchangeFixture f;
            expectCarolAndBen(f, importAs(f, Path::File, enc.encode(cards(crlf)), ".vcf"));
        }
        {
            ExchangeFixture f;
            expectCarolAndBen(f, importAs(f, Path::File, enc.encode(csvFile(crlf)), ".csv"));
        }
        {
            ExchangeFixture f;
            expectCarolAndBen(f, importAs(f, Path::Vdir, enc.encode(cards(crlf)), ".vcf"));
        }
    }
}

// The lines cards and rows are told by, with each line end.
TEST(InputShapes, EveryEncodingOfAnAbookFileComesIn) {
    // The [format] section looks like an entry but holds no contact, so only section [0] may be
    // counted as added. The hex escapes are the UTF-8 bytes of ö.
    const std::string file = "# abook addressbook file\n\n[format]\nprogram=abook\nversion=0.6.1\n\n\n"
                             "[0]\nname=Carol Doe\nemail=carol@example.org\ncity=K\xC3\xB6ln\n";
    for (const Encoding& encoding : kEncodings) {
        SCOPED_TRACE(encoding.name);
        ExchangeFixture f;
        const exchange::Summary s = imported(f.target.table(), encoding.encode(file));
        EXPECT_EQ(s.added, 1) << exchange::importReport(s);
        const Rows rows = f.target.rows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][kName], "Carol Doe");
        EXPECT_EQ(rows[0][kCity], "K\xC3\xB6ln");
    }
}

TEST(InputShapes, LinesAreCountedTheSameWithEveryLineEnd) {
    for (const LineEnd& e : kLineEnds) {
        SCOPED_TRACE(e.name);
        std::istringstream cardText(joined({"BEGIN:VCARD", "FN:A", "END:VCARD", "BEGIN:VCARD", "FN:B", "END:VCARD"}, e));
        vcard::Reader cardReader(cardText);
        vcard::Card card;
        vcard::Skipped skippedCard;
        std::vector<long> lines;
        while (cardReader.next(card, skippedCard) == vcard::Reader::Result::Card) {
            lines.push_back(card.line);
            lines.push_back(card.properties.at(0).line);
        }
        EXPECT_EQ(lines, (std::vector<long>{1, 2, 4, 5}));
        EXPECT_EQ(cardReader.line(), 6);

        // A line end in quotes is kept as it is, and counted.
        const std::string quoted = e.ends[1 % e.ends.size()];
        // The quoted field opens on the second line and closes on the third. The end between them
        // is the one joined() takes for index 1, so the field must hold exactly that one.
        std::istringstream rowText(joined({"a,b", "\"q", "x\",c", "d,e"}, e));
        csv::Reader rowReader(rowText);
        std::vector<std::string> fields;
        csv::Skipped skippedRow;
        std::vector<std::vector<std::string>> rows;
        lines.clear();
        while (rowReader.next(fields, skippedRow) == csv::Reader::Result::Row) {
            rows.push_back(fields);
            lines.push_back(rowReader.line());
        }
        EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"a", "b"}, {"q" + quoted + "x", "c"}, {"d", "e"}}));
        EXPECT_EQ(lines, (std::vector<long>{1, 2, 4}));
    }
}

TEST(InputShapes, ALoneCrInAFileOfLfLinesIsACharacterOfItsValue) {
    // As other programs leave one in an address: the card stays whole.
    std::istringstream in("BEGIN:VCARD\nFN:A\nADR:;;;;;;UNITED\rKINGDOM\nEND:VCARD\n");
    vcard::Reader reader(in);
    vcard::Card card;
    vcard::Skipped skipped;
    ASSERT_EQ(reader.next(card, skipped), vcard::Reader::Result::Card) << skipped.why;
    // BEGIN and END are not among the properties, which leaves FN and ADR. Had the CR been taken
    // as a line end, KINGDOM would have become a line of its own and the address would have been
    // cut short.
    ASSERT_EQ(card.properties.size(), 2u);
    EXPECT_EQ(card.properties[1].value, ";;;;;;UNITED\rKINGDOM");
}

// A failure comes back as text instead of ending the test, so that the caller's comparison prints
// the reason the card was skipped.
std::string firstName(const std::string& text) {
    std::istringstream in(text);
    vcard::Reader reader(in);
    vcard::Card card;
    vcard::Skipped skipped;
    if (reader.next(card, skipped) != vcard::Reader::Result::Card) return "skipped: " + skipped.why;
    for (const vcard::Property& p : card.properties)
        if (p.name == "FN") return p.value;
    return "no FN";
}

TEST(InputShapes, LineEndsAndUnitsSplitByARefillReadTheSame) {
    // The input is decoded in 64 KiB reads: padding before the card puts each of its bytes,
    // in turn, first after a refill (CR CR | LF, CR | CR LF, a fold, half a surrogate pair).
    constexpr std::size_t kRead = 64 * 1024;
    const struct {
        const char* name;
        std::string end;
        bool utf16;
    } cases[] = {{"CR CR LF", "\r\r\n", false}, {"lone CR", "\r", false}, {"UTF-16LE, CRLF", "\r\n", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fold cuts Carol in two, and the name holds a two-byte and a four-byte UTF-8
        // character. The emoji becomes a surrogate pair in the UTF-16 case, which a refill can
        // then fall between.
        const std::string card = "BEGIN:VCARD" + c.end + "FN:Zoë 😀 Car" + c.end + " ol" + c.end + "END:VCARD" + c.end;
        const std::string encoded = c.utf16 ? utf16(card, true, false) : card;
        // At 0 the card's first byte comes right after the refill; at encoded.size() the whole
        // card ends exactly on it. In UTF-16 the division below rounds down, so 1 and 2 both give
        // 32767 units of padding, 65534 bytes, and the boundary falls between units.
        for (std::size_t at = 0; at <= encoded.size(); ++at) {
            // Lines of padding, so that the first of them tell the line ends.
            const std::size_t padUnits = (kRead - at) / (c.utf16 ? 2 : 1);
            std::string pad;
            while (pad.size() + 200 < padUnits) pad += "X-PAD:" + std::string(70, 'p') + c.end;
            // This last line brings the padding to the exact length. The loop adds at most 79
            // characters a turn, 6 + 70 + 3, and stops once no more than 200 are left, so more
            // than 120 remain here and the subtraction cannot go below zero.
            pad += "X-PAD:" + std::string(padUnits - pad.size() - 6 - c.end.size(), 'p') + c.end;
            const std::string text = (c.utf16 ? utf16(pad, true, false) : pad) + encoded;
            // The padding lines stand before BEGIN:VCARD and must be passed over without a skip
            // being reported, or firstName would return the reason for the skip instead of the
            // name.
            ASSERT_EQ(firstName(text), "Zoë 😀 Carol") << "byte " << at << " first after a refill";
        }
    }
}

TEST(InputShapes, BrokenUtf16BecomesReplacementCharacters) {
    // This is U+FFFD, the replacement character, in UTF-8.
    const std::string fffd = "\xEF\xBF\xBD";
    const struct {
        const char* name;
        std::string bytes;  // UTF-16LE after a byte-order mark
        std::string text;
    } cases[] = {
        {"a pair", "A\0\x3D\xD8\x00\xDE"s, "A😀"},
        {"a high surrogate alone", "A\0\x3D\xD8" "B\0"s, "A" + fffd + "B"},
        {"a low surrogate alone", "A\0\x00\xDE" "B\0"s, "A" + fffd + "B"},
        {"two high surrogates, then a low one", "\x3D\xD8\x3D\xD8\x00\xDE"s, fffd + "😀"},
        {"a high surrogate last", "A\0\x3D\xD8"s, "A" + fffd},
        {"an odd byte last", "A\0B"s, "A" + fffd},
    };
    // In this byte order 3D D8 is the high surrogate D83D and 00 DE the low one DE00. When two
    // high ones come in a row, only the first is replaced; the second must still pair with the low
    // one. A single byte left at the end counts as one broken character.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in("\xFF\xFE" + c.bytes);
        text::DecodedInput decoded(in, text::LineEndForm::AsRead);
        std::ostringstream out;
        out << decoded.stream().rdbuf();
        EXPECT_EQ(out.str(), c.text);
    }

    // In a card: the contact still comes in, the broken character replaced.
    ExchangeFixture f;
    // The broken bytes, a lone high surrogate and one odd byte, come after END:VCARD, so the name
    // must arrive unharmed and the contact must still be added.
    const exchange::Summary s =
        imported(f.target.table(), utf16("BEGIN:VCARD\r\nFN:Zoë\r\nEND:VCARD\r\n", true, true) + "\x3D\xD8" "B"s);
    EXPECT_EQ(s.added, 1) << exchange::importReport(s);
    EXPECT_EQ(f.target.rows().at(0)[kName], "Zoë");
}

TEST(InputShapes, BinaryDataIsStillRefused) {
    // The s suffix keeps the NUL bytes in these strings; as C strings they would end at the first
    // one. The UTF-32 mark begins with the same FF FE as the UTF-16LE mark, so read that way the
    // text has a NUL after each letter.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"NULs after a card's first line", "BEGIN:VCARD\r\n\0\0\0\x01\x02"s},
        {"a picture", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0"s},
        {"UTF-32 without a byte-order mark", "B\0\0\0E\0\0\0G\0\0\0I\0\0\0N\0\0\0"s},
        {"UTF-32 with its byte-order mark", "\xFF\xFE\0\0B\0\0\0E\0\0\0G\0\0\0I\0\0\0N\0\0\0"s},
        {"UTF-16 of NUL characters", "\xFF\xFE" "B\0\0\0\0\0\0\0"s},
        {"small numbers", "\x01\0\x02\0\x03\0\x04\0"s},
    };
    for (const auto& c : cases) {
        // Each input is tried with the format left open and again with CSV forced, since naming a
        // format must not get binary data past the check. The message has to be the same both
        // times.
        for (const std::optional<exchange::Format> format :
             {std::optional<exchange::Format>{}, std::optional{exchange::Format::Csv}}) {
            SCOPED_TRACE(std::string(c.name) + (format ? ", read as CSV" : ""));
            ExchangeFixture f;
            try {
                imported(f.target.table(), c.bytes, format);
                ADD_FAILURE() << "not refused";
            } catch (const exchange::Error& e) {
                EXPECT_STREQ(e.what(), "it is neither a vCard file nor a CSV file (binary data)");
            }
            EXPECT_EQ(f.target.table().rowCount(), 0);
        }
    }
}

// Bytes made as they are read: a row of `rowBytes` bytes of `fill` between two ordinary ones.
class GeneratedFile : public std::streambuf {
public:
    // The first part is served straight from before_, so the read pointers point into this
    // object's own string and it must stay where it is while a stream reads from it.
    GeneratedFile(std::string before, char fill, std::size_t rowBytes, std::string after)
        : before_(std::move(before)), after_(std::move(after)), fill_(fill), left_(rowBytes) {
        setg(before_.data(), before_.data(), before_.data() + before_.size());
    }

protected:
    // The stream calls this when its buffer is used up. It hands out the fill in pieces of at most
    // 64 KiB, then the closing text once, then end of file. The 96 MiB field thus passes in 1536
    // pieces and is never held whole here.
    int_type underflow() override {
        if (left_ > 0) {
            chunk_.assign(std::min<std::size_t>(left_, 64 * 1024), fill_);
            left_ -= chunk_.size();
        } else if (!afterGiven_) {
            afterGiven_ = true;
            chunk_ = after_;
        } else {
            return traits_type::eof();
        }
        setg(chunk_.data(), chunk_.data(), chunk_.data() + chunk_.size());
        // The conversion keeps a byte such as 0xFF from being taken for end of file. The closing
        // text must not be empty, as its first character is returned here.
        return traits_type::to_int_type(chunk_[0]);
    }

private:
    std::string before_, after_, chunk_;
    char fill_;
    std::size_t left_;
    bool afterGiven_ = false;
};

// Under AddressSanitizer freed memory waits in quarantine, so the peak says nothing of what
// the reader keeps; the plain build checks it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPeakTellsWhatIsKept = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The sanitizer check is nested in a block of its own because a preprocessor without __has_feature
// could not parse the call, even behind a defined() in the same condition.
constexpr bool kPeakTellsWhatIsKept = false;
#else
constexpr bool kPeakTellsWhatIsKept = true;
#endif
#else
constexpr bool kPeakTellsWhatIsKept = true;
#endif

// Linux gives ru_maxrss in KiB. It is the highest mark of the whole process so far and never
// falls, so a difference shows only growth beyond what an earlier case or test already reached.
long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(InputShapes, ACsvRowPastALimitIsPassedOverWithItsLine) {
    const std::string header = "Name,City\r\n";
    const struct {
        const char* name;
        std::string before;  // the big row's start
        char fill;
        std::size_t bytes;
        std::string after;  // its end
        std::string why;
    } cases[] = {
        {"40 MB of commas", "Ann,Rome\r\nBig,", ',', 40'000'000, "\r\n", "the row has more than 4096 fields"},
        {"a field over 1 MiB", "Ann,Rome\r\nBig,", 'x', csv::kMaxFieldBytes + 1, "\r\n", "a field runs over 1 MiB"},
        {"a quoted field of 96 MiB", "Ann,Rome\r\nBig,\"", 'x', 96 << 20, "\"\r\n", "a field runs over 1 MiB"},
        {"a quoted field of lines", "Ann,Rome\r\nBig,\"", '\n', 4 << 20, "\"\r\n", "a field runs over 1 MiB"},
        {"a row over 16 MiB", "Ann,Rome\r\n", ',', 0, "", "the row runs over 16 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string before = header + c.before;
        if (c.bytes == 0) {  // seventeen fields of a MiB less a byte
            // With its comma, each field makes exactly 1 MiB, so no field passes its own limit and
            // seventeen are far below the limit on fields. Only the 16 MiB limit of the row is
            // left to be passed.
            const std::string field(csv::kMaxFieldBytes - 1, 'y');
            for (int i = 0; i < 17; ++i) before += field + ",";
        }
        // The blank line and Carl's row come after the big one to show that the reader finds its
        // true end and goes on from there.
        GeneratedFile file(before, c.fill, c.bytes, c.after + "\r\n\r\nCarl,Oslo\r\n");
        std::istream in(&file);
        ExchangeFixture f;
        // Taken after the fixture and the text are built, so that their memory, 17 MiB in the last
        // case, is not charged to the reader.
        const long peakBefore = peakKiB();
        const exchange::Summary s = exchange::importContacts(f.target.table(), in, exchange::Format::Csv, options());
        // A row's limit and a read or two: far from what the row would take held whole.
        if (kPeakTellsWhatIsKept) {
            EXPECT_LT(peakKiB() - peakBefore, 48 * 1024) << "KiB more at the peak";
        }
        EXPECT_EQ(s.added, 2) << exchange::importReport(s);
        ASSERT_EQ(s.skippedCount, 1) << exchange::importReport(s);
        EXPECT_EQ(s.skipped[0].where.line, 3);
        EXPECT_EQ(s.skipped[0].why, c.why);
        const Rows rows = f.target.rows();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0][kName], "Ann");
        EXPECT_EQ(rows[1][kName], "Carl");
        EXPECT_EQ(rows[1][kCity], "Oslo");
    }
}

TEST(InputShapes, ACsvRowAtTheLimitsStillComesIn) {
    // This gives two fields, and the loop adds one for each i from 2 up to kMaxFields - 1, which
    // makes kMaxFields in all. Both limits are inclusive: one byte more in a field is refused in
    // the test above.
    std::string row = "Ann," + std::string(csv::kMaxFieldBytes, 'x');
    for (std::size_t i = 2; i < csv::kMaxFields; ++i) row += ",";
    std::istringstream in(row + "\nB\n");
    csv::Reader reader(in);
    std::vector<std::string> fields;
    csv::Skipped skipped;
    ASSERT_EQ(reader.next(fields, skipped), csv::Reader::Result::Row) << skipped.why;
    EXPECT_EQ(fields.size(), csv::kMaxFields);
    EXPECT_EQ(fields[1].size(), csv::kMaxFieldBytes);
    EXPECT_EQ(reader.next(fields, skipped), csv::Reader::Result::Row);
    // The second row shows that the reader is in step again after the full-size one.
    EXPECT_EQ(reader.line(), 2);
}

TEST(InputShapes, ACsvHeaderPastALimitEndsTheImport) {
    ExchangeFixture f;
    const exchange::Summary s =
        imported(f.target.table(), "Name," + std::string(csv::kMaxFieldBytes + 1, 'h') + "\nAnn\n", exchange::Format::Csv);
    EXPECT_EQ(s.added, 0);
    ASSERT_EQ(s.skippedCount, 1);
    EXPECT_EQ(s.skipped[0].where.line, 1);
    EXPECT_EQ(s.skipped[0].why, "a field runs over 1 MiB; it is the first row, so the rest of the file was passed over");
}

}  // namespace
}  // namespace exchange_tests
