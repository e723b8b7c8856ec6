// Cards come in whole: what no column shows is kept with the contact, and every export
// writes the card back from it; a changed column rewrites only the property it came from.

#include "tests/exchange/exchange_fixture.h"

#include "exchange/vcard/vcard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace exchange_tests {
namespace {

using exchange::Format;
using Properties = std::multiset<std::string>;

// A card as a peer's address book fills it: 92 properties, five ADR, five EMAIL, eleven
// TEL, groups, a photo and properties of the peer's own.
std::string fullCard() {
    // The photo is folded over two lines, its second starting with a space, and has to count as
    // one property both in the tally below and in the reader. The escapes in ORG and NOTE are part
    // of the text that must come back.
    std::string card =
        "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:0d1f5c1e-3a51-4c55-9e1b-2f8a7d2e6b10\r\n"
        "PRODID:-//Peer Book//Peer Book 7//EN\r\nREV:20260101T120000Z\r\nKIND:individual\r\n"
        "FN:John Doe\r\nN:Doe;John;Richter,James;Mr.;Sr.\r\nNICKNAME:Johnny,JD\r\nGENDER:M\r\n"
        "BDAY:19700131\r\nANNIVERSARY:19950610\r\nORG:Example Corp;Research\\; Development\r\n"
        "TITLE:Chief Tester\r\nROLE:Lead\r\nNOTE:First line\\nsecond line\\, with a comma\r\n"
        "CATEGORIES:friends,work\r\nIMPP;TYPE=work;PREF=1:xmpp:john@example.net\r\n"
        "RELATED;TYPE=spouse:urn:uuid:9a8b7c6d-0000-4000-8000-000000000001\r\n"
        "LANG;PREF=1:en\r\nTZ:Europe/London\r\nGEO:geo:51.5074,-0.1278\r\n"
        "PHOTO;MEDIATYPE=image/png:data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk\r\n"
        " +M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==\r\n"
        "URL;TYPE=home:https://john.example.com/\r\nURL;TYPE=work:https://corp.example.com/~jdoe\r\n"
        "X-PEER-STARRED:1\r\nitem1.X-ABLabel:_$!<Friend>!$_\r\nitem1.X-ABRELATEDNAMES:Bob\r\n";
    // One TYPE parameter holding two values, quoted because of the comma. This TEL feeds the Phone
    // column, so the cases that change Phone expect this property, and no other TEL, to be
    // rewritten.
    card += "TEL;VALUE=uri;TYPE=\"voice,home\":tel:+1-555-0100\r\n";
    card += "TEL;VALUE=uri;TYPE=cell:tel:+1-555-0101\r\n";
    // Starts at item2 because item1 already groups the two X-AB properties. The nine numbers run
    // from +1 555 0112 to +1 555 0120 and make eleven TEL with the two above.
    for (int i = 2; i < 11; ++i)
        card += "item" + std::to_string(i) + ".TEL;TYPE=work:+1 555 01" + std::to_string(10 + i) + "\r\n";
    // The address whose city the City column shows. Its postal code has no column and can only
    // come back from the kept card.
    card += "ADR;TYPE=home:;;1 Main St;Springfield;;12345;USA\r\n";
    // Each of these differs from the next by its number, so a lost or repeated address shows up
    // when the properties are compared.
    for (int i = 1; i < 5; ++i)
        card += "ADR;TYPE=work;LABEL=\"Office " + std::to_string(i) + "\":PO " + std::to_string(i) + ";Floor " +
                std::to_string(i) + ";" + std::to_string(i) + " Work Rd;Capital City;State;9999" + std::to_string(i) +
                ";Country\r\n";
    card += "EMAIL;TYPE=home:john@example.com\r\n";
    for (int i = 1; i < 5; ++i) card += "EMAIL;TYPE=work:john" + std::to_string(i) + "@corp.example.com\r\n";
    // Counts the line ends that are followed by anything but a space, so a folded continuation is
    // not counted and neither is the final line end. BEGIN has no line end before it; VERSION has
    // one and is taken off again.
    const auto properties = [&] {
        std::size_t lines = 0;  // that start a property, after BEGIN
        for (std::size_t at = card.find("\r\n"); at != std::string::npos; at = card.find("\r\n", at + 2))
            if (at + 2 < card.size() && card[at + 2] != ' ') ++lines;
        return lines - 1;  // VERSION
    };
    // The count is taken afresh before each pass and each pass adds one property, so the loop
    // stops at exactly 92. The lines above give 26 properties, then 11 TEL, 5 ADR and 5 EMAIL, 47
    // in all, which leaves 45 to add here, numbered 0 to 44.
    for (int i = 0; properties() < 92; ++i)  // the peer's own properties, up to 92
        card += "X-PEER-FIELD-" + std::to_string(i) + ";X-SOURCE=sync:value " + std::to_string(i) + "\r\n";
    return card + "END:VCARD\r\n";
}

// A 3.0 card of the shape a phone's address book writes.
const std::string kPhoneCard =
    "BEGIN:VCARD\nVERSION:3.0\nPRODID:-//Phone Inc.//Phone OS 17//EN\nN:Roe;Jane;;;\nFN:Jane Roe\n"
    "ORG:Roe Consulting;\nitem1.TEL;type=CELL;type=VOICE;type=pref:07700 900123\nitem1.X-ABLabel:mobile\n"
    "item2.TEL;type=HOME:020 7946 0000\nitem3.EMAIL;type=INTERNET;type=pref:jane@example.org\n"
    "item4.ADR;type=HOME:;;12 High St;London;;SW1A 1AA;United Kingdom\nitem4.X-ABADR:gb\n"
    "BDAY;X-APPLE-OMIT-YEAR=1604:1604-11-05\nX-GENDER:Female\n"
    "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkSEw8UHRofHh0a\n"
    " HBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/2wBDAQkJCQwLDBgNDRgyIRwhMjIyMjIy\n"
    "X-SOCIALPROFILE;type=twitter:https://twitter.com/janeroe\nNOTE:met at the conference\n"
    "UID:phone-card-1\nEND:VCARD\n";

// 2.1 with quoted-printable and CHARSET: kept decoded, written as UTF-8 text.
const std::string kOldCard =
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=FCrgen;;Herr;\r\n"
    "FN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:J=FCrgen M=FCller\r\n"
    "NOTE;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:Gr=FC=DFe aus=\r\n K=F6ln\r\n"
    "TEL;HOME;VOICE:+49 30 1234\r\nTEL;WORK:+49 30 9999\r\nUID:old-card-1\r\nEND:VCARD\r\n";
// The expected form of the card above: =FC has become ü, the soft line break in NOTE is gone while
// the space after it stays as text, CHARSET and ENCODING are dropped, and the bare HOME and VOICE
// are values of one TYPE.
const std::string kOldCardAs3 =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Müller;Jürgen;;Herr;\r\nFN:Jürgen Müller\r\nNOTE:Grüße aus Köln\r\n"
    "TEL;TYPE=HOME,VOICE:+49 30 1234\r\nTEL;TYPE=WORK:+49 30 9999\r\nUID:old-card-1\r\nEND:VCARD\r\n";

// Every property of every card in `text` as one line: group, name, parameters, value; the
// record number is the register's own.
Properties propertiesIn(const std::string& text) {
    std::istringstream in(text);
    vcard::Reader reader(in, vcard::ReadOptions{.keepBinary = true});
    vcard::Card card;
    vcard::Skipped skipped;
    Properties out;
    // Reading ends at the first result that is not a card, so anything behind it is missing from
    // the set and shows as a difference.
    while (reader.next(card, skipped) == vcard::Reader::Result::Card) {
        for (const vcard::Property& p : card.properties) {
            if (p.name == "X-QUILLORY-RECNO") continue;
            std::string line = p.group.empty() ? p.name : p.group + "." + p.name;
            // Parameters stay in the card's order and their values are joined by commas without
            // quotes. TYPE="voice,home" therefore reads TYPE=voice,home here, while two separate
            // TYPE parameters stay two and do not compare equal to a list.
            for (const vcard::Parameter& parameter : p.parameters) {
                line += ";" + parameter.name + "=";
                for (std::size_t i = 0; i < parameter.values.size(); ++i) line += (i ? "," : "") + parameter.values[i];
            }
            // A multiset ignores the order of the properties but counts repeats, so a property
            // written twice does not pass for one written once.
            out.insert(line + ":" + p.value);
        }
    }
    return out;
}

// The difference needs sorted input, which a multiset gives. Repeats are subtracted one by one:
// three copies in a and one in b leave two. The order of the arguments matters, as only what a has
// beyond b is returned.
Properties minus(const Properties& a, const Properties& b) {
    Properties out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
}

TEST(KeptCards, ComeBackPropertyForProperty) {
    // The 2.1 card is the one case with an expected text of its own, because it is exported as 3.0
    // and cannot match its source letter for letter.
    const struct {
        const char* name;
        std::string card;
        Format format;
        std::string expected;  // the same card when empty
    } cases[] = {
        {"a full 4.0 card", fullCard(), Format::VCard, ""},
        {"a phone's 3.0 card", kPhoneCard, Format::VCard3, ""},
        {"a 2.1 card, decoded", kOldCard, Format::VCard3, kOldCardAs3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so that the table starts without the previous card and
        // exactly one contact is added.
        ExchangeFixture f;
        const exchange::Summary summary = imported(f.target.table(), c.card);
        // A failed ASSERT leaves the whole test, not just this case, so the cases after it do not
        // run.
        ASSERT_EQ(summary.added, 1) << exchange::importReport(summary);
        EXPECT_EQ(summary.notKeptCount, 0) << exchange::importReport(summary);
        const Properties expected = propertiesIn(c.expected.empty() ? c.card : c.expected);
        EXPECT_EQ(propertiesIn(exported(f.target.table(), c.format)), expected);
    }
    // Checks the test data itself: if the card were built with fewer properties, the comparison
    // above would still pass but prove less.
    EXPECT_EQ(propertiesIn(fullCard()).size(), 92u);
}

TEST(KeptCards, AreSaidKeptNotShown) {
    ExchangeFixture f;
    const exchange::Summary summary = imported(f.target.table(), kPhoneCard);
    const std::string report = exchange::importReport(summary);
    // The searched text ends with a semicolon and not with the end of the report, so further
    // entries may follow. The postal code is named by itself because the rest of that ADR has
    // columns.
    EXPECT_NE(report.find("Kept, not shown (no column holds them), on 1 contacts: ADR postal code 1; NOTE 1; ORG 1; "
                          "PHOTO 1; X-ABADR 1; X-SOCIALPROFILE 1;"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("Not kept"), std::string::npos) << report;
}

// One column changed in the register: its own property is rewritten, the others stay.
TEST(KeptCards, AChangedColumnRewritesOnlyItsProperty) {
    // The change is the SET part of an UPDATE. Gone and came use the spelling of propertiesIn, so
    // TYPE stands without quotes. Category and Sex change together because the row read back at
    // the end has to equal the changed one, and the import derives the sex from a title such as
    // Ms.
    const struct {
        const char* name;
        const char* change;
        std::vector<std::string> gone, came;
    } cases[] = {
        {"a new phone", "Phone='+1 555 0199'", {"TEL;VALUE=uri;TYPE=voice,home:tel:+1-555-0100"},
         {"TEL;VALUE=uri;TYPE=voice,home:tel:+1 555 0199"}},
        {"a new city", "City='Shelbyville'", {"ADR;TYPE=home:;;1 Main St;Springfield;;12345;USA"},
         {"ADR;TYPE=home:;;1 Main St;Shelbyville;;12345;USA"}},
        {"another form of address: N's prefix, and GENDER as the sex", "Category='Ms.', Sex='FEMALE'",
         {"N:Doe;John;Richter,James;Mr.;Sr.", "GENDER:M"}, {"N:Doe;John;Richter,James;Ms.;Sr.", "GENDER:F"}},
        {"a new name", "Name='John Q. Doe'", {"FN:John Doe"}, {"FN:John Q. Doe"}},
        // Left empty, so that the next EMAIL does not become the contact's on the next reading.
        {"no e-mail", "Email=''", {"EMAIL;TYPE=home:john@example.com"}, {"EMAIL;TYPE=home:"}},
        {"no web page", "Webpage='No Webpage'", {"URL;TYPE=home:https://john.example.com/"}, {"URL;TYPE=home:"}},
        {"no phone", "Phone=''", {"TEL;VALUE=uri;TYPE=voice,home:tel:+1-555-0100"}, {"TEL;VALUE=uri;TYPE=voice,home:"}},
        {"a birthday", "DOB='1971-02-28', Age='55'", {"BDAY:19700131"}, {"BDAY:19710228"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExchangeFixture f;
        imported(f.target.table(), fullCard());
        // There is no WHERE, so every row is changed; the table holds only the one contact just
        // imported.
        f.target.execute(std::string("UPDATE reminder SET ") + c.change);
        const std::string text = exported(f.target.table(), Format::VCard);
        // Compared with the card as it came, not with an earlier export, so a loss on import would
        // be seen as well.
        const Properties before = propertiesIn(fullCard());
        const Properties after = propertiesIn(text);
        // Equality both ways is what proves that the rest stayed: any further property lost or
        // added makes one of the two sets too large.
        EXPECT_EQ(minus(before, after), Properties(c.gone.begin(), c.gone.end()));
        EXPECT_EQ(minus(after, before), Properties(c.came.begin(), c.came.end()));
        ExchangeFixture back;  // and the card read again is the row as changed
        imported(back.target.table(), text);
        Rows changed = f.target.rows(), read = back.target.rows();
        ASSERT_EQ(read.size(), 1u);
        // Column 3 is Age. It is blanked on both sides because it is worked out from the birth
        // year and does not come from the card, so a value set by hand need not return.
        changed[0][3] = read[0][3] = "";  // the age, as the year derives it
        EXPECT_EQ(read, changed);
    }
}

TEST(KeptCards, AColumnFilledThatNoPropertyFedAddsItsOwn) {
    ExchangeFixture f;
    imported(f.target.table(), kOldCard);
    // The old card has no cell number and no address, so neither column has a property to rewrite.
    f.target.execute("UPDATE reminder SET Mobile='0170 5555', City='Köln'");
    const Properties after = propertiesIn(exported(f.target.table(), Format::VCard3));
    // Looks only at what was added. The city is the fourth part of ADR, hence the three semicolons
    // before it; the other six parts stay empty.
    EXPECT_EQ(minus(after, propertiesIn(kOldCardAs3)),
              (Properties{"TEL;TYPE=cell:0170 5555", "ADR:;;;Köln;;;"}));
}

// Between versions only what the target cannot say changes.
TEST(KeptCards, TakeTheFormOfTheVersionWritten) {
    ExchangeFixture f;
    imported(f.target.table(), kPhoneCard);
    const Properties as4 = propertiesIn(exported(f.target.table(), Format::VCard));
    const Properties gone = minus(propertiesIn(kPhoneCard), as4);
    const Properties came = minus(as4, propertiesIn(kPhoneCard));
    // The four are X-GENDER, the preferred TEL, the preferred EMAIL and PHOTO. The checks below
    // name the new form of each: type=pref, for one, turns into PREF=1 while the other types stay.
    EXPECT_EQ(gone.size(), 4u);
    EXPECT_EQ(came.size(), 4u);
    EXPECT_EQ(came.count("X-GENDER:Female"), 0u);
    EXPECT_EQ(came.count("GENDER:Female"), 1u);
    EXPECT_EQ(came.count("item1.TEL;TYPE=CELL;TYPE=VOICE;PREF=1:07700 900123"), 1u);
    EXPECT_EQ(came.count("item3.EMAIL;TYPE=INTERNET;PREF=1:jane@example.org"), 1u);
    // Compared by its beginning only: ENCODING and TYPE=JPEG have moved into the data: prefix and
    // the base64 text follows unchanged.
    EXPECT_EQ(std::count_if(came.begin(), came.end(),
                            [](const std::string& p) { return p.starts_with("PHOTO:data:image/jpeg;base64,/9j/4AAQ"); }),
              1);

    // And back: the 4.0 form read in again and written as 3.0 is the card first read.
    ExchangeFixture again;
    // Goes through a second, empty table, so the 3.0 form has to be rebuilt from the 4.0 text
    // alone and cannot come from the card kept in the first.
    imported(again.target.table(), exported(f.target.table(), Format::VCard));
    const Properties as3 = propertiesIn(exported(again.target.table(), Format::VCard3));
    EXPECT_EQ(as3, propertiesIn(kPhoneCard));
}

TEST(KeptCards, AnOwnExportReadBackChangesNothing) {
    for (const Format format : {Format::VCard, Format::VCard3}) {
        ExchangeFixture f;
        imported(f.target.table(), fullCard());
        const std::string first = exported(f.target.table(), format);
        // Read into the same table that wrote it, where the contact already exists; it has to
        // count as unchanged, neither added nor updated.
        const exchange::Summary again = imported(f.target.table(), first);
        EXPECT_EQ(again.unchanged, 1) << exchange::importReport(again);
        // Compares the whole text, which is stricter than propertiesIn: order, folding and the
        // record number must be the same too.
        EXPECT_EQ(exported(f.target.table(), format), first);
    }
}

TEST(KeptCards, GoToAVdirToo) {
    ExchangeFixture f;
    imported(f.target.table(), fullCard());
    exchange::exportVdir(f.target.table(), f.dir / "cards", options());
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(f.dir / "cards")) files.push_back(entry.path());
    // One contact gives one file. The ASSERT also guards the files[0] below.
    ASSERT_EQ(files.size(), 1u);
    // Binary, so that the line ends reach the reader as they were written.
    std::ifstream in(files[0], std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as the
    // declaration of a function.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(propertiesIn(text), propertiesIn(fullCard()));
}

// Cards with nothing beyond the columns, as the register writes them, keep nothing.
TEST(KeptCards, ARegistersOwnCardKeepsNothing) {
    // The rows are chosen for values that are awkward in a card. None may leave something over
    // that the columns cannot hold.
    ExchangeFixture f;
    f.source.add({"7", "JANE ROE", "1985-04-12", "41", "FEMALE", "1", "2", "A", "B", "C", "j@example.org",
                  "www.example.org", "Ms."});
    // Little but a name: the empty columns and the No Webpage marker must not come back as
    // properties to keep.
    f.source.add({"8", "NO BIRTHDAY", "", "", "", "", "", "", "", "", "", "No Webpage", ""});
    // Separators and a backslash in the name, a line break in the address, a comma in the link,
    // and 1604, the year stored for a birthday without one.
    f.source.add({"9", "ROE, JANE; \\X", "1604-07-15", "", "MALE", "", "07700", "LINE 1\nLINE 2", "", "", "",
                  "https://secure.example.com/x?a=1,b=2", "Mr."});
    // A leap day, and a phone column with a semicolon in its value.
    f.source.add({"10", "MRS. ONE", "1996-02-29", "30", "FEMALE", "1; 2", "", "", "CITY", "", "a@b.c", "No Webpage",
                  "Mrs."});
    for (const Format format : {Format::VCard, Format::VCard3}) {
        ExchangeFixture into;
        imported(into.target.table(), exported(f.source.table(), format));
        long kept = 0;
        // The last argument is the kept card, empty when the columns hold everything.
        into.target.table().forEachRowWithCard(
            [&](std::int64_t, const std::vector<data::Value>&, const std::string&, const std::string& card) {
                kept += card.empty() ? 0 : 1;
            });
        EXPECT_EQ(kept, 0);
    }
}

}  // namespace
}  // namespace exchange_tests
