#pragma once
// The plot node tree, kept across frames: the item hands it what it shows and which parts of
// that changed, and each layer refills its own geometry only when its part changed.
//
//   PlotNode
//   +- (CursorNode        here instead, under the grid and the series, when built so)
//   +- GridNode           lines at the given x and y positions across the plot area, and
//   |                     short tick marks standing in from its bottom and left edges
//   +- QSGClipNode        the plot area
//   |  +- QSGTransformNode  moves the series along x (a pan is a new matrix)
//   |  |  +- SeriesNode...  one per series: two vertices per pixel column in a ring of slots
//   |  +- QSGNode         the overlay layer: nodes of the item's own in item coordinates
//   +- CursorNode         a vertical bar at the cursor's x
//
// A series keeps one slot per visible pixel column (column k in slot k mod capacity), with the
// column's vertex x counted from a reference column, so a pan moves the matrix and decimates
// only the columns that came into view; the kept ones stay where they are in the ring. A
// sample appended at the end re-decimates the columns from the old last sample's to the new
// one's, samples dropped from the front the columns they leave. A zoom or a new width is a new
// column grid, so every column is decimated again. A change of the y window or the line width
// refills the vertices from the kept column extents without decimating.

#include "core/color.h"
#include "uix/kit/series_columns.h"

#include <QRectF>
#include <QSGGeometryNode>
#include <QSGNode>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

class QSGClipNode;
class QSGTransformNode;

namespace velmor::uix {

// What a plot shows: its area in item coordinates, and the x and y windows drawn into it.
struct PlotWindow {
    QRectF area;
    double x_min = 0;
    double x_max = 1;
    double y_min = 0;
    double y_max = 1;

    double x_to_item(double x) const;
    double y_to_item(double y) const;
    bool operator==(const PlotWindow&) const = default;
};

// The pixel columns a plot shows: the grid, the visible columns (first .. last), the column
// vertex x is counted from and the slots of every series' ring.
struct ColumnWindow {
    ColumnGrid grid;
    long long first = 0;
    long long last = -1;
    long long reference = 0;
    int capacity = 0;

    int count() const { return int(last - first + 1); }
    bool empty() const { return capacity == 0; }
    int slot(long long column) const {
        const long long s = column % capacity;
        return int(s < 0 ? s + capacity : s);
    }
};

// A short tick mark: at value (data units), length pixels long.
struct TickMark {
    double value = 0;
    double length = 0;
    bool operator==(const TickMark&) const = default;
};

// Grid lines: vertical at xs, horizontal at ys (data units; those outside the window are left
// out), one pixel wide; x marks stand up from the area's bottom edge, y marks in from its left.
class GridNode : public QSGGeometryNode {
public:
    GridNode();
    void update(const PlotWindow& window, const std::vector<double>& xs, const std::vector<double>& ys,
                const Rgba& color, const std::vector<TickMark>& x_marks = {},
                const std::vector<TickMark>& y_marks = {});
    // How many times the geometry was filled.
    int fills() const { return fills_; }

private:
    int fills_ = 0;
};

// The cursor: a vertical bar of width pixels at data x across the area, or from top to bottom
// when span is given; nothing for NaN or an x outside the window.
class CursorNode : public QSGGeometryNode {
public:
    CursorNode();
    void update(const PlotWindow& window, double x, double width, const Rgba& color,
                std::pair<double, double> span = {0, -1});
    int fills() const { return fills_; }
    bool shown() const;

private:
    int fills_ = 0;
};

// What happened to a series' samples since the last frame (bits).
enum SeriesChange : unsigned {
    SeriesUnchanged = 0,
    SeriesAppended = 1,  // samples added at the end
    SeriesDropped = 2,   // samples taken from the front
    SeriesReset = 4,     // anything else: every column again
};

class SeriesNode : public QSGGeometryNode {
public:
    SeriesNode();

    void set_style(const Rgba& color, double line_width);
    // Brings the kept geometry up to the samples and the window; columns_moved says the column
    // grid or its reference changed (every column again).
    void update(const SeriesSamples& samples, unsigned changes, const PlotWindow& window, const ColumnWindow& columns,
                bool columns_moved);

    // For tests and benchmarks: columns decimated so far, the column runs of the last update,
    // and how many slots' vertices it wrote.
    long long columns_decimated() const { return columns_decimated_; }
    const std::vector<std::pair<long long, long long>>& last_runs() const { return last_runs_; }
    int last_vertex_slots() const { return last_vertex_slots_; }
    int updates_with_work() const { return updates_with_work_; }

    // What the geometry draws, per visible column (read back from the vertices and indices):
    // x under the series transform, the top and bottom of its vertical extent in item
    // coordinates, whether it is joined to the next column.
    struct DrawnColumn {
        long long column = 0;
        double x = 0;
        float top = 0;
        float bottom = 0;
        bool joined = false;
        bool operator==(const DrawnColumn&) const = default;
    };
    std::vector<DrawnColumn> drawn_columns() const;

private:
    static constexpr long long NO_COLUMN = std::numeric_limits<long long>::min();

    void rebuild(const SeriesSamples& samples, const ColumnWindow& columns);
    void decimate_run(const SeriesSamples& samples, long long a, long long b, std::vector<int>& touched);
    void write_vertices(int slot);
    void write_join(int slot);
    void snapshot(const SeriesSamples& samples);

    Rgba color_{1, 1, 1, 1};
    double half_width_ = 0.5;
    bool style_changed_ = true;

    ColumnWindow columns_;
    PlotWindow window_;
    bool have_window_ = false;
    std::vector<long long> column_of_slot_;
    std::vector<ColumnExtent> extents_;
    std::vector<ColumnExtent> run_buffer_;

    size_t sample_count_ = 0;
    double front_x_ = 0;
    double back_x_ = 0;

    long long columns_decimated_ = 0;
    std::vector<std::pair<long long, long long>> last_runs_;
    int last_vertex_slots_ = 0;
    int updates_with_work_ = 0;
};

// What the item hands the plot each frame.
struct PlotFrame {
    PlotWindow window;
    std::vector<double> grid_x;
    std::vector<double> grid_y;
    std::vector<TickMark> marks_x;
    std::vector<TickMark> marks_y;
    Rgba grid_color{0.5, 0.5, 0.5, 1};
    // The cursor's top and bottom in item coordinates (bottom above top: the area's).
    std::pair<double, double> cursor_span{0, -1};
    double cursor_x = std::numeric_limits<double>::quiet_NaN();
    double cursor_width = 1;
    Rgba cursor_color{1, 1, 1, 1};
};

struct PlotSeries {
    SeriesSamples samples;
    Rgba color{1, 1, 1, 1};
    double line_width = 1;
    unsigned changes = SeriesReset;  // SeriesChange bits; PlotNode::update clears them
    // A y window of the series' own (NaN: the frame's); a change of it needs PlotStyleChanged.
    double y_min = std::numeric_limits<double>::quiet_NaN();
    double y_max = std::numeric_limits<double>::quiet_NaN();

    bool has_own_y() const { return !std::isnan(y_min) && !std::isnan(y_max); }
};

// Which parts of the frame changed (bits).
enum PlotDirty : unsigned {
    PlotWindowChanged = 1,  // area or x/y window: every layer follows
    PlotGridChanged = 2,    // grid positions or colour
    PlotCursorChanged = 4,  // cursor x, width or colour
    PlotStyleChanged = 8,   // series colours or widths
    PlotAllChanged = 15,
};

// Where the cursor bar lies among the layers: over everything, or under the grid and the series.
enum class CursorLayer { top, bottom };

class PlotNode : public QSGNode {
public:
    explicit PlotNode(CursorLayer cursor_layer = CursorLayer::top);

    // One frame: the layers whose parts changed refill; each series' changes are cleared.
    void update(const PlotFrame& frame, unsigned dirty, std::vector<PlotSeries>& series);

    GridNode* grid_node() const { return grid_; }
    QSGTransformNode* series_transform() const { return transform_; }
    CursorNode* cursor_node() const { return cursor_; }
    // Inside the plot area's clip, above the series, in item coordinates.
    QSGNode* overlay_layer() const { return overlay_; }
    int series_count() const { return int(series_.size()); }
    SeriesNode* series_node(int i) const { return series_.at(size_t(i)); }
    const ColumnWindow& columns() const { return columns_; }

private:
    // The columns for the window; true when the grid or the reference changed.
    bool place_columns(const PlotWindow& window);

    GridNode* grid_ = nullptr;
    QSGClipNode* clip_ = nullptr;
    QSGTransformNode* transform_ = nullptr;
    QSGNode* overlay_ = nullptr;
    CursorNode* cursor_ = nullptr;
    std::vector<SeriesNode*> series_;
    ColumnWindow columns_;
    PlotWindow window_;
};

}  // namespace velmor::uix
