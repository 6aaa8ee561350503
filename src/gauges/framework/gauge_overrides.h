#pragma once
// What every gauge resolves for a channel it shows: the range, decimals and colour from the
// channel's metadata, overridden per channel by the user's entry in the configuration tab that
// chose it; and how its values are written as text.

#include "core/channels.h"
#include "core/color.h"
#include "core/json.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace velmor::uix {
class ColorSequence;
}

namespace velmor::gauges {

struct GaugeOverrides {
    double minval = 0;
    double maxval = 100;
    int precision = 0;
    bool autoselect_color = true;
    std::optional<Rgba> base_color;

    bool is_plus_minus_gauge() const { return minval < 0 && maxval > 0; }
    // Never 0, so callers may divide by it.
    double minmax_range() const { return std::max(1e-09, maxval - minval); }
};

inline constexpr Rgba WHITE_RGBA{1, 1, 1, 1};

// The overrides of data's channel from config[group_key]["overrides"][channel] (a missing level,
// entry or null value means "the channel's own"). The colour: white when allocate is false (the
// allocator is not asked); the allocator's colour for the channel name when "autoselect_color"
// is exactly true (or absent); else the entry's "base_color", white without one.
GaugeOverrides select_overrides(const Json& config, const ChannelData& data, const std::string& group_key,
                                uix::ColorSequence* colors, bool allocate = true);

// Fixed-point text with exactly precision decimals (0 gives a rounded whole number); "-0" is
// written "0". Non-finite values read "---".
std::string format_fixed(double value, int precision);
// The same text written into out (at least FORMAT_FIXED_CAPACITY chars); returns its length.
inline constexpr size_t FORMAT_FIXED_CAPACITY = 400;
size_t format_fixed_to(char* out, double value, int precision);

// How a channel's values are written: a kind of its own (fixed-point with a precision, lap
// time, clock time, GPS) or any callable. A gauge that shows a value with every sample writes
// it through write() into a buffer of its own, with no string made for a fixed-point number.
// Default-made it is empty (false), like an empty std::function.
class ValueFormatter {
public:
    enum Kind { Empty, Fixed, LapTime, ClockTime, Hidden, Custom };

    ValueFormatter() = default;
    // Any callable that gives a value's text (UTF-8).
    template <typename F>
        requires std::is_invocable_r_v<std::string, F, double> && (!std::is_same_v<std::decay_t<F>, ValueFormatter>)
    ValueFormatter(F&& f) : kind_(Custom), custom_(std::forward<F>(f)) {}
    static ValueFormatter of_kind(Kind kind, int precision = 0);

    Kind kind() const { return kind_; }
    int precision() const { return precision_; }
    explicit operator bool() const { return kind_ != Empty; }

    // The value's text (UTF-8). Empty formatter: an empty text.
    std::string operator()(double value) const;
    // The same text into out, of room chars (FORMAT_FIXED_CAPACITY holds any fixed-point text);
    // returns its length, or more than room when it did not fit (out then holds nothing useful).
    size_t write(double value, char* out, size_t room) const;

private:
    Kind kind_ = Empty;
    int precision_ = 0;
    std::function<std::string(double)> custom_;
};

// The formatter of a channel by its catalogue type: lap time (4), clock time (6), "---" for GPS
// (7), else format_fixed with precision. A channel the catalogue lacks (or no catalogue) is
// numeric.
ValueFormatter get_value_formatter(const SystemChannels* catalogue, const std::string& channel, int precision);

// Appends data unless that very object is in the list already; returns the list.
std::vector<ChannelDataPtr>& append_channel_data(std::vector<ChannelDataPtr>& list, const ChannelDataPtr& data);

}  // namespace velmor::gauges
