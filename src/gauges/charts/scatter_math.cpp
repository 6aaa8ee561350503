/*
 * Works out the scatter plot's thinning, area, grid and captions from plain numbers, with no state
 * between calls.
 */
#include "gauges/charts/scatter_math.h"

#include <algorithm>
#include <cmath>

namespace velmor::gauges {

int scatter_stride(size_t samples) {
    // nearbyint rounds halves to even in the default rounding mode.
    return std::max(1, int(std::nearbyint(double(samples) / SCATTER_MAX_SAMPLES)));
}

QRectF scatter_plot_area(QSizeF gauge, bool plus_minus) {
    if (!plus_minus) return {QPointF(0, 0), gauge};
    const double side = std::min(gauge.width(), gauge.height());
    return {(gauge.width() - side) / 2, (gauge.height() - side) / 2, side, side};
}

ScatterGrid scatter_grid(double w, double h, bool plus_minus) {
    ScatterGrid g;
    if (!(w > 0) || !(h > 0)) return g;
    // A step of at least 1 keeps the loops below advancing when the area is under 10 pixels. A
    // height of 205 gives a step of 20.
    const int sv = std::max(1, int(std::floor(h / 10)));
    const int sh = std::max(1, int(std::floor(w / 10)));
    if (plus_minus) {
        // Lines run outwards from the middle and are mirrored. For h = 200 the first, at 100, is
        // its own mirror and is added once; for h = 201 it is 100, with a mirror at 101.
        for (double y = std::floor(h / 2); y < h; y += sv) {
            g.lines.emplace_back(0, y, w, y);
            if (h - y != y) g.lines.emplace_back(0, h - y, w, h - y);
        }
        for (double x = std::floor(w / 2); x < w; x += sh) {
            g.lines.emplace_back(x, 0, x, h);
            if (w - x != x) g.lines.emplace_back(w - x, 0, w - x, h);
        }
        for (const double share : {0.25, 0.5, 0.75, 1.0}) {
            const double rw = w * share, rh = h * share;
            // Each ring takes its share of both sides, so it is an ellipse when the area is not
            // square.
            g.rings.push_back({QRectF((w - rw) / 2, (h - rh) / 2, rw, rh), share == 0.5 || share == 1.0 ? 2.0 : 1.0});
        }
    } else {
        for (double y = 0; y < h; y += sv) g.lines.emplace_back(0, y, w, y);
        for (double x = 0; x < w; x += sh) g.lines.emplace_back(x, 0, x, h);
    }
    return g;
}

std::string scatter_caption(const GaugeOverrides& o, const std::string& name) {
    return format_fixed(o.minval, o.precision) + "    " + name + "    " + format_fixed(o.maxval, o.precision);
}

}  // namespace velmor::gauges
