#pragma once
// What both map renderers (the vector track map and the tile map) share about their laps and
// the track they lie on, apart from drawing:
// - the view mode stored in the gauge configuration, which chooses the renderer;
// - the laps' channels as they arrived, and which position form they carry (a latitude and a
//   longitude channel, or one position channel of pairs);
// - each lap's path of positions, the map centre (the upper median of all latitudes and of all
//   longitudes), a lap's position at a cursor index;
// - the track hint of the session, the track list the user chose in the preferences (one per
//   neighbourhood) and the nearby match of the catalogue;
// - whether any lap held belongs to another user's car (its location must stay hidden).

#include "core/channels.h"
#include "core/json.h"
#include "core/sourceref.h"
#include "racecalc/geo/geo_point.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmor {
class TrackManager;
class TrackMap;
class UserPrefs;
}  // namespace velmor

namespace velmor::gauges {

using MapTrackPtr = std::shared_ptr<const TrackMap>;

// ---- view mode ----
inline constexpr const char* VIEW_MODE_TRACKMAP = "trackmap";
inline constexpr const char* VIEW_MODE_SATELLITE = "satellite";
// "Settings" -> "mapview" -> "mapview_prefs" -> "view_mode" trimmed and lower-cased: "satellite"
// gives VIEW_MODE_SATELLITE, anything else (missing levels, a null configuration) VIEW_MODE_TRACKMAP.
std::string get_map_view_mode(const Json* config);
// Creates the missing levels and sets "view_mode", leaving its siblings as they are.
void set_map_view_mode(Json& config, const std::string& mode);
// The other mode of the one the configuration reads as.
std::string toggled_map_view_mode(const Json* config);

// ---- laps ----
inline constexpr const char* LATITUDE = "Latitude";
inline constexpr const char* LONGITUDE = "Longitude";
inline constexpr const char* POSITION = "Position";
inline constexpr const char* SENSITIVE_HINT = "has_third_party_sensitive_data";

enum class PositionLayout { none, lat_lon, position };

struct LapPath {
    SourceRef lap;
    std::vector<GeoPoint> points;
};

struct PositionPaths {
    PositionLayout layout = PositionLayout::none;
    std::vector<LapPath> paths;
};

// The channels a map gauge holds: channel name to one entry per lap, channels and laps in
// order of arrival, no lap twice in a channel.
class MapLapData {
public:
    using Entries = std::vector<ChannelDataPtr>;

    // Adds data to its channel's list unless its lap is there already; true when added.
    bool append(const std::string& channel, const ChannelDataPtr& data);
    // Removes the lap's entry of the channel; true when there was one.
    bool remove(const std::string& channel, const SourceRef& lap);
    const Entries* find(const std::string& channel) const;
    bool has_channel_for(const std::string& channel, const SourceRef& lap) const;
    bool empty() const { return channels_.empty(); }
    // No data, or the first channel (in arrival order) holds exactly one lap.
    bool simple_view() const;
    // Whether any lap held belongs to another user's car.
    bool sensitive() const;
    // The names of the channels held, for logs.
    std::string channel_names() const;
    const std::vector<std::pair<std::string, Entries>>& channels() const { return channels_; }

    // Every lap's path, keyed by the lap; an empty result without data. None on failure
    // (logged with prefix): latitude and longitude lists of different laps, or neither form held.
    std::optional<PositionPaths> position_paths(const char* prefix) const;
    // The lap's position at index in the layout's channels; none for a lap not held, a lap
    // without values or an index past them (clamp false), a missing coordinate. With clamp an
    // index past the values gives the last position.
    std::optional<GeoPoint> position_at(PositionLayout layout, const SourceRef& lap, long long index,
                                        bool clamp) const;
    // The last count positions of the lap (none when it holds fewer, or the layout is unknown).
    std::vector<GeoPoint> newest_positions(PositionLayout layout, const SourceRef& lap, size_t count) const;
    // The distinct "track_id" hints of the channels held, up to the second one found.
    std::vector<std::string> track_hints() const;

private:
    std::vector<std::pair<std::string, Entries>> channels_;
};

// The upper median of every latitude and of every longitude of the paths; none without points.
std::optional<GeoPoint> map_centre(const PositionPaths& paths);

// ---- track choice ----
inline constexpr const char* PREFS_SECTION = "analysis_map";
inline constexpr const char* TRACK_SELECTIONS = "track_selections";

std::vector<std::string> get_pref_track_selections(const UserPrefs* prefs);
// Writes the ids, empty ones dropped.
void set_pref_track_selections(UserPrefs* prefs, const std::vector<std::string>& ids);

// The configured track ("Track" -> "track_id"), or none.
std::optional<std::string> get_selected_trackmap_id(const Json& config);

// The track of the session's one track hint (logged when several or missing from the catalogue);
// none when the laps' own positions lie farther than the catalogue's search radius from it.
MapTrackPtr session_hint_track(const MapLapData& data, const TrackManager* tracks, const char* prefix);

// The configured track, after rewriting the preference list so that its neighbourhood keeps
// only it (ids of the catalogue tracks near its centre removed, its id appended; written back
// in every case). Answers the saved ids in saved.
MapTrackPtr previously_selected_track(const TrackManager* tracks, UserPrefs* prefs, const Json& config,
                                      std::vector<std::string>& saved);

// The catalogue's tracks near point (newest first): the first among saved, else the first; none
// for a point at latitude or longitude 0.
MapTrackPtr nearby_match(const TrackManager* tracks, const std::vector<std::string>& saved, const GeoPoint& point);

// Writes "Track" -> "last_center" as [latitude, longitude].
void store_last_center(Json& config, const GeoPoint& centre);

}  // namespace velmor::gauges
