#pragma once
// The analog dial's arithmetic, apart from drawing: the major and minor tick angles, the tick
// labels, where a value puts the needle, the sweep arcs' sizes and the central texts.

#include "core/color.h"
#include "gauges/analog/analog_style.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <string>
#include <vector>

namespace velmor::gauges {

inline constexpr int MAX_LAPS_COUNT = 4;
inline constexpr int MAX_MAJOR_TICKS_COUNT = 20;

struct AnalogScale {
    double min = 0;
    double max = 100;
    int precision = 0;
};

struct AnalogTickLabel {
    double angle = 0;
    double value = 0;
    std::string text;
};

struct AnalogTicks {
    double span = 0;         // R: whole degrees of the scale
    double interval = 0;     // the value step between major ticks actually used
    int count = 0;           // N
    std::vector<double> major_angles;
    std::vector<double> minor_angles;
    std::vector<AnalogTickLabel> labels;
    double top = 0;          // the value at the end of the scale
};

// The ticks and labels of a scale. When the style's interval would give more than
// MAX_MAJOR_TICKS_COUNT ticks, the interval widens to the next 1, 2 or 5 times a power of ten
// (and a multiple of the style's interval) that fits, so the dial still spans the range.
AnalogTicks analog_ticks(const AnalogStyle& style, const AnalogScale& scale);

// The label text of a tick value: the value divided by the multiplier (above 1), "20" for 20.0,
// fixed precision decimals for a value with a fraction.
std::string analog_label_text(double value, double multiplier, int precision);

// The needle angle of a value: clamped into [min, top], then spread over the span.
double analog_needle_angle(const AnalogStyle& style, const AnalogTicks& ticks, const AnalogScale& scale, double value);

struct AnalogSweepArc {
    double radius = 0;       // of the line's centre
    double half_width = 0;   // the drawn line's half width
};
// Lap i of laps: where its sweep arc runs on a dial of diameter d (dp: item units per dp).
AnalogSweepArc analog_sweep_arc(const SweepLineProperties& p, int lap, int laps, double d, double dp = 1);

// The central value text: "No data" without laps, empty when the value is hidden, the one lap's
// value text for one lap; several laps show theirs one by one (empty here).
std::string analog_central_text(const std::vector<std::string>& lap_values, bool show_value);

// What the several laps' value column keeps clear of on the dial: rings (the sweep arcs and the
// ticks, an annulus over an angle range, degrees clockwise from 12 o'clock) and boxes (the tick
// labels, the channel name).
struct AnalogRing {
    double inner = 0, outer = 0;
    double a0 = 0, a1 = 0;
};
struct AnalogObstacles {
    std::vector<AnalogRing> rings;
    std::vector<QRectF> boxes;
};
// The rings of a style on a dial of diameter d with that many laps (dp: item units per dp).
std::vector<AnalogRing> analog_rings(const AnalogStyle& style, int laps, double d, double dp = 1);

struct AnalogColumnPlace {
    QPointF at;        // top left
    double scale = 1;  // of the column, from its top left
};
// Where the laps' value column of size column goes on a gauge of size gauge: at its offset (the
// central texts' placement, the offset counting y upwards), inside the gauge, at the largest
// scale (1 at most, small enough for the gauge's height, least_scale at least) that keeps it off
// the obstacles; where none does, moved up or down from there (by up to half the dial) to the
// nearest place that is clear; where none is, the place that covers least of them.
AnalogColumnPlace analog_lap_column_place(QSizeF column, QSizeF gauge, QPointF centre, double d, QPointF offset,
                                          const AnalogObstacles& obstacles, double least_scale = 0.5);

}  // namespace velmor::gauges
