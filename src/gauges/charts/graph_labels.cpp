#include "gauges/charts/graph_labels.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace velmor::gauges {

namespace {

// Whether format is text around exactly one conversion of [flags][width][.precision] and one of
// f F e E g G ("%%" allowed elsewhere).
bool gl_single_float_format(const std::string& format) {
    int conversions = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < format.size() && std::string_view("-+ #0").find(format[j]) != std::string_view::npos) ++j;
        // A width and a precision of at most two digits each: nothing wider makes a label.
        const auto digits = [&] {
            const size_t from = j;
            while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) ++j;
            return j - from <= 2;
        };
        if (!digits()) return false;
        if (j < format.size() && format[j] == '.') {
            ++j;
            if (!digits()) return false;
        }
        if (j >= format.size() || std::string_view("fFeEgG").find(format[j]) == std::string_view::npos) return false;
        ++conversions;
        i = j;
    }
    return conversions == 1;
}

}  // namespace

std::string format_tick(const std::string& format, double value) {
    char buffer[64];
    const char* f = gl_single_float_format(format) && format.size() < 32 ? format.c_str() : "%g";
    const int n = std::snprintf(buffer, sizeof buffer, f, value);
    return n < 0 ? std::string() : std::string(buffer, size_t(std::min<int>(n, int(sizeof buffer) - 1)));
}

GraphLabelLayout layout_graph_labels(const GraphLabelInput& in) {
    GraphLabelLayout out;
    const double p = in.padding;
    double left = p, right = in.width - p, top = p, bottom = in.height - p;

    const bool x_title = in.x_title.width > 0;
    const bool y_title = in.y_title.width > 0;
    double x_title_y = 0, y_title_x = 0;
    if (x_title) {
        x_title_y = bottom - in.x_title.height;
        bottom -= p + in.x_title.height;
    }
    if (y_title) {
        y_title_x = left;
        left += p + in.y_title.height;
    }

    const size_t nx = std::min(in.x_ticks.size(), in.x_labels.size());
    const size_t ny = std::min(in.y_ticks.size(), in.y_labels.size());
    const bool x_span = in.xmax > in.xmin;
    const bool y_span = in.ymax > in.ymin;
    double x_label_height = 0;
    for (size_t i = 0; i < nx; ++i) x_label_height = std::max(x_label_height, in.x_labels[i].height);
    double y_label_height = 0;
    for (size_t i = 0; i < ny; ++i) y_label_height = std::max(y_label_height, in.y_labels[i].height);

    // The y labels: over the height the plot will have, which the x labels (when there are
    // any) raise from the bottom, and half a label from the top.
    double area_top = top;
    if (ny > 0 && y_span) {
        const double lo = bottom - (nx > 0 ? p + x_label_height : 0);
        const double hi = top + y_label_height / 2;
        double widest = 0;
        out.y_labels.resize(ny);
        for (size_t i = 0; i < ny; ++i) {
            const LabelSize& s = in.y_labels[i];
            const double cy = lo - (in.y_ticks[i] - in.ymin) / (in.ymax - in.ymin) * (lo - hi);
            out.y_labels[i] = {left, cy - s.height / 2, s.width, s.height};
            widest = std::max(widest, s.width);
        }
        for (auto& b : out.y_labels) b.x = left + widest - b.width;  // right-aligned to the plot
        // Ticks ascend upwards: the second label's bottom below the first one's top overlaps.
        const bool overlap = ny > 1 && out.y_labels[1].bottom() > out.y_labels[0].y;
        out.y_labels_shown = !overlap && hi < lo;
        if (out.y_labels_shown) {
            left += widest + p;
            area_top = hi;
        }
    }

    double area_right = right;
    if (nx > 0 && x_span) {
        // The first label centred on the left end stays inside the graph too.
        const double lo = std::max(left, p + in.x_labels[0].width / 2);
        const double hi = right - in.x_labels[nx - 1].width / 2;
        out.x_labels.resize(nx);
        bool overlap = false;
        for (size_t i = 0; i < nx; ++i) {
            const LabelSize& s = in.x_labels[i];
            const double cx = lo + (in.x_ticks[i] - in.xmin) / (in.xmax - in.xmin) * (hi - lo);
            out.x_labels[i] = {cx - s.width / 2, bottom - s.height, s.width, s.height};
            if (i > 0 && out.x_labels[i].x < out.x_labels[i - 1].right()) overlap = true;
        }
        out.x_labels_shown = !overlap && hi > lo;
        if (out.x_labels_shown) {
            bottom -= p + x_label_height;
            area_right = hi;
            left = lo;
        }
    }
    // Without x labels under it the lowest y label needs half its height below the plot.
    if (out.y_labels_shown && !out.x_labels_shown) bottom -= y_label_height / 2;
    if (out.y_labels_shown)
        // Placed over the height the x labels were expected to leave: follow the real one.
        for (size_t i = 0; i < ny; ++i) {
            const double cy = bottom - (in.y_ticks[i] - in.ymin) / (in.ymax - in.ymin) * (bottom - area_top);
            out.y_labels[i].y = cy - out.y_labels[i].height / 2;
        }

    out.area = {left, area_top, std::max(0.0, area_right - left), std::max(0.0, bottom - area_top)};
    if (x_title)
        out.x_title = {left + (out.area.width - in.x_title.width) / 2, x_title_y, in.x_title.width, in.x_title.height};
    if (y_title)
        out.y_title = {y_title_x, area_top + (out.area.height - in.y_title.width) / 2, in.y_title.height,
                       in.y_title.width};
    return out;
}

}  // namespace velmor::gauges
