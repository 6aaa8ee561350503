/*
 * Converts between ISO 8601 text, epoch seconds and QDateTime, and formats dates for display. The
 * parsers read fixed-width digits into Fields, check_fields tests these against the calendar, and
 * only then are they used in date arithmetic. The way back from seconds to text goes through
 * iso_utc_text for both kinds of source. Malformed timestamps and epochs outside the years 1 to
 * 9999 end in a ValueError. Nothing is kept between calls.
 */
#include "core/timeutil.h"

#include "core/errors.h"
#include "core/text.h"

#include <QTimeZone>

#include <charconv>
#include <cmath>
#include <cstdio>

namespace velmor {

namespace {

// Epoch seconds of 0001-01-01T00:00:00Z and 10000-01-01T00:00:00Z.
constexpr long long FIRST_DATE_S = -62135596800LL;
// Exclusive bound: the last second allowed is 9999-12-31T23:59:59Z.
constexpr long long END_DATE_S = 253402300800LL;

// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12).
long long days_from_civil(long long y, unsigned m, unsigned d) {
    // Years are counted from 1 March, so January and February belong to the year before and a leap
    // day falls at the very end of its year.
    y -= m <= 2;
    // An era is 400 years, after which the calendar repeats. The shift by 399 makes the division
    // round down for negative years, which keeps yoe within 0 to 399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year, from 0: 1 March gives 0 and 1 January gives 306.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and 719468 is the count from 0000-03-01 to 1970-01-01. For
    // 1970-01-01 the era is 4, yoe 369 and doe 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

struct Civil {
    long long year;
    unsigned month, day;
};

// The inverse of days_from_civil, by the same March-based eras. Day 0 gives era 4, doe 135080, yoe
// 369, doy 306 and mp 10, which is 1970-01-01.
Civil civil_from_days(long long z) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days passed so far, so that dividing by 365 gives the right year even on
    // the last day of a leap year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // January and February (mp 10 and 11) lie in the next calendar year, hence the added one.
    return {static_cast<long long>(yoe) + era * 400 + (m <= 2), m, d};
}

unsigned days_in_month(int year, int month) {
    static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month must be 1 to 12, as it indexes the table; check_fields tests it before calling
    // here.
    return month == 2 && leap ? 29 : days[month - 1];
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The number written by the digits s[at .. at+count); false when any is not a digit.
bool read_digits(std::string_view s, std::size_t at, std::size_t count, int& out) {
    if (at + count > s.size()) return false;
    int v = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!is_digit(s[i])) return false;
        v = v * 10 + (s[i] - '0');
    }
    // Written only on success; a failed read leaves out as it was.
    out = v;
    return true;
}

// A calendar date and time of day, checked against the calendar.
struct Fields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Empty when the fields name a real date and time, else what is wrong with them.
std::string check_fields(const Fields& f) {
    if (f.year < 1) return "year 0 is out of range";
    // The month is tested ahead of the day because the day's limit is looked up by month.
    if (f.month < 1 || f.month > 12) return format("month {} is out of range", f.month);
    if (f.day < 1 || static_cast<unsigned>(f.day) > days_in_month(f.year, f.month)) {
        return format("day {} is out of range for month {}", f.day, f.month);
    }
    // Upper bounds suffice for the time of day, since read_digits yields no negative numbers.
    if (f.hour > 23) return format("hour {} is out of range", f.hour);
    if (f.minute > 59) return format("minute {} is out of range", f.minute);
    if (f.second > 59) return format("second {} is out of range", f.second);
    return {};
}

// Takes the fields as UTC; they must have passed check_fields.
long long epoch_of(const Fields& f) {
    return days_from_civil(f.year, static_cast<unsigned>(f.month), static_cast<unsigned>(f.day)) * 86400LL +
           f.hour * 3600LL + f.minute * 60LL + f.second;
}

std::string iso_utc_text(long long epoch_seconds) {
    // Rounds down to the day also before 1970: -1 gives day -1 and second 86399, thus
    // 1969-12-31T23:59:59Z. Plain division would give day 0 and a negative time.
    const long long days = (epoch_seconds >= 0 ? epoch_seconds : epoch_seconds - 86399) / 86400;
    const int secs = static_cast<int>(epoch_seconds - days * 86400);  // 0 .. 86399
    const Civil c = civil_from_days(days);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02d:%02d:%02dZ", c.year, c.month, c.day, secs / 3600,
                  secs / 60 % 60, secs % 60);
    return buf;
}

void require_valid(const QDateTime& dt) {
    if (!dt.isValid()) throw ValueError("Invalid date-time");
}

std::string two_digits(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

std::string date_text(const QDate& d) {
    // The double remainder keeps the two digits non-negative for negative years too.
    return two_digits(d.month()) + "/" + two_digits(d.day()) + "/" + two_digits((d.year() % 100 + 100) % 100);
}

std::string time_of_day_text(const QTime& t) {
    return two_digits(t.hour()) + ":" + two_digits(t.minute()) + ":" + two_digits(t.second());
}

}  // namespace

long long time_to_epoch(std::string_view timestamp) {
    std::string_view s = timestamp;
    if (!s.empty() && s.back() == 'Z') s.remove_suffix(1);

    const auto bad_form = [&] {
        return ValueError(format("Invalid timestamp '{}': expected YYYY-MM-DDTHH:MM:SS, optionally followed by "
                                 "a fraction of 1 to 6 digits after '.' and by 'Z'",
                                 timestamp));
    };
    Fields f;
    // The length test comes first, so the fixed positions after it can be indexed without running
    // past the end.
    if (s.size() < 19 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':' ||
        !read_digits(s, 0, 4, f.year) || !read_digits(s, 5, 2, f.month) || !read_digits(s, 8, 2, f.day) ||
        !read_digits(s, 11, 2, f.hour) || !read_digits(s, 14, 2, f.minute) || !read_digits(s, 17, 2, f.second)) {
        throw bad_form();
    }
    if (s.size() > 19) {
        // At least 20 characters are present here, so this cannot wrap; a bare "." gives 0 digits
        // and is refused.
        const std::size_t digits = s.size() - 20;
        int fraction = 0;
        // The fraction is checked for form and then dropped, so 05.999 counts as second 5.
        if (s[19] != '.' || digits < 1 || digits > 6 || !read_digits(s, 20, digits, fraction)) throw bad_form();
    }
    if (const std::string wrong = check_fields(f); !wrong.empty()) {
        throw ValueError(format("Invalid timestamp '{}': {}", timestamp, wrong));
    }
    return epoch_of(f);
}

std::string epoch_to_time(double epoch) {
    if (!std::isfinite(epoch)) throw ValueError(format("Invalid epoch {}: not a finite number", epoch));
    // Resolve to whole microseconds first, as a calendar instant holds them, so that a value a
    // hair below a whole second names that second.
    double whole = 0;
    // modf cuts toward zero and gives both parts the sign of epoch, so the whole part must be
    // corrected below to round down. For 1.9999999 the fraction rounds to 1000000 microseconds and
    // the second becomes 2; for -0.25 it is -250000 and the second becomes -1.
    const double fraction = std::modf(epoch, &whole);
    const double micros = std::nearbyint(fraction * 1e6);
    if (micros >= 1e6) whole += 1;
    else if (micros < 0) whole -= 1;
    // Compared as doubles before the cast, because converting a double that long long cannot hold
    // is undefined.
    if (whole < static_cast<double>(FIRST_DATE_S) || whole >= static_cast<double>(END_DATE_S)) {
        throw ValueError(format("Invalid epoch {}: year is out of range", epoch));
    }
    return iso_utc_text(static_cast<long long>(whole));
}

std::string epoch_to_time(std::string_view epoch_text) {
    std::string_view s = trim(epoch_text);
    // from_chars does not accept a leading plus sign, so one is removed first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The number must fill the trimmed text. Forms such as "inf" and "nan" do parse and are
    // refused by the overload for doubles.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) {
        throw ValueError(format("could not convert string to float: '{}'", epoch_text));
    }
    return epoch_to_time(value);
}

QDateTime iso8601_to_local_datetime(std::string_view time) {
    const auto unparsable = [&](std::string_view why = {}) {
        return ValueError(why.empty() ? format("Invalid isoformat string: '{}'", time)
                                      : format("Invalid isoformat string: '{}' ({})", time, why));
    };
    const std::string_view s = time;
    Fields f;
    if (s.size() < 10 || s[4] != '-' || s[7] != '-' || !read_digits(s, 0, 4, f.year) ||
        !read_digits(s, 5, 2, f.month) || !read_digits(s, 8, 2, f.day)) {
        throw unparsable();
    }
    std::size_t at = 10;
    int millis = 0;
    if (at < s.size()) {
        // Date and time apart by "T" or a blank; the time is HH:MM or HH:MM:SS with an optional
        // fraction of any length (kept to the millisecond).
        if ((s[at] != 'T' && s[at] != ' ') || !read_digits(s, at + 1, 2, f.hour) ||
            at + 3 >= s.size() || s[at + 3] != ':' || !read_digits(s, at + 4, 2, f.minute)) {
            throw unparsable();
        }
        // Steps over the separator and HH:MM; at then stands on the seconds, on the zone or at the
        // end.
        at += 6;
        if (at < s.size() && s[at] == ':') {
            if (!read_digits(s, at + 1, 2, f.second)) throw unparsable();
            at += 3;
            if (at < s.size() && (s[at] == '.' || s[at] == ',')) {
                ++at;
                std::size_t digits = 0;
                while (at < s.size() && is_digit(s[at])) {
                    // Digits after the third are passed over, not rounded: .1239 gives 123.
                    if (digits < 3) millis = millis * 10 + (s[at] - '0');
                    ++digits;
                    ++at;
                }
                if (digits == 0) throw unparsable();
                // Pads short fractions to milliseconds: .5 reads as 5 and becomes 500.
                for (std::size_t d = digits; d < 3; ++d) millis *= 10;
            }
        }
    }
    if (const std::string wrong = check_fields(f); !wrong.empty()) throw unparsable(wrong);

    // A date alone, or a time without a zone, gets this far and is refused, since its instant
    // would be ambiguous.
    if (at == s.size()) throw ValueError("ISO 8601 timestamp must include timezone information");
    int offset = 0;
    if (s[at] == 'Z' && at + 1 == s.size()) {
        offset = 0;
    } else if (s[at] == '+' || s[at] == '-') {
        // +HH:MM or +HHMM
        const int sign = s[at] == '-' ? -1 : 1;
        int hours = 0, minutes = 0;
        const std::size_t rest = s.size() - at - 1;
        // The length is tested before the colon, which keeps the index within the text.
        const bool colon = rest == 5 && s[at + 3] == ':';
        if (!(rest == 4 || colon) || !read_digits(s, at + 1, 2, hours) ||
            !read_digits(s, at + (colon ? 4 : 3), 2, minutes)) {
            throw unparsable();
        }
        if (hours > 23 || minutes > 59) throw unparsable("the zone offset is out of range");
        // The sign covers hours and minutes together: -05:30 gives -19800 seconds.
        offset = sign * (hours * 3600 + minutes * 60);
    } else {
        throw unparsable();
    }

    const QDateTime instant(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute, f.second, millis),
                            QTimeZone(offset));
    // Changes only the zone of the representation; the instant stays the same.
    return instant.toLocalTime();
}

std::string local_datetime_to_utc_iso8601(const QDateTime& dt) {
    require_valid(dt);
    const qint64 ms = dt.toMSecsSinceEpoch();
    // Rounds down to whole seconds on both sides of 1970: -1 ms gives second -1, -1000 ms gives -1
    // and -1001 ms gives -2.
    const qint64 seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    if (seconds < FIRST_DATE_S || seconds >= END_DATE_S) throw ValueError("Date-time out of range");
    return iso_utc_text(seconds);
}

std::string format_iso8601_to_local_date(std::optional<std::string_view> time) {
    // No time or an empty one gives empty text; other text must parse, or the ValueError passes to
    // the caller.
    if (!time || time->empty()) return {};
    return format_date(iso8601_to_local_datetime(*time));
}

std::string friendly_format_time_ago(const QDateTime& dt, const QDateTime& now) {
    require_valid(dt);
    // An invalid now stands for the current time.
    const QDateTime reference = now.isValid() ? now : QDateTime::currentDateTime();
    const qint64 age = dt.secsTo(reference);
    // A dt later than the reference gives a negative age and so also reads "Just now".
    if (age < 60) return "Just now";
    const qint64 minutes = age / 60;
    if (minutes < 60) return format("{} min{} ago", minutes, minutes > 1 ? "s" : "");
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    // An age of 5400 seconds is 90 minutes and reads "1 hour 30 mins ago".
    if (hours < 24) return format("{} hour{} {} min{} ago", hours, hours > 1 ? "s" : "", rest, rest > 1 ? "s" : "");
    // From 24 hours on, the full date and time are shown.
    return format_time(dt);
}

std::string format_time(const QDateTime& dt) {
    require_valid(dt);
    // Uses the date and time in dt's own zone, without converting, as MM/DD/YY HH:MM:SS.
    return date_text(dt.date()) + " " + time_of_day_text(dt.time());
}

std::string format_date(const QDateTime& dt) {
    require_valid(dt);
    return date_text(dt.date());
}

}  // namespace velmor
