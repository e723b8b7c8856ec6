#pragma once
// Today's birthdays, the one rule for both programs: a row whose date of birth has today's
// month and day (the birth year is not looked at), listed as "<RecNo>.   <Name>". Someone born
// on 29 February has their birthday on 28 February in the years without a 29 February.

#include "common/data/value.h"

#include <string>
#include <vector>

namespace data {
class Recordset;
}

namespace birthdays {

// The year is needed for 29 February; a constructor, so that no caller can leave it out.
struct Day {
    constexpr Day(int y, int m, int d) : year(y), month(m), day(d) {}
    int year;
    int month;
    int day;
};

// A null date of birth never matches, nor one that is not a date (a row written by
// another tool): it raises nothing.
bool isBirthday(const data::Value& dateOfBirth, Day today);

// "7.   ASHA RAO": the record number, a full stop, three spaces, the name as stored; a null
// name ends the entry after the spaces.
std::string listEntry(const data::Value& recNo, const data::Value& name);

// In text order, code point by code point, never by the locale's collation: 1, 10, 2, 9.
void sortEntries(std::vector<std::string>& entries);

// Walks the cursor from where it stands to its end and gives the entries of the birthday
// rows, sorted. A failure of the cursor itself stops the walk and reaches the caller, with
// the entries found so far in `found`.
void scan(data::Recordset& rows, Day today, std::vector<std::string>& found);

}  // namespace birthdays
