#pragma once
// The texts of the date and time fields that the pickers fill: dates in the default locale's
// short form (month/day/two-digit year, "12/31/26"), times on the 12-hour clock ("03:45 PM").
// Two-digit years are read as years of this century (2000 to 2099).

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace velmor::uix {

// The date with year (a two-digit year is 2000 + year), month and day; ValueError when there
// is no such day.
QDate make_picker_date(int day, int month, int year);

// "MM/DD/YY".
QString format_picker_date(const QDate& date);
// "MM/DD/YY" back to a date (2000 + YY); ValueError for any other text or a day that does not
// exist.
QDate parse_picker_date(const QString& text);

// "hh:mm AP", 12-hour clock with a leading zero ("03:45 PM", "12:00 AM" for midnight).
QString format_picker_time(const QTime& time);
// "hh:mm AM" or "hh:mm PM" (hours 01 to 12) back to a time; ValueError for any other text.
QTime parse_picker_time(const QString& text);

// The picked date and time as a local date-time, to the minute.
QDateTime picked_local_datetime(const QDate& date, const QTime& time);

}  // namespace velmor::uix
