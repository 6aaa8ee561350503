/*
 * Ties the track browser to the gauge's configuration: once a configuration is set, the browser
 * gets the last known position and the track catalogue on the next frame, and a selection reported
 * here is written back as the track id.
 */
#include "gauges/map/track_customization_view.h"

#include "core/clock.h"
#include "core/log.h"
#include "uix/track/tracks_browser.h"
#include <cmath>

namespace velmor::gauges {

// ---- TrackCustomizationView ----

uix::TracksBrowser* TrackCustomizationView::browser() const { return findChild<uix::TracksBrowser*>(); }

// The pair is latitude, then longitude. NaN needs its own test, as it would slip through both
// range comparisons: [45, -180] gives a point, [95, 10] gives none.
std::optional<GeoPoint> TrackCustomizationView::last_center() {
    const Json& c = gauge_config().value("last_center", Json());
    if (!c.is_array() || c.size() != 2 || !c[0].is_number() || !c[1].is_number()) return std::nullopt;
    const double lat = c[0].get<double>(), lon = c[1].get<double>();
    if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90 || std::fabs(lon) > 180) return std::nullopt;
    return GeoPoint(lat, lon);
}

void TrackCustomizationView::on_gauge_config_set() {
    // The editor hands the catalogue over after the configuration.
    Clock::instance().next_frame(this, [this] {
        uix::TracksBrowser* tracks = browser();
        if (!tracks) return;
        tracks->set_multi_select(false);
        if (const auto center = last_center()) tracks->set_current_location(*center);
        tracks->set_track_manager(editor_context().gauge.track_manager);
    });
}

void TrackCustomizationView::tracks_selected(const QStringList& ids) {
    if (ids.isEmpty()) {
        log_warning("TrackCustomizationView: no track selected");
        return;
    }
    gauge_config()["track_id"] = ids.first().toStdString();
}

}  // namespace velmor::gauges
