/*
 * Turns panel placements on a column grid into normalised ones that do not overlap, and then into
 * pixel rectangles. Values read from JSON or changed by a gesture travel as RawPlacement and
 * become a GridPlacement through flow_normalize, which both public normalising functions share.
 * Functions that take a list work on indexes from ordered_indexes where order matters, yet give
 * their results in the order of the input, so a caller can match panels by position. No state is
 * kept between calls.
 */
#include "dashboard/layouts/flow_grid_math.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace velmor::dashboard {

namespace {

// Whole numbers within a range the arithmetic below cannot overflow.
constexpr long long kFlowGridValueLimit = 1'000'000;

// Reads one number and limits it to plus or minus kFlowGridValueLimit: 3.9 gives 3 and -2.7 gives
// -2. A grid that is not an object counts as having no keys, so broken stored data falls through
// to the defaults of flow_normalize.
std::optional<long long> flow_whole_number(const Json& grid, const char* key) {
    if (!grid.is_object()) return std::nullopt;
    auto it = grid.find(key);
    if (it == grid.end() || !it->is_number()) return std::nullopt;
    double v = it->is_number_float() ? std::trunc(it->get<double>()) : double(it->get<long long>());
    // A large unsigned value turns negative when read as long long, so it is read again as
    // unsigned and capped first: 2^63 gives 1000000, not -1000000.
    if (it->is_number_unsigned()) v = double(std::min<unsigned long long>(it->get<unsigned long long>(), kFlowGridValueLimit));
    return static_cast<long long>(std::clamp(v, double(-kFlowGridValueLimit), double(kFlowGridValueLimit)));
}

// With 24 columns, x 30 and w 10, the editing rule gives x 23, w 1 and the storage rule x 0, w 10.
// The sums are done in long long and only the limited results are narrowed to int.
GridPlacement flow_normalize(const RawPlacement& raw, int columns, bool storage) {
    const long long c = std::max(1, columns);
    long long x = std::max<long long>(0, raw.x.value_or(0));
    long long w = std::max<long long>(1, raw.w.value_or(c));
    if (x >= c) x = storage ? 0 : c - 1;
    // Has to follow the correction of x: only with x < c is c - x at least 1, which keeps the
    // width positive.
    w = std::min(w, c - x);
    long long y = std::max<long long>(0, raw.y.value_or(0));
    long long h = std::max<long long>(1, raw.h.value_or(storage ? FLOW_DEFAULT_PANEL_HEIGHT : 1));
    y = std::min(y, kFlowGridValueLimit);
    h = std::min(h, kFlowGridValueLimit);
    return {int(x), int(y), int(w), int(h)};
}

}  // namespace

RawPlacement RawPlacement::from_json(const Json& grid) {
    return {flow_whole_number(grid, "x"), flow_whole_number(grid, "y"), flow_whole_number(grid, "w"),
            flow_whole_number(grid, "h")};
}

GridPlacement normalize_grid_config(const RawPlacement& raw, int columns) { return flow_normalize(raw, columns, false); }

GridPlacement normalize_stored_grid_config(const RawPlacement& raw, int columns) {
    return flow_normalize(raw, columns, true);
}

// Around the current delta lies a dead band, so a finger resting near a half cell does not make
// the panel flicker. From 0 the delta becomes 1 at raw 0.68, and from 1 it falls back to 0 only at
// raw 0.32. A fast move may skip cells: raw 2.6 from 0 gives 3 at once.
int snap_delta(double raw, int current) {
    const double t = std::nearbyint(raw);  // the default rounding mode: halves to even
    if (t > current && raw >= current + 0.5 + FLOW_SNAP_HYSTERESIS) return int(t);
    if (t < current && raw <= current - 0.5 - FLOW_SNAP_HYSTERESIS) return int(t);
    return current;
}

// The deltas count from the placement at touch down, not from the last edit, so repeated calls
// during one gesture do not add up.
GridPlacement edited_placement(FlowEditMode mode, const GridPlacement& s, int dc, int dr, int columns) {
    RawPlacement r = RawPlacement::of(s);
    switch (mode) {
    case FlowEditMode::Drag: r.x = s.x + dc; r.y = s.y + dr; break;
    // x and w change by opposite amounts, which holds the right edge: x 4, w 6 and dc 2 give x 6,
    // w 4, both ending at column 10.
    case FlowEditMode::ResizeLeft: r.x = s.x + dc; r.w = s.w - dc; r.h = s.h + dr; break;
    case FlowEditMode::ResizeRight: r.w = s.w + dc; r.h = s.h + dr; break;
    case FlowEditMode::PhoneResize: r.h = s.h + dr; break;
    case FlowEditMode::None: break;
    }
    return normalize_grid_config(r, columns);
}

// The comparisons are strict, so panels that only touch do not overlap: columns 0 to 3 beside a
// panel starting at column 4 are free of each other.
bool placements_overlap(const GridPlacement& a, const GridPlacement& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

std::vector<size_t> ordered_indexes(const std::vector<GridPlacement>& placements) {
    std::vector<size_t> order(placements.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const auto& pa = placements[a];
        const auto& pb = placements[b];
        return pa.y != pb.y ? pa.y < pb.y : pa.x < pb.x;
    });
    return order;
}

// Two panels in the same columns, A at y 0 and B at y 1, both 2 high, with B active: B is placed
// first and stays at rows 1 and 2, and A moves to y 3. Without an active panel A would stay and B
// would move to y 2. An active index out of range is ignored.
std::vector<GridPlacement> resolve_overlaps(const std::vector<GridPlacement>& placements, int columns,
                                            std::optional<size_t> active) {
    std::vector<size_t> order = ordered_indexes(placements);
    if (active && *active < placements.size()) {
        order.erase(std::find(order.begin(), order.end(), *active));
        order.insert(order.begin(), *active);
    }
    std::vector<GridPlacement> result(placements.size());
    std::vector<GridPlacement> placed;
    placed.reserve(placements.size());
    for (size_t index : order) {
        GridPlacement p = normalize_grid_config(RawPlacement::of(placements[index]), columns);
        // Moving down can run into another placed panel, so the search starts again after each
        // move. It ends because an overlapped panel's bottom is below p.y, so y grows each time,
        // and the placed panels are finite.
        for (;;) {
            // -1 can stand for no overlap because normalised panels have y >= 0 and h >= 1, so a
            // real bottom is at least 1.
            int below = -1;
            for (const auto& q : placed)
                if (placements_overlap(p, q)) below = std::max(below, q.y + q.h);
            if (below < 0) break;
            p.y = below;
        }
        result[index] = p;
        placed.push_back(p);
    }
    return result;
}

GridPlacement next_grid_config(const std::vector<GridPlacement>& placements, int columns) {
    int y = 0;
    for (const auto& p : placements) y = std::max(y, p.y + p.h);
    return {0, y, std::max(1, columns), 1};
}

// Only the first element decides, and an empty list does not count as the legacy form.
bool is_legacy_gauges(const Json& gauges) {
    return gauges.is_array() && !gauges.empty() && gauges.front().is_array();
}

Json convert_legacy_gauges(const Json& rows, int columns) {
    const int c = std::max(1, columns);
    Json result = Json::array();
    int y = 0;
    for (const auto& row : rows) {
        if (!row.is_array() || row.empty()) continue;
        // A row longer than the column count continues two grid rows further down: with 24
        // columns, 30 gauges give a chunk of 24 and one of 6.
        for (size_t start = 0; start < row.size(); start += size_t(c)) {
            const size_t n = std::min(row.size() - start, size_t(c));
            int x = 0;
            for (size_t i = 0; i < n; ++i) {
                // The first c % n gauges take one extra column, so the widths add up to c: 24
                // columns for 5 gauges give 5, 5, 5, 5, 4. As n never exceeds c, no width is 0.
                const int w = c / int(n) + (int(i) < c % int(n) ? 1 : 0);
                const Json& entry = row[start + i];
                Json config = entry.is_object() && entry.contains("config") ? entry["config"] : Json();
                if (config.is_object()) config.erase("Splitter height");
                result.push_back(Json{{"grid", GridPlacement{x, y, w, 2}.to_json()}, {"config", std::move(config)}});
                x += w;
            }
            y += 2;
        }
    }
    return result;
}

Json normalize_layout(const Json& stored) {
    Json layout = Json{{"version", FLOW_LAYOUT_VERSION},
                       {"columns", FLOW_GRID_COLUMNS},
                       {"row_height", FLOW_GRID_ROW_HEIGHT},
                       {"gap", FLOW_GRID_GAP}};
    if (stored.is_object())
        for (const auto& [key, value] : stored.items()) layout[key] = value;
    // Runs on the merged object, so a stored value that is not a number is replaced by the default
    // and one below the bound is raised to it: a gap of -3 becomes 0.
    auto whole = [&](const char* key, long long fallback, long long low) {
        auto v = flow_whole_number(layout, key);
        layout[key] = std::max(low, v.value_or(fallback));
    };
    layout["version"] = FLOW_LAYOUT_VERSION;
    whole("columns", FLOW_GRID_COLUMNS, 1);
    whole("row_height", FLOW_GRID_ROW_HEIGHT, 1);
    whole("gap", FLOW_GRID_GAP, 0);
    return layout;
}

// The gaps between columns come off first: width 1200, gap 6 and 24 columns give (1200 - 138) / 24
// = 44.25. The floor of dp keeps the result positive while the width is still 0.
double FlowGridMetrics::cell_width() const {
    const int c = std::max(1, columns);
    return std::max(dp, (width - gap * (c - 1)) / c);
}

QRectF FlowGridMetrics::panel_rect(const GridPlacement& p) const {
    // A panel that reaches past the last column is cut there but keeps at least one column.
    const int cols = std::max(1, std::min(p.w, columns - p.x));
    return {p.x * column_step(), p.y * row_step(), columns_width(cols), rows_height(p.h)};
}

FlowGridLayout layout_wide(const std::vector<GridPlacement>& placements, const FlowGridMetrics& m) {
    FlowGridLayout out;
    int rows = 0;
    for (const auto& p : placements) {
        out.rects.push_back(m.panel_rect(p));
        rows = std::max(rows, p.y + p.h);
    }
    out.content_height = placements.empty() ? m.dp : std::max(m.dp, m.rows_height(rows));
    return out;
}

FlowGridLayout layout_phone(const std::vector<GridPlacement>& placements, const FlowGridMetrics& m) {
    FlowGridLayout out;
    out.rects.resize(placements.size());
    double top = 0;
    bool first = true;
    for (size_t index : ordered_indexes(placements)) {
        // The gap goes before each panel but the first, so none trails in the content height. With
        // the default metrics a panel of 2 rows is 206 high and the next starts at 212.
        if (!first) top += m.gap;
        first = false;
        const double h = m.rows_height(placements[index].h);
        out.rects[index] = QRectF(0, top, m.width, h);
        top += h;
    }
    out.content_height = std::max(m.dp, top);
    return out;
}

QRectF ghost_rect(FlowEditMode mode, const QRectF& start, const QRectF& current, double dx, double dy, double dp) {
    const double min_side = FLOW_GHOST_MIN_SIDE * dp;
    QRectF r;
    switch (mode) {
    case FlowEditMode::Drag: r = start.translated(dx, dy); break;
    case FlowEditMode::ResizeLeft:
        // Anchored at the right edge of the current rectangle while the size comes from the start,
        // so the ghost stays attached to the panel as that snaps.
        r = QRectF(current.right() - (start.width() - dx), current.top(), start.width() - dx, start.height() + dy);
        break;
    case FlowEditMode::ResizeRight:
        r = QRectF(current.left(), current.top(), start.width() + dx, start.height() + dy);
        break;
    case FlowEditMode::PhoneResize:
        r = QRectF(current.left(), current.top(), current.width(), start.height() + dy);
        break;
    case FlowEditMode::None: return start;
    }
    if (r.width() < min_side) {
        // setLeft moves the left edge alone, so the right edge stays the anchor here too.
        if (mode == FlowEditMode::ResizeLeft) r.setLeft(r.right() - min_side);
        else r.setWidth(min_side);
    }
    if (r.height() < min_side) {
        // The resize modes keep the top edge; a drag keeps the bottom edge and grows upwards.
        if (mode == FlowEditMode::Drag) r.setTop(r.bottom() - min_side);
        else r.setHeight(min_side);
    }
    return r;
}

FlowHandleAlphas handle_alphas(bool locked, bool active, bool phone) {
    if (locked) return {};
    const double a = active ? 0.65 : 0.35;
    // The grip is 0.15 stronger than the bar but capped: 0.5 when idle, 0.75 rather than 0.8 when
    // active. On the phone only the corners show.
    return {phone ? 0.0 : a, phone ? 0.0 : std::min(0.75, a + 0.15), a};
}

}  // namespace velmor::dashboard
