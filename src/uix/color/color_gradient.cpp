/*
 * Maps a number to a colour in three ways: interpolation across four fixed stops, a choice by
 * thresholds, and a straight blend of two colours. The heat scale and the blend refuse NaN, hold
 * the value to 0..1 and compute in fractions. Their whole-number forms convert that same result,
 * so both forms follow one calculation.
 */
#include "uix/color/color_gradient.h"

#include "core/errors.h"

#include <algorithm>
#include <cmath>

namespace velmor::uix {

namespace {

constexpr std::array<Rgb, 4> kHeatStops{{
    {0.0, 0.0, 1.0},  // blue
    {0.0, 1.0, 0.0},  // green
    {1.0, 1.0, 0.0},  // yellow
    {1.0, 0.0, 0.0},  // red
}};

// Cuts instead of rounding: 0.5 gives 127, and a component below 1.0 does not reach 255. Nothing
// is limited here, so a component above 1 gives a number above 255.
Rgba8 to_rgba8(const Rgba& c) {
    return {static_cast<int>(c[0] * 255), static_cast<int>(c[1] * 255), static_cast<int>(c[2] * 255),
            static_cast<int>(c[3] * 255)};
}

Rgb8 to_rgb8(const Rgba& c) {
    return {static_cast<int>(c[0] * 255), static_cast<int>(c[1] * 255), static_cast<int>(c[2] * 255)};
}

void check_not_nan(double value, const char* who) {
    // Comparisons with NaN are false, so it would slip past both end checks of the heat scale and
    // reach the cast to an index, which is undefined for NaN.
    if (std::isnan(value)) throw ValueError(std::string(who) + ": cannot give the colour of NaN");
}

}  // namespace

Rgba HeatColorGradient::get_color_value(double value) const {
    check_not_nan(value, "HeatColorGradient");
    const Rgb* color = nullptr;
    Rgb mixed{};
    if (value <= 0.0) {
        color = &kHeatStops.front();
    } else if (value >= 1.0) {
        color = &kHeatStops.back();
    } else {
        const double scaled = value * 3.0;
        // Never past the last pair of stops, whatever the rounding of value * 3.
        const size_t lower = std::min<size_t>(static_cast<size_t>(std::floor(scaled)), kHeatStops.size() - 2);
        // For 0.5, scaled is 1.5, lower is 1 and fraction is 0.5: halfway from green to yellow,
        // (0.5, 1, 0).
        const double fraction = scaled - static_cast<double>(lower);
        for (size_t c = 0; c < 3; ++c) {
            const double low = kHeatStops[lower][c];
            mixed[c] = (kHeatStops[lower + 1][c] - low) * fraction + low;
        }
        color = &mixed;
    }
    return {(*color)[0], (*color)[1], (*color)[2], alpha};
}

Rgba8 HeatColorGradient::get_color_value_rgba(double value) const { return to_rgba8(get_color_value(value)); }
Rgb8 HeatColorGradient::get_color_value_rgb(double value) const { return to_rgb8(get_color_value(value)); }

Rgba ThreeStepColorGradient::get_color_value(double value) const {
    // The thresholds are tested in order, so mid_color can appear only while step_mid is below
    // step_high.
    if (value < step_mid) return low_color;
    if (value < step_high) return mid_color;
    return high_color;
}

Rgba ThreeStepColorGradient::get_color_for_alert_level(double alert_level) const {
    // Fixed limits, independent of step_mid and step_high, and each belongs to the lower colour:
    // 2.0 is still mid_color, 2.1 is high_color.
    if (alert_level <= 1.0) return low_color;
    if (alert_level <= 2.0) return mid_color;
    return high_color;
}

SimpleColorGradient::SimpleColorGradient(const Rgb& max_color, std::optional<Rgb> min_color, double alpha) {
    set_colors(max_color, min_color, alpha);
}

void SimpleColorGradient::set_colors(const Rgb& max_color, std::optional<Rgb> min_color, std::optional<double> alpha) {
    max_color_ = max_color;
    if (min_color) {
        min_color_ = *min_color;
    } else {
        // Without a given minimum the old one is replaced too, not kept: a maximum of (1, 0.2, 0)
        // makes it (0, 0.8, 1).
        for (size_t c = 0; c < 3; ++c) min_color_[c] = 1.0 - max_color[c];
    }
    if (alpha) alpha_ = *alpha;
}

Rgba SimpleColorGradient::get_color_value(double value) const {
    check_not_nan(value, "SimpleColorGradient");
    const double v = std::clamp(value, 0.0, 1.0);
    Rgba out{0.0, 0.0, 0.0, alpha_};
    // With that pair, (0, 0.8, 1) to (1, 0.2, 0), a value of 0.25 gives (0.25, 0.65, 0.75).
    for (size_t c = 0; c < 3; ++c) out[c] = min_color_[c] + (max_color_[c] - min_color_[c]) * v;
    return out;
}

Rgba8 SimpleColorGradient::get_color_value_rgba(double value) const { return to_rgba8(get_color_value(value)); }
Rgb8 SimpleColorGradient::get_color_value_rgb(double value) const { return to_rgb8(get_color_value(value)); }

}  // namespace velmor::uix
