// A table with every column in use goes out in each format and comes back into an empty
// file as the same rows; coming back into itself, it changes nothing.

#include "tests/exchange/exchange_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace exchange_tests {
namespace {

using exchange::Format;

// Fields stand in column order: 0 is the record number, 1 the name, 2 the birthday, 8 the city, 10
// the e-mail. The values hold what each format must escape or fold: quotes, commas, semicolons, a
// line break, a backslash, long Greek text. A birthday in 1604 is one without a year, so its age
// is empty; 1604 was a leap year, so 02-29 can be stored too. The numbers are out of order on
// purpose of the comparisons: rows() gives them back as added.
const Rows kAwkwardRows = {
    {"7", "JANE \"JJ\" ROE, JR.; ESQ", "1985-04-12", "41", "FEMALE", "+44 20 7946 0958, ext. 2", "07700 900123",
     "FLAT 3; 12 HIGH STREET\nSECOND LINE, BACK\\SLASH", "LONDON", "UNITED KINGDOM", "jane.roe@example.org",
     "www.example.org/~jane?a=1,b=2", "Ms."},
    {"12", "ΑΛΈΞΑΝΔΡΟΣ ΠΑΠΑΔΌΠΟΥΛΟΣ ΚΑΙ ΑΛΛΟΙ ΠΟΛΛΟΙ ΜΕ ΠΟΛΥ ΜΑΚΡΥ ΟΝΟΜΑ", "1604-07-15", "", "MALE", "", "",
     "УЛИЦА ЛЕНИНА 5", "東京", "ΕΛΛΆΔΑ", "", "No Webpage", "Mr."},
    {"3", "MRS. LEAP", "1996-02-29", "30", "FEMALE", "1", "2", "", "", "", "leap@example.com",
     "https://secure.example.com/x", "Mrs."},
    {"4", "YEARLESS LEAP", "1604-02-29", "", "MALE", "", "", "", "", "", "", "No Webpage", "Mr."},
    {"20", "NO BIRTHDAY", "", "", "", "", "", "", "", "", "", "No Webpage", ""},
};

// Takes a copy, so the caller's rows keep their order. Rows compare field by field as text, so
// "12" comes before "3"; that does no harm as long as both sides of a comparison are sorted.
Rows sorted(Rows rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Each test runs once per format with `source` filled and `target` left empty.
struct RoundTrip : ::testing::TestWithParam<Format>, ExchangeFixture {
    RoundTrip() {
        for (const auto& row : kAwkwardRows) source.add(row);
    }

    // Returns the import's summary, not the export's. A vdir goes through a folder on disk and the
    // other formats through text; carrying twice in one test writes into the same "cards" folder
    // again.
    exchange::Summary carry(data::ContactTable& from, data::ContactTable& to) {
        if (GetParam() == Format::Vdir) {
            exchange::exportVdir(from, dir / "cards", options());
            return exchange::importVdir(to, dir / "cards", options());
        }
        return imported(to, exported(from, GetParam()));
    }
};

// Both sides are sorted because the order in which cards arrive is no part of the promise. No row
// may be renumbered: 7, 12, 3, 4 and 20 must come back under their own numbers.
TEST_P(RoundTrip, IntoAnEmptyFileGivesTheSameRows) {
    const exchange::Summary summary = carry(source.table(), target.table());
    EXPECT_EQ(sorted(target.rows()), sorted(kAwkwardRows));
    EXPECT_EQ(summary.added, static_cast<long>(kAwkwardRows.size()));
    EXPECT_EQ(summary.skippedCount, 0);
    EXPECT_EQ(summary.notKeptCount, 0) << exchange::importReport(summary);
    EXPECT_EQ(summary.renumbered, 0);
}

TEST_P(RoundTrip, BackIntoItselfChangesNothing) {
    // The second time shows that the first import left nothing behind that would count as a change
    // later.
    for (int time = 0; time < 2; ++time) {
        const exchange::Summary summary = carry(source.table(), source.table());
        EXPECT_EQ(summary.unchanged, static_cast<long>(kAwkwardRows.size())) << exchange::importReport(summary);
        EXPECT_EQ(summary.added + summary.updated, 0);
    }
    // Not sorted here: the rows must also keep their places.
    EXPECT_EQ(source.rows(), kAwkwardRows);
}

// The copy's record number changes along with its city, so the number cannot lead back to the row;
// the UID has to. That is why CSV is left out.
TEST_P(RoundTrip, ACopyComingBackUpdatesTheRowItCameFrom) {
    if (GetParam() == Format::Csv) GTEST_SKIP() << "a CSV row carries no UID";
    carry(source.table(), target.table());
    target.execute("UPDATE reminder SET City='PARIS', RecNo=99 WHERE RecNo=7");
    const exchange::Summary summary = carry(target.table(), source.table());
    EXPECT_EQ(summary.updated, 1) << exchange::importReport(summary);
    EXPECT_EQ(summary.added, 0);
    const Rows rows = source.rows();
    // Stops the test before rows[0] is read from an empty result. Row 7 was added first, so it is
    // still rows[0] when its number has become 99.
    ASSERT_EQ(rows.size(), kAwkwardRows.size());
    EXPECT_EQ(rows[0][0], "99");
    EXPECT_EQ(rows[0][8], "PARIS");
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip, ::testing::Values(Format::VCard, Format::VCard3, Format::Csv, Format::Vdir),
                         [](const auto& info) {
                             // Google Test needs these names unique and made of letters, digits
                             // and underscores, so a new format needs a case of its own here.
                             switch (info.param) {
                             case Format::VCard: return "vCard4";
                             case Format::VCard3: return "vCard3";
                             case Format::Csv: return "CSV";
                             case Format::Vdir: return "vdir";
                             }
                             return "";
                         });

// Values as other programs leave them, each once a fault: the row stored from them is the
// row that comes back from its own export.
struct Oddity {
    // Becomes the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    std::string card;
};

class OddValues : public ::testing::TestWithParam<Oddity> {};

// The first import may clean the odd value; what it stored is then the measure. All three formats
// run against the same table, so a change made by one would also show in those after it.
TEST_P(OddValues, ComeBackFromTheirOwnExportAsTheyWereStored) {
    ExchangeFixture f;
    imported(f.source.table(), GetParam().card);
    const Rows stored = f.source.rows();
    ASSERT_EQ(stored.size(), 1u);
    for (const Format format : {Format::VCard, Format::VCard3, Format::Csv}) {
        const exchange::Summary again = imported(f.source.table(), exported(f.source.table(), format));
        EXPECT_EQ(again.unchanged, 1) << exchange::importReport(again);
        EXPECT_EQ(f.source.rows(), stored);
    }
}

// The literals with control characters are split because a hex escape takes every hex digit that
// follows: "\x01B" would be one character, 0x1B, instead of 0x01 and a B. In the last card the
// four backslashes put two into the text before the n, an escaped backslash and a letter, not an
// escaped line break.
INSTANTIATE_TEST_SUITE_P(
    Cards, OddValues,
    ::testing::Values(Oddity{"a_lone_carriage_return", "BEGIN:VCARD\nFN:A\nADR:;;;;;;UNITED\rKINGDOM\nEND:VCARD\n"},
                      Oddity{"control_characters", std::string("BEGIN:VCARD\nFN:A\x01") + "B\nEMAIL:a\x02" +
                                                        "b@x\nEND:VCARD\n"},
                      Oddity{"controls_before_blanks", std::string("BEGIN:VCARD\nFN:A\nEMAIL:\x01 a@x\n") +
                                                            "ADR:;;;\x02 PUNE;;;\nEND:VCARD\n"},
                      Oddity{"a_uid_with_a_carriage_return", "BEGIN:VCARD\nUID:u1\rx\nFN:A\nEND:VCARD\n"},
                      Oddity{"a_backslash_in_an_address", "BEGIN:VCARD\nFN:A\nURL:http://x/a\\\\nb\nEND:VCARD\n"}),
    [](const auto& info) { return info.param.name; });

// The byte FC cannot occur in UTF-8, so the text must be read in another encoding. Byte 80 tells
// Windows-1252 from Latin-1: it is the euro sign in the first and a control character in the
// second.
TEST(Import, ACsvInWindows1252ComesInAsUtf8) {
    ExchangeFixture f;
    imported(f.target.table(), "Name,City\nJ\xFCrgen M\xFCller,K\xF6ln \x80\n");
    EXPECT_EQ(f.target.rows()[0][1], "Jürgen Müller");
    EXPECT_EQ(f.target.rows()[0][8], "Köln €");
}

TEST(Export, EveryCardHasVersionUidFnAndN) {
    ExchangeFixture f;
    for (const auto& row : kAwkwardRows) f.source.add(row);
    for (const Format format : {Format::VCard, Format::VCard3}) {
        const std::string text = exported(f.source.table(), format);
        std::size_t cards = 0;
        // Each card is cut from its BEGIN line up to, but without, its END line. The properties
        // are searched with the line break before them, so "N:" is not found inside "FN:".
        for (std::size_t at = text.find("BEGIN:VCARD\r\n"); at != std::string::npos;
             at = text.find("BEGIN:VCARD\r\n", at + 1)) {
            const std::string card = text.substr(at, text.find("END:VCARD\r\n", at) - at);
            EXPECT_NE(card.find(format == Format::VCard ? "\r\nVERSION:4.0\r\n" : "\r\nVERSION:3.0\r\n"),
                      std::string::npos);
            for (const char* property : {"\r\nUID:", "\r\nFN:", "\r\nN:"})
                EXPECT_NE(card.find(property), std::string::npos) << property << " in\n" << card;
            ++cards;
        }
        EXPECT_EQ(cards, kAwkwardRows.size());
    }
}

// The row holds 1604-07-15, and each format has its own way to say that the year is unknown: vCard
// 4 drops it, vCard 3 keeps 1604 and names it in a parameter as the year to omit, CSV writes two
// dashes in its place.
TEST(Export, YearlessBirthdaysAreWrittenWithoutAYear) {
    ExchangeFixture f;
    f.source.add(kAwkwardRows[1]);
    EXPECT_NE(exported(f.source.table(), Format::VCard).find("BDAY:--0715\r\n"), std::string::npos);
    EXPECT_NE(exported(f.source.table(), Format::VCard3).find("BDAY;X-APPLE-OMIT-YEAR=1604:1604-07-15\r\n"),
              std::string::npos);
    EXPECT_NE(exported(f.source.table(), Format::Csv).find(",--07-15,"), std::string::npos);
}

}  // namespace
}  // namespace exchange_tests
