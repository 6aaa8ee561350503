/*
 * Computes where a bar's ticks, labels, value and sweep line lie along its length. linear_ticks
 * borrows tick values and label texts from the dial's analog_ticks and places them on the bar,
 * while linear_sweep joins the two positions given by linear_zero_position and
 * linear_value_fraction. The functions keep no state and draw nothing.
 */
#include "gauges/linear/linear_layout.h"

#include <algorithm>
#include <cmath>

namespace velmor::gauges {

LinearTicks linear_ticks(const LinearStyle& style, const AnalogScale& scale, double w) {
    // The tick count and label values follow the dial's rule on the same scale and interval.
    AnalogStyle dial;
    dial.angle_start = 0;
    dial.angle_end = 270;
    dial.major_ticks_value_interval = style.major_ticks_value_interval;
    // The dial only supplies the major ticks; the bar spaces its own minor ticks below.
    dial.minor_ticks_count = 0;
    dial.channel_value_multiplier = style.channel_value_multiplier;
    dial.show_major_ticks = dial.show_label_markers = true;
    const AnalogTicks dial_ticks = analog_ticks(dial, scale);

    LinearTicks out;
    out.count = std::min(dial_ticks.count, MAX_MAJOR_TICKS_COUNT);
    const int n = out.count;
    const double t = w * style.major_ticks_thickness_pct / 5;
    out.major_thickness = t;
    // Fewer than two ticks leave no gap to divide, and n - 1 below would be zero.
    if (n < 2) return out;
    std::vector<double> ascending;
    // Each labelled tick sits where its value puts the needle, so a scale that is no multiple of
    // the interval still reads true; without a label per tick they spread evenly.
    const bool by_value = dial_ticks.labels.size() == size_t(n) && scale.max > scale.min;
    for (int k = 0; k < n; ++k)
        ascending.push_back(by_value ? t + (dial_ticks.labels[size_t(k)].value - scale.min) / (scale.max - scale.min) * (w - 2 * t)
                                     : t + k * (w - 2 * t) / (n - 1));
    out.majors = ascending;
    if (style.reversed()) std::reverse(out.majors.begin(), out.majors.end());

    const int c = style.minor_ticks_count;
    if (c >= 1) {
        const double m = ((w / (n / 2.0)) / n * style.minor_ticks_thickness_pct) / std::max(1.0, c / 2.0);
        out.minor_thickness = m;
        // The minor ticks lie between neighbouring majors whichever way the labels run.
        const double g = ascending[1] - ascending[0];
        // The first and last minor tick end up equally far from their majors: with w 100, n 5, t
        // 1, c 4 and m 0.08, g is 24.5, s is 4.532 and the minors run from 5.452 to 19.048 past a
        // major.
        const double s = (g - 2 * t + 2 * m) / (c + 1);
        for (size_t k = 0; k + 1 < ascending.size(); ++k)
            for (int j = 0; j < c; ++j) out.minors.push_back(ascending[k] + t + s - m + j * s);
    }
    for (size_t k = 0; k < dial_ticks.labels.size() && k < out.majors.size(); ++k)
        out.labels.push_back({out.majors[k], dial_ticks.labels[k].value, dial_ticks.labels[k].text});
    return out;
}

double linear_value_fraction(const LinearStyle& style, const AnalogScale& scale, double value) {
    if (!(scale.max - scale.min > 0)) return 0;
    // A value that is not finite sits at the scale's low end; NaN would otherwise pass through the
    // clamp.
    double v = std::isfinite(value) ? (value - scale.min) / (scale.max - scale.min) : 0;
    v = std::clamp(v, 0.0, 1.0);
    return style.reversed() ? 1 - v : v;
}

double linear_zero_position(const LinearStyle& style, const AnalogScale& scale, double w) {
    if (!(scale.max - scale.min > 0)) return 0;
    const double z = (0 - scale.min) / (scale.max - scale.min) * w;
    return style.reversed() ? w - z : z;
}

LinearSweep linear_sweep(const LinearStyle& style, const AnalogScale& scale, double value, double w, double h) {
    LinearSweep out;
    if (!style.show_sweep_line_drawing || !(scale.max > scale.min)) return out;
    out.shown = true;
    // With h 100, width 0.02 and inset 0.4 this is 1, so the line covers heights 40 to 42.
    const double drawn = std::max(1.0, h * style.sweep_line_properties.width / 2);
    out.thickness = 2 * drawn;
    out.centre = h * style.sweep_line_properties.inset + drawn;
    const double z = linear_zero_position(style, scale, w);
    const double needle = linear_value_fraction(style, scale, value) * w;
    // The zero may lie outside the bar: on a scale of 50 to 150 with w 100 it is at -50, so a
    // value of 100 gives 0 to 50.
    out.from = std::clamp(std::min(z, needle), 0.0, w);
    out.to = std::clamp(std::max(z, needle), 0.0, w);
    return out;
}

}  // namespace velmor::gauges
