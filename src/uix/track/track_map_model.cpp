/*
 * Turns geographic points into whole pixel positions and builds from them the lines, icons and
 * markers to draw. Projected points widen the bounds min_ and max_; refit() derives scale, margins
 * and cached pixels from bounds and size, and redraw() rebuilds drawing_ from those pixels. So new
 * bounds or a new size need refit(), while colours, heat values and markers need only redraw().
 * append_path(), remove_points_from_path() and update_marker() avoid the full rebuild and return
 * what the caller has to change or redo.
 */
#include "uix/track/track_map_model.h"

#include "core/log.h"
#include "uix/color/color_gradient.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace velmor::uix {

namespace {

double track_map_distance(const Point& a, const Point& b) { return std::hypot(b.x - a.x, b.y - a.y); }

double track_map_radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

}  // namespace

TrackMapModel::TrackMapModel() = default;

// Mercator on a unit sphere: x is the longitude in radians, y is ln(tan(pi/4 + lat/2)), which is 0
// at the equator and about 0.881 at 45 degrees north.
Point TrackMapModel::project(const GeoPoint& p) {
    const double lat = track_map_radians(p.latitude);
    const double lon = track_map_radians(p.longitude);
    const double t = std::tan(std::numbers::pi / 4 + lat / 2);
    Point out{lon, 0.0};
    if (GeoPoint::is_null_coordinate(p.latitude) || GeoPoint::is_null_coordinate(p.longitude)) {
        // No position: no number either way (the callers pass such a point over).
        return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    }
    // Written as !(t > 0) so that NaN fails too. Latitude -90 gives t = 0: the point keeps its
    // longitude, gets y = 0 and still counts as a position.
    if (!(t > 0) || !std::isfinite(t)) {
        log_warning("TrackMapView: Failed to project point {} {}: {}", p.latitude, p.longitude,
                    "math domain error");
        return out;
    }
    const double y = std::log(t);
    if (!std::isfinite(y)) {
        log_warning("TrackMapView: Failed to project point {} {}: {}", p.latitude, p.longitude,
                    "math range error");
        return out;
    }
    out.y = y;
    return out;
}

// Only stores the size: scale, margins and pixels keep to the old one until the next refit().
void TrackMapModel::set_size(double width, double height) {
    width_ = width;
    height_ = height;
}

std::optional<Point> TrackMapModel::origin() const { return min_; }

std::optional<Point> TrackMapModel::extent() const {
    if (!min_ || !max_) return std::nullopt;
    return Point{max_->x - min_->x, max_->y - min_->y};
}

// The bounds only grow here; setTrackPoints() starts them afresh, while removing or clearing a
// path leaves them as they are. A NaN taken as the first point would stick, since no comparison
// with it is true.
void TrackMapModel::widen(const Point& p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    if (!min_) {
        min_ = p;
        max_ = p;
        return;
    }
    min_->x = std::min(min_->x, p.x);
    min_->y = std::min(min_->y, p.y);
    max_->x = std::max(max_->x, p.x);
    max_->y = std::max(max_->y, p.y);
}

void TrackMapModel::widen_by_outline() {
    for (const GeoPoint& g : outline_geo_) widen(project(g));
}

// Offset from the bounds' lower corner, times the scale, plus the margin, cut toward zero: margin
// 10, offset 0.259 and scale 100 give 35.9, so 35. The clamp keeps the value within int before the
// cast. y is not flipped: with a positive scale, a point further north gets a larger pixel y.
PixelPoint TrackMapModel::to_pixel(const Point& projected) const {
    const double ox = min_ ? min_->x : 0.0;
    const double oy = min_ ? min_->y : 0.0;
    auto pixel = [](double v) {
        // A position that is no number (a sample without a fix) or beyond any screen.
        if (!std::isfinite(v)) return 0;
        return static_cast<int>(std::clamp(std::trunc(v), -1e9, 1e9));
    };
    return {pixel(margin_x_ + (projected.x - ox) * scale_), pixel(margin_y_ + (projected.y - oy) * scale_)};
}

// Paths already held are placed by the new outline's bounds but do not widen them.
void TrackMapModel::setTrackPoints(const std::vector<GeoPoint>& points) {
    outline_geo_ = points;
    min_.reset();
    max_.reset();
    widen_by_outline();
    refit();
}

// Keeps a sample once the distances summed since the last kept point reach the minimum. Each
// distance is measured from that kept point, not from the sample before: with a minimum of 10,
// samples 4 and then 7 away sum to 11, so the second is kept. Without a last point, the first
// sample with a position is kept. Returns how many were kept.
size_t TrackMapModel::thin_into(PathState& state, const std::vector<GeoPoint>& samples, long long first_index,
                                bool use_append_state) {
    std::optional<Point> last = use_append_state ? state.last_retained : std::nullopt;
    double accumulated = use_append_state ? state.accumulated : 0.0;
    size_t retained = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const Point p = project(samples[i]);
        // A sample without a position (a null coordinate) is passed over like a close one.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        if (last) {
            accumulated += track_map_distance(*last, p);
            if (accumulated < MIN_DISTANCE_BETWEEN_POINTS) continue;
        }
        last = p;
        accumulated = 0.0;
        widen(p);
        state.points.push_back(p);
        // Stored as an absolute number, so that dropping samples from the front need not renumber
        // the rest: first_index 20, i 2 and dropped 5 store 27, and readers take dropped off again
        // to get 22.
        state.abs_indexes.push_back(first_index + static_cast<long long>(i) + state.dropped);
        ++retained;
    }
    state.last_retained = last;
    state.accumulated = accumulated;
    return retained;
}

void TrackMapModel::add_path(const QString& key, const std::vector<GeoPoint>& path, const Rgba& color) {
    auto found = paths_.find(key);
    PathState fresh;
    if (found != paths_.end()) {
        // The append state of the key stays (the caller resumes appending where it was).
        fresh.last_retained = found->second.last_retained;
        fresh.accumulated = found->second.accumulated;
    } else {
        path_order_.push_back(key);
    }
    const auto saved_last = fresh.last_retained;
    const double saved_accumulated = fresh.accumulated;
    fresh.color = color;
    // Thinned on its own, from the first sample. This overwrites the append state in fresh, hence
    // the saved copies put back below.
    thin_into(fresh, path, 0, false);
    fresh.sample_count = static_cast<long long>(path.size());
    fresh.last_retained = saved_last;
    fresh.accumulated = saved_accumulated;
    paths_[key] = std::move(fresh);
    // The path may have widened the bounds, which moves the outline and the other paths too.
    refit();
}

// Adds samples to the end of a known path. in_place means the caller can extend its line by the
// appended pixels; needs_redraw means it cannot. An unknown key gives a change with nothing set.
TrackMapModel::LiveChange TrackMapModel::append_path(const QString& key, const std::vector<GeoPoint>& path) {
    LiveChange change;
    auto found = paths_.find(key);
    if (found == paths_.end()) return change;
    PathState& state = found->second;
    const long long first_index = state.sample_count;
    // Samples that are thinned out count as well, so that indexes keep matching the caller's own
    // list of samples.
    state.sample_count += static_cast<long long>(path.size());
    const auto before_min = min_;
    const auto before_max = max_;
    const size_t old_size = state.points.size();
    const size_t retained = thin_into(state, path, first_index, true);
    const bool heat = has_heat_values(key);
    if (retained == 0) {
        change.needs_redraw = heat;
        return change;
    }
    // thin_into() has already moved min_ and max_, so the copies taken before it show whether
    // scale and origin are out of date. The null tests come first, as the very first point has no
    // earlier bounds to compare.
    const bool widened = !(before_min && before_max && before_min->x == min_->x && before_min->y == min_->y &&
                           before_max->x == max_->x && before_max->y == max_->y);
    for (size_t i = old_size; i < state.points.size(); ++i) {
        const PixelPoint px = to_pixel(state.points[i]);
        state.pixels.push_back(px);
        change.appended.push_back(px);
    }
    if (heat || !state.has_line || widened) {
        // A heat path is redrawn whole; a wider bound moves every point: refit after the trigger.
        if (heat) state.has_line = false;
        change.needs_redraw = true;
        change.appended.clear();
        return change;
    }
    change.in_place = true;
    return change;
}

// Drops the oldest remove_count samples, with the kept points among them. With kept indexes 0, 3
// and 7, removing 4 pops 0 and 3 and raises dropped by 4, so 7 now reads as 3. The bounds stay, so
// the remaining pixels stay valid and the line can be shortened in place.
TrackMapModel::LiveChange TrackMapModel::remove_points_from_path(const QString& key, long long remove_count) {
    LiveChange change;
    auto found = paths_.find(key);
    if (found == paths_.end() || remove_count <= 0) return change;
    PathState& state = found->second;
    state.sample_count = std::max(0LL, state.sample_count - remove_count);
    long long count = remove_count;
    // One past the last kept sample; going further would pop nothing more.
    const long long limit = state.abs_indexes.empty() ? 1 : state.abs_indexes.back() - state.dropped + 1;
    count = std::min(count, limit);
    size_t k = 0;
    while (!state.abs_indexes.empty() && state.abs_indexes.front() - state.dropped < count) {
        state.abs_indexes.pop_front();
        state.points.pop_front();
        ++k;
    }
    state.dropped += count;
    const size_t cut = std::min(k, state.pixels.size());
    state.pixels.erase(state.pixels.begin(), state.pixels.begin() + static_cast<std::ptrdiff_t>(cut));
    if (has_heat_values(key) || !state.has_line) {
        change.needs_redraw = true;
        return change;
    }
    // The number of pixels to take off the front of the line, not the number of samples removed.
    change.dropped = static_cast<int>(cut);
    change.in_place = true;
    return change;
}

// Returns a copy, with points relative to the bounds' lower corner and sample indexes counted from
// the oldest sample still held.
std::optional<TrackPath> TrackMapModel::get_path(const QString& key) const {
    auto found = paths_.find(key);
    if (found == paths_.end()) return std::nullopt;
    const PathState& s = found->second;
    TrackPath out;
    const double ox = min_ ? min_->x : 0.0;
    const double oy = min_ ? min_->y : 0.0;
    out.path.reserve(s.points.size());
    for (const Point& p : s.points) out.path.push_back({p.x - ox, p.y - oy});
    out.color = s.color;
    out.sample_count = s.sample_count;
    out.sample_indexes.reserve(s.abs_indexes.size());
    for (long long i : s.abs_indexes) out.sample_indexes.push_back(i - s.dropped);
    out.has_line = s.has_line;
    return out;
}

std::optional<Rgba> TrackMapModel::path_color(const QString& key) const {
    auto found = paths_.find(key);
    if (found == paths_.end()) return std::nullopt;
    return found->second.color;
}

// The key's heat values go with it, so a later path under the same key starts as a plain line. The
// scale is kept, as nothing is refitted.
void TrackMapModel::remove_path(const QString& key) {
    paths_.erase(key);
    heat_.erase(key);
    path_order_.erase(std::remove(path_order_.begin(), path_order_.end(), key), path_order_.end());
    redraw();
}

// Empties the path but keeps its key, colour, heat values and place in the drawing order. The
// append state is reset, so the next sample with a position is kept however close it lies.
void TrackMapModel::clear_path(const QString& key) {
    auto found = paths_.find(key);
    if (found != paths_.end()) {
        PathState& s = found->second;
        s.points.clear();
        s.abs_indexes.clear();
        s.dropped = 0;
        s.sample_count = 0;
        s.last_retained.reset();
        s.accumulated = 0.0;
        s.pixels.clear();
    }
    redraw();
}

// Takes effect at the next redraw(); heat already drawn keeps its colours.
void TrackMapModel::set_heat_range(double min_range, double max_range) {
    heat_min = min_range;
    heat_max = max_range;
}

// May come before the path itself: values whose key has no path are held but not drawn.
void TrackMapModel::add_heat_values(const QString& key, HeatValuesPtr values) {
    heat_[key] = std::move(values);
    redraw();
}

void TrackMapModel::remove_heat_values(const QString& key) {
    heat_.erase(key);
    redraw();
}

void TrackMapModel::clear_heat_values() {
    heat_.clear();
    redraw();
}

// A null or empty list counts as none, and the path is then drawn as a plain line.
bool TrackMapModel::has_heat_values(const QString& key) const {
    auto found = heat_.find(key);
    return found != heat_.end() && found->second && !found->second->empty();
}

// Adding a known key again keeps its place in the order but forgets its position, so it stands at
// the origin until update_marker() places it.
void TrackMapModel::add_marker(const QString& key, const Rgba& color) {
    if (markers_.count(key) == 0) marker_order_.push_back(key);
    MarkerState m;
    m.point.color = color;
    markers_[key] = m;
    redraw();
}

void TrackMapModel::remove_marker(const QString& key) {
    if (markers_.erase(key) == 0) return;
    marker_order_.erase(std::remove(marker_order_.begin(), marker_order_.end(), key), marker_order_.end());
    redraw();
}

// The position is relative to the bounds' lower corner, in projected units, not pixels; a marker
// not yet placed gives 0, 0.
std::optional<MarkerPoint> TrackMapModel::get_marker(const QString& key) const {
    auto found = markers_.find(key);
    if (found == markers_.end()) return std::nullopt;
    MarkerPoint out = found->second.point;
    if (!found->second.placed) {
        out.x = 0;
        out.y = 0;
    } else if (min_) {
        out.x -= min_->x;
        out.y -= min_->y;
    }
    return out;
}

TrackMapModel::Marker TrackMapModel::marker_drawn(const QString& key, const MarkerState& m) const {
    Marker out;
    out.key = key;
    out.color = m.point.color;
    PixelPoint px;
    if (m.placed) {
        px = to_pixel(m.point);
    } else {
        // At the origin.
        px = {static_cast<int>(std::trunc(margin_x_)), static_cast<int>(std::trunc(margin_y_))};
    }
    out.x = px.x;
    out.y = px.y;
    return out;
}

// Moves one marker by patching its entry in drawing_, without a redraw. Returns nothing for a key
// that is unknown or not yet drawn. Without a point the marker stays where it is and is only
// measured again.
std::optional<TrackMapModel::Marker> TrackMapModel::update_marker(const QString& key,
                                                                  const std::optional<GeoPoint>& point) {
    auto found = markers_.find(key);
    if (found == markers_.end() || !found->second.drawn) return std::nullopt;
    MarkerState& m = found->second;
    if (point) {
        const Point p = project(*point);
        m.point.x = p.x;
        m.point.y = p.y;
        m.placed = true;
    }
    Marker out = marker_drawn(key, m);
    const double size = std::max(0.01, marker_width_scale * height_ * marker_scale);
    out.radius = size;
    out.line_width = size;
    for (Marker& drawn : drawing_.markers) {
        if (drawn.key == key) drawn = out;
    }
    return out;
}

// Scales with the height alone. For height 400 and reaches of 0.048, 0.01 and 0.03, the largest
// gives 19.2, rounded up to 20 and added to MIN_PADDING.
double TrackMapModel::fit_padding() const {
    if (!keep_drawing_inside) return MIN_PADDING;
    // What reaches past a point at the edge: an icon (a sector's square stands a little off its
    // label's centre), the outline's half width, a marker's ring.
    const double reach = std::max({0.6 * target_width_scale * target_scale, track_width_scale / 2,
                                   1.5 * marker_width_scale * marker_scale});
    return MIN_PADDING + std::ceil(reach * height_);
}

// One scale for both axes keeps the shape, and the margins centre it. Size 200 by 100, padding 10
// and extents 0.002 by 0.001 give 90000 and 80000; the smaller is used, with margins 20 and 10. If
// either extent is 0 the scale is 0, and points within the bounds fall on the centre.
void TrackMapModel::refit() {
    const auto ext = extent();
    const double ext_x = ext ? ext->x : 0.0;
    const double ext_y = ext ? ext->y : 0.0;
    const double pad = fit_padding();
    const double sx = ext_x > 0 ? (width_ - 2 * pad) / ext_x : 0.0;
    const double sy = ext_y > 0 ? (height_ - 2 * pad) / ext_y : 0.0;
    scale_ = std::min(sx, sy);
    margin_x_ = (width_ - scale_ * ext_x) / 2;
    margin_y_ = (height_ - scale_ * ext_y) / 2;

    widen_by_outline();
    outline_pixels_.clear();
    outline_pixels_.reserve(outline_geo_.size());
    for (const GeoPoint& g : outline_geo_) outline_pixels_.push_back(to_pixel(project(g)));
    for (auto& [key, state] : paths_) {
        state.pixels.clear();
        for (const Point& p : state.points) state.pixels.push_back(to_pixel(p));
    }
    redraw();
}

// Points into the model's own storage: it is not to be used after the key's path is removed.
const std::deque<PixelPoint>* TrackMapModel::path_pixels(const QString& key) const {
    auto found = paths_.find(key);
    return found == paths_.end() ? nullptr : &found->second.pixels;
}

// Padded on the left to two characters: 3 gives " 3", 12 gives "12".
QString TrackMapModel::sector_label(int number) {
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char(' '));
}

LabelSize TrackMapModel::measure(const QString& text, double pixel_size) const {
    if (measure_) return measure_(text, pixel_size);
    // Without a font at hand: digits about 0.55 of the size wide, a line 1.2 high.
    return {0.55 * pixel_size * text.size(), 1.2 * pixel_size};
}

// Splits the path into runs of equal heat fraction, each a line of one colour. A range of 0 to 200
// turns 50 into 0.25; values outside the range are not clamped here. width is in and out: it
// shrinks by a step for the next heat path.
void TrackMapModel::draw_heat(const QString& key, const PathState& state, const HeatValues& values, double& width) {
    HeatPath out;
    out.key = key;
    out.width = width;
    const size_t n = std::min(state.pixels.size(), state.abs_indexes.size());
    const double range = heat_max - heat_min;
    const HeatColorGradient gradient;
    auto value_at = [&](size_t point, double& fraction) {
        const long long index = state.abs_indexes[point] - state.dropped;
        // The value list may be shorter than the path; the first point without a value ends the
        // drawing, and the run still open is left out.
        if (index < 0 || static_cast<size_t>(index) >= values.size()) return false;
        const double v = values[static_cast<size_t>(index)];
        const double f = range != 0 ? (v - heat_min) / range : 0.0;
        fraction = std::isfinite(f) ? f : 0.0;
        return true;
    };
    auto emit_segment = [&](std::vector<PixelPoint>& segment, double fraction) {
        if (static_cast<int>(segment.size()) * 2 < MIN_LINE_POINT_COORDS) return;
        Line line;
        line.points = segment;
        line.color = gradient.get_color_value(fraction);
        line.width = width;
        out.segments.push_back(std::move(line));
    };
    bool complete = n > 0;
    if (n > 0) {
        double current = 0;
        if (!value_at(0, current)) {
            complete = false;
        } else {
            std::vector<PixelPoint> segment{state.pixels[0]};
            for (size_t i = 1; i < n; ++i) {
                double f = 0;
                if (!value_at(i, f)) {
                    complete = false;
                    break;
                }
                if (f != current) {
                    emit_segment(segment, current);
                    // The new run starts at the previous point, so that no gap opens. Fractions
                    // 0.2, 0.2, 0.5, 0.5 give points 0 to 1 in the first colour and 1 to 3 in the
                    // second.
                    segment.assign(1, state.pixels[i - 1]);
                    current = f;
                }
                segment.push_back(state.pixels[i]);
            }
            if (complete) emit_segment(segment, current);
        }
    }
    // Added even without segments, since the path's heat_index was taken from the list's size
    // before this call.
    drawing_.heat.push_back(std::move(out));
    // A path whose values ran out leaves the width as it was for the next one.
    if (complete) width -= HEAT_MAP_WIDTH_STEP;
}

void TrackMapModel::redraw() {
    Drawing d;
    d.drawn = true;
    const double h = height_;
    d.outline.points = outline_pixels_;
    d.outline.color = track_color;
    d.outline.width = std::max(1.0, track_width_scale * h);
    d.outline.closed = closed_outline;
    drawing_ = std::move(d);

    // Set again below only for paths drawn as plain lines. Under heat values or in the simplified
    // view it stays false, which makes appending and removing ask for a redraw.
    for (auto& [key, state] : paths_) state.has_line = false;
    if (!simplified_view) {
        // Starts wide enough for each path to take one step off: with a base of 10, a step of 5
        // and three heat paths, the widths are 20, 15 and 10, so a later path leaves the edges of
        // an earlier one visible.
        double heat_width = heat_width_scale * h + (static_cast<double>(paths_.size()) - 1) * HEAT_MAP_WIDTH_STEP;
        const double path_width = std::max(1.0, path_width_scale * h);
        for (const QString& key : path_order_) {
            auto found = paths_.find(key);
            if (found == paths_.end()) continue;
            PathState& state = found->second;
            Drawing::PathEntry entry;
            entry.key = key;
            entry.color = state.color;
            if (has_heat_values(key)) {
                entry.heat_index = static_cast<int>(drawing_.heat.size());
                entry.width = heat_width;
                draw_heat(key, state, *heat_.at(key), heat_width);
            } else {
                entry.width = path_width;
                state.has_line = true;
            }
            drawing_.paths.push_back(entry);
        }

        const double s = target_width_scale * h * target_scale;
        // x and y are the icon's corner, half its size away from the point on both axes.
        auto centred = [&](IconKind kind, const GeoPoint& p, const Rgba& tint) {
            const PixelPoint px = geo_to_pixel(p);
            Icon icon;
            icon.kind = kind;
            icon.tint = tint;
            icon.size = s;
            icon.x = px.x - s / 2;
            icon.y = px.y - s / 2;
            drawing_.icons.push_back(icon);
        };
        if (GeoPoint::is_valid(start_point)) centred(IconKind::Start, *start_point, start_point_color);
        if (GeoPoint::is_valid(finish_point)) centred(IconKind::Finish, *finish_point, finish_point_color);
        int number = 0;
        for (const GeoPoint& p : sector_points) {
            ++number;
            const PixelPoint px = geo_to_pixel(p);
            Icon icon;
            icon.kind = IconKind::Sector;
            icon.tint = sector_point_color;
            icon.size = s;
            icon.label = sector_label(number);
            icon.label_font_size = 0.8 * s;
            const LabelSize size = measure(icon.label, icon.label_font_size);
            icon.label_width = size.width;
            icon.label_height = size.height;
            // A sector is centred by its label, not by its icon size. For s = 25 the font is 20,
            // and a label of 22 by 24 at pixel 100, 50 puts the icon at 89, 38 and the label at
            // 91.2, 36.8.
            icon.x = px.x - size.width / 2;
            icon.y = px.y - size.height / 2;
            icon.label_x = icon.x + 0.1 * size.width;
            icon.label_y = icon.y - 0.05 * size.height;
            drawing_.icons.push_back(icon);
        }
    }

    const double m = marker_width_scale * h * marker_scale;
    for (const QString& key : marker_order_) {
        // Markers are drawn in the simplified view too. at() relies on marker_order_ and markers_
        // holding the same keys, so both have to change together.
        MarkerState& state = markers_.at(key);
        Marker marker = marker_drawn(key, state);
        marker.radius = m;
        marker.line_width = m;
        drawing_.markers.push_back(marker);
        state.drawn = true;
    }
}

}  // namespace velmor::uix
