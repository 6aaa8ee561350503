#pragma once
// The linear bar's arithmetic, apart from drawing. Every tile is laid out as a horizontal bar
// of length W and thickness H with y counted upwards from its bottom edge; a vertical gauge
// turns the whole grid, so the same numbers serve both orientations.

#include "gauges/analog/analog_layout.h"
#include "gauges/linear/linear_style.h"

#include <string>
#include <vector>

namespace velmor::gauges {

struct LinearLabel {
    double pos = 0;  // along the bar: the label's centre
    double value = 0;
    std::string text;
};

struct LinearTicks {
    int count = 0;                  // N
    double major_thickness = 0;     // t
    double minor_thickness = 0;     // m
    std::vector<double> majors;     // positions along the bar, in label order
    std::vector<double> minors;
    std::vector<LinearLabel> labels;
};

// Major and minor tick positions and the labels of a bar of length w.
LinearTicks linear_ticks(const LinearStyle& style, const AnalogScale& scale, double w);

// Where the value sits along the bar as a fraction 0..1 of its length (mirrored for the
// reversed directions); 0 for an empty scale.
double linear_value_fraction(const LinearStyle& style, const AnalogScale& scale, double value);
// The channel's zero along the bar in item units (may lie outside the bar).
double linear_zero_position(const LinearStyle& style, const AnalogScale& scale, double w);

struct LinearSweep {
    bool shown = false;
    double centre = 0;       // height of the line's centre
    double thickness = 0;    // the drawn line's full thickness
    double from = 0, to = 0; // the active part along the bar, from <= to, inside [0, w]
};
LinearSweep linear_sweep(const LinearStyle& style, const AnalogScale& scale, double value, double w, double h);

}  // namespace velmor::gauges
