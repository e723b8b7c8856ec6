// The ASCII text chores: which blanks each kind of text trims, and letter case folded for
// ASCII letters only, in every locale.

#include "common/text/ascii.h"
#include "tests/support/scoped_locale.h"

#include <gtest/gtest.h>

namespace {

struct TrimCase {
    std::string_view text;
    std::string_view blanks;
    std::string_view trimmed;
};

const TrimCase kTrims[] = {
    {"  Jane Roe  ", text::kSpaces, "Jane Roe"},
    {"\tJane\t", text::kSpaces, "\tJane\t"},  // a tab is text in a box
    {" a b ", text::kSpaces, "a b"},          // blanks inside stay
    {"    ", text::kSpaces, ""},
    {"", text::kSpaces, ""},
    {" \tDSN \t", text::kBlanks, "DSN"},
    {"DSN\r", text::kBlanks, "DSN\r"},
    {"\t key = value \r", text::kLineBlanks, "key = value"},
    {"\r\n", text::kLineBlanks, "\n"},  // a line break is no blank of a line
    {" \xC2\xA0x\xC2\xA0 ", text::kLineBlanks, "\xC2\xA0x\xC2\xA0"},  // nor a no-break space
};

TEST(Trim, TakesOffTheBlanksOfItsKindOfTextAtBothEnds) {
    for (const TrimCase& c : kTrims)
        EXPECT_EQ(text::trim(c.text, c.blanks), c.trimmed) << '"' << c.text << "\" by \"" << c.blanks << '"';
}

struct CaseCase {
    std::string_view a;
    std::string_view b;
    bool equal;
    bool aStartsWithB;
};

const CaseCase kCases[] = {
    {"BEGIN", "begin", true, true},
    {"Data Source", "data source", true, true},
    {"HTTP://example.org", "http://", false, true},
    {"http:/", "http://", false, false},  // shorter than the prefix
    {"vcard", "vcarf", false, false},
    {"@", "`", false, false},    // the neighbours of 'A' and 'a'
    {"[", "{", false, false},    // and of 'Z' and 'z'
    {"\xC3\x84", "\xC3\xA4", false, false},  // Ä and ä: not ASCII, left as they are
    {"", "", true, true},
    {"x", "", false, true},
};

TEST(IgnoringCase, FoldsAsciiLettersOnly) {
    for (const CaseCase& c : kCases) {
        EXPECT_EQ(text::equalsIgnoringCase(c.a, c.b), c.equal) << c.a << " = " << c.b;
        EXPECT_EQ(text::equalsIgnoringCase(c.b, c.a), c.equal) << c.b << " = " << c.a;
        EXPECT_EQ(text::startsWithIgnoringCase(c.a, c.b), c.aStartsWithB) << c.a << " starts with " << c.b;
    }
}

TEST(Lowered, MakesAsciiCapitalsSmallAndLeavesEveryOtherByte) {
    EXPECT_EQ(text::lowered("Jane.ROE@Example.ORG"), "jane.roe@example.org");
    EXPECT_EQ(text::lowered("@AZ[`az{"), "@az[`az{");
    EXPECT_EQ(text::lowered("\xC3\x84RGER \xC3\x96L"), "\xC3\x84rger \xC3\x96l");  // ÄRGER ÖL: the umlauts stay
    EXPECT_EQ(text::lowered(""), "");
}

// Qt sets the user's locale at a program's start; the chores must not follow it.
TEST(Lowered, IsTheSameInATurkishLocale) {
    const testing_support::ScopedLocale turkish("tr_TR.UTF-8");
    if (!turkish.isSet()) GTEST_SKIP() << "tr_TR.UTF-8 is not here and localedef cannot make it";
    EXPECT_EQ(text::lowered("EMAIL CITY"), "email city");
    EXPECT_TRUE(text::equalsIgnoringCase("VCARD", "vcard"));
    EXPECT_TRUE(text::equalsIgnoringCase("ISO-8859-1", "iso-8859-1"));
}

}  // namespace
