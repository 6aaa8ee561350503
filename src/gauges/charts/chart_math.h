#pragma once
// The arithmetic of the x-y charts, apart from any item: the x axis modes and their texts, the
// ticks of an axis, a series built from a lap's channel data, the cursor's lookup, the x window
// under wheel, pinch and pan, and where the value box stands beside the cursor.

#include "core/sample_buffer.h"

#include <optional>
#include <string>
#include <vector>

namespace velmor::gauges {

enum class LineChartMode { TIME = 1, DISTANCE = 2 };

// The x text at the cursor: a lap time in TIME (minutes), kilometres with two decimals in
// DISTANCE.
std::string format_value(LineChartMode mode, double value);
// The x channel of a mode: "ElapsedTime" or "Distance".
const char* mode_x_channel(LineChartMode mode);

// One tick of an axis from lo to hi: ticks start at lo and step by major / minor (major when
// minor is 0); every minor-th tick is a major one. No ticks without a positive step or span.
struct AxisTick {
    double value = 0;
    bool major = true;
    bool operator==(const AxisTick&) const = default;
};
std::vector<AxisTick> linear_ticks(double lo, double hi, double major, int minor);
// The ticks of a logarithmic axis from lo to hi (data units, both above 0), as log10 values:
// a major tick at every major-th decade (the multiples of major, in decades), and minor - 1
// minor ticks inside each decade at the log10 of evenly spaced values (2, 3, ... 9 times the
// decade's start for 9); a major spacing of more than one decade also marks the decades between
// its majors as minor ticks. None without a positive spacing or with lo not below hi.
std::vector<AxisTick> log_ticks(double lo, double hi, double major, int minor);

// A series of one channel against the lap's x channel. Channel sample k stands at x sample
// floor(k * r), r = |x| / |y|. A pair whose x is missing or lower than the last x kept is left
// out (the rest keep their own x), so x never decreases; a y that is not a finite number is
// drawn as a gap. index holds each point's channel sample index.
struct BuiltSeries {
    std::vector<double> x;
    std::vector<double> y;
    std::vector<long long> index;
    // Samples whose y was infinite (drawn as gaps), pairs left out for their x.
    size_t invalid = 0;
    size_t dropped = 0;
    // With fewer channel samples than x samples, the channel index at which the channel ran out
    // before x did (the channel's sample count); 0 otherwise.
    size_t exceeded_at = 0;
};
BuiltSeries build_series(const SampleBuffer<double>& x, const SampleBuffer<double>& y);
// Whether the channel can be drawn from the shared samples as they stand: as many samples as x,
// x never decreasing nor missing, no infinite y.
bool series_is_plain(const SampleBuffer<double>& x, const SampleBuffer<double>& y);
// Whether x never decreases and has no missing sample.
bool axis_is_plain(const SampleBuffer<double>& x);

// The position of the first x greater than v in a non-decreasing sequence (size when none).
template <typename Seq>
size_t first_greater(const Seq& xs, size_t n, double v) {
    size_t lo = 0, hi = n;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (xs[mid] > v) hi = mid;
        else lo = mid + 1;
    }
    return lo;
}

// Whether a lap has distance worth drawing against: distance and elapsed time present, and the
// last distance over the time span above 1e-06.
bool has_meaningful_distance(const SampleBuffer<double>* distance, const SampleBuffer<double>* elapsed);

// The x window shown (left .. right) inside the lap's full extent 0 .. max_x.
struct XWindow {
    double left = 0;
    double right = 0;
    double max_x = 0;
    double width() const { return right - left; }
    bool operator==(const XWindow&) const = default;
};

// The narrowest window a zoom leaves, as a share of the full extent.
inline constexpr double MIN_WINDOW_SHARE = 1e-4;

// One wheel notch at cursor fraction f: zoom in narrows the window by s / f on the right and
// s / (1 - f) on the left (s = scaling * max_x), zoom out widens it, cut to 0 .. max_x and never
// narrower than MIN_WINDOW_SHARE of it. f of 0 or 1 (or outside) leaves the window.
XWindow wheel_zoom(const XWindow& w, double f, bool zoom_in, double scaling);
// A pinch from the window at its start: delta is (distance now - distance at start) in pixels,
// f the fraction of the fingers' centre across the gauge.
XWindow pinch_zoom(const XWindow& start, double delta, double gauge_width, double f, double scaling);
// A pan by step in x units: applied only when the window stays inside 0 .. max_x.
XWindow pan_window(const XWindow& w, double step);

// Where the value box stands, in item coordinates (y down): its top-left corner, and whether it
// is right of the cursor. pointer_y is the pointer's or finger's height (item y), none for a
// move from the host, which keeps the box's top at keep_top. The box stays inside the gauge's
// width.
struct BoxPlacement {
    double x = 0;
    double y = 0;
    bool right_side = true;
    bool operator==(const BoxPlacement&) const = default;
};
// The top of the gauge from a band of width at its centre to its right edge, height high, that
// the box keeps clear of (the host's settings button at the top centre, the dashboard's in the
// top right corner): a box that would cross it goes below it, when it fits there.
struct BoxKeepOut {
    double width = 0;
    double height = 0;
};
// The plot's edges (item coordinates) inside the tick labels and titles: a box that fits between
// the left and right ones stays there rather than over the y labels, and one that fits between
// the top and the bottom stays there rather than over the x labels and the axis title (a bottom
// not below the top: no such room).
struct BoxRoom {
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
};
// The widest the value box may be over a plot that wide: half of it, less the gap to the cursor,
// so that it stands beside the cursor on its side of the plot and leaves the other half to be
// seen (its row names are shortened to fit); never below 100, and no limit before a plot is laid
// out (a width of 0).
double value_box_max_width(double plot_width);
BoxPlacement place_value_box(double gauge_width, double gauge_height, double box_width, double box_height,
                             double cursor_x, std::optional<double> pointer_y, double keep_top, bool mobile,
                             const BoxKeepOut& keep_out = {}, const BoxRoom& room = {});

}  // namespace velmor::gauges
