/*
 * Formats dates and times for display. A date takes only its separator from the system locale, its
 * order and digit counts being fixed here, while a time follows the locale's long format.
 */
#include "common/toolkit/clock_text.h"

#include <QLocale>
#include <QRegularExpression>

namespace toolkit {

QChar dateSeparator() {
    const QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
    // With "dd.MM.yyyy" this stops at the first dot.
    for (const QChar c : format)
        if (!c.isLetter() && c != u'\'' && !c.isSpace()) return c;
    return u'/';
}

QString dateText(const QDate& date, DatePattern pattern) {
    const QString sep = dateSeparator();
    switch (pattern) {
    // One arg call fills both %1 places.
    case DatePattern::DayMonthYear: return date.toString(QStringLiteral("dd%1MM%1yyyy").arg(sep));
    case DatePattern::MonthDayYear: return date.toString(QStringLiteral("MM%1dd%1yyyy").arg(sep));
    case DatePattern::Year: return date.toString(QStringLiteral("yyyy"));
    }
    return {};
}

QString timeText(const QTime& time) {
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    format.remove(QRegularExpression(QStringLiteral("\\s*t+")));  // no time zone
    // Trimming drops the blank left when the zone stood first.
    return QLocale::system().toString(time, format.trimmed());
}

}  // namespace toolkit
