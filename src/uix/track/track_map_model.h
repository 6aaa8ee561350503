#pragma once
// The logic of the track map drawing, without any GUI: the Mercator projection of latitude and
// longitude, the bounds that only widen, the thinning of paths, the live window of appended and
// dropped samples, the fit into a width and height, the pixel positions and what one drawing
// shows (outline, plain and heat-coloured paths, icons, markers).
//
// Coordinates are the drawing's own: pixels from the lower-left corner with y up, truncated
// towards zero. The item that shows the drawing flips them once (TrackMapView).
//
// A sample with a null coordinate has no position: the thinning passes over it and the bounds
// ignore it.
//
// Path points are kept in projected coordinates as they are, not as offsets from the origin of
// the time they were added: the origin moves when the outline is set or bounds widen, and every
// pixel position is taken against the origin in force, so paths never drift from the outline.

#include "core/color.h"
#include "racecalc/geo/geo_point.h"

#include <QHash>  // std::hash<QString> for the maps below
#include <QString>
#include <QtCore/qhashfunctions.h>  // std::hash<QString> for the maps below

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmor::uix {

struct Point {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct MarkerPoint : Point {
    Rgba color{1.0, 1.0, 1.0, 1.0};
};

// What get_path answers: the retained points relative to the current origin, one per retained
// sample, and for each the index of its sample in the caller's sequence (ascending).
struct TrackPath {
    std::vector<Point> path;
    Rgba color{1.0, 1.0, 1.0, 1.0};
    // Samples handed in so far, retained or not, less those dropped from the front.
    long long sample_count = 0;
    std::vector<long long> sample_indexes;
    // Whether the path is drawn as a plain line (not heat-coloured) in the current drawing.
    bool has_line = false;
};

// A sequence of channel values indexed by sample index; the view keeps the caller's own
// sequence (the dashboard appends to it for a live lap), never a copy.
using HeatValues = std::deque<double>;
using HeatValuesPtr = std::shared_ptr<const HeatValues>;

// A pixel position of the drawing (y up).
struct PixelPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

// Width and height of a rendered text label, in pixels.
struct LabelSize {
    double width = 0;
    double height = 0;
};
using LabelMeasure = std::function<LabelSize(const QString& text, double pixel_size)>;

class TrackMapModel {
public:
    static constexpr double MIN_DISTANCE_BETWEEN_POINTS = 2e-06;
    static constexpr int MIN_LINE_POINT_COORDS = 4;
    static constexpr double MIN_PADDING = 1;
    static constexpr double DEFAULT_TARGET_WIDTH_SCALE = 0.04;
    static constexpr double DEFAULT_TRACK_WIDTH_SCALE = 0.01;
    static constexpr double DEFAULT_MARKER_WIDTH_SCALE = 0.015;
    static constexpr double DEFAULT_PATH_WIDTH_SCALE = 0.002;
    static constexpr double DEFAULT_HEAT_WIDTH_SCALE = 0.01;
    static constexpr double HEAT_MAP_WIDTH_STEP = 5;

    // One drawn line: points in drawing pixels, a colour and a width.
    struct Line {
        std::vector<PixelPoint> points;
        Rgba color{};
        double width = 1;
        bool closed = false;
    };
    struct HeatPath {
        QString key;
        std::vector<Line> segments;  // open lines, one per run of equal colour fraction
        double width = 1;
    };
    enum class IconKind { Start, Finish, Sector };
    struct Icon {
        IconKind kind = IconKind::Start;
        Rgba tint{};
        // Square of side `size` with its lower-left corner at (x, y).
        double x = 0, y = 0, size = 0;
        // Sector icons: the number text (" 1" ... "10"), its font size and its box (lower-left
        // corner, width and height), drawn in black over the icon.
        QString label;
        double label_font_size = 0;
        double label_x = 0, label_y = 0, label_width = 0, label_height = 0;
    };
    struct Marker {
        QString key;
        Rgba color{};
        double x = 0, y = 0;  // centre
        double radius = 0;
        double line_width = 0;
    };
    // What one drawing shows, in drawing order: outline, paths (plain paths are drawn from the
    // model's own pixel lists, see plain_path_pixels), icons, markers.
    struct Drawing {
        bool drawn = false;
        Line outline;
        // Path keys in drawing order, and for each whether it is heat-coloured (index into heat).
        struct PathEntry {
            QString key;
            int heat_index = -1;  // -1: a plain line
            Rgba color{};
            double width = 1;
        };
        std::vector<PathEntry> paths;
        std::vector<HeatPath> heat;
        std::vector<Icon> icons;
        std::vector<Marker> markers;
    };

    // What a live append or drop asks of the drawing.
    struct LiveChange {
        // Pixels to add at the end of, or how many to cut from the front of, the key's drawn line.
        std::vector<PixelPoint> appended;
        int dropped = 0;
        // The drawn line cannot take the change in place: refit and redraw after the trigger.
        bool needs_redraw = false;
        // True when the drawn line of the key takes the change directly.
        bool in_place = false;
    };

    TrackMapModel();

    // Scales read by the drawing.
    double target_width_scale = DEFAULT_TARGET_WIDTH_SCALE;
    double track_width_scale = DEFAULT_TRACK_WIDTH_SCALE;
    double marker_width_scale = DEFAULT_MARKER_WIDTH_SCALE;
    double path_width_scale = DEFAULT_PATH_WIDTH_SCALE;
    double heat_width_scale = DEFAULT_HEAT_WIDTH_SCALE;

    // Drawing options (the view's properties).
    bool simplified_view = false;
    double heat_min = 0.0;
    double heat_max = 100.0;
    std::optional<GeoPoint> start_point;
    Rgba start_point_color{0.0, 1.0, 0.0, 1.0};
    std::optional<GeoPoint> finish_point;
    Rgba finish_point_color{1.0, 0.0, 0.0, 1.0};
    std::vector<GeoPoint> sector_points;
    Rgba sector_point_color{1.0, 1.0, 0.0, 1.0};
    Rgba track_color{0.5, 0.5, 0.5, 1.0};
    // The outline joins its last point to its first: true for a circuit, false for a stage,
    // whose start and finish are apart.
    bool closed_outline = true;
    double marker_scale = 1.0;
    // Fit with room for what is drawn round the points at the edges (the icons, the outline's
    // width, the markers) instead of MIN_PADDING alone, so that a clipping parent cuts none of it.
    bool keep_drawing_inside = false;
    // The pixels kept free on each side when fitting.
    double fit_padding() const;
    double target_scale = 1.0;

    // Mercator projection (radians): x = longitude, y = ln(tan(pi/4 + latitude/2)); a result
    // that is not finite logs "TrackMapView: Failed to project point ..." and takes y = 0.
    static Point project(const GeoPoint& p);

    // The size the fit uses.
    void set_size(double width, double height);
    double width() const { return width_; }
    double height() const { return height_; }
    // The font measure of sector labels (a fixed estimate when none is set).
    void set_label_measure(LabelMeasure measure) { measure_ = std::move(measure); }

    // The outline: bounds reset and taken from these points alone, then refit.
    void setTrackPoints(const std::vector<GeoPoint>& points);
    const std::vector<GeoPoint>& track_points() const { return outline_geo_; }

    // A thinned path under key, replacing any path of that key (its heat values and append
    // state stay); bounds widen; then refit.
    void add_path(const QString& key, const std::vector<GeoPoint>& path, const Rgba& color);
    // Live samples for an existing path (nothing for a key without a path); no refit.
    LiveChange append_path(const QString& key, const std::vector<GeoPoint>& path);
    // Drops the first remove_count samples (nothing for a missing key or a count of 0 or less).
    LiveChange remove_points_from_path(const QString& key, long long remove_count);
    std::optional<TrackPath> get_path(const QString& key) const;
    bool has_path(const QString& key) const { return paths_.count(key) != 0; }
    std::optional<Rgba> path_color(const QString& key) const;
    // Forgets the path, its append state and pixel list, and its heat values.
    void remove_path(const QString& key);
    // Empties the path in place (key and colour stay). The caller's heat sequence stays linked
    // to the key and is not touched: it is the caller's data.
    void clear_path(const QString& key);
    std::vector<QString> path_keys() const { return path_order_; }

    void set_heat_range(double min_range, double max_range);
    void add_heat_values(const QString& key, HeatValuesPtr values);
    void remove_heat_values(const QString& key);
    void clear_heat_values();
    bool has_heat_values(const QString& key) const;

    // A marker at the origin (replacing any of that key).
    void add_marker(const QString& key, const Rgba& color);
    void remove_marker(const QString& key);
    std::optional<MarkerPoint> get_marker(const QString& key) const;
    // Moves the marker (with a point) or only re-sizes it; the marker's drawn centre, radius and
    // width, or none for a missing marker or one not drawn since it was added.
    std::optional<Marker> update_marker(const QString& key, const std::optional<GeoPoint>& point);
    std::vector<QString> marker_keys() const { return marker_order_; }

    // Recomputes the fit and every pixel position (bounds only widen), then draws.
    void refit();
    // Draws with the current fit.
    void redraw();
    const Drawing& drawing() const { return drawing_; }
    // The pixel list of a path (drawing coordinates): the points its plain line shows.
    const std::deque<PixelPoint>* path_pixels(const QString& key) const;

    // The fit.
    double scale() const { return scale_; }
    double margin_x() const { return margin_x_; }
    double margin_y() const { return margin_y_; }
    std::optional<Point> origin() const;
    std::optional<Point> extent() const;
    // The pixel position of a projected point, and of a GeoPoint.
    PixelPoint to_pixel(const Point& projected) const;
    PixelPoint geo_to_pixel(const GeoPoint& p) const { return to_pixel(project(p)); }

    // " 1" ... " 9", "10", ...: a sector number right-aligned in two characters.
    static QString sector_label(int number);

private:
    struct PathState {
        Rgba color{};
        std::deque<Point> points;          // projected, as they are
        std::deque<long long> abs_indexes; // index + dropped
        long long dropped = 0;             // samples dropped from the front so far
        long long sample_count = 0;
        std::optional<Point> last_retained;  // append state
        double accumulated = 0.0;
        std::deque<PixelPoint> pixels;
        bool has_line = false;
    };
    struct MarkerState {
        MarkerPoint point;  // projected, as it is (x, y stay 0, 0 until moved)
        bool placed = false;
        bool drawn = false;
    };

    // Widens the bounds by one projected point.
    void widen(const Point& p);
    void widen_by_outline();
    // Thins samples into the path, resuming from its append state; returns retained count.
    size_t thin_into(PathState& state, const std::vector<GeoPoint>& samples, long long first_index,
                     bool use_append_state);
    void draw_heat(const QString& key, const PathState& state, const HeatValues& values, double& width);
    Marker marker_drawn(const QString& key, const MarkerState& m) const;
    LabelSize measure(const QString& text, double pixel_size) const;

    double width_ = 0;
    double height_ = 0;
    LabelMeasure measure_;

    std::optional<Point> min_;  // the origin
    std::optional<Point> max_;  // origin + extent
    double scale_ = 0;
    double margin_x_ = 0;
    double margin_y_ = 0;

    std::vector<GeoPoint> outline_geo_;
    std::vector<PixelPoint> outline_pixels_;

    std::unordered_map<QString, PathState> paths_;
    std::vector<QString> path_order_;
    std::unordered_map<QString, HeatValuesPtr> heat_;
    std::unordered_map<QString, MarkerState> markers_;
    std::vector<QString> marker_order_;

    Drawing drawing_;
};

}  // namespace velmor::uix
