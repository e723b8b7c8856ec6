/*
 * Pins the birthday rule from the single value up to the whole table. The first test checks
 * whether a stored value falls on a given day, the second how a list entry is written and sorted,
 * and the last runs a scan over real rows, which joins the two. Today is passed in as a Day, so no
 * result depends on the clock.
 */
#include "common/birthdays/birthdays.h"
#include "common/data/recordset.h"
#include "tests/data/data_folder.h"

#include <gtest/gtest.h>

using birthdays::Day;
using data::Date;
using data::Value;

// The years matter for 29 February alone: born 1984-02-29 matches 2026-02-28, as 2026 has no 29th,
// but not 2024-02-28, as the 29th is still to come. A value that is no date is no match rather
// than an error.
TEST(BirthdayRule, MonthAndDayOfToday) {
    const struct {
        const char* name;
        Value dob;
        Day today;
        bool matches;
    } cases[] = {
        {"the same day of another year", Value(Date{1980, 12, 22}), {2026, 12, 22}, true},
        {"today itself", Value(Date{2026, 12, 22}), {2026, 12, 22}, true},
        {"the day before", Value(Date{1980, 12, 21}), {2026, 12, 22}, false},
        {"the day after", Value(Date{1980, 12, 23}), {2026, 12, 22}, false},
        {"the same day of another month", Value(Date{1980, 11, 22}), {2026, 12, 22}, false},
        {"stored as text", Value("1990-12-22"), {2026, 12, 22}, true},
        {"null", Value(), {2026, 12, 22}, false},
        {"not a date", Value("someday"), {2026, 12, 22}, false},
        {"a number", Value(1222), {2026, 12, 22}, false},
        // 29 February: on 28 February in the years without it, and only then.
        {"29 February on 29 February", Value(Date{1984, 2, 29}), {2024, 2, 29}, true},
        {"29 February on 28 February of a common year", Value(Date{1984, 2, 29}), {2026, 2, 28}, true},
        {"29 February on 28 February of a leap year", Value(Date{1984, 2, 29}), {2024, 2, 28}, false},
        {"29 February on 28 February of 1900, a common year", Value(Date{1896, 2, 29}), {1900, 2, 28}, true},
        {"29 February on 28 February of 2000, a leap year", Value(Date{1996, 2, 29}), {2000, 2, 28}, false},
        {"29 February on 1 March of a common year", Value(Date{1984, 2, 29}), {2026, 3, 1}, false},
        {"29 February on 1 March of a leap year", Value(Date{1984, 2, 29}), {2024, 3, 1}, false},
        {"29 February stored as text, a common year", Value("1984-02-29"), {2025, 2, 28}, true},
        {"28 February on 28 February of a common year", Value(Date{1985, 2, 28}), {2026, 2, 28}, true},
        {"28 February on 29 February", Value(Date{1985, 2, 28}), {2024, 2, 29}, false},
        {"1 March on 28 February of a common year", Value(Date{1985, 3, 1}), {2026, 2, 28}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(birthdays::isBirthday(c.dob, c.today), c.matches) << c.name;
}

TEST(BirthdayRule, ListEntries) {
    // Number and name are taken over as stored: leading zeros and outer blanks stay, and a null
    // name leaves the number, the dot and three blanks.
    EXPECT_EQ(birthdays::listEntry(Value(7), Value("Asha")), "7.   Asha");
    EXPECT_EQ(birthdays::listEntry(Value("0012"), Value("  X  ")), "0012.     X  ");
    EXPECT_EQ(birthdays::listEntry(Value(7), Value()), "7.   ");
    std::vector<std::string> entries = {"9.   A", "10.   B", "2.   C", "1.   D", "Émile", "Z", "a"};
    birthdays::sortEntries(entries);
    // The order is by bytes, not by number or alphabet: '.' sorts before '0', so 1 comes before
    // 10, and 10 before 2; the first byte of "É" lies above every ASCII letter.
    EXPECT_EQ(entries, (std::vector<std::string>{"1.   D", "10.   B", "2.   C", "9.   A", "Z", "a", "Émile"}));
}

// A row whose date of birth is not a date lies between two birthdays: both are listed.
TEST(BirthdayRule, AScanGoesOnPastABadRow) {
    const data_tests::DataFolder folder;
    folder.exec("INSERT INTO reminder (RecNo, Name, DOB) VALUES (9, 'NINE', '1970-12-22'), (3, 'BAD', 'tomorrow'),"
                " (10, 'TEN', '1999-12-22'), (4, 'NO DATE', NULL), (2, NULL, '2001-12-22'), (5, 'OTHER', '2001-12-21')");
    const data::Connection connection = folder.connect();
    data::Recordset rows;
    rows.open("Select * from reminder", connection);
    std::vector<std::string> found;
    birthdays::scan(rows, Day{2026, 12, 22}, found);
    // Neither the order of insertion (9, 10, 2) nor that of the numbers (2, 9, 10): the scan hands
    // back its entries sorted as text.
    EXPECT_EQ(found, (std::vector<std::string>{"10.   TEN", "2.   ", "9.   NINE"}));
    // Shows that the rows were read to the end and the scan did not stop at the bad date.
    EXPECT_TRUE(rows.eof());
}
