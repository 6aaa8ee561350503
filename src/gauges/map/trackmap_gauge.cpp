/*
 * Draws laps over a track outline and keeps the drawing in step with incoming data, the cursor and
 * the zoom. Channel results go into data_ and schedule a refresh; refresh_view() then chooses the
 * track, clears the drawing and rebuilds heat, markers and paths from data_. Live updates skip
 * that rebuild: they extend a lap's path using the layout_ that a refresh found, so a refresh with
 * positions has to come first. Buttons, wheel and pinch all end in set_zoom_scale(), which lays
 * the drawing out again, while cursor moves shift movable_ when zoomed in.
 */
#include "gauges/map/trackmap_gauge.h"

#include "core/log.h"
#include "core/resources.h"
#include "core/system_settings.h"
#include "core/threading.h"
#include "core/utils.h"
#include "racecalc/track/track_map.h"
#include "uix/color/color_sequence.h"
#include "uix/track/track_map_view.h"

#include <QUrl>
#include <QWheelEvent>
#include <QTouchEvent>
#include <algorithm>
#include <cmath>
#include <deque>

namespace velmor::gauges {

namespace {
constexpr const char* TRACKMAP_PREFIX = "TrackmapGauge";
}

BoxStencil::BoxStencil(QQuickItem* parent) : QQuickItem(parent) { setClip(true); }

// ---- toggle ----

std::vector<GaugeOptionButton> MapViewToggleBehavior::create_view_toggle_button() {
    if (!gauge_.context().request_rebuild_cb) return {};
    return {GaugeOptionButton{QString::fromLatin1(TOGGLE_ICON), [this] { toggle(); }}};
}

void MapViewToggleBehavior::toggle() {
    const GaugeConfigRef config = gauge_.gauge_config();
    const RebuildCallback rebuild = gauge_.context().request_rebuild_cb;
    if (!config || !rebuild) return;
    // The mode changes at once but the rebuild waits a frame. A second toggle within that frame
    // flips the mode back and replaces the waiting call, so the host is asked once, with the final
    // mode.
    set_map_view_mode(*config, toggled_map_view_mode(config.get()));
    if (pending_) pending_->cancel();
    // The host replaces (and deletes) the gauge, so the call holds only what it needs.
    pending_ = Clock::instance().next_frame(&gauge_, [config, rebuild] { rebuild(*config); });
}

// ---- the gauge ----

TrackmapGauge::TrackmapGauge(QQuickItem* parent) : BaseGauge(parent), toggle_(*this) {
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptTouchEvents(true);
    // Three nested items share the work: stencil_ stays put and clips, movable_ carries the follow
    // shift, and view_ takes the zoomed size.
    stencil_ = new BoxStencil(this);
    movable_ = new QQuickItem(stencil_);
    view_ = new uix::TrackMapView(movable_);
    // The stencil clips at the gauge's edges: the track's icons and markers there stay whole.
    view_->set_keep_drawing_inside(true);
    view_->setObjectName(QStringLiteral("track_view"));
    // Markers shrink as the drawing grows, capped at 0.7: zoom 1 gives 0.7, zoom 2 gives 0.5, zoom
    // 10 gives 0.1. set_zoom_scale() repeats this formula, so change both together.
    view_->set_marker_scale(std::min(0.7, 1.0 / zoom_));
    set_title(QString::fromLatin1(NO_TRACK_SELECTED_MSG));
    layout_drawing();
}

TrackmapGauge::~TrackmapGauge() {
    if (follow_event_) follow_event_->cancel();
}

// A file URL for the look, or an empty string when the resource is not found.
QString TrackmapGauge::placeholder_source() const {
    const QString path = resource_find(QString::fromLatin1(PLACEHOLDER_IMAGE));
    return path.isEmpty() ? QString() : QUrl::fromLocalFile(path).toString();
}

UserPrefs* TrackmapGauge::prefs() const { return settings() ? settings()->user_prefs() : nullptr; }

void TrackmapGauge::on_gauge_config(const Json& config) {
    BaseGauge::on_gauge_config(config);
    if (UserPrefs* p = prefs()) {
        // A preference section that cannot be set up is logged and the gauge carries on with its
        // configuration.
        try {
            p->init_pref_section(PREFS_SECTION);
        } catch (const std::exception& e) {
            log_warning("{}: {}", TRACKMAP_PREFIX, e.what());
        }
    }
}

std::vector<std::string> TrackmapGauge::get_pref_track_selections() const {
    return gauges::get_pref_track_selections(prefs());
}

void TrackmapGauge::set_pref_track_selections(const std::vector<std::string>& ids) {
    gauges::set_pref_track_selections(prefs(), ids);
}

std::vector<GaugeOptionButton> TrackmapGauge::create_option_buttons() {
    std::vector<GaugeOptionButton> out;
    out.push_back({QStringLiteral("minimize"), [this] { center_view(); }});
    // Mobile platforms get no zoom buttons, which is also why set_zoom_scale() announces no button
    // change there.
    if (!is_mobile_platform()) {
        out.push_back({QStringLiteral("magnifying-glass-plus"), [this] { zoom_in(); }, zoom_in_enabled()});
        out.push_back({QStringLiteral("magnifying-glass-minus"), [this] { zoom_out(); }, zoom_out_enabled()});
    }
    for (auto& b : toggle_.create_view_toggle_button()) out.push_back(std::move(b));
    return out;
}

void TrackmapGauge::add_results(const std::vector<std::string>& channels, const GaugeResults& results) {
    const auto asked = [&](const char* name) { return std::find(channels.begin(), channels.end(), name) != channels.end(); };
    const auto result = [&](const char* name) -> ChannelDataPtr {
        for (const auto& [n, d] : results)
            if (n == name) return d;
        return nullptr;
    };
    // Positions come as a latitude and longitude pair or as one combined channel, and the pair
    // wins when both are there. If positions were asked for and neither form arrived, the call
    // ends here: the other channels are not stored and no refresh is scheduled.
    if (asked(LATITUDE) || asked(POSITION) || asked(LONGITUDE)) {
        const ChannelDataPtr lat = result(LATITUDE), lon = result(LONGITUDE), pos = result(POSITION);
        if (lat && lon) {
            data_.append(LATITUDE, lat);
            data_.append(LONGITUDE, lon);
        } else if (pos) {
            data_.append(POSITION, pos);
        } else {
            return;
        }
    }
    for (const std::string& name : channels) {
        if (name == LATITUDE || name == LONGITUDE || name == POSITION) continue;
        for (const auto& [n, d] : results)
            if (n == name && d) data_.append(name, d);
    }
    schedule_refresh_view();
}

void TrackmapGauge::remove_channel(const std::string& channel, const SourceRef& lap) {
    if (data_.remove(channel, lap)) schedule_refresh_view();
}

// Candidates are tried in order: the session's hint, the previously selected track, then a match
// near the centre of the paths. The last two need that centre. If nothing is found, a track
// already shown stays, and the result is still true.
bool TrackmapGauge::select_track() {
    MapTrackPtr candidate = session_hint_track(data_, track_manager(), TRACKMAP_PREFIX);
    std::optional<GeoPoint> centre;
    if (const auto paths = data_.position_paths(TRACKMAP_PREFIX)) {
        centre = map_centre(*paths);
        if (!centre) log_error("{}: no positions to centre the map on", TRACKMAP_PREFIX);
    }
    // Another user's car: its whereabouts stay out of the configuration (and its presets).
    if (centre && gauge_config() && !data_.sensitive()) store_last_center(*gauge_config(), *centre);
    if (!candidate) {
        if (!centre) return current_track_ != nullptr;
        std::vector<std::string> saved;
        candidate = previously_selected_track(track_manager(), prefs(), config(), saved);
        if (!candidate) candidate = nearby_match(track_manager(), saved, *centre);
    }
    if (!candidate) {
        log_info("{}: No track found", TRACKMAP_PREFIX);
        return current_track_ != nullptr;
    }
    // The outline and title are replaced only when the track id differs, so a refresh on the same
    // track emits no trackChanged; the redraw below happens either way.
    if (!current_track_ || current_track_->track_id != candidate->track_id) {
        view_->setTrackPoints(candidate->map_points);
        view_->set_sector_points(candidate->sector_points);
        view_->set_start_point(candidate->start_finish_point);
        view_->set_finish_point(candidate->finish_point);
        view_->set_closed_outline(candidate->is_circuit_track());
        set_title(QString::fromStdString(candidate->full_name()));
        current_track_ = candidate;
        emit trackChanged();
    }
    view_->redraw_track();
    return true;
}

void TrackmapGauge::apply_heat() {
    const Json& channel = config_at(config(), {"Heat", "channel"});
    if (!channel.is_string() || channel.get<std::string>().empty()) return;
    const std::string name = channel.get<std::string>();
    const MapLapData::Entries* entries = data_.find(name);
    if (!entries || entries->empty()) {
        log_error("{}: no data for the heat channel {}", TRACKMAP_PREFIX, log_payload(name));
        return;
    }
    // The range spans the laps' entries before any values are handed over, so that one colour
    // means the same value on each path. Laps with ranges 20 to 80 and 30 to 95 share 20 to 95.
    double lo = INFINITY, hi = -INFINITY;
    for (const ChannelDataPtr& d : *entries) {
        const GaugeOverrides o = select_overrides(*d, "Heat");
        lo = std::min(lo, o.minval);
        hi = std::max(hi, o.maxval);
    }
    view_->set_heat_range(lo, hi);
    for (const ChannelDataPtr& d : *entries) {
        auto values = std::make_shared<std::deque<double>>();
        for (size_t i = 0; i < d->values.size(); ++i) values->push_back(d->values[i]);
        view_->add_heat_values(key(d->source), std::move(values));
    }
    legend_visible_ = true;
    heat_min_ = lo;
    heat_max_ = hi;
    heat_title_ = QString::fromStdString(name);
    emit heatChanged();
}

void TrackmapGauge::refresh_view() {
    // Dropping the flag lets update_data() search for a track again if this refresh finds none.
    if (unknown_track_) {
        unknown_track_ = false;
        emit trackChanged();
    }
    select_track();
    view_->clear_markers();
    view_->clear_paths();
    view_->clear_heat_values();
    // Without paths the drawing stays cleared and layout_ keeps its earlier value.
    const auto paths = data_.position_paths(TRACKMAP_PREFIX);
    if (!paths) {
        log_error("{}: Could not get latlon_paths", TRACKMAP_PREFIX);
        return;
    }
    layout_ = paths->layout;
    apply_heat();
    const bool simple = data_.simple_view();
    for (const LapPath& p : paths->paths) {
        // The simple view gives the paths one common colour, the one kept for the position
        // channel; otherwise the colour goes by lap. White stands in when there is no colour
        // sequence.
        const Rgba color = color_sequence() ? (simple ? color_sequence()->get_color(POSITION) : color_sequence()->get_color(p.lap))
                                            : WHITE_RGBA;
        view_->add_marker(key(p.lap), color);
        view_->add_path(key(p.lap), p.points, color);
    }
}

void TrackmapGauge::update_data(const SourceRef& lap, size_t appended, size_t removed) {
    if (data_.empty()) return;
    if (layout_ == PositionLayout::none) {
        log_warning("{}: no position layout for the live update of {}", TRACKMAP_PREFIX, lap.text());
        return;
    }
    const std::vector<GeoPoint> fresh = data_.newest_positions(layout_, lap, appended);
    if (fresh.empty()) return;
    view_->append_path(key(lap), fresh);
    if (removed > 0) view_->remove_points_from_path(key(lap), (long long)removed);
    // A failed search sets unknown_track_, which stops further live updates from repeating it
    // until refresh_view() clears the flag.
    if (!current_track_ && !unknown_track_) {
        if (!select_track()) {
            log_info("{}: could not find a track to select", TRACKMAP_PREFIX);
            unknown_track_ = true;
            set_title(QString::fromLatin1(NO_TRACK_SELECTED_MSG));
            emit trackChanged();
        }
    }
}

void TrackmapGauge::update_data_index(const SourceRef& lap, long long index) {
    // A lap this gauge does not hold has no marker to move (not a jump to 0, 0).
    const auto position = data_.position_at(layout_, lap, index, false);
    if (!position) return;
    const std::optional<QPointF> at = view_->update_marker(key(lap), position);
    // The threshold sits just above MIN_ZOOM: at 1.0 the whole drawing fits and nothing follows,
    // at 1.1 it does. Several cursor moves within a frame collapse into one shift to the latest
    // target.
    if (zoom_ > FOLLOW_ZOOM && at) {
        follow_target_ = *at;
        if (follow_event_) follow_event_->cancel();
        follow_event_ = Clock::instance().next_frame(this, [this] {
            // Reset first, so follow_pending() is false once the call has run. The zoom is tested
            // again because it may have dropped to the minimum since the move was queued.
            follow_event_.reset();
            if (follow_target_ && zoom_ > FOLLOW_ZOOM) translate_view(follow_target_->x(), follow_target_->y(), 0);
        });
    }
}

// Clears only the drawn path; data_ keeps the lap's channels, so a later refresh can draw it
// again.
void TrackmapGauge::clear_data(const SourceRef& lap) { view_->clear_path(key(lap)); }

void TrackmapGauge::destroy_gauge() {
    if (follow_event_) follow_event_->cancel();
    follow_event_.reset();
    touches_.clear();
}

// ---- zoom and layout ----

void TrackmapGauge::set_zoom_scale(double zoom) {
    // The drawing is the gauge's size times the zoom: an unbounded zoom would grow it without end.
    zoom = std::clamp(zoom, MIN_ZOOM, MAX_ZOOM);
    if (std::fabs(zoom - zoom_) < 1e-12) return;
    // Taken before the change so the buttons are announced only when one of them flips: 1.0 to 1.1
    // enables zooming out, 1.1 to 1.2 changes neither.
    const bool in_before = zoom_in_enabled(), out_before = zoom_out_enabled();
    // Rounding to nine decimals stops repeated 0.1 steps from drifting: 1.2 - 0.1 comes out as
    // 1.0999999999999999 and is stored as 1.1.
    zoom_ = std::round(zoom * 1e9) / 1e9;
    view_->set_marker_scale(std::min(0.7, 1.0 / zoom_));
    layout_drawing();
    emit zoom_scaleChanged();
    if (!is_mobile_platform() && (in_before != zoom_in_enabled() || out_before != zoom_out_enabled()))
        emit option_buttons_changed();
}

void TrackmapGauge::translate_view(double x, double y, double angle) {
    const double s = movable_->scale();
    // In a 400 by 300 gauge at scale 1, the point (300, 100) puts movable_ at (-100, 50).
    movable_->setPosition({width() / 2 - x * s, height() / 2 - y * s});
    movable_->setRotation(angle);
}

void TrackmapGauge::layout_drawing() {
    const double w = width(), h = height();
    stencil_->setSize({w, h});
    movable_->setSize({w, h});
    view_->setSize({w * zoom_, h * zoom_});
    // Half of the extra size goes to each side, which keeps the centre in place: at width 400 and
    // zoom 1.5 the drawing is 600 wide and starts at -100.
    view_->setPosition({-(w * zoom_ - w) / 2, -(h * zoom_ - h) / 2});
    // Back at the minimum, any shift left by following the cursor is undone. The exact comparison
    // works because set_zoom_scale() clamps to this very constant.
    if (zoom_ == MIN_ZOOM) {
        movable_->setPosition({0, 0});
        movable_->setRotation(0);
    }
}

void TrackmapGauge::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    BaseGauge::geometryChange(new_geometry, old_geometry);
    if (new_geometry.size() != old_geometry.size()) layout_drawing();
}

void TrackmapGauge::wheelEvent(QWheelEvent* event) {
    // Only the sign counts, so each event is one zoom step however far the wheel turned; a purely
    // horizontal turn zooms nothing but is still accepted.
    const int dy = event->angleDelta().y();
    if (dy > 0)
        zoom_in();
    else if (dy < 0)
        zoom_out();
    event->accept();
}

// Only touches that began inside the gauge are tracked in touches_, and exactly two of them make a
// pinch. The breaks leave the switch, not the loop, so an ignored point does not stop the others
// from being handled.
void TrackmapGauge::touchEvent(QTouchEvent* event) {
    guarded([&] {
        const QRectF inside(0, 0, width(), height());
        bool consumed = false;
        for (const QEventPoint& p : event->points()) {
            const int id = p.id();
            const QPointF at = p.position();
            switch (p.state()) {
                case QEventPoint::Pressed:
                    if (!inside.contains(at)) break;
                    // The second finger is landing: its distance to the first becomes the
                    // reference for the pinch.
                    if (touches_.size() == 1) {
                        pinch_start_ = QLineF(touches_.begin()->second, at).length();
                        last_delta_ = 0;
                    }
                    touches_[id] = at;
                    consumed = true;
                    break;
                case QEventPoint::Updated:
                case QEventPoint::Stationary:
                    if (!touches_.count(id)) break;
                    touches_[id] = at;
                    if (inside.contains(at)) {
                        consumed = true;
                        if (touches_.size() == 2 && p.state() == QEventPoint::Updated) {
                            const double dist = QLineF(touches_.begin()->second, std::next(touches_.begin())->second).length();
                            // The delta is measured from the start of the pinch, so the part
                            // already applied is subtracted. At width 1000, spreading by 100 gives
                            // 0.5; spreading on to 120 gives 0.6, which adds just 0.1 more.
                            const double delta = (dist - pinch_start_) * width() * width() * PINCH_FACTOR;
                            set_zoom_scale(std::max(MIN_ZOOM, zoom_ + delta - last_delta_));
                            last_delta_ = delta;
                        }
                    }
                    break;
                case QEventPoint::Released:
                    if (touches_.erase(id)) last_delta_ = 0;
                    if (inside.contains(at)) consumed = true;
                    break;
                default:
                    break;
            }
        }
        event->setAccepted(consumed);
    });
}

}  // namespace velmor::gauges
