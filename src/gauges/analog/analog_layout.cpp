/*
 * Computes the analog dial's geometry from a style, a scale and a diameter, without drawing and
 * without state kept between calls. analog_ticks comes first for the scale, since
 * analog_needle_angle needs the span and top value it works out. analog_sweep_arc sizes one lap's
 * arc, and analog_rings turns those arcs and the tick bands into obstacles.
 * analog_lap_column_place then searches for a spot for the value column, scoring each candidate
 * against such obstacles with analog_hits.
 */
#include "gauges/analog/analog_layout.h"

#include "core/text.h"
#include "gauges/framework/gauge_overrides.h"

#include <algorithm>
#include <cmath>

namespace velmor::gauges {

namespace {

// Range 1000 with interval 30: wanted is 1000 / 19 = 52.6, the power of ten below is 10, and 10 *
// 10 is the first step to reach it. 100 is then rounded up to a multiple of 30, giving 120 and 9
// ticks.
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
    // The 1e-9 makes up for rounding in the division: 0.3 / 0.1 comes out just under 3 and would
    // lose the last tick. An empty or reversed range counts as no steps.
    long long n = range > 0 ? (long long)(std::floor(range / t.interval + 1e-9)) : 0;
    if (n + 1 > MAX_MAJOR_TICKS_COUNT) {
        t.interval = analog_nice_interval(range, t.interval);
        n = (long long)(std::floor(range / t.interval + 1e-9));
    }
    // At least two ticks, so the divisions by N - 1 below cannot divide by zero.
    t.count = int(std::min<long long>(n >= 2 ? n + 1 : 2, MAX_MAJOR_TICKS_COUNT));
    const int N = t.count;
    for (int k = 0; k < N; ++k) t.major_angles.push_back(style.angle_start + t.span * k / (N - 1));

    std::vector<double> values;
    for (long long k = 0; k <= n; ++k) values.push_back(scale.min + double(k) * t.interval);
    std::vector<double> label_angles = t.major_angles;
    // On a full turn the last tick falls on the first, so its label is dropped or the two would be
    // drawn over each other.
    if (t.span >= 360 && !label_angles.empty()) label_angles.pop_back();
    for (size_t k = 0; k < std::min(values.size(), label_angles.size()); ++k)
        t.labels.push_back({label_angles[k], values[k],
                            analog_label_text(values[k], style.channel_value_multiplier, scale.precision)});

    const int c = style.minor_ticks_count;
    // Each gap between neighbouring major ticks is cut into c + 1 parts: 11 major ticks over 270
    // degrees are 27 apart, so 4 minor ticks stand 5.4 degrees apart.
    if (c >= 1)
        for (int k = 0; k + 1 < N; ++k)
            for (int m = 1; m <= c; ++m) t.minor_angles.push_back(t.major_angles[size_t(k)] + t.span / (N - 1) / (c + 1) * m);

    // With ticks or labels shown, the end of the dial means the last tick's value, so that the
    // needle agrees with them: 0 to 105 in steps of 10 ends at 100. With both hidden it is the
    // scale's maximum, 105.
    if (!style.show_label_markers && !style.show_major_ticks) t.top = scale.max;
    else t.top = size_t(N - 1) < values.size() ? values[size_t(N - 1)] : scale.max;
    return t;
}

std::string analog_label_text(double value, double multiplier, int precision) {
    if (multiplier > 1) value /= multiplier;
    const std::string text = number_text(value);
    const size_t dot = text.find('.');
    // Whole numbers and exponent forms are left as they are; cutting at the dot would lose an
    // exponent.
    if (dot == std::string::npos || text.find_first_of("eE") != std::string::npos) return text;
    if (text.find_first_not_of('0', dot + 1) == std::string::npos) return text.substr(0, dot);
    return format_fixed(value, precision);
}

double analog_needle_angle(const AnalogStyle& style, const AnalogTicks& ticks, const AnalogScale& scale, double value) {
    // NaN and infinities rest at the scale's start, as NaN would otherwise pass through the clamp
    // into the angle.
    if (!std::isfinite(value)) value = scale.min;
    const double top = ticks.top;
    // The bounds are put in order first because std::clamp is undefined when the lower one exceeds
    // the upper.
    const double v = std::clamp(value, std::min(scale.min, top), std::max(scale.min, top));
    // A range under 1 still spans the whole scale (the span is never 0 here).
    return style.angle_start + (v - scale.min) / std::max(1e-9, top - scale.min) * ticks.span;
}

// Each further lap moves inwards by the line's full width and a gap. With d 400, width 0.03, two
// laps, dp 1 and no glow or inset, w is 6 and the half width 3; lap 0 gets radius 197 and lap 1
// 188.5. The lower bounds keep a tiny dial's arc from vanishing or turning negative.
AnalogSweepArc analog_sweep_arc(const SweepLineProperties& p, int lap, int laps, double d, double dp) {
    const double w = p.width / std::max(1, laps) * d;
    const double lw = std::max(1.0, w / 2);
    double inset = p.inset * d + 2 * w * lap + 5 * dp * lap;
    if (p.glow) inset += 0.05 * d * lap;
    const double diameter = std::max(5.0, d - inset - 2 * lw);
    return {diameter / 2, lw};
}

std::vector<AnalogRing> analog_rings(const AnalogStyle& style, int laps, double d, double dp) {
    std::vector<AnalogRing> rings;
    const double a0 = style.angle_start, a1 = style.angle_end;
    if (style.show_sweep_line_drawing)
        for (int i = 0; i < std::min(laps, MAX_LAPS_COUNT); ++i) {
            const AnalogSweepArc a = analog_sweep_arc(style.sweep_line_properties, i, laps, d, dp);
            // The margin keeps the column off the line's edge, and a wider one covers the glow.
            const double edge = style.sweep_line_properties.glow ? 0.075 * d : 2.5 * dp;
            rings.push_back({a.radius - a.half_width - edge, a.radius + a.half_width + edge, a0, a1});
        }
    if (style.show_major_ticks) {
        const double r0 = d / 2 - d * style.major_ticks_offset_pct;
        rings.push_back({r0 - d * style.major_ticks_height_pct, r0, a0, a1});
    }
    if (style.show_minor_ticks && style.minor_ticks_count >= 1) {
        const double r0 = d / 2 - d * style.minor_ticks_offset_pct;
        rings.push_back({r0 - d * style.minor_ticks_height_pct, r0, a0, a1});
    }
    return rings;
}

namespace {

bool analog_in_ring(const AnalogRing& ring, QPointF centre, QPointF p) {
    const double dx = p.x() - centre.x(), dy = p.y() - centre.y();
    const double r = std::hypot(dx, dy);
    if (r < std::min(ring.inner, ring.outer) || r > std::max(ring.inner, ring.outer)) return false;
    const double lo = std::min(ring.a0, ring.a1), span = std::abs(ring.a1 - ring.a0);
    if (span >= 360) return true;
    // Screen y grows downwards, so atan2(dx, -dy) gives degrees clockwise from 12 o'clock: a point
    // straight to the right is at 90. The double fmod below brings the distance from the range's
    // start into 0 to 360, even for negative angles. From -180 over 270 degrees that point lies at
    // 270, the very end, and is outside.
    const double angle = std::atan2(dx, -dy) * 180 / M_PI;
    // Strictly inside the range: a point on the line where an arc ends is beside it.
    const double along = std::fmod(std::fmod(angle - lo, 360.0) + 360.0, 360.0);
    return along > 1e-6 && along < span - 1e-6;
}

// How much of the box lies on an obstacle, in a grid's points of N x N: the points on a ring, and
// for each box it overlaps its share of the area (one point at least).
int analog_hits(const QRectF& box, QPointF centre, const AnalogObstacles& obstacles) {
    constexpr int N = 10;
    int hits = 0;
    // Half a unit is taken off every side so that boxes which merely touch do not count as
    // overlapping.
    const QRectF inner = box.adjusted(0.5, 0.5, -0.5, -0.5);
    for (const QRectF& b : obstacles.boxes) {
        const QRectF both = b.intersected(inner);
        if (both.isEmpty()) continue;
        // Scaled to the grid's 100 points, so box and ring hits add up on one measure: a quarter
        // covered counts 25, and the slightest overlap still 1.
        hits += std::max(1, int(std::ceil(N * N * both.width() * both.height() / std::max(1.0, inner.width() * inner.height()))));
    }
    for (int i = 0; i < N && !obstacles.rings.empty(); ++i)
        for (int j = 0; j < N; ++j) {
            const QPointF p(inner.left() + inner.width() * i / (N - 1), inner.top() + inner.height() * j / (N - 1));
            for (const AnalogRing& ring : obstacles.rings)
                if (analog_in_ring(ring, centre, p)) {
                    ++hits;
                    break;
                }
        }
    return hits;
}

}  // namespace

AnalogColumnPlace analog_lap_column_place(QSizeF column, QSizeF gauge, QPointF centre, double d, QPointF offset,
                                          const AnalogObstacles& obstacles, double least_scale) {
    // Offset 0.5 centres the column on the dial; 0 puts it just outside the left or bottom edge
    // and 1 just outside the right or top. The result is then pushed back into the gauge, the left
    // and top edges winning if it does not fit.
    auto place = [&](double s, double shift) {
        const double w = column.width() * s, h = column.height() * s;
        const double x = centre.x() - (d / 2 + w) * (0.5 - offset.x()) - w / 2;
        const double y = centre.y() + (d / 2 + h) * (0.5 - offset.y()) - h / 2 + shift;
        return QRectF(std::max(0.0, std::min(x, gauge.width() - w)), std::max(0.0, std::min(y, gauge.height() - h)), w, h);
    };
    const double top = std::min(1.0, gauge.height() / std::max(1.0, column.height()));
    AnalogColumnPlace best{place(top, 0).topLeft(), top};
    if (column.isEmpty()) return best;
    int fewest = analog_hits(place(top, 0), centre, obstacles);
    // At its place, smaller, down to the least scale (smaller still, the texts cannot be read);
    // where nothing clears it there, moved up or down from it, by up to half the dial.
    const double least = std::min(top, least_scale);
    // Step 0 tries every scale at the column's own place; each later step moves 5% of the dial
    // further and starts again from the largest scale. Since a candidate must have strictly fewer
    // hits to win, ties go to the earlier one, and zero hits ends the search.
    for (int step = 0; fewest > 0 && step <= 10; ++step)
        for (double s = top; fewest > 0 && s >= least - 1e-9; s = (s > least && s * 0.93 < least) ? least : s * 0.93) {
            for (int sign : {1, -1}) {
                // Downwards is tried first; at step 0 both directions are the same place, so one
                // try is enough.
                if (fewest == 0 || (step == 0 && sign < 0)) break;
                const QRectF box = place(s, sign * step * 0.05 * d);
                const int hits = analog_hits(box, centre, obstacles);
                if (hits < fewest) {
                    fewest = hits;
                    best = {box.topLeft(), s};
                }
            }
        }
    return best;
}

std::string analog_central_text(const std::vector<std::string>& lap_values, bool show_value) {
    if (lap_values.empty()) return "No data";
    if (!show_value || lap_values.size() > 1) return {};
    return lap_values.front();
}

}  // namespace velmor::gauges
