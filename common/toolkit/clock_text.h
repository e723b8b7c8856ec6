#pragma once
// Date and time as the windows show them, with the system's date separator.

#include <QChar>
#include <QDate>
#include <QString>
#include <QTime>

namespace toolkit {

enum class DatePattern {
    DayMonthYear,  // "dd/mm/yyyy"
    MonthDayYear,  // "MM/DD/YYYY"
    Year,          // "yyyy"
};

// The separator of the system's short date form ("/" where it has none).
QChar dateSeparator();
QString dateText(const QDate& date, DatePattern pattern);
// The time in the system's time format, with seconds and without a time zone.
QString timeText(const QTime& time);

}  // namespace toolkit
