#pragma once
// Display formatters of the dashboard: lap times, clock times of telemetry samples and numbers
// shown in dialogs. Texts are UTF-8.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

// Text of a missing lap time (also the lap time gauge's text before its first lap).
inline constexpr std::string_view NULL_LAP_TIME = "--:--.---";
// Text of a missing clock time.
inline constexpr std::string_view NULL_TIME_OF_DAY = "--:--:--";
// A lap time equal to this counts as missing.
inline constexpr double MIN_LAP_TIME = 0.0;

// A lap, sector or elapsed time in minutes as "M:SS.CC" ("1:05.50"), rounded to whole
// centiseconds (1.99999 shows "2:00.00"). None, 0 and non-finite values give NULL_LAP_TIME; a
// negative time shows "-" before the minutes. With pad_with_figure_space the minutes (with
// their sign) are right-aligned in two places, padded with U+2007 FIGURE SPACE, so that
// columns of times line up.
std::string format_laptime(std::optional<double> time, bool pad_with_figure_space = false);

// The local time of day ("14:03:27", 24-hour) of an instant given as epoch milliseconds, with
// the local zone's offset at that instant. None, 0, non-finite values and instants outside the
// years 1 to 9999 give NULL_TIME_OF_DAY.
std::string format_utc_millis(std::optional<double> value);

// A number for display: "+∞"/"-∞" for infinities, a whole value as all its digits without a
// fraction ("5", "-3", "100000000000000000000"), "nan" for NaN, anything else in the shortest
// text that reads back as the same number (number_text: "2.5", "0.1", "1e-05").
std::string autoformat_number(double value);

// Runs the callables one after another on the GUI clock: the first start_delay seconds from
// now, each next one spread seconds after the one before.
void clock_sequencer(std::vector<std::function<void()>> items, double start_delay = 0.2, double spread = 0.2);

}  // namespace velmor
