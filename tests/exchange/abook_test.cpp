// abook's own address book file: told by its header, what each field fills, what is kept
// with the contact and written back by a vCard export, and what the summary says.

#include "tests/exchange/exchange_fixture.h"

#include "common/data/contact_table.h"
#include "exchange/exchange.h"
#include "exchange/files.h"
#include "exchange/summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace exchange_tests {
namespace {

const std::string kHeader = "# abook addressbook file\n\n[format]\nprogram=abook\nversion=0.6.1\n\n";

// One import and what must come of it. The rows and the lists of names are compared whole, so a
// field that turns up where it is not listed fails the case just as a missing one does.
struct AbookFile {
    const char* name;
    std::string text;
    Rows stored;  // RecNo .. Category
    // Each name is expected with a total of exactly 1. The second file has two fax fields and
    // still a total of 1, because the fax of Fax Only became its phone and is not counted as kept.
    std::vector<std::string> kept;     // kept with the card, not shown
    std::vector<std::string> notKept;  // lost
    // A passed-over entry takes no RecNo: in the third file Has One is the third entry but is
    // stored as 2.
    std::vector<std::string> skipped;  // why, in order
};

// RecNo, Name, DOB, Age, Sex, Phone, Mobile, Address, City, Country, Email, Webpage, Category
const AbookFile kFiles[] = {
    {"every field, three e-mails, escapes abook keeps from a vCard, a field of one's own",
     kHeader + "[0]\nname=Jane Roe\nemail=jane@example.org,jr@example.com, third@example.net\n"
               "address=1 Main St\\nBack door\naddress2=Flat 2\ncity=Springfield\nstate=IL\nzip=62701\ncountry=USA\n"
               "phone=+1 555 0100\nworkphone=+1 555 0101\nfax=+1 555 0103\nmobile=+1 555 0102\nnick=janie\n"
               "url=http://example.org/jane\nnotes=likes tea\\, not coffee\nanniversary=1985-04-12\n"
               "birth_place=Peoria\n",
     {{"1", "Jane Roe", "1985-04-12", "41", "", "+1 555 0100", "+1 555 0102", "1 Main St\nBack door\nFlat 2",
       "Springfield", "USA", "jane@example.org", "example.org/jane", ""}},
     {"email", "workphone", "fax", "state", "zip", "nick", "notes", "birth_place"},
     {},
     {}},
    {"the work phone is the phone when there is no other; a fax alone too; a year-less birthday",
     kHeader + "[0]\nname=Work Only\nworkphone=030 1\nfax=030 2\nanniversary=--02-29\n\n"
               "[1]\nname=Fax Only\nfax=030 3\n",
     {{"1", "Work Only", "1604-02-29", "", "", "030 1", "", "", "", "", "", "No Webpage", ""},
      {"2", "Fax Only", "", "", "", "030 3", "", "", "", "", "", "No Webpage", ""}},
     {"fax"},
     {},
     {}},
    {"an entry without a name is named by its nick; one with nothing to name it by is passed over; the next one comes",
     kHeader + "[0]\nemail=nobody@example.org\nnick=nemo\n\n[1]\nname=  \n\n[2]\nname=Has One\n",
     {{"1", "nemo", "", "", "", "", "", "", "", "", "nobody@example.org", "No Webpage", ""},
      {"2", "Has One", "", "", "", "", "", "", "", "", "", "No Webpage", ""}},
     {"nick"},
     {},
     {"no name"}},
    {"odd bytes: a byte-order mark, CRLF, Latin-1, a control character, blanks and capitals in names, "
     "a field twice, a line without '=', an entry named by a word",
     "\xEF\xBB\xBF# abook addressbook file\r\n\r\n[format]\r\nprogram=abook\r\n\r\n[0]\r\n"
     "name=J\xFCrgen M\xFCller\r\n  Phone = 030\x01 1234\r\nname=Second Name\r\nnot a field\r\n"
     "#email=commented@example.org\r\ncity=K\xC3\xB6ln\r\n\r\n[friend]\r\nname=Word Section\r\n",
     {{"1", "Second Name", "", "", "", " 030 1234", "", "", "K\xC3\xB6ln", "", "", "No Webpage", ""},
      {"2", "Word Section", "", "", "", "", "", "", "", "", "", "No Webpage", ""}},
     {},
     {},
     {}},
    {"an older file's address lines, an anniversary that is no date, a field no card can name",
     kHeader + "[0]\nname=Old Style\naddress_lines=Line one, Line two\nanniversary=next spring\nmy.field=x\n",
     {{"1", "Old Style", "", "", "", "", "", "Line one\nLine two", "", "", "", "No Webpage", ""}},
     {"anniversary (not a date)"},
     {"my.field (a name no card can carry)"},
     {}},
    {"a value over 1 MiB is passed over with its line; a field name over 64 KiB passes its entry over",
     kHeader + "[0]\nname=Long Notes\nnotes=" + std::string((1 << 20) + 1, 'n') + "\nphone=1\n\n[1]\nname=Long Name\n" +
         std::string(64 * 1024 + 1, 'k') + "=v\n\n[2]\nname=After\n",
     {{"1", "Long Notes", "", "", "", "1", "", "", "", "", "", "No Webpage", ""},
      {"2", "After", "", "", "", "", "", "", "", "", "", "No Webpage", ""}},
     {},
     {"notes (a value over 1 MiB on line 9)"},
     {"line 14: the field name runs over 64 KiB"}},
};

class AbookFiles : public ::testing::TestWithParam<AbookFile> {};

// No format is passed, so the import has to tell it from the text. The target starts empty, so an
// entry ends up either as a new row or among the skipped. Ages are those of the fixture's year:
// 1985-04-12 gives 2026 - 1985 = 41, while the year-less --02-29 is stored under the year 1604 and
// has no age.
TEST_P(AbookFiles, FillTheColumnsKeepTheRestAndSaySo) {
    const AbookFile& file = GetParam();
    ExchangeFixture f;
    const exchange::Summary summary = imported(f.target.table(), file.text);
    const std::string report = exchange::importReport(summary);
    EXPECT_EQ(f.target.rows(), file.stored) << report;
    std::map<std::string, long> kept, lost;
    // Listing a name sets its total to 1 and does not count it up, so listing it twice would still
    // expect 1.
    for (const std::string& what : file.kept) kept[what] = 1;
    for (const std::string& what : file.notKept) lost[what] = 1;
    EXPECT_EQ(summary.keptTotals, kept) << report;
    EXPECT_EQ(summary.notKeptTotals, lost) << report;
    std::vector<std::string> skipped;
    for (const exchange::SkippedContact& s : summary.skipped) skipped.push_back(s.why);
    EXPECT_EQ(skipped, file.skipped) << report;
    // Skipped entries count as read: the third file has two rows stored and one entry skipped, so
    // read must be 3.
    EXPECT_EQ(summary.read, static_cast<long>(file.stored.size() + file.skipped.size())) << report;
}

// Test names may hold only letters, digits and underscores, so a case goes by its index from 0 and
// not by its description: file2 is the third entry of kFiles.
INSTANTIATE_TEST_SUITE_P(Shapes, AbookFiles, ::testing::ValuesIn(kFiles), [](const auto& info) {
    return "file" + std::to_string(info.index);
});

TEST(AbookFile, SummarySaysTheEntrysLine) {
    ExchangeFixture f;
    const exchange::Summary summary = imported(f.target.table(), kFiles[2].text);
    ASSERT_EQ(summary.skipped.size(), 1u);
    EXPECT_EQ(summary.skipped[0].where.line, 11);
}

TEST(AbookFile, AnEntryOver16MiBIsPassedOverAndTheNextComes) {
    std::string text = kHeader + "[0]\nname=Huge\n";
    // Each value is 1,048,560 bytes, 16 short of 1 MiB, so none meets the limit on a single value.
    // Sixteen of them make 16,776,960 bytes, 256 under 16 MiB, and the seventeenth takes the entry
    // over.
    const std::string mib((1 << 20) - 16, 'x');
    for (int i = 0; i < 17; ++i) text += "custom" + std::to_string(i) + "=" + mib + "\n";
    text += "\n[1]\nname=Small\n";
    ExchangeFixture f;
    const exchange::Summary summary = imported(f.target.table(), text);
    ASSERT_EQ(summary.skipped.size(), 1u);
    EXPECT_EQ(summary.skipped[0].why, "its values run over 16 MiB");
    EXPECT_EQ(summary.skipped[0].where.line, 7);
    EXPECT_EQ(summary.added, 1);
}

// Numbered sections with abook's field names are not enough, and neither is some other comment at
// the top. Both texts go to the same target, so the last check shows that neither left a row.
TEST(AbookFile, WithoutItsHeaderIsNoAbookFile) {
    ExchangeFixture f;
    EXPECT_THROW(imported(f.target.table(), "[0]\nname=No Header\nemail=x@example.org\n"), exchange::Error);
    EXPECT_THROW(imported(f.target.table(), "# a comment\n[contacts]\nname=Other\n"), exchange::Error);
    EXPECT_TRUE(f.target.rows().empty());
}

TEST(AbookFile, AFormatGivenIsReadAsThatFormat) {
    ExchangeFixture f;
    // The format given by the caller wins over the header in the text: the import throws and does
    // not fall back to reading the file as abook's.
    EXPECT_THROW(imported(f.target.table(), kHeader + "[0]\nname=Told CSV\n", exchange::Format::Csv), exchange::Error);
    EXPECT_TRUE(f.target.rows().empty());
}

// Cuts the text at each CRLF and leaves the line ends out. What follows the last CRLF is dropped:
// A CRLF B CRLF C gives A and B. Folded lines are not joined, so a line to be looked for must be
// one that the export writes in one piece.
std::vector<std::string> linesOf(const std::string& card) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = card.find("\r\n", start)) != std::string::npos; start = end + 2)
        out.push_back(card.substr(start, end - start));
    return out;
}

// Compares whole lines, so TEL;TYPE=home:555 1 is not found in a card that says
// TEL;TYPE=home,voice:555 1.
bool holds(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// What no column holds goes out as a vCard says it, in both versions; the birthday in the
// version's own form.
TEST(AbookFile, WhatIsKeptIsWrittenBackByTheExport) {
    ExchangeFixture f;
    // This file has values for the columns and values that no column holds, and the export has to
    // join them: the state and zip must stand in the same ADR line as the street, city and
    // country.
    imported(f.target.table(), kFiles[0].text);
    for (const exchange::Format format : {exchange::Format::VCard, exchange::Format::VCard3}) {
        const std::vector<std::string> card = linesOf(exported(f.target.table(), format));
        const bool v4 = format == exchange::Format::VCard;
        for (const char* line :
             {"FN:Jane Roe", "NICKNAME:janie", "TEL;TYPE=home:+1 555 0100", "TEL;TYPE=work:+1 555 0101",
              "TEL;TYPE=cell:+1 555 0102", "TEL;TYPE=fax:+1 555 0103",
              "ADR:;;1 Main St\\nBack door\\nFlat 2;Springfield;IL;62701;USA", "EMAIL:jane@example.org",
              "EMAIL:jr@example.com", "EMAIL:third@example.net", "URL:http://example.org/jane",
              "NOTE:likes tea\\, not coffee", "X-ABOOK-BIRTH-PLACE:Peoria", v4 ? "BDAY:19850412" : "BDAY:1985-04-12"})
            EXPECT_TRUE(holds(card, line)) << line << "\n" << exported(f.target.table(), format);
    }
}

// Name, phone and e-mail address each have a column, so nothing needs keeping and the card is
// written from the row. The phone then gets the types home,voice, where the entry with kept fields
// above has home alone.
TEST(AbookFile, AnEntryOfColumnsOnlyIsWrittenAsOurOwn) {
    ExchangeFixture f;
    imported(f.target.table(), kHeader + "[0]\nname=Plain Entry\nphone=555 1\nemail=p@example.org\n");
    const std::vector<std::string> card = linesOf(exported(f.target.table(), exchange::Format::VCard));
    EXPECT_TRUE(holds(card, "PRODID:-//Quillory//Quillory//EN"));
    EXPECT_TRUE(holds(card, "TEL;TYPE=home,voice:555 1"));
}

// The phone goes out as a voice number at home, which readers that keep only home, work,
// cell and fax numbers take; the mobile as a cell. The same list in 3.0 and 4.0.
TEST(PhoneTypes, WrittenAsAHomeVoiceNumberInBothVersions) {
    ExchangeFixture f;
    // Put straight into the table, so no import has left a card with it and the types are the ones
    // the export gives by itself.
    f.source.add({"1", "ANNA NOWAK", "1985-04-12", "41", "FEMALE", "022 555", "0600 555", "", "", "", "", "No Webpage",
                  "Ms."});
    for (const exchange::Format format : {exchange::Format::VCard, exchange::Format::VCard3}) {
        const std::vector<std::string> card = linesOf(exported(f.source.table(), format));
        EXPECT_TRUE(holds(card, "TEL;TYPE=home,voice:022 555"));
        EXPECT_TRUE(holds(card, "TEL;TYPE=cell:0600 555"));
    }
}

// A card of ours from before, with the bare voice type, is still ours: nothing is kept,
// and the next export gives the phone its kind.
TEST(PhoneTypes, AnOlderOwnCardKeepsNothing) {
    ExchangeFixture f;
    const std::string older =
        "BEGIN:VCARD\r\nVERSION:4.0\r\nPRODID:-//Quillory//Quillory//EN\r\nUID:old-1\r\nFN:ANNA NOWAK\r\n"
        "N:NOWAK;ANNA;;Ms.;\r\nGENDER:F\r\nTEL;TYPE=voice:022 555\r\nX-QUILLORY-RECNO:1\r\nEND:VCARD\r\n";
    const exchange::Summary summary = imported(f.target.table(), older);
    // The card also holds GENDER, a title in N and X-QUILLORY-RECNO, and none of these may count
    // as something to keep.
    EXPECT_EQ(summary.keptCount, 0);
    EXPECT_FALSE(f.target.table().keptCard("old-1"));
    EXPECT_TRUE(holds(linesOf(exported(f.target.table(), exchange::Format::VCard)), "TEL;TYPE=home,voice:022 555"));
}

}  // namespace
}  // namespace exchange_tests
