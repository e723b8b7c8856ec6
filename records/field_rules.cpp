/*
 * Turns box texts and list positions into values without touching a window. The category, age and
 * web page functions convert QString to std::string and leave the decision to the contact rules.
 * Age and date of birth both read the year through numericValue, so they agree on what a typed
 * year means.
 */
#include "records/field_rules.h"

#include "common/contacts/contact_rules.h"

namespace records {

std::optional<QString> sexForCategory(const QString& category) {
    const std::optional<std::string_view> sex = contacts::sexOfCategory(category.toStdString());
    if (!sex) return std::nullopt;
    return QString::fromUtf8(sex->data(), static_cast<qsizetype>(sex->size()));
}

long long numericValue(const QString& text) {
    // The cap is tested before each digit, so one more may follow: the result stays below ten
    // times the cap, well within long long.
    long long value = 0;
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    // Boxes hold a few digits; the cap only keeps pasted runs of digits from overflowing.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && value < kNumericValueCap; ++i)
        value = value * 10 + (text[i].unicode() - u'0');
    return value;
}

QString ageFromYear(int currentYear, const QString& yearText) {
    return QString::fromStdString(contacts::ageFromBirthYear(currentYear, numericValue(yearText)));
}

QString webpageOnSave(const QString& typed) {
    return typed.isEmpty() ? QString::fromStdString(contacts::webpageColumn({})) : typed;
}

bool isNoWebpage(const QString& caption) { return contacts::isNoWebpage(caption.toStdString()); }

QString addressOfWebpage(const QString& caption) {
    return QString::fromStdString(contacts::addressOfWebpage(caption.toStdString()));
}

QDate birthDate(int dayIndex, int monthIndex, const QString& yearText) {
    if (dayIndex < 0 || monthIndex < 0 || trimSpaces(yearText).isEmpty()) return QDate();
    const long long year = numericValue(yearText);
    // Text without leading digits reads as 0 and stops here; the upper bound also lets the year
    // fit an int.
    if (year < 1 || year > 9999) return QDate();
    return QDate(static_cast<int>(year), monthIndex + 1, dayIndex + 1);  // invalid when the day is not in the month
}

bool isYearOfBirthAcceptedOnSave(long long year, int currentYear) { return year >= 1920 && year <= currentYear; }

bool isYearOfBirthAcceptedOnEntry(long long year, int currentYear) { return year >= 1920 && year < currentYear; }

QString trimSpaces(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == u' ') ++first;
    while (last > first && text[last - 1] == u' ') --last;
    // For text of spaces alone, first has reached last, so the length is 0 and the result empty.
    return text.mid(first, last - first);
}

}  // namespace records
