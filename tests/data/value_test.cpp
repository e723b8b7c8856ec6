/*
 * Checks how a Value gives itself as text, as a number and as a date, and which dates are real
 * ones. Each test walks a table of cases; in the number and date tables an empty optional stands
 * for a type mismatch, and failureOf turns the thrown error into a number to compare. Null is
 * tried after the loops, because all three conversions answer it with an error of its own.
 */
#include "common/data/error.h"
#include "common/data/value.h"
#include "tests/data/data_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using data::Date;
using data::ErrorNumber;
using data::Value;

using data_tests::failureOf;

namespace {

// A double with no fraction is written without a point, so 7.0 reads as 7, and -0.0 loses its
// sign. Months and days are padded to two digits: May 7 gives 05-07.
TEST(ValueTest, TextOfEachKind) {
    const struct {
        Value value;
        const char* text;
    } cases[] = {
        {Value("AB C"), "AB C"},
        {Value(""), ""},
        {Value(7), "7"},
        {Value(7.0), "7"},
        {Value(-3), "-3"},
        {Value(2.5), "2.5"},
        {Value(0.1), "0.1"},
        {Value(-0.0), "0"},
        {Value(std::int64_t{123456789012}), "123456789012"},
        {Value(Date{1990, 5, 7}), "1990-05-07"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.text(), c.text);
    EXPECT_EQ(failureOf([] { Value().text(); }), data::kInvalidUseOfNull);
}

// Spaces around the number, leading zeros and a plus sign are accepted, but the whole text has to
// be a number: "12a" is refused, not read as 12.
TEST(ValueTest, NumberFromNumbersAndNumericText) {
    const struct {
        Value value;
        std::optional<double> number;  // nothing: a type mismatch
    } cases[] = {
        {Value(42), 42},      {Value("42"), 42},  {Value(" 7 "), 7},    {Value("0007"), 7},
        {Value("+5"), 5},     {Value("2.5"), 2.5}, {Value("-1"), -1},   {Value(""), std::nullopt},
        {Value("12a"), std::nullopt},             {Value("inf"), std::nullopt},
        {Value("nan"), std::nullopt},             {Value(Date{2000, 1, 1}), std::nullopt},
    };
    for (const auto& c : cases) {
        // text() throws on null, so a null case added to the table would need this label.
        SCOPED_TRACE(c.value.isNull() ? "null" : c.value.text());
        if (c.number) {
            EXPECT_EQ(c.value.number(), *c.number);
        } else {
            EXPECT_EQ(failureOf([&] { c.value.number(); }), data::kTypeMismatch);
        }
    }
    EXPECT_EQ(failureOf([] { Value().number(); }), data::kInvalidUseOfNull);
}

// Text must be exactly year, month and day in four, two and two digits. "2023-02-29" has that form
// and still fails, as that year has no such day.
TEST(ValueTest, DateFromDatesAndIsoText) {
    const struct {
        Value value;
        std::optional<Date> date;
    } cases[] = {
        {Value(Date{1990, 5, 17}), Date{1990, 5, 17}},
        {Value("1990-05-17"), Date{1990, 5, 17}},
        {Value("2024-02-29"), Date{2024, 2, 29}},
        {Value("2023-02-29"), std::nullopt},
        {Value("1990-5-17"), std::nullopt},
        {Value("1990-05-17 00:00"), std::nullopt},
        {Value("17/05/1990"), std::nullopt},
        {Value(19900517), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.text());
        if (c.date) {
            EXPECT_EQ(c.value.date(), *c.date);
        } else {
            EXPECT_EQ(failureOf([&] { c.value.date(); }), data::kTypeMismatch);
        }
    }
    EXPECT_EQ(failureOf([] { Value().date(); }), data::kInvalidUseOfNull);
}

TEST(DateTest, CalendarRules) {
    const struct {
        Date date;
        bool valid;
    } cases[] = {
        {{2000, 2, 29}, true},   // divisible by 400
        {{1900, 2, 29}, false},  // by 100 only
        {{2024, 2, 29}, true},  {{2023, 2, 28}, true}, {{2023, 4, 31}, false}, {{2023, 12, 31}, true},
        {{2023, 13, 1}, false}, {{2023, 0, 1}, false}, {{2023, 1, 0}, false},  {{0, 1, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date.iso());
        EXPECT_EQ(c.date.isValid(), c.valid);
        Date parsed;
        // Parsing has to agree with isValid on the same date, so iso() must also write out dates
        // that don't exist.
        EXPECT_EQ(Date::parseIso(c.date.iso(), parsed), c.valid);
    }
}

}  // namespace
