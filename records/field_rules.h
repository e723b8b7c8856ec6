#pragma once
// The decisions behind the entry boxes, the save and the web page label that need no
// window: the sex of a form of address, the age from a year, the web page's marker and
// address (the contact rules, as the window's texts), the date of birth from the three date
// controls, and the numeric value of a box's text. The records window only applies them.

#include <QDate>
#include <QString>

#include <optional>

namespace records {

// "MALE" for "Mr.", "FEMALE" for "Ms." and "Mrs."; nothing for any other text (case and
// dot count).
std::optional<QString> sexForCategory(const QString& category);

// The numeric value of a box's text, read as far as it holds digits after leading blanks:
// "0007" is 7, "" and "x1" are 0.
long long numericValue(const QString& text);
inline constexpr long long kNumericValueCap = 1'000'000'000'000LL;  // more digits are not read

// The age is the difference of the years alone, whether or not the birthday has come.
QString ageFromYear(int currentYear, const QString& yearText);

// The web page box as the save stores it: "No Webpage" when it is empty (a box of spaces is
// not: the save trims it to empty text).
QString webpageOnSave(const QString& typed);
// The web page label's caption is exactly "No Webpage": a click opens nothing.
bool isNoWebpage(const QString& caption);
// The address a click on the web page label hands to the browser.
QString addressOfWebpage(const QString& caption);

// The date from the day list (entries " 1" to " 31"), the month list ("JAN" to "DEC") and
// the year box, always in that order, whatever date order the system uses. No day or no
// month chosen (-1), an empty year, or a day the month lacks that year: an invalid date.
QDate birthDate(int dayIndex, int monthIndex, const QString& yearText);

// The year check of the save: from 1920 to this year, both included.
bool isYearOfBirthAcceptedOnSave(long long year, int currentYear);
// The stricter check on leaving the year box: this year is refused too.
bool isYearOfBirthAcceptedOnEntry(long long year, int currentYear);

// Spaces at both ends removed; line breaks and tabs stay.
QString trimSpaces(const QString& text);

}  // namespace records
