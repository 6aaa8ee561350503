#pragma once
// Gradients that map a value between 0 and 1 to a colour: the heat scale of every heat display,
// the green / yellow / red status colours, and a plain two-colour blend.

#include "core/color.h"

#include <array>
#include <optional>

namespace velmor::uix {

using Rgb = std::array<double, 3>;
// Whole-number forms: each component times 255, truncated.
using Rgba8 = std::array<int, 4>;
using Rgb8 = std::array<int, 3>;

// Blue (0, 0, 1) at 0, green at 1/3, yellow at 2/3, red at 1, linear in between; values outside
// 0..1 take the end colours. A NaN value raises ValueError.
class HeatColorGradient {
public:
    explicit HeatColorGradient(double alpha = 1.0) : alpha(alpha) {}

    // Carried by every colour the gradient gives.
    double alpha = 1.0;

    Rgba get_color_value(double value) const;
    Rgba8 get_color_value_rgba(double value) const;
    Rgb8 get_color_value_rgb(double value) const;
};

struct ThreeStepColorGradientOptions {
    double step_mid = 0.333;
    double step_high = 0.666;
    Rgba low_color{0.0, 0.9, 0.0, 1.0};
    Rgba mid_color{0.9, 0.9, 0.0, 1.0};
    Rgba high_color{0.9, 0.0, 0.0, 1.0};
};

// Three status colours with two thresholds.
class ThreeStepColorGradient {
public:
    using Options = ThreeStepColorGradientOptions;
    explicit ThreeStepColorGradient(const Options& options = {})
        : step_mid(options.step_mid),
          step_high(options.step_high),
          low_color(options.low_color),
          mid_color(options.mid_color),
          high_color(options.high_color) {}

    double step_mid;
    double step_high;
    Rgba low_color;
    Rgba mid_color;
    Rgba high_color;

    // low_color below step_mid, mid_color from step_mid to below step_high, high_color from
    // step_high on.
    Rgba get_color_value(double value) const;
    // low_color for a level of 1 or less, mid_color above 1 up to 2, high_color above 2.
    Rgba get_color_for_alert_level(double alert_level) const;
};

// A linear blend from min_color (at 0) to max_color (at 1).
class SimpleColorGradient {
public:
    // min_color defaults to the inverse of max_color (each component 1 minus that of the maximum).
    explicit SimpleColorGradient(const Rgb& max_color = {1.0, 1.0, 1.0}, std::optional<Rgb> min_color = std::nullopt,
                                 double alpha = 1.0);

    // As the constructor; alpha stays as it is when not given.
    void set_colors(const Rgb& max_color, std::optional<Rgb> min_color = std::nullopt,
                    std::optional<double> alpha = std::nullopt);

    const Rgb& max_color() const { return max_color_; }
    const Rgb& min_color() const { return min_color_; }
    double alpha() const { return alpha_; }

    // The value limited to 0..1, each component interpolated from min_color to max_color, with
    // alpha. A NaN value raises ValueError.
    Rgba get_color_value(double value) const;
    Rgba8 get_color_value_rgba(double value) const;
    Rgb8 get_color_value_rgb(double value) const;

private:
    Rgb max_color_;
    Rgb min_color_;
    double alpha_ = 1.0;
};

}  // namespace velmor::uix
