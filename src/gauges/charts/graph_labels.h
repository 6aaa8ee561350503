#pragma once
// Where a graph's axis titles and tick labels stand, and the plot area they leave. Item
// coordinates (y down), sizes in pixels; the texts are measured by the caller.
//
// From the graph inset by its padding: an x title at the bottom and a y title (turned by 90
// degrees) in a column at the left each take their height and a padding; the y tick labels then
// stand in a column of their widest width, the x tick labels in a row of their height, each
// centred on its tick. An axis whose labels would overlap shows none and takes no room. Every
// label stands on its tick's grid line: the plot area ends half a label inside the room the
// labels were laid out over (the first and last x label and the top and bottom y label are not
// cut off).

#include <string>
#include <vector>

namespace velmor::gauges {

struct LabelSize {
    double width = 0;
    double height = 0;
};

struct LabelBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double right() const { return x + width; }
    double bottom() const { return y + height; }
    bool operator==(const LabelBox&) const = default;
};

struct GraphLabelInput {
    double width = 0;
    double height = 0;
    double padding = 0;
    double xmin = 0, xmax = 0;
    double ymin = 0, ymax = 0;
    // The titles' text sizes (the y title's unturned); a zero width is no title.
    LabelSize x_title;
    LabelSize y_title;
    // The major ticks of each axis and their labels' sizes (none: no labels on that axis).
    std::vector<double> x_ticks;
    std::vector<LabelSize> x_labels;
    std::vector<double> y_ticks;
    std::vector<LabelSize> y_labels;
};

struct GraphLabelLayout {
    LabelBox area;
    // The x title's box; the y title's box as it shows turned (its width the text's height).
    LabelBox x_title;
    LabelBox y_title;
    std::vector<LabelBox> x_labels;
    std::vector<LabelBox> y_labels;
    // False when the axis has no labels or they overlapped (then they show empty).
    bool x_labels_shown = false;
    bool y_labels_shown = false;
};

GraphLabelLayout layout_graph_labels(const GraphLabelInput& in);

// A tick value's text through a printf-style format of one floating-point conversion ("%g",
// "%.2f", "%5.1e"); any other format (none, several, a string conversion) is read as "%g".
std::string format_tick(const std::string& format, double value);

}  // namespace velmor::gauges
