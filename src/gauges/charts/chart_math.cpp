/*
 * Works out the numbers behind the x-y charts from arguments alone, with no state kept between
 * calls. The plain checks tell whether samples can be drawn as they stand; build_series makes
 * filtered copies instead. Both zooms move the two edges by shares that depend on the cursor and
 * hand the result to cm_clamped, while a pan is taken whole or refused. Several guards are negated
 * comparisons, so that NaN takes the early return as well.
 */
#include "gauges/charts/chart_math.h"

#include "core/text.h"
#include "gauges/framework/gauge_overrides.h"
#include "core/viewutils.h"

#include <algorithm>
#include <limits>
#include <cmath>

namespace velmor::gauges {

namespace {

// Ticks within this share of a step of the window's end still count (floating-point division).
constexpr double TICK_EPSILON = 1e-9;
// More ticks than this on one axis are not made (a step far too small for the window).
constexpr double MAX_AXIS_TICKS = 4096;
// The box keeps this far from the gauge's top and bottom, and from the cursor (dp).
constexpr double BOX_MARGIN = 5;
constexpr double BOX_FINGER_OFFSET = 60;
constexpr double BOX_FINGER_FLIP = 30;

}  // namespace

std::string format_value(LineChartMode mode, double value) {
    switch (mode) {
        case LineChartMode::TIME:
            return format_laptime(value);
        case LineChartMode::DISTANCE:
            return format_fixed(value, 2);
    }
    return "---";
}

const char* mode_x_channel(LineChartMode mode) { return mode == LineChartMode::DISTANCE ? "Distance" : "ElapsedTime"; }

// With lo 0, hi 10, major 5 and minor 5 the step is 1 and the count 11, with majors at k = 0, 5
// and 10.
std::vector<AxisTick> linear_ticks(double lo, double hi, double major, int minor) {
    std::vector<AxisTick> out;
    if (!(major > 0) || !(hi > lo)) return out;
    const double step = minor > 0 ? major / minor : major;
    const double count = std::floor((hi - lo) / step + TICK_EPSILON) + 1;
    // An infinite or NaN count fails here too, before the cast to an integer that could not hold
    // it.
    if (!(count <= MAX_AXIS_TICKS)) return out;
    for (long long k = 0; k < static_cast<long long>(count); ++k)
        out.push_back({lo + double(k) * step, minor <= 0 || k % minor == 0});
    return out;
}

// For 1 to 100 with major 1 and minor 9, the decades 0, 1 and 2 are majors and the ticks between
// them stand at log10 of 2 to 9 and 20 to 90.
std::vector<AxisTick> log_ticks(double lo, double hi, double major, int minor) {
    std::vector<AxisTick> out;
    if (!(major > 0) || !(lo > 0) || !(hi > lo) || !std::isfinite(hi)) return out;
    const double llo = std::log10(lo), lhi = std::log10(hi);
    const double first_decade = std::floor(llo + TICK_EPSILON);
    if (!((lhi - first_decade) / std::min(1.0, major) * std::max(1, minor) <= MAX_AXIS_TICKS)) return out;
    const auto inside = [&](double v) { return v >= llo - TICK_EPSILON && v <= lhi + TICK_EPSILON; };
    const auto is_major = [&](double decade) {
        const double q = decade / major;
        return std::abs(q - std::round(q)) < TICK_EPSILON;
    };
    for (double d = first_decade; d <= lhi + TICK_EPSILON; d += 1) {
        const bool major_decade = is_major(d);
        // With major 2 and minor 1, decade 1 becomes a minor tick; with minor 0 it is left out.
        if (major_decade || minor > 0)
            if (inside(d)) out.push_back({d, major_decade});
        if (minor <= 1) continue;
        const double start = std::pow(10.0, d), step = (std::pow(10.0, d + 1) - start) / minor;
        for (int j = 1; j < minor; ++j) {
            const double v = std::log10(start + j * step);
            if (inside(v)) out.push_back({v, false});
        }
    }
    return out;
}

bool axis_is_plain(const SampleBuffer<double>& x) {
    // Carried across the pieces, so a fall at the seam between two spans is found too; equal
    // neighbours pass.
    double last = -INFINITY;
    for (const auto& piece : x.spans(0, x.size()))
        for (const double v : piece) {
            if (!(v >= last)) return false;  // NaN fails too
            last = v;
        }
    return true;
}

bool series_is_plain(const SampleBuffer<double>& x, const SampleBuffer<double>& y) {
    if (x.size() != y.size() || !axis_is_plain(x)) return false;
    for (const auto& piece : y.spans(0, y.size()))
        for (const double v : piece)
            if (std::isinf(v)) return false;
    return true;
}

// Ten x samples and five channel samples give r = 2, so k = 0 to 4 read x at 0, 2, 4, 6 and 8, and
// exceeded_at is 5.
BuiltSeries build_series(const SampleBuffer<double>& xs, const SampleBuffer<double>& ys) {
    BuiltSeries out;
    const size_t nx = xs.size(), ny = ys.size();
    if (ny == 0 || nx == 0) return out;
    const double r = double(nx) / double(ny);
    out.x.reserve(ny);
    out.y.reserve(ny);
    out.index.reserve(ny);
    double last = -INFINITY;
    for (size_t k = 0; k < ny; ++k) {
        const auto xi = size_t(std::floor(double(k) * r));
        if (xi >= nx) break;
        const double x = xs[xi];
        if (!(x >= last)) {  // missing, or lower than the last kept
            ++out.dropped;
            continue;
        }
        // Only a kept x moves the bar: of 1, 3, 2, 4 the 2 is dropped and the 4 is still compared
        // with 3.
        last = x;
        double y = ys[k];
        if (std::isinf(y)) {
            ++out.invalid;
            y = NAN;
        }
        out.x.push_back(x);
        out.y.push_back(y);
        out.index.push_back(static_cast<long long>(k));
    }
    if (ny < nx) out.exceeded_at = ny;
    return out;
}

bool has_meaningful_distance(const SampleBuffer<double>* distance, const SampleBuffer<double>* elapsed) {
    if (!distance || !elapsed || distance->empty() || elapsed->empty()) return false;
    const double span = elapsed->back() - elapsed->front();
    const double ratio = span > 0 ? distance->back() / span : 0;
    return ratio > 1e-06;
}

namespace {

// With max_x 100 and min_width 10, a window of 2 to 4 has its centre moved from 3 to 5 and becomes
// 0 to 10. Crossed edges have a negative width and are widened the same way.
XWindow cm_clamped(XWindow w, double min_width) {
    w.right = std::min(w.right, w.max_x);
    w.left = std::max(w.left, 0.0);
    if (w.right - w.left < min_width) {
        // Keep the narrowest window around its centre, inside the extent.
        const double c = std::clamp((w.left + w.right) / 2, min_width / 2, std::max(min_width / 2, w.max_x - min_width / 2));
        w.left = std::max(0.0, c - min_width / 2);
        w.right = std::min(w.max_x, w.left + min_width);
    }
    return w;
}

}  // namespace

// With max_x 100, scaling 0.01 and f 0.25, a zoom in takes 4 off the right and about 1.33 off the
// left, so the edge farther from the cursor moves more.
XWindow wheel_zoom(const XWindow& w, double f, bool zoom_in, double scaling) {
    if (!(f > 0 && f < 1) || !(w.max_x > 0)) return w;
    const double s = w.max_x * scaling;
    XWindow out = w;
    if (zoom_in) {
        if (!(w.left < w.right)) return w;
        out.right -= s / f;
        out.left += s / (1 - f);
    } else {
        out.right += s / f;
        out.left -= s / (1 - f);
    }
    return cm_clamped(out, w.max_x * MIN_WINDOW_SHARE);
}

// Works from the start window and not from the last result, so successive deltas replace one
// another and do not add up. A negative delta widens the window.
XWindow pinch_zoom(const XWindow& start, double delta, double gauge_width, double f, double scaling) {
    if (!(f > 0 && f < 1) || !(start.max_x > 0)) return start;
    const double z = start.max_x * scaling;
    const double d = delta * gauge_width * z;
    XWindow out = start;
    out.right = start.right - d / f;
    out.left = start.left + d / (1 - f);
    return cm_clamped(out, start.max_x * MIN_WINDOW_SHARE);
}

XWindow pan_window(const XWindow& w, double step) {
    XWindow out = w;
    out.left += step;
    out.right += step;
    // Refused whole and not cut, so the width never changes: 10 to 30 in an extent of 32 stays put
    // for a step of 5.
    if (out.right > w.max_x || out.left < 0) return w;
    return out;
}

double value_box_max_width(double plot_width) {
    if (!(plot_width > 0)) return std::numeric_limits<double>::infinity();
    return std::max(100.0, plot_width / 2 - BOX_MARGIN);
}

BoxPlacement place_value_box(double gw, double gh, double bw, double bh, double cursor_x, std::optional<double> pointer_y,
                             double keep_top, bool mobile, const BoxKeepOut& keep_out, const BoxRoom& room) {
    BoxPlacement p;
    const double lowest = BOX_MARGIN;             // bottoms, counted upwards
    const double highest = gh - bh - BOX_MARGIN;
    double top = keep_top;
    if (pointer_y) {
        const double finger = gh - *pointer_y;  // upwards
        double bottom = finger;
        if (mobile) {
            bottom = finger + BOX_FINGER_OFFSET;
            // With gh 300, bh 50 and the finger 240 up, past 245 - 30, the bottom is 240 - 60 - 50
            // = 130, which puts the box's top 60 below the finger.
            if (finger > highest - BOX_FINGER_FLIP) bottom = finger - BOX_FINGER_OFFSET - bh;
        }
        // The lower bound is applied last and wins when the gauge is too low for the box and both
        // margins.
        bottom = std::max(lowest, std::min(bottom, highest));
        top = gh - bottom - bh;
    }
    // Over the plot, off the x labels and the title under it, where the box fits there.
    const bool plot_holds = room.bottom > room.top && room.bottom - room.top >= bh;
    if (plot_holds) top = std::max(room.top, std::min(top, room.bottom - bh));
    p.y = top;
    p.right_side = cursor_x <= gw / 2;
    p.x = p.right_side ? cursor_x + BOX_MARGIN : cursor_x - BOX_MARGIN - bw;
    // A box wider than the room beside the cursor stays over the plot where it fits there (off
    // the tick labels), else inside the gauge.
    if (room.right - room.left >= bw) p.x = std::max(room.left, std::min(p.x, room.right - bw));
    p.x = std::max(0.0, std::min(p.x, gw - bw));
    if (keep_out.width > 0 && keep_out.height > 0) {
        const double left = (gw - keep_out.width) / 2;
        const double below = keep_out.height + BOX_MARGIN;
        // The band runs on to the gauge's right edge, so only the box's right edge needs testing.
        const bool across = p.x + bw > left;
        const double floor = plot_holds ? room.bottom : gh - BOX_MARGIN;
        if (across && p.y < below && below + bh <= floor) p.y = below;
    }
    return p;
}

}  // namespace velmor::gauges
