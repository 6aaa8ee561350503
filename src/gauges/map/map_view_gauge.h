#pragma once
// The tile renderer of the map view: the laps as coloured traces with a dot at each lap's cursor
// on slippy-map tiles (the service's satellite imagery, or the street map), the view restricted
// to the recognised track. Laps of another user's car where no catalogued track lies are not
// shown at all: the map stays on the world view, so a private place is never revealed. Its
// toggle button switches the gauge to the vector renderer (the host builds it again).

#include "core/clock.h"
#include "gauges/framework/base_gauge.h"
#include "gauges/map/map_lap_data.h"
#include "gauges/map/map_view_settings.h"
#include "gauges/map/trackmap_gauge.h"
#include "uix/map/slippy_map_item.h"

#include <QtQml/qqmlregistration.h>

#include <map>
#include <set>
#include <string>

namespace velmor::gauges {

// A dot on the map: a filled circle of dot_color and dot_size centred on its position.
class DotMapMarker : public uix::map::MapMarker {
public:
    DotMapMarker(Rgba dot_color = {1, 0, 0, 1}, double dot_size = 16) {
        color = dot_color;
        size = dot_size;
    }
};

// The current track while data is shown and no catalogued track matches it.
class UnknownTrack {};

// A line layer whose repositionings are coalesced into one every 1/60 s.
class PolylineLayerTriggered : public uix::map::MapLineLayer {
public:
    using MapLineLayer::MapLineLayer;
    ~PolylineLayerTriggered();
    void reposition(uix::map::SlippyMapItem* map);

private:
    ClockEventPtr trigger_;
};

class MapViewGauge : public velmor::gauges::BaseGauge {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString attribution READ attribution NOTIFY attributionChanged)

public:
    static constexpr int MIN_ZOOM = 3;
    static constexpr int MAX_ZOOM = 19;
    // The settings' defaults (their rows: map_view_settings.h).
    static constexpr bool DRAW_TRACE = MapViewSettings::DRAW_TRACE;
    static constexpr const char* DEFAULT_MAP_MODE = MapViewSettings::DEFAULT_MAP_MODE;
    static constexpr int DEFAULT_MAX_TRACE_LENGTH = MapViewSettings::DEFAULT_MAX_TRACE_LENGTH;
    static constexpr double TRACK_MARGIN = 0.0005;
    static constexpr double TRACE_WIDTH = 2;

    enum class TrackState { none, track, unknown };

    explicit MapViewGauge(QQuickItem* parent = nullptr);
    ~MapViewGauge() override;

    // ---- the gauge contract ----
    void on_gauge_config(const Json& config) override;
    std::vector<GaugeOptionButton> create_option_buttons() override;
    // The zoom buttons' states: zoom in below MAX_ZOOM, zoom out while the view is not at the
    // bounds' limit.
    bool zoom_in_enabled() const;
    bool zoom_out_enabled() const;
    void add_results(const std::vector<std::string>& channels, const GaugeResults& results) override;
    void update_data_index(const SourceRef& lap, long long index) override;
    void update_data(const SourceRef& lap, size_t appended, size_t removed) override;
    void clear_data(const SourceRef& lap) override;
    void remove_channel(const std::string& channel, const SourceRef& lap) override;
    void refresh_view() override;
    void destroy_gauge() override;

    void update_dot_marker(const SourceRef& lap, double latitude, double longitude);
    bool simple_view() const { return data_.simple_view(); }
    // Any drawn lap's key names the live stream.
    bool is_in_live_mode() const;

    // ---- state ----
    uix::map::SlippyMapItem* map() const { return map_; }
    QString attribution() const { return map_->attribution(); }
    TrackState track_state() const { return track_state_; }
    const MapTrackPtr& current_track() const { return current_track_; }
    bool sensitive() const { return sensitive_; }
    bool draw_trace() const { return draw_trace_; }
    int max_trace_length() const { return max_trace_length_; }
    const std::string& map_mode() const { return map_mode_; }
    // The drawn laps' trace (null when traces are off) and dot.
    struct Drawn {
        SourceRef lap;
        uix::map::MapLineLayer* trace = nullptr;
        DotMapMarker* dot = nullptr;
    };
    const std::map<std::string, Drawn>& drawn() const { return drawn_; }
    bool refresh_pending() const { return refresh_pending_; }
    const MapLapData& gauge_data() const { return data_; }

    std::vector<std::string> get_pref_track_selections() const;
    void set_pref_track_selections(const std::vector<std::string>& ids);

signals:
    void attributionChanged();

protected:
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;

private:
    void apply_source();
    void apply_cache_folder();
    void reset_view();
    // True when a track (not the unknown one) was chosen.
    bool select_track();
    void restrict_to_track(const TrackMap& track);
    void remove_drawn();
    UserPrefs* prefs() const;

    uix::map::SlippyMapItem* map_ = nullptr;
    MapViewToggleBehavior toggle_;
    MapLapData data_;
    PositionLayout layout_ = PositionLayout::none;
    TrackState track_state_ = TrackState::none;
    MapTrackPtr current_track_;
    bool sensitive_ = false;
    bool draw_trace_ = DRAW_TRACE;
    int max_trace_length_ = DEFAULT_MAX_TRACE_LENGTH;
    std::string map_mode_ = DEFAULT_MAP_MODE;
    std::string satellite_provider_;
    std::set<std::string> reload_requested_;
    std::map<std::string, Drawn> drawn_;
    bool refresh_pending_ = false;
    std::pair<bool, bool> zoom_buttons_{true, false};
};

}  // namespace velmor::gauges
