#pragma once
// Conversions between the service's ISO 8601 timestamps, epoch seconds and local date-times,
// and the date and time texts of the event screens. Dates and times use the C locale's forms
// on purpose (never the user's locale): dates "MM/DD/YY", times of day "HH:MM:SS" (24-hour).
// The local zone is the process's (TZ), with its offset at each instant (daylight saving).

#include <QDateTime>

#include <optional>
#include <string>
#include <string_view>

namespace velmor {

// "YYYY-MM-DDTHH:MM:SS", optionally followed by "." and 1 to 6 fraction digits and optionally
// by "Z", read as UTC: whole epoch seconds (the fraction is dropped). Any other text, or a date
// or time that does not exist, raises ValueError naming what is wrong.
long long time_to_epoch(std::string_view timestamp);

// Epoch seconds to UTC "YYYY-MM-DDTHH:MM:SSZ" (the second at or before the instant). A value
// that is not finite or lies outside the years 1 to 9999 raises ValueError; so does text that is
// not a number.
std::string epoch_to_time(double epoch);
std::string epoch_to_time(std::string_view epoch_text);

// An ISO 8601 timestamp with a zone ("Z", "+HH:MM", "-HH:MM" or "+HHMM"), with "T" or a blank
// between date and time and an optional fraction of the second: the same instant as a
// date-time in the local zone. Without a zone: ValueError "ISO 8601 timestamp must include
// timezone information"; text that does not parse: ValueError "Invalid isoformat string: '...'".
QDateTime iso8601_to_local_datetime(std::string_view time);

// The instant of dt in UTC as "YYYY-MM-DDTHH:MM:SSZ", fractions of a second dropped. A
// date-time in Qt::LocalTime is local time. An invalid dt raises ValueError.
std::string local_datetime_to_utc_iso8601(const QDateTime& dt);

// The local date ("12/12/24") of an ISO 8601 timestamp with a zone; empty text for none or
// empty input. Errors of iso8601_to_local_datetime reach the caller.
std::string format_iso8601_to_local_date(std::optional<std::string_view> time);

// How long ago a past date-time was: "Just now" below a minute, "5 mins ago", "1 hour 0 min
// ago" below a day, else format_time(dt). now defaults to the current time.
std::string friendly_format_time_ago(const QDateTime& dt, const QDateTime& now = QDateTime());

// dt's own date and time, "MM/DD/YY HH:MM:SS".
std::string format_time(const QDateTime& dt);
// dt's own date, "MM/DD/YY".
std::string format_date(const QDateTime& dt);

}  // namespace velmor
