#include "gauges/analog/analog_layout.h"

#include "core/text.h"
#include "gauges/framework/gauge_overrides.h"

#include <algorithm>
#include <cmath>

namespace velmor::gauges {

namespace {

double analog_nice_interval(double range, double interval) {
    const double wanted = range / double(MAX_MAJOR_TICKS_COUNT - 1);
    double step = std::pow(10.0, std::floor(std::log10(wanted)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (step * m >= wanted) {
            step *= m;
            break;
        }
    // A multiple of the style's interval keeps its rhythm.
    return std::max(step, std::ceil(step / interval - 1e-9) * interval);
}

}  // namespace

AnalogTicks analog_ticks(const AnalogStyle& style, const AnalogScale& scale) {
    AnalogTicks t;
    t.span = std::trunc(std::abs(style.angle_end - style.angle_start));
    const double range = scale.max - scale.min;
    t.interval = std::max(0.1, style.major_ticks_value_interval);
    long long n = range > 0 ? (long long)(std::floor(range / t.interval + 1e-9)) : 0;
    if (n + 1 > MAX_MAJOR_TICKS_COUNT) {
        t.interval = analog_nice_interval(range, t.interval);
        n = (long long)(std::floor(range / t.interval + 1e-9));
    }
    t.count = int(std::min<long long>(n >= 2 ? n + 1 : 2, MAX_MAJOR_TICKS_COUNT));
    const int N = t.count;
    for (int k = 0; k < N; ++k) t.major_angles.push_back(style.angle_start + t.span * k / (N - 1));

    std::vector<double> values;
    for (long long k = 0; k <= n; ++k) values.push_back(scale.min + double(k) * t.interval);
    std::vector<double> label_angles = t.major_angles;
    if (t.span >= 360 && !label_angles.empty()) label_angles.pop_back();
    for (size_t k = 0; k < std::min(values.size(), label_angles.size()); ++k)
        t.labels.push_back({label_angles[k], values[k],
                            analog_label_text(values[k], style.channel_value_multiplier, scale.precision)});

    const int c = style.minor_ticks_count;
    if (c >= 1)
        for (int k = 0; k + 1 < N; ++k)
            for (int m = 1; m <= c; ++m) t.minor_angles.push_back(t.major_angles[size_t(k)] + t.span / (N - 1) / (c + 1) * m);

    if (!style.show_label_markers && !style.show_major_ticks) t.top = scale.max;
    else t.top = size_t(N - 1) < values.size() ? values[size_t(N - 1)] : scale.max;
    return t;
}

std::string analog_label_text(double value, double multiplier, int precision) {
    if (multiplier > 1) value /= multiplier;
    const std::string text = number_text(value);
    const size_t dot = text.find('.');
    if (dot == std::string::npos || text.find_first_of("eE") != std::string::npos) return text;
    if (text.find_first_not_of('0', dot + 1) == std::string::npos) return text.substr(0, dot);
    return format_fixed(value, precision);
}

double analog_needle_angle(const AnalogStyle& style, const AnalogTicks& ticks, const AnalogScale& scale, double value) {
    if (!std::isfinite(value)) value = scale.min;
    const double top = ticks.top;
    const double v = std::clamp(value, std::min(scale.min, top), std::max(scale.min, top));
    // A range under 1 still spans the whole scale (the span is never 0 here).
    return style.angle_start + (v - scale.min) / std::max(1e-9, top - scale.min) * ticks.span;
}

AnalogSweepArc analog_sweep_arc(const SweepLineProperties& p, int lap, int laps, double d, double dp) {
    const double w = p.width / std::max(1, laps) * d;
    const double lw = std::max(1.0, w / 2);
    double inset = p.inset * d + 2 * w * lap + 5 * dp * lap;
    if (p.glow) inset += 0.05 * d * lap;
    const double diameter = std::max(5.0, d - inset - 2 * lw);
    return {diameter / 2, lw};
}

std::string analog_central_text(const std::vector<std::string>& lap_values, bool show_value) {
    if (lap_values.empty()) return "No data";
    if (!show_value || lap_values.size() > 1) return {};
    return lap_values.front();
}

}  // namespace velmor::gauges
