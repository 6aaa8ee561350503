/*
 * Converts dates and times to the fixed texts of the picker fields and back. Parsing first matches
 * the whole text against a pattern and then checks the ranges, and both kinds of failure end in
 * the same exception type. Parsed dates pass through make_picker_date, which settles the century
 * and rejects impossible days.
 */
#include "uix/picker/picker_text.h"

#include "core/errors.h"
#include "core/text.h"

#include <QRegularExpression>

namespace velmor::uix {

QDate make_picker_date(int day, int month, int year) {
    // 26 becomes 2026 and 99 becomes 2099, while 1999 and negative years stay as given.
    if (year >= 0 && year < 100) year += 2000;
    const QDate date(year, month, day);
    if (!date.isValid()) throw ValueError(format("day is out of range for month: {}-{}-{}", year, month, day));
    return date;
}

QString format_picker_date(const QDate& date) {
    // The century is dropped, so only years 2000 to 2099 come back unchanged from
    // parse_picker_date.
    return QStringLiteral("%1/%2/%3")
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.year() % 100, 2, 10, QLatin1Char('0'));
}

QDate parse_picker_date(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^(\\d{2})/(\\d{2})/(\\d{2})$"));
    const auto m = form.match(text);
    if (!m.hasMatch()) throw ValueError(format("time data '{}' does not match format '%x'", text));
    // The text has the month first, the function takes the day first: "12/31/26" is passed as 31,
    // 12, 26.
    return make_picker_date(m.captured(2).toInt(), m.captured(1).toInt(), m.captured(3).toInt());
}

QString format_picker_time(const QTime& time) {
    // Hours 0 and 12 both show as 12, and 15 shows as 3.
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(hour12, 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QTime parse_picker_time(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^(\\d{2}):(\\d{2}) (AM|PM)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = form.match(text);
    // A text that does not match gets hour 0 and minute -1, both out of range, so the one check
    // below covers it too.
    const int hour12 = m.hasMatch() ? m.captured(1).toInt() : 0;
    const int minute = m.hasMatch() ? m.captured(2).toInt() : -1;
    if (hour12 < 1 || hour12 > 12 || minute < 0 || minute > 59)
        throw ValueError(format("time data '{}' does not match format '%I:%M %p'", text));
    const bool pm = m.captured(3).compare(QLatin1String("PM"), Qt::CaseInsensitive) == 0;
    return QTime(hour12 % 12 + (pm ? 12 : 0), minute);
}

QDateTime picked_local_datetime(const QDate& date, const QTime& time) {
    return QDateTime(date, QTime(time.hour(), time.minute()), Qt::LocalTime);
}

}  // namespace velmor::uix
