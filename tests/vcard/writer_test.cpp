// The writer, and writing then reading back awkward values.

#include "common/text/utf8.h"
#include "tests/vcard/read_all.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>

namespace {

// Cuts the text at each CRLF and returns the pieces without it. A lone CR or LF stays inside its
// piece. Text after the last CRLF is not returned but fails the test at line level, and the caller
// goes on; an empty text gives an empty list and passes.
std::vector<std::string> physicalLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t crlf = text.find("\r\n", start);
        if (crlf == std::string::npos) {
            EXPECT_EQ(start, text.size()) << "the text ends with CRLF";
            return lines;
        }
        lines.push_back(text.substr(start, crlf - start));
        start = crlf + 2;
    }
}

// The first card of `text`, when the reader gives one.
std::optional<vcard::Card> firstCardOf(const std::string& text) {
    std::istringstream in(text);
    vcard::Reader reader(in);
    vcard::Card card;
    vcard::Skipped skipped;
    // Any result other than a card becomes nullopt, a skipped card as well as the end of the text,
    // so callers assert on the optional before they look inside.
    if (reader.next(card, skipped) != vcard::Reader::Result::Card) return std::nullopt;
    return card;
}

// property() writes the value as it is given: the caller escapes it first, which is why the bare
// semicolons of ";;Main" survive while the comma of the name has its backslash from escape().
TEST(Writer, WritesACard) {
    std::ostringstream out;
    vcard::Writer w(out, vcard::Version::V4);
    w.begin();
    w.property("FN", {}, vcard::escape("Doe, Jane"));
    // Empty components keep their place: five components always give four semicolons, so the empty
    // last one shows as a trailing semicolon.
    w.property("N", {}, vcard::joinComponents({"Doe", "Jane", "", "Dr.", ""}));
    // Several values of one parameter are joined by bare commas. A single value that itself holds
    // a comma, such as "a,b" in the next call, is put in quotes instead, or it would read as two
    // values; a semicolon or colon asks for quotes too.
    w.property("TEL", {{"TYPE", {"cell", "voice"}}, {"PREF", {"1"}}}, "+49 170 1");
    w.property("ADR", {{"LABEL", {"Main St. 4; Apt 2"}}, {"X-URL", {"http://x"}}, {"X-L", {"a,b"}}}, ";;Main");
    w.property("item1.X-ABLABEL", {}, "Mum");
    w.end();
    EXPECT_EQ(out.str(),
              "BEGIN:VCARD\r\n"
              "VERSION:4.0\r\n"
              "FN:Doe\\, Jane\r\n"
              "N:Doe;Jane;;Dr.;\r\n"
              "TEL;TYPE=cell,voice;PREF=1:+49 170 1\r\n"
              "ADR;LABEL=\"Main St. 4; Apt 2\";X-URL=\"http://x\";X-L=\"a,b\":;;Main\r\n"
              "item1.X-ABLABEL:Mum\r\n"
              "END:VCARD\r\n");
}

TEST(Writer, Version3) {
    std::ostringstream out;
    vcard::Writer w(out, vcard::Version::V3);
    w.begin();
    w.end();
    EXPECT_EQ(out.str(), "BEGIN:VCARD\r\nVERSION:3.0\r\nEND:VCARD\r\n");
}

// A raw line break in a value would start a new property. LF, CRLF and a lone CR each become one
// backslash-n, so the CRLF here does not count twice. In a parameter value the break becomes a
// blank and the double quotes are dropped, as a quote there would end the quoted text early.
TEST(Writer, NothingBreaksALine) {
    std::ostringstream out;
    vcard::Writer w(out, vcard::Version::V4);
    w.property("NOTE", {{"X-P", {"say \"hi\"\nthere"}}}, "raw\nnew\r\nlines\r");
    EXPECT_EQ(out.str(), "NOTE;X-P=say hi there:raw\\nnew\\nlines\\n\r\n");
}

// Names lose the characters that would end them, so "X-A;B:C" comes out as X-ABC and TY"PE as
// TYPE. A parameter whose name is then empty goes, as do CHARSET and the two text encodings, in
// either case of letters; ENCODING=b stays, since it says that the value is base64.
TEST(Writer, LeavesOutWhatWouldBreakTheCard) {
    std::ostringstream out;
    vcard::Writer w(out, vcard::Version::V3);
    // Parameters as a card read from a 2.1 file has them: its value is decoded UTF-8 by now.
    w.property("X-A;B:C",
               {{"CHARSET", {"ISO-8859-1"}}, {"ENCODING", {"QUOTED-PRINTABLE"}}, {"encoding", {"8bit"}},
                {"ENCODING", {"b"}}, {"TY\"PE", {"x"}}, {"", {"y"}}, {";", {"z"}}},
               "ends with =");
    // These three names frame a card, and the writer puts them out itself. They are refused in any
    // mix of cases and behind a group prefix too, or a value could close the card early or give it
    // a second version.
    w.property("END", {}, "VCARD");
    w.property("item1.version", {}, "2.1");
    w.property("Begin", {}, "VCARD");
    // Neither byte of this name may stand in a property name, so nothing is left of it and the
    // whole property is dropped.
    w.property("\xC3\xBC", {}, "no name left");
    w.property("item2.X-ABLabel", {}, "Mum");
    EXPECT_EQ(out.str(), "X-ABC;ENCODING=b;TYPE=x:ends with =\r\nitem2.X-ABLabel:Mum\r\n");
}

// The limit counts the leading blank of a continuation line: 5 octets of "NOTE:" and 70 of the
// value make 75, then a blank and 74 more, then a blank and the last 56, which adds up to 200.
TEST(Writer, FoldsAt75Octets) {
    std::string value(200, 'a');
    std::ostringstream out;
    vcard::Writer w(out, vcard::Version::V4);
    w.property("NOTE", {}, value);
    std::vector<std::string> lines = physicalLines(out.str());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "NOTE:" + std::string(70, 'a'));
    EXPECT_EQ(lines[1], " " + std::string(74, 'a'));
    EXPECT_EQ(lines[2], " " + std::string(56, 'a'));
}

// The limit is inclusive: 5 and 70 octets fill the line exactly, and a fold here would leave a
// continuation line with nothing but its blank.
TEST(Writer, ExactlyOneLineIsNotFolded) {
    std::ostringstream out;
    vcard::Writer w(out, vcard::Version::V4);
    w.property("NOTE", {}, std::string(70, 'b'));
    EXPECT_EQ(out.str(), "NOTE:" + std::string(70, 'b') + "\r\n");
}

TEST(Writer, FoldsWithoutSplittingACharacter) {
    // Two-, three- and four-byte characters, in runs that put a character across each fold.
    const std::string texts[] = {
        "Привет, мир! Это очень длинная строка на русском языке, чтобы её сложить несколько раз.",
        "東京都千代田区千代田一丁目一番一号、皇居の近くにある非常に長い住所の例です。さらに続きます。",
        "x😀😃😄😁😆😅🤣😂🙂🙃😉😊😇🥰😍🤩😘😗😚😙😋😛😜🤪😝🤑🤗🤭",
    };
    for (const std::string& text : texts) {
        // Each extra X in the name moves the text by one byte. A character has at most four bytes,
        // so four shifts try each place in it where the 75th octet can fall.
        for (int shift = 0; shift < 4; ++shift) {
            std::ostringstream out;
            vcard::Writer w(out, vcard::Version::V4);
            w.property("NOTE" + std::string(shift, 'X'), {}, text);
            std::vector<std::string> lines = physicalLines(out.str());
            ASSERT_GT(lines.size(), 1u);
            std::string unfolded;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                EXPECT_LE(lines[i].size(), 75u);
                std::string body = lines[i];
                if (i) {
                    ASSERT_EQ(body[0], ' ');
                    // Just one blank goes, the one that the fold added; a blank of the text that
                    // happens to follow it must stay, or the joined text would differ.
                    body.erase(0, 1);
                }
                if (i + 1 < lines.size()) {
                    // A fold that would land in a four-byte character moves back by up to three
                    // bytes, so 75 becomes 72 at the least. The last line is exempt, as it holds
                    // whatever is left.
                    EXPECT_GE(lines[i].size(), 72u) << "a fold backs off at most three bytes";
                }
                // Each line is checked by itself: the joined text would be valid even if a
                // character had been split over two lines.
                EXPECT_TRUE(::text::isUtf8(body)) << lines[i];
                unfolded += body;
            }
            EXPECT_EQ(unfolded, "NOTE" + std::string(shift, 'X') + ":" + text);
        }
    }
}

TEST(Writer, ATextOrStructuredPropertyIsWrittenAsItsEscapedValue) {
    // Long ones too: their lines are folded where they are made.
    const std::string texts[] = {"",
                                 "plain",
                                 "a,b;c\\d",
                                 "line\r\nbreaks\rand\nmore\r",
                                 "\\\\,,;;",
                                 std::string(80, 'x') + ";" + std::string(80, ','),
                                 "Привет, мир; " + std::string(70, 'y') + "東京都\r\n"};
    // One value needs quotes and CHARSET is left out, so the direct calls must follow the same
    // parameter rules as property().
    const std::vector<vcard::Parameter> parameters{{"TYPE", {"home", "a:b"}}, {"CHARSET", {"UTF-8"}}};
    for (const std::string& text : texts) {
        // Each pair of calls goes to both writers, and the streams are compared byte for byte,
        // folds included. A change to the escaping or folding of one path without the other shows
        // up here.
        std::ostringstream direct, escaped;
        vcard::Writer d(direct, vcard::Version::V4), e(escaped, vcard::Version::V4);
        d.textProperty("item1.NOTE", parameters, text);
        e.property("item1.NOTE", parameters, vcard::escape(text));
        // Empty, long and short components stand side by side, so the separators between them
        // count towards the folds as well.
        d.structuredProperty("ADR", {"", text, "x", text});
        e.property("ADR", {}, vcard::joinComponents({"", text, "x", text}));
        EXPECT_EQ(direct.str(), escaped.str()) << text;
    }
}

TEST(Writer, ACardGoesOutWholeAtItsEndAndAPropertyOutsideOneAtOnce) {
    std::ostringstream out;
    vcard::Writer w(out, vcard::Version::V3);
    w.property("X-ALONE", {}, "1");
    EXPECT_EQ(out.str(), "X-ALONE:1\r\n");
    w.begin();
    w.textProperty("FN", {}, "A");
    // The open card is held back by the writer: the stream still shows just the lone property
    // until end() is called.
    EXPECT_EQ(out.str(), "X-ALONE:1\r\n");
    w.end();
    // A second card from the same writer shows that end() empties what was held; otherwise the
    // first card would go out twice.
    w.begin();
    w.textProperty("FN", {}, "B");
    w.end();
    EXPECT_EQ(out.str(), "X-ALONE:1\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\nEND:VCARD\r\n"
                         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:B\r\nEND:VCARD\r\n");
    std::ostringstream open;
    {
        // The inner block destroys the writer while its stream still lives. That is what sends out
        // the held lines, without an END line since end() was never called.
        vcard::Writer left(open, vcard::Version::V4);
        left.begin();
        left.textProperty("FN", {}, "C");
    }
    EXPECT_EQ(open.str(), "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:C\r\n");  // what a card left open held is not lost
}

TEST(Escape, EscapesText) {
    // The colon needs no backslash in a value, and CRLF gives one backslash-n, not two.
    EXPECT_EQ(vcard::escape("a\\b,c;d\ne\r\nf:g"), "a\\\\b\\,c\\;d\\ne\\nf:g");
    EXPECT_EQ(vcard::escape(""), "");
    // Separators between components stay bare and those within one are escaped, which lets
    // components() take the parts apart again.
    EXPECT_EQ(vcard::joinComponents({"a;b", "c,d", "", "e\\"}), "a\\;b;c\\,d;;e\\\\");
    EXPECT_EQ(vcard::joinComponents({}), "");
}

TEST(RoundTrip, AwkwardValuesComeBack) {
    const std::vector<std::string> values = {
        "plain",
        "comma, and; semicolon",
        "back\\slash \\n not a new line \\",
        "new\nlines\n\nand an empty one",
        "colon: here",
        std::string("trailing space "),
        " leading space",
        "",
        "Ünïcödé — ünd „Anführungszeichen“ – " + std::string(40, 'x'),
        "Длинный текст на русском языке, который обязательно будет сложен на несколько строк, "
        "потому что он намного длиннее семидесяти пяти октетов.",
        "長い日本語のテキストは七十五オクテットを超えるので、折り返されても文字が分断されないことを確かめます。",
        "😀 emoji 😃 runs 😄 that 😁 fold 😆 over 😅 many 🤣 lines 😂 of 🙂 text 🙃 😉 😊 😇 🥰 😍 🤩 😘",
        std::string(300, ';') + std::string(300, ','),
    };
    for (vcard::Version version : {vcard::Version::V3, vcard::Version::V4}) {
        std::ostringstream out;
        vcard::Writer w(out, version);
        // All cards of one version go into a single stream, so a value that broke its card would
        // also disturb the cards after it.
        for (const std::string& v : values) {
            w.begin();
            w.property("NOTE", {}, vcard::escape(v));
            // The same awkward value stands on both sides of "given", so an unescaped semicolon
            // would shift the parts. The label is cut at 40 bytes, not characters: in the Japanese
            // value that is 13 characters of three bytes and one stray byte, and it must come back
            // unchanged.
            w.property("N", {{"X-LABEL", {v.substr(0, 40)}}}, vcard::joinComponents({v, "given", v}));
            w.property("item7.X-ABLABEL", {}, vcard::escape(v));
            w.end();
        }
        std::istringstream in(out.str());
        vcard::Reader reader(in);
        // One card object is reused for every read; the check for exactly three properties would
        // fail if those of the card before were still in it.
        vcard::Card card;
        vcard::Skipped skipped;
        for (const std::string& v : values) {
            SCOPED_TRACE(v);
            ASSERT_EQ(reader.next(card, skipped), vcard::Reader::Result::Card);
            EXPECT_EQ(card.version, version == vcard::Version::V4 ? "4.0" : "3.0");
            ASSERT_EQ(card.properties.size(), 3u);
            EXPECT_EQ(card.properties[0].name, "NOTE");
            // The reader leaves values escaped, because a structured one must be split before its
            // backslashes are removed. The caller picks unescape() for plain text or components()
            // for parts.
            EXPECT_EQ(vcard::unescape(card.properties[0].value), v);
            EXPECT_EQ(card.properties[1].name, "N");
            EXPECT_EQ(vcard::components(card.properties[1].value), (std::vector<std::string>{v, "given", v}));
            std::string label = v.substr(0, 40);
            std::replace(label.begin(), label.end(), '\n', ' ');  // a parameter value holds no line break
            // Parameter names are looked up without regard to case: it was written as X-LABEL.
            EXPECT_EQ(card.properties[1].parameter("x-label"), label);
            EXPECT_EQ(card.properties[2].group, "item7");
            EXPECT_EQ(card.properties[2].name, "X-ABLABEL");
            EXPECT_EQ(vcard::unescape(card.properties[2].value), v);
        }
        EXPECT_EQ(reader.next(card, skipped), vcard::Reader::Result::End);
    }
}

// A text ENCODING that reads back as quoted-printable once its quotes and blanks are gone
// would make the reader join the next line onto a value ending in "=".
TEST(RoundTrip, AnEncodingLeftOutAsItWouldBeReadIsLeftOut) {
    // The first three come down to quoted-printable once quotes go and the line break turns into a
    // blank; the last is 8bit behind a blank. A comparison with the raw text would miss all four.
    for (const std::string encoding : {"QUOTED-PRINTABLE\"\"\"", "\"quoted-printable\"", "QUOTED-PRINTABLE\n", " 8bit"}) {
        SCOPED_TRACE(encoding);
        std::ostringstream out;
        vcard::Writer w(out, vcard::Version::V3);
        w.begin();
        w.property("N", {{"ENCODING", {encoding}}}, "M\xC3\xBCller;J\xC3\xBCrgen;;=");
        w.property("FN", {}, "J\xC3\xBCrgen M\xC3\xBCller");
        w.end();
        const std::optional<vcard::Card> card = firstCardOf(out.str());
        ASSERT_TRUE(card) << "the written card reads back";
        // A count of one would mean that the "=" at the end of N had pulled the FN line into its
        // value.
        ASSERT_EQ(card->properties.size(), 2u) << out.str();
        EXPECT_EQ(card->properties[0].value, "M\xC3\xBCller;J\xC3\xBCrgen;;=");
        EXPECT_EQ(card->properties[1].name, "FN");
    }
}

TEST(RoundTrip, ParameterValuesComeBack) {
    std::ostringstream out;
    vcard::Writer w(out, vcard::Version::V4);
    w.begin();
    w.property("ADR",
               {{"LABEL", {"Main St. 4; Apt 2, back: door"}}, {"TYPE", {"home", "pref"}},
                {"GEO", {"geo:52.5,13.4"}}},
               ";;Main St. 4;Berlin;;10115;Germany");
    w.end();
    const std::optional<vcard::Card> card = firstCardOf(out.str());
    ASSERT_TRUE(card) << "the written card reads back";
    ASSERT_EQ(card->properties.size(), 1u);
    const vcard::Property& adr = card->properties[0];
    // The quotes are gone after reading, and the comma, semicolon and colon inside them split
    // nothing.
    EXPECT_EQ(adr.parameter("LABEL"), "Main St. 4; Apt 2, back: door");
    EXPECT_EQ(adr.parameter("GEO"), "geo:52.5,13.4");
    EXPECT_TRUE(adr.hasType("home"));
    // Both values of the one TYPE parameter are found, whatever the case of the letters: "pref"
    // was written.
    EXPECT_TRUE(adr.hasType("PREF"));
    EXPECT_EQ(adr.value, ";;Main St. 4;Berlin;;10115;Germany");
}

}  // namespace
