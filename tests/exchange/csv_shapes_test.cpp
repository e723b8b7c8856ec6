// Files from the big webmail and office programs, and contacts with no name of their own:
// which column each value lands in, and what the summary says of the rest.

#include "exchange/files.h"
#include "tests/exchange/exchange_fixture.h"

#include <gtest/gtest.h>

#include <map>

namespace exchange_tests {
namespace {

// One text to import, the rows it must give and what the summary must say of the rest. The rows
// are compared whole, while the two lists only name what must be there.
struct Shape {
    const char* name;
    std::string text;
    Rows stored;  // RecNo .. Category
    long skipped = 0;
    // Only the presence of each name is checked, not its total, and further names in the totals do
    // not fail the shape.
    std::vector<std::string> notKept;  // totals that must be there: kept with a card, lost from a CSV row
    // Pieces looked for anywhere in the report, in any order. A shape that expects the line about
    // contacts named from other values must list it first, since the test looks at said[0] alone
    // to decide whether that line may appear.
    std::vector<std::string> said;     // lines of the report
};

// Goes by the very first bytes, so a card shape must have nothing before BEGIN:VCARD, or its names
// would be looked up in the totals for CSV files.
bool isCardFile(const Shape& shape) { return shape.text.starts_with("BEGIN:VCARD"); }

// Has no count in it, so that the test can also use it to check that the line is absent, whatever
// the number would be.
const char* const kNamedLine = " without a name of their own: named from a nickname, e-mail or phone.\n";

// The line with its count in front. The CSV whose rows are called Nick, 07700 900126 and 01632
// 960005 expects named(3), since its header has no column of names.
std::string named(int count) { return std::to_string(count) + kNamedLine; }

// RecNo, Name, DOB, Age, Sex, Phone, Mobile, Address, City, Country, Email, Webpage, Category
const Shape kShapes[] = {
    {"a card with only an e-mail address",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL;TYPE=INTERNET: zoe@example.net\r\nEND:VCARD\r\n",
     {{"1", "zoe@example.net", "", "", "", "", "", "", "", "", "zoe@example.net", "No Webpage", ""}},
     0,
     {},
     {named(1)}},
    {"a card with only a nickname, the first of its list, before its e-mail address",
     "BEGIN:VCARD\r\nVERSION:4.0\r\nNICKNAME:Bear\\, the,Teddy\r\nEMAIL:bear@example.net\r\nEND:VCARD\r\n",
     {{"1", "Bear, the", "", "", "", "", "", "", "", "", "bear@example.net", "No Webpage", ""}},
     0,
     {"NICKNAME"},
     {named(1)}},
    {"cards with only phones: the first one, a mobile too; a card with nothing is still skipped",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nTEL;TYPE=CELL:07700 900123\r\nTEL;TYPE=HOME:01632 960001\r\nEND:VCARD\r\n"
     "BEGIN:VCARD\r\nVERSION:3.0\r\nTEL;TYPE=HOME:01632 960002\r\nTEL;TYPE=CELL:07700 900124\r\nEND:VCARD\r\n"
     "BEGIN:VCARD\r\nVERSION:3.0\r\nNOTE:nothing to call it by\r\nEND:VCARD\r\n",
     {{"1", "07700 900123", "", "", "", "01632 960001", "07700 900123", "", "", "", "", "No Webpage", ""},
      {"2", "01632 960002", "", "", "", "01632 960002", "07700 900124", "", "", "", "", "No Webpage", ""}},
     1,
     {},
     {named(2), "line 11: no name (no FN, N, ORG, NICKNAME, EMAIL or TEL)\n"}},
    {"a card named by ORG is not counted as named from the others",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nORG:Acme Ltd;Sales\r\nEMAIL:sales@example.com\r\nEND:VCARD\r\n",
     {{"1", "Acme Ltd Sales", "", "", "", "", "", "", "", "", "sales@example.com", "No Webpage", ""}},
     0,
     {"ORG"},
     {"Read 1, added 1, updated 0, unchanged 0, skipped 0.\n"}},
    {"an e-mail-only CSV: no column of names",
     "E-mail Address\r\nann@example.com\r\n\"  \"\r\n",
     {{"1", "ann@example.com", "", "", "", "", "", "", "", "", "ann@example.com", "No Webpage", ""}},
     1,
     {},
     {named(1), "line 3: no name, nickname, e-mail or phone\n"}},
    {"a CSV row with no name takes its first phone, a mobile too",
     "Email,Mobile,Phone,Nickname\nnick@example.com,07700 900125,01632 960003,Nick\n,07700 900126,01632 960004,\n"
     ",,01632 960005,\n",
     {{"1", "Nick", "", "", "", "01632 960003", "07700 900125", "", "", "", "nick@example.com", "No Webpage", ""},
      {"2", "07700 900126", "", "", "", "01632 960004", "07700 900126", "", "", "", "", "No Webpage", ""},
      {"3", "01632 960005", "", "", "", "01632 960005", "", "", "", "", "", "No Webpage", ""}},
     0,
     {},
     {named(3)}},
    {"a webmail export: typed pairs chosen by their type, a pager and a profile passed over",
     "Name,Given Name,Family Name,Nickname,Birthday,E-mail 1 - Type,E-mail 1 - Value,E-mail 2 - Type,"
     "E-mail 2 - Value,Phone 1 - Type,Phone 1 - Value,Phone 2 - Type,Phone 2 - Value,Phone 3 - Type,"
     "Phone 3 - Value,Website 1 - Type,Website 1 - Value,Website 2 - Type,Website 2 - Value,Organization 1 - Type,"
     "Organization 1 - Name\r\n"
     "Ravi Kumar,Ravi,Kumar,Rav,1988-09-17,* Work,ravi@work.example,Home,ravi@home.example,Pager,080 1111,"
     "Home,080 2222 ::: 080 3333,Mobile,98450 12345,Profile,http://profile.example/ravi,Home Page,"
     "http://ravi.example.in,,Acme\r\n"
     ",,,,--03-08,,,,,Work Fax,080 4444,Work Mobile,98450 67890,,,Blog,blog.example/x,,,,\r\n"
     ",,,,,,,,,Home Fax,080 5555,,,,,,,,,,Rao Traders\r\n",
     {{"1", "Ravi Kumar", "1988-09-17", "38", "", "080 2222", "98450 12345", "", "", "", "ravi@home.example",
       "ravi.example.in", ""},
      {"2", "98450 67890", "1604-03-08", "", "", "", "98450 67890", "", "", "", "", "blog.example/x", ""},
      {"3", "Rao Traders", "", "", "", "080 5555", "", "", "", "", "", "No Webpage", ""}},
     0,
     {"Nickname", "Organization 1 - Name", "E-mail 1 - Value", "Phone 1 - Value", "Phone 2 - Value",
      "Website 1 - Value"},
     {named(1)}},
    {"an office export: a home phone before a business one, a pager only without another number, "
     "its dates month first",
     "Title,First Name,Middle Name,Last Name,Company,Business Phone,Home Phone,Mobile Phone,Pager,E-mail Address,"
     "E-mail Display Name,E-mail 2 Address,Web Page,Birthday,Home Street,Home City,Home Country/Region\r\n"
     "Mr.,John,,Doe,Contoso,555 0200,555 0100,555 0300,555 0400,john@example.com,John Doe (john@example.com),"
     "jd@example.org,www.john.example,3/4/1960,1 Main St,Springfield,United States of America\r\n"
     ",,,,,,,,555 0500,,,,,0/0/00,,,\r\n"
     "Ms.,Jane,,Roe,,555 0600,,,,,,,,20/01/1991,,,\r\n",
     {{"1", "John Doe", "1960-03-04", "66", "MALE", "555 0100", "555 0300", "1 Main St", "Springfield",
       "United States of America", "john@example.com", "www.john.example", "Mr."},
      {"2", "555 0500", "", "", "", "555 0500", "", "", "", "", "", "No Webpage", ""},
      {"3", "Jane Roe", "", "", "FEMALE", "555 0600", "", "", "", "", "", "No Webpage", "Ms."}},
     0,
     {"Company", "Business Phone", "Pager", "E-mail 2 Address", "birthday (not a date: 20/01/1991)"},
     {named(1)}},
    {"a mail program's export: a home phone before a work one, the home page before the work page, "
     "a fax passed over for a mobile",
     "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,Work Phone,Home Phone,Fax Number,"
     "Pager Number,Mobile Number,Web Page 1,Web Page 2,Birth Year,Birth Month,Birth Day\n"
     "Li,Wei,Li Wei,,li@example.cn,wei@example.cn,010 9999,010 1234,010 5555,,139 0000,work.example.cn,"
     "home.example.cn,1990,12,31\n"
     ",,,,,,,,010 6666,,139 1111,,,,,\n",
     {{"1", "Li Wei", "1990-12-31", "36", "", "010 1234", "139 0000", "", "", "", "li@example.cn", "home.example.cn",
       ""},
      {"2", "139 1111", "", "", "", "", "139 1111", "", "", "", "", "No Webpage", ""}},
     0,
     {"Secondary Email", "Work Phone", "Fax Number", "Web Page 1"},
     {named(1)}},
    {"a webmail export of all fields: a home mobile, day-first birthdays, several web-site columns",
     "First Name,Last Name,Nickname,Email Home,Email Work,Email Other,Home Mobile,Work Mobile,Home Phone,Work Phone,"
     "Birthday,Website Profile,Website Home,Website Work\n"
     "Asha,Rao,,,asha@work.example,asha@other.example,98450 00001,98450 00002,,080 0001,20/01/1991,"
     "profile.example/asha,asha.example,work.example/asha\n"
     "Uma,Iyer,,uma@home.example,uma@work.example,,,,,,03/04/1990,,,\n"
     "Anil,Das,,,,,,,,,05.05.1990,,,\n"
     "Devi,Sen,,,,,,,,,1/20/1991,,,\n",
     {{"1", "Asha Rao", "1991-01-20", "35", "", "080 0001", "98450 00001", "", "", "", "asha@work.example",
       "asha.example", ""},
      {"2", "Uma Iyer", "", "", "", "", "", "", "", "", "uma@home.example", "No Webpage", ""},
      {"3", "Anil Das", "1990-05-05", "36", "", "", "", "", "", "", "", "No Webpage", ""},
      {"4", "Devi Sen", "1991-01-20", "35", "", "", "", "", "", "", "", "No Webpage", ""}},
     0,
     {"Email Other", "Work Mobile", "Website Profile", "Website Work", "Email Work",
      "birthday (ambiguous, day or month first: 03/04/1990)"},
     {"Not kept (no column holds them), on 2 contacts:", "line 3 (Uma Iyer): Email Work, birthday (ambiguous"}},
    {"our own CSV with a date as the records window shows it, day first",
     "RecNo,Name,DOB,Age,Sex,Phone,Mobile,Address,City,Country,Email,Webpage,Category\n"
     "7,ASHA RAO,03/04/1990,,,,,,,,,No Webpage,\n",
     {{"7", "ASHA RAO", "1990-04-03", "36", "", "", "", "", "", "", "", "No Webpage", ""}},
     0,
     {},
     {}},
    {"a year of two digits is no date; dashes where a year-first date has none are day and month",
     "Name,Birthday\nOld Friend,1/2/50\nOdd Dashes,12-12-1112\n",
     {{"1", "Old Friend", "", "", "", "", "", "", "", "", "", "No Webpage", ""},
      {"2", "Odd Dashes", "1112-12-12", "914", "", "", "", "", "", "", "", "No Webpage", ""}},
     0,
     {"birthday (not a date: 1/2/50)"},
     {}},
};

class Shapes : public ::testing::TestWithParam<Shape> {};

TEST_P(Shapes, FillEachColumnFromTheRightValueAndSaySo) {
    const Shape& shape = GetParam();
    ExchangeFixture f;
    const exchange::Summary summary = imported(f.target.table(), shape.text);
    const std::string report = exchange::importReport(summary);
    // How a date is read depends on the file: 3/4/1960 in the office export is 4 March, 03/04/1990
    // in our own CSV is 3 April, and the same text in the webmail export of all fields is left out
    // as ambiguous. That last file still gives 05.05.1990, where both orders mean one day, and
    // 1/20/1991, which can only be month first.
    EXPECT_EQ(f.target.rows(), shape.stored) << report;
    EXPECT_EQ(summary.skippedCount, shape.skipped) << report;
    // What a card says beyond the columns is kept with the contact, but from a CSV row it is lost,
    // so the same list is looked up in different totals.
    const std::map<std::string, long>& totals = isCardFile(shape) ? summary.keptTotals : summary.notKeptTotals;
    for (const std::string& what : shape.notKept) EXPECT_EQ(totals.count(what), 1u) << what << "\n" << report;
    for (const std::string& line : shape.said)
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
    // A shape that does not expect the line must not get it: the card named by ORG lists only its
    // "Read 1" line, so it fails if the report counts it as named from another value. The test for
    // an empty list comes first because said[0] would not exist there.
    if (shape.said.empty() || shape.said[0].find(kNamedLine) == std::string::npos) {
        EXPECT_EQ(report.find(kNamedLine), std::string::npos) << report;
    }
}

// Numbered from 0 in the order of kShapes, so file4 is the e-mail-only CSV, and a shape put in
// between renames those after it.
INSTANTIATE_TEST_SUITE_P(Files, Shapes, ::testing::ValuesIn(kShapes), [](const auto& info) {
    return "file" + std::to_string(info.index);
});

// A contact named from its e-mail address goes out with that name, and keeps it when the
// address changes: the name is no longer taken from it.
TEST(NamedFromOthers, GoOutWithTheirNames) {
    for (const exchange::Format format : {exchange::Format::VCard, exchange::Format::Csv}) {
        ExchangeFixture f;
        imported(f.source.table(), "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:zoe@example.net\r\nEND:VCARD\r\n");
        // The export goes back into the table it came from and must match the row already there.
        // The name now arrives as a name, not as an address to take one from, so namedFromOther is
        // 0 where the first import had to use the e-mail address.
        const exchange::Summary again = imported(f.source.table(), exported(f.source.table(), format), format);
        EXPECT_EQ(again.unchanged, 1);
        EXPECT_EQ(again.namedFromOther, 0) << "the contact has its name";
        // Written straight into the database file, past the contact table, so that the address
        // changes and the name stays as it was stored. There is one contact, so the statement
        // needs no WHERE.
        f.source.execute("UPDATE reminder SET Email = 'zoe@example.org'");
        const std::string text = exported(f.source.table(), format);
        if (format == exchange::Format::VCard) {
            // The line ends on both sides make this a match of the whole line, so a longer name
            // that contains the address does not pass.
            EXPECT_NE(text.find("\r\nFN:zoe@example.net\r\n"), std::string::npos) << text;
        }
        imported(f.target.table(), text, format);
        const Rows rows = f.target.rows();
        // Asserted, because the checks below index the first row. Columns count from RecNo at 0,
        // which makes Name 1 and Email 10.
        ASSERT_EQ(rows.size(), 1u) << text;
        EXPECT_EQ(rows[0][1], "zoe@example.net") << text;
        EXPECT_EQ(rows[0][10], "zoe@example.org") << text;
    }
}

// A number that a row holds as text starting with "tel:" is that text, in a card too; only
// a TEL that says it is an address (VALUE=uri) gives its number after "tel:".
TEST(Numbers, WrittenAsTextComeBackAsWritten) {
    // Each round has its own pair of files, so the 3.0 import does not meet rows left by the 4.0
    // one. Whole rows are compared, so "tel:NO:7", with its second colon, must come back unchanged
    // in Phone, and the mobile likewise.
    for (const exchange::Format format : {exchange::Format::VCard, exchange::Format::VCard3}) {
        ExchangeFixture f;
        f.source.add({"1", "ANN LEE", "", "", "", "tel:NO:7", "tel:+1 555 0101", "", "", "", "", "No Webpage", ""});
        imported(f.target.table(), exported(f.source.table(), format), format);
        EXPECT_EQ(f.target.rows(), f.source.rows()) << exported(f.source.table(), format);
    }
    ExchangeFixture f;
    // The type counts in capitals too. Only "tel:" is cut off and the dashes stay, so Phone,
    // column 5, holds +1-555-0100.
    imported(f.target.table(),
             "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann Lee\r\nTEL;VALUE=URI:tel:+1-555-0100\r\nEND:VCARD\r\n");
    EXPECT_EQ(f.target.rows()[0][5], "+1-555-0100");
}

// A phone can name a single row, but it does not make a file one of contacts: the header needs a
// column of names or of e-mail addresses, even when the caller says the file is CSV.
TEST(CsvHeaders, WithoutNamesOrEmailAddressesAreNoFileOfContacts) {
    ExchangeFixture f;
    try {
        imported(f.target.table(), "Phone,City\n555 0100,York\n", exchange::Format::Csv);
        // FAIL returns from the test and does not throw, so an import that succeeds is reported
        // here and never reaches the catch. The try block is there because the message is compared
        // word for word.
        FAIL() << "read as contacts";
    } catch (const exchange::Error& e) {
        EXPECT_STREQ(e.what(),
                     "it is neither a vCard file nor a CSV file of contacts (no column of names or e-mail addresses)");
    }
    EXPECT_TRUE(f.target.rows().empty());
}

}  // namespace
}  // namespace exchange_tests
