#pragma once
// The grouped grid's arithmetic, free of items: placements of panels on a grid of columns and
// rows, the two normalising rules, the snapped drag deltas with their hysteresis, the edits of a
// gesture, the push-down of overlapping panels, the reading of the legacy rows form and the
// pixel rectangles of the wide and the phone layouts. Rows grow downwards (row 0 at the top).

#include "core/json.h"

#include <QRectF>
#include <optional>
#include <vector>

namespace velmor::dashboard {

inline constexpr int FLOW_LAYOUT_VERSION = 2;
inline constexpr int FLOW_GRID_COLUMNS = 24;
inline constexpr int FLOW_GRID_ROW_HEIGHT = 100;
inline constexpr int FLOW_GRID_GAP = 6;
inline constexpr int FLOW_DEFAULT_PANEL_HEIGHT = 2;
inline constexpr double FLOW_SNAP_HYSTERESIS = 0.18;
inline constexpr double FLOW_GHOST_MIN_SIDE = 48.0;
inline constexpr double FLOWGAUGE_COMPACT_MAX_WIDTH = 600.0;

// A panel's place: first column, first row, width in columns, height in rows.
struct GridPlacement {
    int x = 0;
    int y = 0;
    int w = 1;
    int h = 1;
    friend bool operator==(const GridPlacement&, const GridPlacement&) = default;
    Json to_json() const { return Json{{"x", x}, {"y", y}, {"w", w}, {"h", h}}; }
};

// A placement as stored or edited: each value may be missing.
struct RawPlacement {
    std::optional<long long> x, y, w, h;
    // Numbers are cut to whole numbers (fraction dropped); a key that is missing or not a
    // number stays missing.
    static RawPlacement from_json(const Json& grid);
    static RawPlacement of(const GridPlacement& p) { return {p.x, p.y, p.w, p.h}; }
};

// Editing rule: x >= 0 (0 when missing), w >= 1 (all columns when missing), x >= columns
// becomes columns - 1, w <= columns - x, y >= 0 (0), h >= 1 (1).
GridPlacement normalize_grid_config(const RawPlacement& raw, int columns);
// Storage rule, used when a panel is added and when a placement is written: as above, but
// x >= columns becomes 0 and a missing h becomes FLOW_DEFAULT_PANEL_HEIGHT.
GridPlacement normalize_stored_grid_config(const RawPlacement& raw, int columns);

// The snapped delta after the raw delta r (cells) with the snapped delta d so far: a new whole
// number only once r is 0.5 + hysteresis past d, halves rounded to even.
int snap_delta(double raw, int current);

enum class FlowEditMode { None, Drag, ResizeLeft, ResizeRight, PhoneResize };

// The placement an edit gives from the placement at touch down and the snapped deltas (editing
// rule applied).
GridPlacement edited_placement(FlowEditMode mode, const GridPlacement& start, int column_delta, int row_delta,
                               int columns);

// Column and row ranges both intersect with positive length.
bool placements_overlap(const GridPlacement& a, const GridPlacement& b);

// Indexes of placements sorted by y, then x (stable).
std::vector<size_t> ordered_indexes(const std::vector<GridPlacement>& placements);

// Pushes panels down out of each other's way: the panels in y, x order with the active one
// first, each (editing rule) moved below every already placed panel it overlaps until it
// overlaps none. Nothing moves up. Returns the placements in the order given.
std::vector<GridPlacement> resolve_overlaps(const std::vector<GridPlacement>& placements, int columns,
                                            std::optional<size_t> active = std::nullopt);

// Column 0, full width, one row, below the lowest panel.
GridPlacement next_grid_config(const std::vector<GridPlacement>& placements, int columns);

// The legacy rows form (a list of rows, each a list of entries with "config") to entries of
// {"grid", "config"}: each row cut into chunks of at most columns gauges sharing the columns,
// two rows high. "Splitter height" is dropped from every configuration.
bool is_legacy_gauges(const Json& gauges);
Json convert_legacy_gauges(const Json& rows, int columns);

// The stored "layout" laid over the defaults, with version 2 and the bounds forced; other keys
// kept as they are.
Json normalize_layout(const Json& stored);

// Pixel geometry of a grid of the given width.
struct FlowGridMetrics {
    int columns = FLOW_GRID_COLUMNS;
    double row_height = FLOW_GRID_ROW_HEIGHT;
    double gap = FLOW_GRID_GAP;
    double width = 0;
    double dp = 1;  // one dp in pixels (the cell width's floor)

    double cell_width() const;
    double column_step() const { return cell_width() + gap; }
    double row_step() const { return row_height + gap; }
    double rows_height(int rows) const { return rows * row_height + (rows - 1) * gap; }
    double columns_width(int cols) const { return cols * cell_width() + (cols - 1) * gap; }
    QRectF panel_rect(const GridPlacement& p) const;
};

// The wide layout: one rectangle per placement, and the content height (rows of the lowest
// panel in pixels, at least 1 dp).
struct FlowGridLayout {
    std::vector<QRectF> rects;
    double content_height = 1;
};
FlowGridLayout layout_wide(const std::vector<GridPlacement>& placements, const FlowGridMetrics& m);
// The phone layout: panels in y, x order stacked from the top at full width, each as high as
// its rows, one gap apart.
FlowGridLayout layout_phone(const std::vector<GridPlacement>& placements, const FlowGridMetrics& m);

// The outline that follows the finger during an edit (y down): from the panel's rectangle at
// touch down and the finger's travel; sides at least FLOW_GHOST_MIN_SIDE dp.
QRectF ghost_rect(FlowEditMode mode, const QRectF& start, const QRectF& current, double dx, double dy,
                  double dp = 1);

// Alphas of the handles: drag bar, its grip, the corners.
struct FlowHandleAlphas {
    double drag = 0, grip = 0, corners = 0;
    friend bool operator==(const FlowHandleAlphas&, const FlowHandleAlphas&) = default;
};
FlowHandleAlphas handle_alphas(bool locked, bool active, bool phone);

}  // namespace velmor::dashboard
