#include "common/birthdays/birthdays.h"

#include "common/data/error.h"
#include "common/data/recordset.h"

#include <algorithm>

namespace birthdays {

namespace {

bool isLeapYear(int year) { return data::Date{year, 2, 29}.isValid(); }

}  // namespace

bool isBirthday(const data::Value& dateOfBirth, Day today) {
    if (dateOfBirth.isNull()) return false;
    try {
        const data::Date born = dateOfBirth.date();
        if (born.month == today.month && born.day == today.day) return true;
        const bool bornOnLeapDay = born.month == 2 && born.day == 29;
        return bornOnLeapDay && today.month == 2 && today.day == 28 && !isLeapYear(today.year);
    } catch (const data::Error&) {
        return false;  // not a date: one bad row must not hide every later birthday
    }
}

std::string listEntry(const data::Value& recNo, const data::Value& name) {
    std::string entry = recNo.isNull() ? std::string() : recNo.text();
    entry += ".   ";
    if (!name.isNull()) entry += name.text();
    return entry;
}

// UTF-8 compared byte by byte orders as the code points do.
void sortEntries(std::vector<std::string>& entries) { std::sort(entries.begin(), entries.end()); }

void scan(data::Recordset& rows, Day today, std::vector<std::string>& found) {
    // Sorted however the walk ends: a failure leaves the entries found so far in order too.
    struct SortWhenDone {
        std::vector<std::string>& entries;
        ~SortWhenDone() { sortEntries(entries); }
    } sorted{found};
    for (; !rows.eof(); rows.moveNext()) {
        if (isBirthday(rows.field(2), today)) found.push_back(listEntry(rows.field(0), rows.field(1)));
    }
}

}  // namespace birthdays
