#include "core/viewutils.h"

#include "core/clock.h"
#include "core/text.h"

#include <QDateTime>

#include <charconv>
#include <cmath>
#include <cstdio>

namespace velmor {

namespace {

constexpr std::string_view FIGURE_SPACE = "\xE2\x80\x87";  // U+2007

// Epoch milliseconds of 0001-01-01T00:00:00Z and of 10000-01-01T00:00:00Z: the instants a
// calendar date can name.
constexpr double FIRST_DATE_MS = -62135596800000.0;
constexpr double END_DATE_MS = 253402300800000.0;

// All the digits of a whole-valued finite double, without fraction or exponent.
std::string whole_digits(double value) {
    char buf[400];  // the largest double has 309 digits
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 0);
    return std::string(buf, result.ptr);
}

}  // namespace

std::string format_laptime(std::optional<double> time, bool pad_with_figure_space) {
    if (!time || !std::isfinite(*time) || *time == MIN_LAP_TIME) return std::string(NULL_LAP_TIME);

    // Round once, to the centiseconds shown, and only then split: a time just short of a
    // whole minute carries into the minutes ("2:00.00", never "1:60.00").
    const double centis = std::nearbyint(std::fabs(*time) * 6000.0);
    const double minutes = std::floor(centis / 6000.0);
    const auto rest = static_cast<int>(centis - minutes * 6000.0);  // 0 .. 5999

    std::string minutes_text = (*time < 0 && centis > 0) ? "-" : "";
    minutes_text += whole_digits(minutes);

    std::string out;
    if (pad_with_figure_space) {
        for (auto n = minutes_text.size(); n < 2; ++n) out += FIGURE_SPACE;
    }
    out += minutes_text;
    char seconds[16];
    std::snprintf(seconds, sizeof seconds, ":%02d.%02d", rest / 100, rest % 100);
    out += seconds;
    return out;
}

std::string format_utc_millis(std::optional<double> value) {
    if (!value || !std::isfinite(*value) || *value == 0) return std::string(NULL_TIME_OF_DAY);
    // Microsecond resolution, as an instant of the calendar holds; the time of day shows the
    // whole seconds at or before the instant.
    const double micros = std::nearbyint(*value * 1000.0);
    const double millis = std::floor(micros / 1000.0);
    if (millis < FIRST_DATE_MS || millis >= END_DATE_MS) return std::string(NULL_TIME_OF_DAY);

    const QDateTime local =
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(millis), Qt::UTC).toLocalTime();
    const int year = local.date().year();
    if (!local.isValid() || year < 1 || year > 9999) return std::string(NULL_TIME_OF_DAY);
    const QTime t = local.time();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour(), t.minute(), t.second());
    return buf;
}

std::string autoformat_number(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "+∞" : "-∞";
    if (value == 0) return "0";  // also -0.0
    if (value == std::trunc(value)) return whole_digits(value);
    return number_text(value);
}

void clock_sequencer(std::vector<std::function<void()>> items, double start_delay, double spread) {
    Clock& clock = Clock::instance();
    double delay = start_delay;
    for (auto& item : items) {
        clock.schedule_once(nullptr, delay, std::move(item));
        delay += spread;
    }
}

}  // namespace velmor
