#pragma once
// One race track in plan view: the outline of a track configuration, keyed paths (laps driven
// on it), heat colouring of a path by one channel's values, start/finish and numbered sector
// icons, and keyed position markers, fitted into the item with the aspect ratio kept.
//
// The logic is TrackMapModel's; this item turns its drawing into scene-graph nodes that live
// across frames. Live samples go straight into a drawn plain line (one slot of its vertex ring
// per retained point, dropped points cut from the front), markers move in place; everything
// else is redrawn, once a frame at most. A change of size or position, and live changes that a
// drawn line cannot take, refit and redraw after REDRAW_TRIGGER seconds of the clock.
//
// The drawing's coordinates have y up from the lower-left corner; the root node flips them
// once. update_marker answers in the parent item's (Qt) coordinates.

#include "core/clock.h"
#include "uix/kit/stroke_line.h"
#include "uix/track/track_map_model.h"

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace velmor::uix {

class TrackMapView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // Only the outline and the markers are drawn. Read at each draw.
    Q_PROPERTY(bool simplified_view READ simplified_view WRITE set_simplified_view NOTIFY simplified_viewChanged)
    // Channel values at the ends of the heat scale. Read at each draw.
    Q_PROPERTY(qreal heat_min READ heat_min WRITE set_heat_min NOTIFY heat_rangeChanged)
    Q_PROPERTY(qreal heat_max READ heat_max WRITE set_heat_max NOTIFY heat_rangeChanged)
    // Tints of the start, finish and sector icons and the outline colour; all but the sector
    // tint redraw at once.
    Q_PROPERTY(QColor start_point_color READ start_point_color WRITE set_start_point_color NOTIFY colorsChanged)
    Q_PROPERTY(QColor finish_point_color READ finish_point_color WRITE set_finish_point_color NOTIFY colorsChanged)
    Q_PROPERTY(QColor sector_point_color READ sector_point_color WRITE set_sector_point_color NOTIFY colorsChanged)
    Q_PROPERTY(QColor track_color READ track_color WRITE set_track_color NOTIFY colorsChanged)
    // Multiplier of the marker size (the drawn markers resize in place) and of the icon size.
    Q_PROPERTY(qreal marker_scale READ marker_scale WRITE set_marker_scale NOTIFY marker_scaleChanged)
    Q_PROPERTY(qreal target_scale READ target_scale WRITE set_target_scale NOTIFY target_scaleChanged)
    // Whether the outline is a loop (a circuit, the default) or open (a stage); redraws.
    Q_PROPERTY(bool closed_outline READ closed_outline WRITE set_closed_outline NOTIFY closed_outlineChanged)

public:
    static constexpr double REDRAW_TRIGGER = 0.2;
    static constexpr const char* START_FINISH_IMAGE = "resource/trackmap/startfinish_64px.png";
    static constexpr const char* SECTOR_IMAGE = "resource/trackmap/sector_64px.png";
    static constexpr const char* SECTOR_FONT = "resource/fonts/QVN_regular.ttf";

    explicit TrackMapView(QQuickItem* parent = nullptr);
    ~TrackMapView() override;

    bool simplified_view() const { return model_.simplified_view; }
    void set_simplified_view(bool on);
    qreal heat_min() const { return model_.heat_min; }
    void set_heat_min(qreal v);
    qreal heat_max() const { return model_.heat_max; }
    void set_heat_max(qreal v);
    QColor start_point_color() const;
    void set_start_point_color(const QColor& c);
    QColor finish_point_color() const;
    void set_finish_point_color(const QColor& c);
    QColor sector_point_color() const;
    void set_sector_point_color(const QColor& c);
    QColor track_color() const;
    void set_track_color(const QColor& c);
    qreal marker_scale() const { return model_.marker_scale; }
    void set_marker_scale(qreal s);
    qreal target_scale() const { return model_.target_scale; }
    void set_target_scale(qreal s);
    bool closed_outline() const { return model_.closed_outline; }
    void set_closed_outline(bool on);

    // Start/finish, separate finish and sector positions; each change redraws.
    const std::optional<GeoPoint>& start_point() const { return model_.start_point; }
    void set_start_point(const std::optional<GeoPoint>& p);
    const std::optional<GeoPoint>& finish_point() const { return model_.finish_point; }
    void set_finish_point(const std::optional<GeoPoint>& p);
    const std::vector<GeoPoint>& sector_points() const { return model_.sector_points; }
    void set_sector_points(const std::vector<GeoPoint>& points);

    // The outline (empty clears): bounds from these points alone, refit and redraw.
    void setTrackPoints(const std::vector<GeoPoint>& points);
    void add_path(const QString& key, const std::vector<GeoPoint>& path, const Rgba& color);
    void append_path(const QString& key, const std::vector<GeoPoint>& path);
    void remove_points_from_path(const QString& key, long long remove_count);
    std::optional<TrackPath> get_path(const QString& key) const { return model_.get_path(key); }
    void remove_path(const QString& key);
    void clear_path(const QString& key);
    void clear_paths();

    void set_heat_range(double min_range, double max_range);
    void add_heat_values(const QString& key, HeatValuesPtr values);
    void remove_heat_values(const QString& key);
    void clear_heat_values();

    void add_marker(const QString& key, const Rgba& color);
    void remove_marker(const QString& key);
    std::optional<MarkerPoint> get_marker(const QString& key) const { return model_.get_marker(key); }
    // Moves (or only re-sizes) the drawn marker; its centre in the parent's coordinates, or none
    // for a missing marker or one not drawn since it was added.
    std::optional<QPointF> update_marker(const QString& key, const std::optional<GeoPoint>& point = std::nullopt);
    void clear_markers();

    Q_INVOKABLE void redraw_track();

    // For QML and tests: paths and markers by latitude/longitude lists ([[lat, lon], ...]).
    Q_INVOKABLE void add_path_points(const QString& key, const QVariantList& points, const QColor& color);
    Q_INVOKABLE void add_marker_color(const QString& key, const QColor& color);
    Q_INVOKABLE QPointF update_marker_at(const QString& key, double latitude, double longitude);

    const TrackMapModel& model() const { return model_; }
    // Fit with room for the icons, the outline's width and the markers at the edges (a clipping
    // parent then cuts none of them); off, MIN_PADDING alone.
    void set_keep_drawing_inside(bool on);
    // Whether the redraw trigger waits to fire.
    bool redraw_pending() const;
    // The outline's line and the live line of a plain path as the scene graph gets them (null
    // when the path is not drawn as a plain line).
    const StrokeLine& outline_line() const { return outline_; }
    const StrokeLine* path_line(const QString& key) const;
    // Vertex work of the scene graph: points written into live lines since the last redraw.
    long long live_points_written() const { return live_points_written_; }

    // Whether a full rebuild of the nodes is pending (for the benchmark and tests).
    bool rebuild_pending() const { return rebuild_nodes_; }
    // Brings the lines, icons and markers up to date with the model (what updatePolish does).
    void prepare_drawing();
    // Runs the scene-graph update outside a window (benchmarks): the same node work as a frame,
    // without textures. The node is the one returned before (or null), and the caller owns it.
    QSGNode* update_nodes_for_test(QSGNode* old_node) { return updatePaintNode(old_node, nullptr); }

signals:
    void simplified_viewChanged();
    void heat_rangeChanged();
    void colorsChanged();
    void marker_scaleChanged();
    void target_scaleChanged();
    void closed_outlineChanged();

protected:
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;
    void updatePolish() override;
    QSGNode* updatePaintNode(QSGNode* old_node, UpdatePaintNodeData* data) override;

private:
    struct LiveLine {
        QString key;
        StrokeLine line;
    };
    struct IconImage {
        QString cache_key;
        QImage image;
        QRectF rect;  // drawing coordinates (y up)
    };

    void drawing_changed();
    void arm_trigger();
    void apply_live(const QString& key, const TrackMapModel::LiveChange& change);
    void build_lines();
    void build_icons();
    const QImage& tinted(const QString& path, const Rgba& tint, QString& cache_key,
                         std::map<QString, QImage>& previous);
    LabelSize measure_label(const QString& text, double pixel_size) const;

    TrackMapModel model_;
    ClockEventPtr trigger_;

    // Drawing state handed to the scene graph (GUI thread, read in updatePaintNode).
    bool rebuild_nodes_ = true;
    bool lines_stale_ = true;
    bool markers_dirty_ = true;
    StrokeLine outline_;
    std::vector<std::unique_ptr<LiveLine>> lines_;  // plain paths and heat paths, drawing order
    std::unordered_map<QString, LiveLine*> plain_lines_;
    std::vector<IconImage> icons_;
    std::map<QString, QImage> tint_cache_;
    double drawn_height_ = 0;
    long long live_points_written_ = 0;
};

}  // namespace velmor::uix
