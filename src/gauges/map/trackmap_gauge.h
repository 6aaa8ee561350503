#pragma once
// The vector renderer of the map view: the outline of the laps' track from the track catalogue
// with each lap's path and a marker at its cursor, drawn by the toolkit's TrackMapView inside a
// clipping box. It zooms by buttons, the wheel and a pinch (the drawing grows around the centre
// of the gauge), follows the cursor's marker while zoomed in, and colours the paths by a heat
// channel with a legend at its right when one is chosen. Its toggle button switches the gauge to
// the tile renderer (the host builds it again).
//
// The look (TrackmapGauge.qml) adds the placeholder picture, the title and the legend slot over
// the drawing, which the gauge makes itself.

#include "core/clock.h"
#include "gauges/framework/base_gauge.h"
#include "gauges/map/map_lap_data.h"

#include <QPointF>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <optional>

namespace velmor::uix {
class TrackMapView;
}

namespace velmor::gauges {

// A box that clips what its children draw to its own rectangle.
class BoxStencil : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit BoxStencil(QQuickItem* parent = nullptr);
};

// The view-mode toggle both renderers carry: writes the other mode into the configuration in
// place and, on the next frame, asks the host to build the gauge again from it.
class MapViewToggleBehavior {
public:
    static constexpr const char* TOGGLE_ICON = "layer-group";  // U+F5FD

    explicit MapViewToggleBehavior(BaseGauge& gauge) : gauge_(gauge) {}
    // No button without a rebuild callback.
    std::vector<GaugeOptionButton> create_view_toggle_button();
    void toggle();

private:
    BaseGauge& gauge_;
    ClockEventPtr pending_;
};

class TrackmapGauge : public velmor::gauges::BaseGauge {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double zoom_scale READ zoom_scale WRITE set_zoom_scale NOTIFY zoom_scaleChanged)
    Q_PROPERTY(bool unknown_track READ unknown_track NOTIFY trackChanged)
    Q_PROPERTY(bool has_track READ has_track NOTIFY trackChanged)
    Q_PROPERTY(bool heat_legend_visible READ heat_legend_visible NOTIFY heatChanged)
    Q_PROPERTY(double heat_min READ heat_min NOTIFY heatChanged)
    Q_PROPERTY(double heat_max READ heat_max NOTIFY heatChanged)
    Q_PROPERTY(QString heat_title READ heat_title NOTIFY heatChanged)
    Q_PROPERTY(QString placeholder_source READ placeholder_source CONSTANT)

public:
    static constexpr double MIN_ZOOM = 1.0;
    static constexpr double MAX_ZOOM = 10.0;
    static constexpr double ZOOM_STEP = 0.1;
    static constexpr double FOLLOW_ZOOM = 1.01;
    static constexpr double PINCH_FACTOR = 5e-09;
    static constexpr const char* NO_TRACK_SELECTED_MSG = "No track selected";
    static constexpr const char* PLACEHOLDER_IMAGE = "quorvane/uix/gauge/generic_trackmap.png";

    explicit TrackmapGauge(QQuickItem* parent = nullptr);
    ~TrackmapGauge() override;

    // ---- the gauge contract ----
    void on_gauge_config(const Json& config) override;
    std::vector<GaugeOptionButton> create_option_buttons() override;
    void add_results(const std::vector<std::string>& channels, const GaugeResults& results) override;
    void update_data_index(const SourceRef& lap, long long index) override;
    void update_data(const SourceRef& lap, size_t appended, size_t removed) override;
    void clear_data(const SourceRef& lap) override;
    void remove_channel(const std::string& channel, const SourceRef& lap) override;
    void refresh_view() override;
    void destroy_gauge() override;

    // ---- zoom ----
    double zoom_scale() const { return zoom_; }
    // Clamped to MIN_ZOOM..MAX_ZOOM.
    void set_zoom_scale(double zoom);
    Q_INVOKABLE void zoom_in() { set_zoom_scale(zoom_ + ZOOM_STEP); }
    Q_INVOKABLE void zoom_out() { set_zoom_scale(zoom_ - ZOOM_STEP); }
    Q_INVOKABLE void center_view() { set_zoom_scale(MIN_ZOOM); }
    // The zoom buttons' states: zoom in below MAX_ZOOM, zoom out above MIN_ZOOM.
    bool zoom_in_enabled() const { return zoom_ < MAX_ZOOM; }
    bool zoom_out_enabled() const { return zoom_ > MIN_ZOOM; }
    // Places the drawing's position (x, y) at the gauge's centre, turned by angle degrees.
    void translate_view(double x, double y, double angle);

    // ---- state ----
    bool unknown_track() const { return unknown_track_; }
    bool has_track() const { return current_track_ != nullptr; }
    const MapTrackPtr& current_track() const { return current_track_; }
    bool simple_view() const { return data_.simple_view(); }
    const MapLapData& gauge_data() const { return data_; }
    PositionLayout position_layout() const { return layout_; }
    bool heat_legend_visible() const { return legend_visible_; }
    double heat_min() const { return heat_min_; }
    double heat_max() const { return heat_max_; }
    QString heat_title() const { return heat_title_; }
    QString placeholder_source() const;
    uix::TrackMapView* track_view() const { return view_; }
    QQuickItem* movable_container() const { return movable_; }
    // Whether a follow move waits for the next frame.
    bool follow_pending() const { return follow_event_ != nullptr; }

    std::vector<std::string> get_pref_track_selections() const;
    void set_pref_track_selections(const std::vector<std::string>& ids);

signals:
    void zoom_scaleChanged();
    void trackChanged();
    void heatChanged();

protected:
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;
    void wheelEvent(QWheelEvent* event) override;
    void touchEvent(QTouchEvent* event) override;

private:
    // Runs the track choice; true when a track is current afterwards.
    bool select_track();
    void layout_drawing();
    void apply_heat();
    QString key(const SourceRef& lap) const { return QString::fromStdString(lap.text()); }
    UserPrefs* prefs() const;

    MapLapData data_;
    PositionLayout layout_ = PositionLayout::none;
    MapTrackPtr current_track_;
    bool unknown_track_ = false;
    double zoom_ = MIN_ZOOM;

    BoxStencil* stencil_ = nullptr;
    QQuickItem* movable_ = nullptr;
    uix::TrackMapView* view_ = nullptr;
    MapViewToggleBehavior toggle_;

    std::map<int, QPointF> touches_;
    double pinch_start_ = 0;
    double last_delta_ = 0;

    std::optional<QPointF> follow_target_;
    ClockEventPtr follow_event_;

    bool legend_visible_ = false;
    double heat_min_ = 0;
    double heat_max_ = 0;
    QString heat_title_;
};

}  // namespace velmor::gauges
