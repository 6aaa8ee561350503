/*
 * Collects the laps' channels in data_ and rebuilds the whole picture from them in refresh_view,
 * while cursor moves go through update_data_index and touch only what is already drawn. Added or
 * removed channels just mark refresh_pending_ and schedule a refresh, which chooses a track, sets
 * the view and then fills drawn_ with one entry per shown lap. Later calls depend on drawn_: a lap
 * missing from it gets no dot, no longer trace and no movement of the view.
 */
#include "gauges/map/map_view_gauge.h"

#include "core/log.h"
#include "core/system_settings.h"
#include "core/utils.h"
#include "gauges/framework/gauge_factory.h"
#include "racecalc/track/track_map.h"
#include "uix/color/color_sequence.h"
#include "uix/map/tile_cache.h"

#include <QDir>
#include <algorithm>
#include <limits>

namespace velmor::gauges {

namespace {
constexpr const char* MAPVIEW_PREFIX = "MapViewGauge";
}  // namespace

// The trigger's callback holds a plain pointer to the map, so it is cancelled with the layer; it
// is null if reposition never ran.
PolylineLayerTriggered::~PolylineLayerTriggered() {
    if (trigger_) trigger_->cancel();
}

void PolylineLayerTriggered::reposition(uix::map::SlippyMapItem* map) {
    if (!map) return;
    if (!trigger_) trigger_ = Clock::instance().create_trigger(map, 1.0 / 60, [map] { map->request_layer_update(false); });
    trigger_->restart();
}

MapViewGauge::MapViewGauge(QQuickItem* parent) : BaseGauge(parent), toggle_(*this) {
    map_ = new uix::map::SlippyMapItem(this);
    map_->setObjectName(QStringLiteral("map"));
    connect(map_, &uix::map::SlippyMapItem::sourceChanged, this, &MapViewGauge::attributionChanged);
    // The zoom buttons follow the zoom and the bounds limit.
    const auto zoom_buttons = [this] {
        // Zooming signals at every change, but the buttons are rebuilt only when one of the two
        // states flips, for example zoom in going from enabled to disabled on reaching 19. Mobile
        // platforms get no zoom buttons, so nothing is announced there.
        const std::pair<bool, bool> now{zoom_in_enabled(), zoom_out_enabled()};
        if (now == zoom_buttons_ || is_mobile_platform()) return;
        zoom_buttons_ = now;
        emit option_buttons_changed();
    };
    connect(map_, &uix::map::SlippyMapItem::zoomChanged, this, zoom_buttons);
    connect(map_, &uix::map::SlippyMapItem::bounds_limitedChanged, this, zoom_buttons);
    apply_source();
    reset_view();
}

MapViewGauge::~MapViewGauge() = default;

UserPrefs* MapViewGauge::prefs() const { return settings() ? settings()->user_prefs() : nullptr; }

// The gauges:: qualifier is needed here and in the setter below: the member's own name hides the
// namespace function.
std::vector<std::string> MapViewGauge::get_pref_track_selections() const {
    return gauges::get_pref_track_selections(prefs());
}

void MapViewGauge::set_pref_track_selections(const std::vector<std::string>& ids) {
    gauges::set_pref_track_selections(prefs(), ids);
}

void MapViewGauge::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    BaseGauge::geometryChange(new_geometry, old_geometry);
    map_->setSize(new_geometry.size());
}

void MapViewGauge::apply_source() {
    // The satellite source of the login, registered under its provider key with its headers.
    static const Json no_values = Json::object();
    // The tile source may be null; the empty object then stands in for its values, the lookup
    // finds nothing, and tiles is not dereferenced further down.
    const MapTileSourceRef& tiles = context().tile_source;
    const Json& values = tiles ? tiles->values : no_values;
    const auto sat = values.find("SATELLITE_SOURCE");
    // Cleared first, so a source that has gone, lacks a provider or fails to register leaves the
    // name empty, which below means street tiles.
    satellite_provider_.clear();
    if (sat != values.end() && sat->is_object()) {
        uix::map::TileSource source;
        source.provider = sat->value("PROVIDER", std::string());
        source.url_template = QString::fromStdString(sat->value("URL", std::string()));
        source.attribution = QString::fromStdString(sat->value("ATTRIBUTION", std::string()));
        source.min_zoom = MIN_ZOOM;
        source.max_zoom = MAX_ZOOM;
        source.request_headers = tiles->request_headers;
        if (!source.provider.empty() && uix::map::TileSourceRegistry::instance().register_source(source))
            satellite_provider_ = source.provider;
    }
    // The || binds tighter than the ?:, so street tiles are used either without a satellite
    // provider or in "Standard" mode.
    const std::string wanted = satellite_provider_.empty() || map_mode_ == "Standard" ? uix::map::STREET_PROVIDER
                                                                                       : satellite_provider_;
    const auto current = map_->source();
    const auto found = uix::map::TileSourceRegistry::instance().find(wanted);
    // The source is set only when it differs, as this runs again on every configuration change.
    // The URL is compared too, because the same provider key can come back with another template.
    if (!current || !found || current->provider != found->provider || current->url_template != found->url_template)
        map_->set_source(found);
}

void MapViewGauge::apply_cache_folder() {
    if (!settings()) return;
    const QString dir = settings()->get_default_data_dir();
    if (dir.isEmpty()) return;
    const QString folder = QDir(dir).filePath(QString::fromLatin1(uix::map::TILE_CACHE_FOLDER));
    // Creates missing parent folders as well, before the map is given the path.
    QDir().mkpath(folder);
    map_->set_cache_folder(folder);
}

void MapViewGauge::on_gauge_config(const Json& config) {
    BaseGauge::on_gauge_config(config);
    const MapViewSettings stored = panel_read(MapViewSettings::table(), panel_section(config, MapViewSettings::panel()));
    draw_trace_ = stored.draw_trace;
    max_trace_length_ = stored.max_trace_length;
    map_mode_ = stored.map_mode;
    // Has to follow the reading of map_mode_, which decides between street and satellite tiles.
    apply_source();
    if (UserPrefs* p = prefs()) {
        // A failing preference section is only logged, so the gauge still gets its cache folder.
        try {
            p->init_pref_section(PREFS_SECTION);
        } catch (const std::exception& e) {
            log_warning("{}: {}", MAPVIEW_PREFIX, e.what());
        }
    }
    apply_cache_folder();
}

// The enabled flags are fixed when the buttons are built, which is why the constructor's zoom
// handler asks for new ones. The click handlers test the limits again for themselves.
std::vector<GaugeOptionButton> MapViewGauge::create_option_buttons() {
    std::vector<GaugeOptionButton> out;
    out.push_back({QStringLiteral("minimize"), [this] { map_->fit_bounds(); }});
    if (!is_mobile_platform()) {
        out.push_back({QStringLiteral("magnifying-glass-plus"), [this] {
                           if (map_->zoom() < MAX_ZOOM) map_->zoom_by(1);
                       }, zoom_in_enabled()});
        out.push_back({QStringLiteral("magnifying-glass-minus"), [this] {
                           if (!map_->bounds_limited()) map_->zoom_by(-1);
                       }, zoom_out_enabled()});
    }
    for (auto& b : toggle_.create_view_toggle_button()) out.push_back(std::move(b));
    return out;
}

bool MapViewGauge::zoom_in_enabled() const { return map_->zoom() < MAX_ZOOM; }

bool MapViewGauge::zoom_out_enabled() const { return !map_->bounds_limited(); }

void MapViewGauge::add_results(const std::vector<std::string>& channels, const GaugeResults& results) {
    // Walks the requested names rather than the results, so channels enter data_ in the order of
    // the request and unrequested results are ignored. The order matters: simple_view looks at the
    // first channel held.
    for (const std::string& name : channels)
        for (const auto& [n, d] : results)
            if (n == name && d) data_.append(name, d);
    // Any lap of another user's car held keeps the hiding on, whatever arrives after it.
    const bool sensitive = data_.sensitive();
    if (sensitive != sensitive_) log_info("{}: third-party sensitive data {}", MAPVIEW_PREFIX, sensitive ? "on" : "off");
    sensitive_ = sensitive;
    // Set before scheduling, so that update_data sees a refresh under way and does not ask for
    // another.
    refresh_pending_ = true;
    schedule_refresh_view();
}

void MapViewGauge::remove_channel(const std::string& channel, const SourceRef& lap) {
    if (!data_.remove(channel, lap)) return;
    // Worked out anew from what is left, so the hiding ends once the last lap of another user's
    // car is removed.
    sensitive_ = data_.sensitive();
    refresh_pending_ = true;
    schedule_refresh_view();
}

void MapViewGauge::reset_view() {
    map_->set_interaction(uix::map::SlippyMapItem::Interaction::off);
    map_->lift_restriction();
    map_->center_on(0, 0);
    map_->set_zoom(MIN_ZOOM);
}

void MapViewGauge::restrict_to_track(const TrackMap& track) {
    if (track.map_points.empty()) return;
    // Starts inverted at the infinities so that the first point sets all four sides. Without
    // points it would stay that way, hence the return above.
    uix::map::GeoBox box{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (const GeoPoint& p : track.map_points) {
        box.west = std::min(box.west, p.longitude);
        box.east = std::max(box.east, p.longitude);
        box.south = std::min(box.south, p.latitude);
        box.north = std::max(box.north, p.latitude);
    }
    // The margin is in degrees: latitudes from 50.3300 to 50.3400 give a box from 50.3295 to
    // 50.3405, roughly 55 m more at each end.
    box.west -= TRACK_MARGIN;
    box.south -= TRACK_MARGIN;
    box.east += TRACK_MARGIN;
    box.north += TRACK_MARGIN;
    map_->set_interaction(uix::map::SlippyMapItem::Interaction::zoom);
    map_->restrict_to(box);
    map_->fit_bounds();
}

// Tries the session's hint first; when it yields a track, neither the preferences nor the stored
// centre are touched. Otherwise the catalogue is searched around the laps' centre. Without a
// centre the state stays none, whereas a centre with no track nearby gives unknown, and
// refresh_view treats the two differently.
bool MapViewGauge::select_track() {
    track_state_ = TrackState::none;
    current_track_.reset();
    if (MapTrackPtr hinted = session_hint_track(data_, track_manager(), MAPVIEW_PREFIX)) {
        restrict_to_track(*hinted);
        current_track_ = hinted;
        track_state_ = TrackState::track;
        return true;
    }
    std::vector<std::string> saved;
    // Called for its effects, with the returned track unused: it rewrites the preference list
    // around the configured track and fills saved, which lets nearby_match prefer that track.
    previously_selected_track(track_manager(), prefs(), config(), saved);
    const auto paths = data_.position_paths(MAPVIEW_PREFIX);
    const std::optional<GeoPoint> centre = paths ? map_centre(*paths) : std::nullopt;
    if (!centre) {
        log_info("{}: cannot get map center, skipping", MAPVIEW_PREFIX);
        return false;
    }
    // Another user's car: its whereabouts stay out of the configuration (and its presets).
    if (gauge_config() && !sensitive_) store_last_center(*gauge_config(), *centre);
    const MapTrackPtr chosen = nearby_match(track_manager(), saved, *centre);
    if (chosen) {
        restrict_to_track(*chosen);
        current_track_ = chosen;
        track_state_ = TrackState::track;
        return true;
    }
    log_info("{}: no track near the laps; the track is unknown", MAPVIEW_PREFIX);
    track_state_ = TrackState::unknown;
    return false;
}

// The layers and markers were handed over to the map, so drawn_ holds plain pointers; they are
// taken off the map before the entries are forgotten.
void MapViewGauge::remove_drawn() {
    for (auto& [key, d] : drawn_) {
        if (d.trace) map_->remove_line_layer(d.trace);
        if (d.dot) map_->remove_marker(d.dot);
    }
    drawn_.clear();
}

void MapViewGauge::refresh_view() {
    refresh_pending_ = false;
    reset_view();
    const bool chosen = select_track();
    const auto paths = data_.position_paths(MAPVIEW_PREFIX);
    const std::optional<GeoPoint> centre = paths ? map_centre(*paths) : std::nullopt;
    // With no track chosen, laps that may be shown are centred at the closest zoom. For sensitive
    // ones the world view from reset_view is left in place.
    if (!chosen && !sensitive_) {
        map_->set_interaction(uix::map::SlippyMapItem::Interaction::zoom);
        map_->lift_restriction();
        if (centre) {
            map_->set_zoom(MAX_ZOOM);
            map_->center_on(centre->latitude, centre->longitude);
        }
    }
    if (!paths) {
        log_error("{}: Could not get latlon_paths", MAPVIEW_PREFIX);
        return;
    }
    // Remembered for update_data_index, which reads single positions in the same form.
    layout_ = paths->layout;
    remove_drawn();
    if (track_state_ == TrackState::none) return;
    // Returning here leaves drawn_ empty, and that is what later stops update_data_index from
    // centring on a hidden lap.
    if (sensitive_ && track_state_ == TrackState::unknown) {
        reset_view();
        return;
    }
    const bool simple = data_.simple_view();
    // Points into paths, which lives until the end of the method.
    std::vector<std::pair<const LapPath*, Rgba>> laps;
    for (const LapPath& p : paths->paths) {
        // A lap without points is skipped because its dot is placed at points.back(), which needs
        // at least one.
        if (p.points.empty()) continue;
        // A single lap takes the colour kept for the position channel; several laps each take
        // their own colour so they can be told apart.
        const Rgba color = color_sequence() ? (simple ? color_sequence()->get_color(POSITION) : color_sequence()->get_color(p.lap))
                                            : WHITE_RGBA;
        laps.push_back({&p, color});
    }
    // Every trace first, then every dot: dots lie above all traces.
    for (const auto& [p, color] : laps) {
        Drawn d{p->lap, nullptr, nullptr};
        if (draw_trace_) {
            auto layer = std::make_unique<uix::map::MapLineLayer>(color, TRACE_WIDTH);
            layer->set_coordinates(p->points);
            d.trace = map_->add_line_layer(std::move(layer));
        }
        drawn_[p->lap.text()] = d;
    }
    for (const auto& [p, color] : laps) {
        auto dot = std::make_unique<DotMapMarker>(color);
        // The dot starts at the lap's last position and stays there until a cursor index arrives.
        dot->set_position(p->points.back().latitude, p->points.back().longitude);
        drawn_[p->lap.text()].dot = static_cast<DotMapMarker*>(map_->add_marker(std::move(dot)));
    }
    map_->request_layer_update(true);
}

bool MapViewGauge::is_in_live_mode() const {
    return std::any_of(drawn_.begin(), drawn_.end(),
                       [](const auto& d) { return d.first.find(SourceRef::LIVE) != std::string::npos; });
}

void MapViewGauge::update_dot_marker(const SourceRef& lap, double latitude, double longitude) {
    const auto it = drawn_.find(lap.text());
    if (it == drawn_.end() || !it->second.dot) return;
    it->second.dot->set_position(latitude, longitude);
}

void MapViewGauge::update_data_index(const SourceRef& lap, long long index) {
    // Clamping lets a cursor beyond the lap's values rest on its last position: index 120 in a lap
    // of 100 values gives the one at index 99.
    const auto position = data_.position_at(layout_, lap, index, true);
    if (!position) {
        // Warns only if the lap has a position channel; a lap without one is passed over silently.
        if (data_.has_channel_for(POSITION, lap) || data_.has_channel_for(LATITUDE, lap))
            log_warning("{}: Invalid position data (lat/lon) for source_ref {} at index {}", MAPVIEW_PREFIX, lap.text(), index);
        return;
    }
    if (track_state_ == TrackState::none) return;
    const auto it = drawn_.find(lap.text());
    // Only a drawn lap moves the view: centring on a hidden one would show where it is.
    if (it == drawn_.end()) return;
    update_dot_marker(lap, position->latitude, position->longitude);
    // At the bounds' limit the view stays put and only the layers are updated. Otherwise it
    // follows the cursor, but while a live lap is drawn only live laps may move it, so that a
    // comparison lap does not pull the map away.
    if (map_->bounds_limited())
        map_->request_layer_update(false);
    else if (!is_in_live_mode() || lap.is_live())
        map_->center_on(position->latitude, position->longitude, true);
    if (lap.is_live() && it->second.trace) {
        uix::map::MapLineLayer* trace = it->second.trace;
        // One point goes for each one added, so the trace stops growing: with a limit of 100 it
        // levels off at 101, and a trace already longer keeps its length.
        if (trace->coordinates().size() > size_t(max_trace_length_)) trace->remove_coordinates(1);
        trace->add_coordinate(*position);
    }
}

void MapViewGauge::update_data(const SourceRef& lap, size_t, size_t) {
    // Drawn laps need nothing here, since their new points arrive through update_data_index.
    if (drawn_.count(lap.text())) return;
    if (!data_.has_channel_for(POSITION, lap) && !data_.has_channel_for(LATITUDE, lap) &&
        !data_.has_channel_for(LONGITUDE, lap)) {
        // The insert succeeds only the first time, so each lap asks for at most one reload however
        // often its data updates.
        if (reload_requested_.insert(lap.text()).second) {
            log_info("{}: no position channel for {} yet, requesting a data reload", MAPVIEW_PREFIX, lap.text());
            emit on_reload_data();
        }
        return;
    }
    if (refresh_pending_) return;
    refresh_pending_ = true;
    schedule_refresh_view();
}

void MapViewGauge::clear_data(const SourceRef& lap) {
    const auto it = drawn_.find(lap.text());
    // Only a live lap's trace is emptied. Its dot, its entry in drawn_ and its channels remain, so
    // the next index simply starts the line again.
    if (it != drawn_.end() && lap.is_live() && it->second.trace) it->second.trace->clear();
}

void MapViewGauge::destroy_gauge() {}

}  // namespace velmor::gauges
