#pragma once
// What a gauge is given when it is made: every collaborator in one typed value. The dashboard
// fills the shared part once for its pages (DashPageFields), a host adds its cursor handler and
// its rebuild function for its gauge, and the gauge registry hands the result
// to the gauge it creates (BaseGauge::set_context) before its configuration. A gauge reads its
// collaborators from it and never has them set one by one; a new collaborator (a track, a tile
// source, a video clock) is one more field here.

#include "core/json.h"
#include "core/sourceref.h"

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QQmlEngine;

namespace velmor {
class SystemChannels;
class SystemSettings;
class TrackManager;
}  // namespace velmor
namespace velmor::uix {
class ColorSequence;
}

namespace velmor::gauges {

class BaseGauge;
class ChannelCustomizer;
class DashboardState;
class LapCursors;

// One recorded video of a session as a video data source answers it.
struct VideoData {
    std::string url;            // empty when the session has none
    double time_offset = 0;     // minutes from the session clock to the video's clock
};

// What a video gauge asks for a recorded lap's video. An answer may come later than the
// question (a clip still on its way): the source then emits video_data_changed for the session
// and the gauge asks again.
class VideoDataSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual VideoData get_video_data(const std::string& session_id, const std::string& cam_id,
                                     double video_widget_width) = 0;

signals:
    void video_data_changed(const QString& session_id);
};

// The map's satellite tile source of the login: the application's values of the map gauge
// ({"SATELLITE_SOURCE": {PROVIDER, URL, ATTRIBUTION}}, nothing before a login) and the source's
// request headers (the login's credentials, read at each tile request), which a JSON value cannot
// hold. The application owns one, replaced by add_gauge_parameters after every login; the
// dashboard shares it with its gauges and their editors. Kept in memory only.
struct MapTileSource {
    Json values = Json::object();
    std::function<Json()> request_headers;

    bool has_satellite() const { return values.contains("SATELLITE_SOURCE"); }
};
using MapTileSourceRef = std::shared_ptr<const MapTileSource>;

// A gauge's cursor moved: the gauge and the laps' new indexes (the page moves the others).
using DataIndexCallback = std::function<void(BaseGauge*, const std::vector<MarkerEvent>&)>;
// A gauge asks its host to build it again from the (rewritten) configuration.
using RebuildCallback = std::function<void(const Json&)>;
// The playback control's state callback ("reset").
using PlaybackStateCallback = std::function<void(const std::string&)>;

struct GaugeContext {
    // Builds the gauge's look (and the host's and editor's looks on a page).
    QQmlEngine* engine = nullptr;
    SystemSettings* settings = nullptr;
    // The channel catalogue units and ranges come from; the settings' when null.
    std::shared_ptr<const SystemChannels> catalogue;
    TrackManager* track_manager = nullptr;
    DashboardState* dashboard_state = nullptr;
    uix::ColorSequence* color_sequence = nullptr;
    VideoDataSource* datastore_wrapper = nullptr;
    bool livestream_mode = false;
    // Opens the Customize Channel dialog from the gauge editor's channel pickers.
    ChannelCustomizer* channel_customizer = nullptr;
    // The map's satellite source of the login; none: street tiles only.
    MapTileSourceRef tile_source;
    PlaybackStateCallback update_playback_state_cb;
    // The dashboard's shown laps and its cursor in each: read by the page and its hosts for the
    // laps, and by a view built after the cursor moved.
    const LapCursors* cursors = nullptr;
    // Set by the host for its gauge (the host tells its page).
    DataIndexCallback data_index_callback;
    // Set by the host for its gauge.
    RebuildCallback request_rebuild_cb;
};

}  // namespace velmor::gauges
