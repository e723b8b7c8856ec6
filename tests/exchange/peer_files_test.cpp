// Files in the shapes other address books write: what is stored, and what the summary says.

#include "tests/exchange/exchange_fixture.h"
#include "tests/support/scoped_locale.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>

namespace exchange_tests {
namespace {

// One sample file with its expected result. The table below is also used by position in the
// summary tests, so a new entry belongs at its end.
struct PeerFile {
    const char* name;
    std::string text;
    Rows stored;  // RecNo .. Category
    // Cards or rows refused as a whole; they are absent from the stored rows.
    long skipped = 0;
    std::vector<std::string> notKept;  // totals that must be there: kept with a card, lost from a CSV row
};

// Tells which totals of the summary apply to a file. It searches the whole text without regard to
// case, because one sample starts with a byte-order mark and a lower-case begin:vcard, and another
// with a blank line.
bool isCardFile(const PeerFile& file) {
    std::string lower = file.text;
    // The cast to unsigned char is needed where char is signed: the samples hold bytes above 127,
    // and std::tolower is undefined for negative values other than EOF.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("begin:vcard") != std::string::npos;
}

// RecNo, Name, DOB, Age, Sex, Phone, Mobile, Address, City, Country, Email, Webpage, Category
const PeerFile kPeerFiles[] = {
    {"vCard 2.1, quoted-printable in Latin-1",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=FCrgen;;Mr.\r\n"
     "FN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:J=FCrgen M=\r\n=FCller\r\n"
     "TEL;HOME;VOICE:+49 30 1234\r\nTEL;CELL:+49 170 5555\r\nTEL;WORK:+49 30 9999\r\n"
     "ADR;HOME;ENCODING=QUOTED-PRINTABLE:;;Hauptstra=DFe 1=0D=0AHinterhaus;Berlin;;10115;Germany\r\n"
     "EMAIL;PREF;INTERNET:j@example.de\r\nBDAY:1970-01-31\r\nEND:VCARD\r\n",
     {{"1", "Jürgen Müller", "1970-01-31", "56", "MALE", "+49 30 1234", "+49 170 5555", "Hauptstraße 1\nHinterhaus",
       "Berlin", "Germany", "j@example.de", "No Webpage", "Mr."}},
     0,
     {"TEL", "ADR postal code"}},
    {"vCard 3.0 with groups, a photo and a yearless birthday",
     "BEGIN:VCARD\nVERSION:3.0\nPRODID:-//Apple Inc.//EN\nN:Roe;Jane;;;\nFN:Jane Roe\n"
     "item1.TEL;type=CELL;type=VOICE;type=pref:07700 900123\nitem1.X-ABLabel:mobile\n"
     "item2.EMAIL;type=INTERNET:jane@example.org\nBDAY;X-APPLE-OMIT-YEAR=1604:1604-11-05\n"
     "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkSEw8UHRofHh0a\n"
     " HBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/2wBDAQkJCQwLDBgNDRgyIRwhMjIyMjIy\n"
     "NOTE:met at the conference\nX-GENDER:Female\nEND:VCARD\n",
     {{"1", "Jane Roe", "1604-11-05", "", "FEMALE", "", "07700 900123", "", "", "", "jane@example.org", "No Webpage",
       "Ms."}},
     0,
     {"PHOTO", "NOTE"}},
    {"vCard 4.0 with a scheme on the web page and a number as an address",
     "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:4fbe8971-0bc3-424c-9c26-36c3e1eff6b1\r\nFN:Dr. Ann Lee\r\n"
     "N:Lee;Ann;;Dr.;\r\nGENDER:F\r\nBDAY:--0229\r\nTEL;VALUE=uri;TYPE=\"voice,home\":tel:+1-555-555-5555\r\n"
     "URL:https://ann.example.com/\r\nURL:http://second.example.com\r\nEND:VCARD\r\n",
     {{"1", "Dr. Ann Lee", "1604-02-29", "", "FEMALE", "+1-555-555-5555", "", "", "", "", "", "https://ann.example.com/",
       "Ms."}},
     0,
     {"N prefix", "URL"}},
    {"a terminal address book's export: no VERSION, blank lines, TEL;HOME, EMAIL;1;INTERNET, a comma in ADR",
     "\nBEGIN:VCARD\nFN:Bob Stone\nN:Stone;Bob\nTEL;HOME:555 0100\nEMAIL;1;INTERNET:bob@example.net\n"
     "ADR:;;4 Elm Road, Flat 2;Springfield;;;USA\nEND:VCARD\n\n\nBEGIN:VCARD\nFN:Carol King\nEND:VCARD\n",
     {{"1", "Bob Stone", "", "", "", "555 0100", "", "4 Elm Road, Flat 2", "Springfield", "USA", "bob@example.net",
       "No Webpage", ""},
      {"2", "Carol King", "", "", "", "", "", "", "", "", "", "No Webpage", ""}},
     0,
     {}},
    {"a byte-order mark and lower-case names, a malformed card in the middle",
     "\xEF\xBB\xBF" "begin:vcard\r\nversion:3.0\r\nfn:First One\r\nend:vcard\r\n"
     "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Broken\r\nthis line has no colon\r\nEND:VCARD\r\n"
     "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Third;Card;;;\r\nEND:VCARD\r\n"
     "BEGIN:VCARD\r\nVERSION:3.0\r\nNOTE:no name at all\r\nEND:VCARD\r\n",
     {{"1", "First One", "", "", "", "", "", "", "", "", "", "No Webpage", ""},
      {"2", "Card Third", "", "", "", "", "", "", "", "", "", "No Webpage", ""}},
     2,
     {}},
    {"a webmail CSV export with numbered columns",
     "Name,Given Name,Family Name,Birthday,Gender,E-mail 1 - Type,E-mail 1 - Value,Phone 1 - Type,Phone 1 - Value,"
     "Phone 2 - Type,Phone 2 - Value,Address 1 - Street,Address 1 - City,Address 1 - Country,Website 1 - Value,Notes\r\n"
     "Ravi Kumar,Ravi,Kumar,1988-09-17,male,* Home,ravi@example.in,Mobile,98450 12345,Home,080 2222,"
     "\"12, MG Road\nBlock B\",Bengaluru,India,http://ravi.example.in,likes tea\r\n"
     "Asha Rao,Asha,Rao, --03-08,female,,,,,,,,,,,\r\n",
     {{"1", "Ravi Kumar", "1988-09-17", "38", "MALE", "080 2222", "98450 12345", "12, MG Road\nBlock B", "Bengaluru",
       "India", "ravi@example.in", "ravi.example.in", "Mr."},
      {"2", "Asha Rao", "1604-03-08", "", "FEMALE", "", "", "", "", "", "", "No Webpage", "Ms."}},
     0,
     {"Notes"}},
    {"an office CSV export, its dates month first",
     "Title,First Name,Middle Name,Last Name,Suffix,E-mail Address,Home Phone,Mobile Phone,Home Street,Home City,"
     "Home Country/Region,Web Page,Birthday\r\n"
     "Mrs.,Mary,Ann,Smith,,mary@example.co.uk,01632 960001,07700 900999,1 Church Lane,York,United Kingdom,,1/2/1950\r\n",
     {{"1", "Mary Ann Smith", "1950-01-02", "76", "FEMALE", "01632 960001", "07700 900999", "1 Church Lane", "York",
       "United Kingdom", "mary@example.co.uk", "No Webpage", "Mrs."}},
     0,
     {}},
    {"a mail program's CSV with the birthday in three columns",
     "First Name,Last Name,Display Name,Primary Email,Home Phone,Mobile Number,Birth Year,Birth Month,Birth Day\n"
     "Li,Wei,Li Wei,li@example.cn,010 1234,139 0000,1990,12,31\nNo,Year,No Year,,,,,6,1\n",
     {{"1", "Li Wei", "1990-12-31", "36", "", "010 1234", "139 0000", "", "", "", "li@example.cn", "No Webpage", ""},
      {"2", "No Year", "1604-06-01", "", "", "", "", "", "", "", "", "No Webpage", ""}},
     0,
     {}},
    {"a CSV row with an unterminated quote at the end",
     "Name,Email\nGood Row,good@example.com\nBad Row,\"never closed\nmore\n",
     {{"1", "Good Row", "", "", "", "", "", "", "", "", "good@example.com", "No Webpage", ""}},
     1,
     {}},
    {"our own CSV edited by hand: the age and sex derived again, a web page of blanks is none, the marker only exact",
     "RecNo,Name,DOB,Age,Sex,Phone,Mobile,Address,City,Country,Email,Webpage,Category\n"
     "5,BLANK PAGE,1980-03-01,99,MALE,,,,,,,   ,Mrs.\n6,ODD MARKER,,,,,,,,,,no webpage,Mr.\n",
     {{"5", "BLANK PAGE", "1980-03-01", "46", "FEMALE", "", "", "", "", "", "", "No Webpage", "Mrs."},
      {"6", "ODD MARKER", "", "", "MALE", "", "", "", "", "", "", "no webpage", "Mr."}},
     0,
     {}},
};

// Adds nothing of its own; it only ties the tests below to PeerFile as their parameter.
class PeerFiles : public ::testing::TestWithParam<PeerFile> {};

TEST_P(PeerFiles, StoreWhatTheColumnsHoldAndSayWhatNot) {
    const PeerFile& file = GetParam();
    ExchangeFixture f;
    // No format is given, although the samples are both cards and CSV, so the import has to tell
    // them apart by the text.
    const exchange::Summary summary = imported(f.target.table(), file.text);
    const std::string report = exchange::importReport(summary);
    EXPECT_EQ(f.target.rows(), file.stored) << report;
    EXPECT_EQ(summary.skippedCount, file.skipped) << report;
    // A card keeps what has no column, so its leftovers are under the kept totals; a CSV row has
    // nothing to keep them in, and they are counted as not kept.
    const std::map<std::string, long>& totals = isCardFile(file) ? summary.keptTotals : summary.notKeptTotals;
    // Only the presence of each name is checked, not its number, and other totals may stand beside
    // it. An empty list therefore checks nothing here.
    for (const std::string& what : file.notKept) EXPECT_EQ(totals.count(what), 1u) << what << "\n" << report;
    // Holds for the card files even when some cards are skipped. A CSV file is left out because it
    // may rightly lose a column, as the webmail sample loses Notes.
    if (isCardFile(file)) {
        EXPECT_EQ(summary.notKeptCount, 0) << report;
    }
}

// Test names may hold only letters, digits and underscores, which the descriptions do not keep to,
// so the position is used. The number is the index into kPeerFiles: file4 is kPeerFiles[4].
INSTANTIATE_TEST_SUITE_P(Shapes, PeerFiles, ::testing::ValuesIn(kPeerFiles), [](const auto& info) {
    return "file" + std::to_string(info.index);
});

TEST(PeerFileSummary, SaysTheLinesOfWhatWasSkipped) {
    ExchangeFixture f;
    // Entry 4 is the file with the byte-order mark, four cards of which the second and the fourth
    // are skipped. The third has no FN but is stored, its name put together from N.
    const exchange::Summary summary = imported(f.target.table(), kPeerFiles[4].text);
    // Stops the test before the entries below are indexed.
    ASSERT_EQ(summary.skipped.size(), 2u);
    EXPECT_EQ(summary.skipped[0].where.line, 5);
    EXPECT_EQ(summary.skipped[1].where.line, 14);
    const std::string report = exchange::importReport(summary);
    // The report has to carry the same lines as the summary, since it is the text a user reads.
    EXPECT_NE(report.find("line 5:"), std::string::npos) << report;
    EXPECT_NE(report.find("line 14: no name"), std::string::npos) << report;
}

TEST(PeerFileSummary, SaysTheLineOfAnUnterminatedQuote) {
    ExchangeFixture f;
    // Entry 8, whose last row opens a quote that never closes.
    const exchange::Summary summary = imported(f.target.table(), kPeerFiles[8].text);
    ASSERT_EQ(summary.skipped.size(), 1u);
    EXPECT_EQ(summary.skipped[0].where.line, 3);
}

// The records window imports under the user's locale, which Qt sets at the start. A column
// named in capitals is the same column in every locale: in a Turkish one, std::tolower
// leaves the 'I' of "EMAIL" and "CITY" as it is.
TEST(PeerFileHeaders, InCapitalsAreKnownInATurkishLocale) {
    // A named object declared before the fixture, so the locale stays set for the whole import and
    // until the fixture is gone.
    const testing_support::ScopedLocale turkish("tr_TR.UTF-8");
    // Without the locale the test would run under the usual rules for case and pass without
    // proving anything, so it is skipped and says why.
    if (!turkish.isSet()) GTEST_SKIP() << "tr_TR.UTF-8 is not here and localedef cannot make it";
    ExchangeFixture f;
    // EMAIL, CITY and BIRTHDAY all contain the letter in question and NAME does not. A heading
    // that is not recognised would leave its column empty while the contact is still stored by
    // name.
    imported(f.target.table(), "NAME,EMAIL,CITY,BIRTHDAY\nAli Veli,ali@example.com.tr,Izmir,1980-04-23\n",
             exchange::Format::Csv);
    // The whole row is compared, so one lost heading is enough to fail. Sex and Category stay
    // empty because the file has no column for either.
    EXPECT_EQ(f.target.rows(), (Rows{{"1", "Ali Veli", "1980-04-23", "46", "", "", "", "", "Izmir", "", "ali@example.com.tr",
                                      "No Webpage", ""}}));
}

}  // namespace
}  // namespace exchange_tests
