#pragma once
// The arithmetic of the scatter plot, apart from any item: how many samples a dot stands for,
// where the plot area stands in the gauge, the grid (a target of circles when both axes run
// around zero), the axis captions and where a sample's dot lies.

#include "gauges/framework/gauge_overrides.h"

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <string>
#include <vector>

namespace velmor::gauges {

inline constexpr int SCATTER_MAX_SAMPLES = 3000;

// max(1, |x| / 3000 rounded half to even): 4500 samples give 2, 7500 give 2, 4499 give 1.
int scatter_stride(size_t samples);

// The gauge's full size, or a square of its smaller side, centred, for a plus-minus chart.
QRectF scatter_plot_area(QSizeF gauge, bool plus_minus);

// The grid in plot-area coordinates (y down, w x h): lines, and ellipses with their widths.
struct ScatterRing {
    QRectF rect;
    double width = 1;
};
struct ScatterGrid {
    std::vector<QLineF> lines;
    std::vector<ScatterRing> rings;
};
ScatterGrid scatter_grid(double w, double h, bool plus_minus);

// "min    name    max", both with the overrides' decimals.
std::string scatter_caption(const GaugeOverrides& o, const std::string& name);

// The top-left corner (item coordinates inside the area, y down) of the dot of radius r of the
// sample (x, y) on the axes' ranges.
inline QPointF scatter_corner(double x, double y, const GaugeOverrides& xo, const GaugeOverrides& yo, double w, double h,
                              double r) {
    return {(x - xo.minval) * w / xo.minmax_range() - r, h - (y - yo.minval) * h / yo.minmax_range() - r};
}

}  // namespace velmor::gauges
