/*
 * Converts free-form frames between stored fractions and area coordinates, and computes their
 * moves, corner resizes and snapping. placement_from_entry and relative_placement both clamp the
 * centre through clamp_center, while absolute_rect converts back without clamping. During an edit,
 * handle_at picks the corner, resize_by_corner works out the raw frame, and snap_frame rounds it
 * to the grid and fits it into the area. The list in snap_grid_options is the one source for the
 * accepted percentages and their labels.
 */
#include "dashboard/layouts/freeform_math.h"

#include <algorithm>
#include <cmath>

namespace velmor::dashboard {

std::string free_handle_name(FreeHandle handle) {
    switch (handle) {
    case FreeHandle::TopLeft: return "top_left";
    case FreeHandle::TopRight: return "top_right";
    case FreeHandle::BottomLeft: return "bottom_left";
    case FreeHandle::BottomRight: return "bottom_right";
    case FreeHandle::None: break;
    }
    return {};
}

// The static list lives for the whole run, so the returned reference stays valid. Its first entry
// must stay the one for off, because snap_grid_label falls back to it for an unknown value.
const std::vector<FreeSnapOption>& snap_grid_options() {
    static const std::vector<FreeSnapOption> options{
        {0, "Snap: Off"}, {1, "Snap: 1%"}, {2, "Snap: 2%"}, {5, "Snap: 5%"}, {10, "Snap: 10%"}};
    return options;
}

int normalize_snap_percent(const Json& value) {
    // A float is refused even when it is whole, so 5.0 gives 0 while 5 gives 5.
    if (!value.is_number_integer()) return 0;
    const long long v = value.get<long long>();
    for (const auto& o : snap_grid_options())
        if (o.value == v) return o.value;
    return 0;
}

std::string snap_grid_label(int percent) {
    for (const auto& o : snap_grid_options())
        if (o.value == percent) return o.label;
    return snap_grid_options().front().label;
}

double clamp_center(double center, double size) {
    const double lo = size / 2;
    const double hi = 1 - size / 2;
    // Must come before std::clamp, which is undefined when its lower bound exceeds the upper. A
    // size of 0.4 allows centres from 0.2 to 0.8; a size above 1 leaves no range.
    if (lo > hi) return 0.5;
    return std::clamp(center, lo, hi);
}

std::optional<FreePlacement> placement_from_entry(const Json& entry) {
    if (!entry.is_object()) return std::nullopt;
    double v[4];
    // The order of the keys matches the members of FreePlacement, which is filled by position
    // below.
    const char* keys[4] = {"center_x", "center_y", "size_hint_x", "size_hint_y"};
    for (int i = 0; i < 4; ++i) {
        auto it = entry.find(keys[i]);
        if (it == entry.end() || !it->is_number()) return std::nullopt;
        v[i] = it->get<double>();
    }
    FreePlacement p{v[0], v[1], v[2], v[3]};
    // Clamped only where it lies outside, so a stored value inside is kept to the bit.
    p.center_y = clamp_center(p.center_y, p.size_hint_y);
    p.center_x = clamp_center(p.center_x, p.size_hint_x);
    return p;
}

// In an area of 1000 by 500, a frame at left 100, bottom 50, sized 400 by 200, gets sizes 0.4 and
// 0.4 and centres 0.3 and 0.3. The sizes are set first because the clamping of the centres needs
// them. An empty area counts as 1 to avoid a division by zero.
FreePlacement relative_placement(const FreeRect& r, double area_w, double area_h) {
    const double w = area_w > 0 ? area_w : 1;
    const double h = area_h > 0 ? area_h : 1;
    FreePlacement p;
    p.size_hint_x = r.width / w;
    p.size_hint_y = r.height / h;
    p.center_x = clamp_center((r.left + r.width / 2) / w, p.size_hint_x);
    p.center_y = clamp_center((r.bottom + r.height / 2) / h, p.size_hint_y);
    return p;
}

FreeRect absolute_rect(const FreePlacement& p, double area_w, double area_h) {
    const double w = p.size_hint_x * area_w;
    const double h = p.size_hint_y * area_h;
    return {p.center_x * area_w - w / 2, p.center_y * area_h - h / 2, w, h};
}

double snap_move_value(double v, double step, double lo, double hi) {
    if (hi <= lo) return lo;
    double grid = lo;
    if (step > 0) {
        const double first = std::ceil(lo / step) * step;
        const double last = std::floor(hi / step) * step;
        // Rounding can leave the range, so the line is clamped to the outermost ones inside it. If
        // no line lies within, grid stays at lo.
        if (first <= last) grid = std::clamp(std::nearbyint(v / step) * step, first, last);
    }
    double best = lo;
    for (double candidate : {grid, hi})
        if (std::abs(candidate - v) < std::abs(best - v)) best = candidate;
    return best;
}

FreeRect snap_frame(const FreeRect& frame, FreeHandle handle, int snap_percent, double W, double H, double min_size) {
    if (snap_percent <= 0) return frame;
    const double sx = W * snap_percent / 100.0;
    const double sy = H * snap_percent / 100.0;
    auto line = [](double v, double step) { return step > 0 ? std::nearbyint(v / step) * step : v; };
    double left = frame.left, right = frame.right(), bottom = frame.bottom, top = frame.top();
    switch (handle) {
    case FreeHandle::TopLeft: left = line(left, sx); top = line(top, sy); break;
    case FreeHandle::TopRight: right = line(right, sx); top = line(top, sy); break;
    case FreeHandle::BottomLeft: left = line(left, sx); bottom = line(bottom, sy); break;
    case FreeHandle::BottomRight: right = line(right, sx); bottom = line(bottom, sy); break;
    // A move keeps the size, so only the left and top edges snap and the other two follow from
    // them.
    case FreeHandle::None:
        left = snap_move_value(left, sx, 0, W - frame.width);
        top = snap_move_value(top, sy, frame.height, H);
        right = left + frame.width;
        bottom = top - frame.height;
        break;
    }
    // The lower bound is cut to the area, so the clamp stays valid when the area is smaller than
    // min_size.
    double width = std::clamp(right - left, std::min(W, min_size), W);
    double height = std::clamp(top - bottom, std::min(H, min_size), H);
    // The edge opposite the grabbed one is the anchor, so a width raised to the minimum grows
    // towards the finger. With W 1000, 5 percent and min_size 100, dragging the left edge to 680
    // with right at 700 snaps it to 700; the width becomes 100 and left 600.
    if (handle == FreeHandle::TopLeft || handle == FreeHandle::BottomLeft) {
        right = std::clamp(right, width, W);
        left = right - width;
    } else {
        left = std::clamp(left, 0.0, W - width);
    }
    if (handle == FreeHandle::BottomLeft || handle == FreeHandle::BottomRight) {
        top = std::clamp(top, height, H);
        bottom = top - height;
    } else {
        bottom = std::clamp(bottom, 0.0, H - height);
    }
    return {left, bottom, width, height};
}

// Sizes derive from the start frame and the whole travel, so earlier steps leave no rounding
// behind. Grabbing the top left corner of a frame at left 100, width 200 with dx 30 gives left
// 130, width 170; dx -150 would put left at -50, so the current left and width stay while the
// height may still change.
FreeRect resize_by_corner(const FreeRect& start, const FreeRect& current, FreeHandle handle, double dx, double dy,
                          double W, double H, double min_size) {
    FreeRect r = current;
    const bool moves_left = handle == FreeHandle::TopLeft || handle == FreeHandle::BottomLeft;
    const bool moves_bottom = handle == FreeHandle::BottomLeft || handle == FreeHandle::BottomRight;
    const double new_w = moves_left ? start.width - dx : start.width + dx;
    const double new_h = moves_bottom ? start.height - dy : start.height + dy;
    const double new_left = moves_left ? start.right() - new_w : start.left;
    if (new_w >= min_size && new_left >= 0 && new_left + new_w <= W) {
        r.left = new_left;
        r.width = new_w;
    }
    const double new_bottom = moves_bottom ? start.top() - new_h : start.bottom;
    if (new_h >= min_size && new_bottom >= 0 && new_bottom + new_h <= H) {
        r.bottom = new_bottom;
        r.height = new_h;
    }
    return r;
}

FreeHandle handle_at(double x, double y, double width, double height, double c) {
    // On a frame smaller than two corners the zones overlap, and the order of the tests below
    // decides.
    const bool left = x <= c, right = x >= width - c, bottom = y <= c, top = y >= height - c;
    if (right && bottom) return FreeHandle::BottomRight;
    if (right && top) return FreeHandle::TopRight;
    if (left && top) return FreeHandle::TopLeft;
    if (left && bottom) return FreeHandle::BottomLeft;
    return FreeHandle::None;
}

std::vector<double> snap_grid_positions(double extent, double step, double epsilon) {
    std::vector<double> out;
    // A step of 0 or less would keep the loop below from ever reaching the extent.
    if (step <= 0 || extent <= 0) return out;
    for (int i = 0;; ++i) {
        // Multiplied rather than summed, so rounding errors do not build up along the side.
        const double v = i * step;
        if (v > extent + epsilon) break;
        out.push_back(v);
    }
    return out;
}

std::pair<double, double> snap_line_span(double position, double thickness, double extent) {
    double start = std::round(position - thickness / 2);
    start = std::clamp(start, 0.0, std::max(0.0, extent - thickness));
    return {start, thickness};
}

}  // namespace velmor::dashboard
