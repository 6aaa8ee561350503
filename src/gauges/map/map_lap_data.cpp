/*
 * Holds the laps a map shows, grouped by channel, and turns them into drawable paths, single
 * positions, a centre and a choice of track. append and remove maintain the channel list that the
 * other MapLapData methods read; position_paths decides the layout, which position_at and
 * newest_positions take to pick the right sample columns. The track functions combine that data
 * with the gauge config, the user's preferences and the track catalogue: previously_selected_track
 * fills a list of saved ids of the kind nearby_match prefers.
 */
#include "gauges/map/map_lap_data.h"

#include "core/log.h"
#include "core/prefs.h"
#include "core/text.h"
#include "gauges/framework/gauge_config.h"
#include "racecalc/track/track_map.h"
#include "service/tracks/track_manager.h"

#include <algorithm>

namespace velmor::gauges {

// ---- view mode ----

std::string get_map_view_mode(const Json* config) {
    if (!config) return VIEW_MODE_TRACKMAP;
    const Json& value = config_at(*config, {"Settings", "mapview", "mapview_prefs", "view_mode"});
    std::string text;
    if (value.is_string())
        text = value.get<std::string>();
    else if (!value.is_null())
        text = value.dump();
    // Case and surrounding spaces do not matter, and a value other than the satellite mode, a
    // number or an object included, reads as the track map.
    return lower_ascii(trimmed(text)) == VIEW_MODE_SATELLITE ? VIEW_MODE_SATELLITE : VIEW_MODE_TRACKMAP;
}

void set_map_view_mode(Json& config, const std::string& mode) {
    Json* level = &config;
    // Walks down the path and creates what is missing. A level that holds something other than an
    // object is replaced by an empty one, losing its old value; sibling keys in proper objects are
    // kept.
    for (const char* key : {"Settings", "mapview", "mapview_prefs"}) {
        if (!level->is_object()) *level = Json::object();
        Json& next = (*level)[key];
        if (!next.is_object()) next = Json::object();
        level = &next;
    }
    (*level)["view_mode"] = mode;
}

std::string toggled_map_view_mode(const Json* config) {
    return get_map_view_mode(config) == VIEW_MODE_SATELLITE ? VIEW_MODE_TRACKMAP : VIEW_MODE_SATELLITE;
}

// ---- laps ----

bool MapLapData::append(const std::string& channel, const ChannelDataPtr& data) {
    if (!data) return false;
    auto it = std::find_if(channels_.begin(), channels_.end(), [&](const auto& c) { return c.first == channel; });
    if (it == channels_.end()) {
        // New channels go to the end, and simple_view depends on that order because it looks at
        // the first one.
        channels_.push_back({channel, {data}});
        return true;
    }
    // A lap counts as held when its source matches, even if the data object is a new one. The held
    // object stays, and false tells the caller that nothing changed.
    for (const ChannelDataPtr& held : it->second)
        if (held == data || held->source == data->source) return false;
    it->second.push_back(data);
    return true;
}

bool MapLapData::remove(const std::string& channel, const SourceRef& lap) {
    auto it = std::find_if(channels_.begin(), channels_.end(), [&](const auto& c) { return c.first == channel; });
    if (it == channels_.end()) return false;
    auto& entries = it->second;
    auto e = std::find_if(entries.begin(), entries.end(), [&](const ChannelDataPtr& d) { return d->source == lap; });
    if (e == entries.end()) return false;
    entries.erase(e);
    // A channel without laps is dropped, so a channel that find returns has at least one entry.
    // entries refers into the erased element and must not be used afterwards.
    if (entries.empty()) channels_.erase(it);
    return true;
}

// The pointer leads into channels_, so a later append or remove can invalidate it.
const MapLapData::Entries* MapLapData::find(const std::string& channel) const {
    for (const auto& [name, entries] : channels_)
        if (name == channel) return &entries;
    return nullptr;
}

bool MapLapData::has_channel_for(const std::string& channel, const SourceRef& lap) const {
    const Entries* entries = find(channel);
    if (!entries) return false;
    return std::any_of(entries->begin(), entries->end(), [&](const ChannelDataPtr& d) { return d->source == lap; });
}

bool MapLapData::simple_view() const { return channels_.empty() || channels_.front().second.size() == 1; }

bool MapLapData::sensitive() const {
    for (const auto& [name, entries] : channels_)
        for (const ChannelDataPtr& d : entries) {
            const auto hint = d->env.find(SENSITIVE_HINT);
            // The hint has to be a boolean true: the text "true" or the number 1 does not count.
            // One marked lap is enough.
            if (hint != d->env.end() && hint->is_boolean() && hint->get<bool>()) return true;
        }
    return false;
}

std::string MapLapData::channel_names() const {
    std::string out = "[";
    for (size_t i = 0; i < channels_.size(); ++i) out += (i ? ", '" : "'") + channels_[i].first + "'";
    return out + "]";
}

std::optional<PositionPaths> MapLapData::position_paths(const char* prefix) const {
    PositionPaths out;
    // Having no channels is a valid empty map, unlike the nullopt below, which reports data that
    // cannot be drawn.
    if (channels_.empty()) return out;
    const Entries* lat = find(LATITUDE);
    const Entries* lon = find(LONGITUDE);
    if (lat && lon) {
        out.layout = PositionLayout::lat_lon;
        // Laps are paired by their place in the two lists, so both channels need them in the same
        // order. An extra lap at the end of one list is left out until its partner arrives.
        const size_t n = std::min(lat->size(), lon->size());
        for (size_t i = 0; i < n; ++i) {
            const ChannelData& la = *(*lat)[i];
            const ChannelData& lo = *(*lon)[i];
            if (!(la.source == lo.source)) {
                log_error("{}: inconsistent source ref for Latitude / Longitude channels! {} {}", prefix,
                          la.source.text(), lo.source.text());
                return std::nullopt;
            }
            LapPath path{la.source, {}};
            const size_t count = std::min(la.values.size(), lo.values.size());
            path.points.reserve(count);
            // Null coordinates are kept, so point k of the path stays sample k of the lap;
            // map_centre skips them itself.
            for (size_t k = 0; k < count; ++k) path.points.emplace_back(la.values[k], lo.values[k]);
            out.paths.push_back(std::move(path));
        }
        return out;
    }
    if (const Entries* pos = find(POSITION)) {
        out.layout = PositionLayout::position;
        for (const ChannelDataPtr& d : *pos) {
            LapPath path{d->source, {}};
            const size_t count = std::min(d->values.size(), d->longitudes.size());
            path.points.reserve(count);
            for (size_t k = 0; k < count; ++k) path.points.emplace_back(d->values[k], d->longitudes[k]);
            out.paths.push_back(std::move(path));
        }
        return out;
    }
    log_error("{}: Could not find Position or Lat/Lon in channel data. Channels: {}", prefix, channel_names());
    return std::nullopt;
}

namespace {

// Finds the lap by source, not by list position, so the lookups below work even when the latitude
// and longitude lists are ordered differently. The pointer is borrowed from the entry.
const ChannelData* lap_entry(const MapLapData::Entries* entries, const SourceRef& lap) {
    if (!entries) return nullptr;
    for (const ChannelDataPtr& d : *entries)
        if (d->source == lap) return d.get();
    return nullptr;
}

// The latitude and longitude sample buffers of the lap in the layout, or nulls.
std::pair<const SampleBuffer<double>*, const SampleBuffer<double>*> lap_columns(const MapLapData& data,
                                                                               PositionLayout layout,
                                                                               const SourceRef& lap) {
    if (layout == PositionLayout::lat_lon) {
        const ChannelData* la = lap_entry(data.find(LATITUDE), lap);
        const ChannelData* lo = lap_entry(data.find(LONGITUDE), lap);
        if (la && lo) return {&la->values, &lo->values};
    } else if (layout == PositionLayout::position) {
        if (const ChannelData* p = lap_entry(data.find(POSITION), lap)) return {&p->values, &p->longitudes};
    }
    return {nullptr, nullptr};
}

}  // namespace

std::optional<GeoPoint> MapLapData::position_at(PositionLayout layout, const SourceRef& lap, long long index,
                                                bool clamp) const {
    const auto [la, lo] = lap_columns(*this, layout, lap);
    // The sign is checked before the cast to size_t: -1 would turn into a huge index, and clamping
    // would answer it with the last sample.
    if (!la || !lo || index < 0) return std::nullopt;
    const size_t n = std::min(la->size(), lo->size());
    if (n == 0) return std::nullopt;
    size_t i = size_t(index);
    if (i >= n) {
        if (!clamp) return std::nullopt;
        i = n - 1;
    }
    const double lat = (*la)[i], lon = (*lo)[i];
    if (GeoPoint::is_null_coordinate(lat) || GeoPoint::is_null_coordinate(lon)) return std::nullopt;
    return GeoPoint(lat, lon);
}

std::vector<GeoPoint> MapLapData::newest_positions(PositionLayout layout, const SourceRef& lap, size_t count) const {
    std::vector<GeoPoint> out;
    const auto [la, lo] = lap_columns(*this, layout, lap);
    if (!la || !lo) return out;
    const size_t n = std::min(la->size(), lo->size());
    // All or nothing: 3 samples with a count of 5 give an empty result. With 100 samples and a
    // count of 10, samples 90 to 99 are returned, oldest first, null coordinates included.
    if (n < count) return out;
    out.reserve(count);
    for (size_t i = n - count; i < n; ++i) out.emplace_back((*la)[i], (*lo)[i]);
    return out;
}

std::vector<std::string> MapLapData::track_hints() const {
    std::vector<std::string> ids;
    for (const auto& [name, entries] : channels_)
        for (const ChannelDataPtr& d : entries) {
            const auto hint = d->env.find("track_id");
            if (hint == d->env.end() || hint->is_null()) continue;
            // Numbers are turned into text, so 12 and "12" count as one track.
            const std::string id = hint->is_string() ? hint->get<std::string>() : hint->dump();
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
            // A second distinct id already shows that the laps disagree, which is what
            // session_hint_track asks, so the search ends.
            if (ids.size() > 1) return ids;
        }
    return ids;
}

std::optional<GeoPoint> map_centre(const PositionPaths& paths) {
    std::vector<double> lats, lons;
    for (const LapPath& p : paths.paths)
        for (const GeoPoint& g : p.points) {
            if (GeoPoint::is_null_coordinate(g.latitude) || GeoPoint::is_null_coordinate(g.longitude)) continue;
            lats.push_back(g.latitude);
            lons.push_back(g.longitude);
        }
    if (lats.empty()) return std::nullopt;
    // The median is taken for each axis separately, so a few stray samples hardly move it and the
    // result need not lie on a lap. Latitudes 1, 2, 9 and 10 give index 2 and thus 9. nth_element
    // reorders the lists, which does no harm because the pairs are no longer needed.
    const size_t mid = lats.size() / 2;
    std::nth_element(lats.begin(), lats.begin() + long(mid), lats.end());
    std::nth_element(lons.begin(), lons.begin() + long(mid), lons.end());
    return GeoPoint(lats[mid], lons[mid]);
}

// ---- track choice ----

std::vector<std::string> get_pref_track_selections(const UserPrefs* prefs) {
    if (!prefs) return {};
    try {
        return prefs->get_pref_list(PREFS_SECTION, TRACK_SELECTIONS, {});
    } catch (const std::exception&) {
        return {};
    }
}

void set_pref_track_selections(UserPrefs* prefs, const std::vector<std::string>& ids) {
    if (!prefs) return;
    std::vector<std::string> kept;
    for (const std::string& id : ids)
        if (!id.empty()) kept.push_back(id);
    try {
        prefs->init_pref_section(PREFS_SECTION);
        prefs->set_pref_list(PREFS_SECTION, TRACK_SELECTIONS, kept);
    } catch (const std::exception& e) {
        log_warning("MapView: could not store the track selections: {}", e.what());
    }
}

std::optional<std::string> get_selected_trackmap_id(const Json& config) {
    const Json& id = config_at(config, {"Track", "track_id"});
    if (id.is_string() && !id.get<std::string>().empty()) return id.get<std::string>();
    if (id.is_number()) return id.dump();
    return std::nullopt;
}

MapTrackPtr session_hint_track(const MapLapData& data, const TrackManager* tracks, const char* prefix) {
    const std::vector<std::string> hints = data.track_hints();
    if (hints.size() > 1) {
        log_info("{}: the laps span several tracks; the session's track hint is ignored", prefix);
        return nullptr;
    }
    if (hints.empty() || !tracks) return nullptr;
    MapTrackPtr track = tracks->get_track_by_id(hints.front());
    if (!track) {
        log_warning("{}: the hinted track {} is not in the catalogue", prefix, log_payload(hints.front()));
        return nullptr;
    }
    // The hint is the event's venue; laps whose own positions lie elsewhere (a log of another
    // venue uploaded into the event) are shown where they were driven: the hint is dropped and
    // their place decides.
    const bool positions = data.find(POSITION) || (data.find(LATITUDE) && data.find(LONGITUDE));
    // position_paths logs an error when it finds no position channels, so it is asked only when
    // they exist.
    const auto paths = positions ? data.position_paths(prefix) : std::nullopt;
    const std::optional<GeoPoint> laps_centre = paths ? map_centre(*paths) : std::nullopt;
    const std::optional<GeoPoint> track_centre = track->centerpoint();
    // The comparison needs both centres; if one is missing, the hint stands.
    if (laps_centre && track_centre &&
        laps_centre->dist_pythag(*track_centre) > TrackManager::TRACK_DEFAULT_SEARCH_RADIUS_METERS) {
        log_info("{}: the laps lie away from the hinted track {}; the hint is ignored", prefix, log_payload(hints.front()));
        return nullptr;
    }
    return track;
}

MapTrackPtr previously_selected_track(const TrackManager* tracks, UserPrefs* prefs, const Json& config,
                                      std::vector<std::string>& saved) {
    // saved is filled afresh from the preferences, in stored order and without duplicates; what
    // the caller passed in is lost.
    saved.clear();
    for (const std::string& id : get_pref_track_selections(prefs))
        if (std::find(saved.begin(), saved.end(), id) == saved.end()) saved.push_back(id);
    MapTrackPtr track;
    if (const auto id = get_selected_trackmap_id(config); id && tracks) track = tracks->get_track_by_id(*id);
    if (track && track->track_id) {
        // A track without an outline has no neighbourhood: only its id is appended.
        if (const auto centre = track->centerpoint()) {
            // The selected track takes the place of its remembered neighbours: with A, B and C
            // saved and D selected close to B, the list becomes A, C, D.
            for (const MapTrackPtr& near : tracks->find_nearby_tracks(*centre))
                if (near && near->track_id) std::erase(saved, *near->track_id);
        }
        // Erased separately because a track without an outline skips the search above, and
        // appending alone could leave its id in the list twice.
        std::erase(saved, *track->track_id);
        saved.push_back(*track->track_id);
    }
    set_pref_track_selections(prefs, saved);
    return track;
}

MapTrackPtr nearby_match(const TrackManager* tracks, const std::vector<std::string>& saved, const GeoPoint& point) {
    if (!tracks || point.latitude == 0 || point.longitude == 0 || GeoPoint::is_null_coordinate(point.latitude) ||
        GeoPoint::is_null_coordinate(point.longitude))
        return nullptr;
    const std::vector<MapTrackPtr> near = tracks->find_nearby_tracks(point);
    // A nearby track whose id was saved wins, in the order find_nearby_tracks returned them;
    // otherwise the first nearby track is taken.
    for (const MapTrackPtr& t : near)
        if (t && t->track_id && std::find(saved.begin(), saved.end(), *t->track_id) != saved.end()) return t;
    return near.empty() ? nullptr : near.front();
}

void store_last_center(Json& config, const GeoPoint& centre) {
    // Unlike in set_map_view_mode, a config that is not an object is left untouched. An existing
    // Track object keeps its other keys, such as track_id.
    if (!config.is_object()) return;
    Json& track = config["Track"];
    if (!track.is_object()) track = Json::object();
    track["last_center"] = Json::array({centre.latitude, centre.longitude});
}

}  // namespace velmor::gauges
