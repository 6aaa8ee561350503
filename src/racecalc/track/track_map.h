#pragma once
// The record of one track configuration of a venue: outline, start/finish and finish points,
// sector points and descriptive fields, in the dictionary form the service and the track files
// use. It decides whether the track is a circuit or a point-to-point stage.

#include "core/json.h"
#include "racecalc/geo/geo_point.h"

#include <optional>
#include <string>
#include <vector>

namespace velmor {

class TrackMap {
public:
    static constexpr const char* DEFAULT_TRACK_NAME = "Track";
    static constexpr const char* DEFAULT_CONFIGURATION = "";
    // A finish further than this from the start/finish point makes a stage track. It lies above
    // the lap timer's trigger circles and below any real stage layout.
    static constexpr double STAGE_FINISH_MIN_SEPARATION_METERS = 50.0;
    // Metres per degree of latitude at the equator (leading term of the local scale).
    static constexpr double M_PER_DEGREE_EQ = 111132.954;

    std::optional<std::string> track_id;
    std::optional<std::string> URI = std::string();
    std::string name = DEFAULT_TRACK_NAME;
    std::string configuration = DEFAULT_CONFIGURATION;
    std::optional<std::string> created;  // ISO-8601 UTC text
    std::optional<std::string> updated;
    double length = 0;  // miles, as the service gives it; 0 when not given
    std::optional<std::string> country_code;
    bool custom = false;
    std::optional<GeoPoint> start_finish_point;
    std::optional<GeoPoint> finish_point;
    std::vector<GeoPoint> map_points;     // the outline, in driving order
    std::vector<GeoPoint> sector_points;  // sector boundaries, in driving order

    // A record with a new time-based id and `created` set to now (UTC, "YYYY-MM-DDTHH:MM:SS"
    // and ".ffffff" unless the microseconds are 0).
    static TrackMap create_new();

    // The dictionary form read into a fresh record (see read_dict).
    static TrackMap from_dict(const Json& dict);
    // Reads the dictionary form into this record: lists are appended to, absent keys leave
    // their fields as they are (except "id" and "URI", which become null), other keys are
    // ignored. A list point with a missing coordinate raises ValueError "Latitude and
    // Longitude must be provided"; a value of the wrong type raises ValueError. After filling
    // the record it raises ValueError "Could not parse trackMap: short_id is invalid" when
    // short_id() is not above 0.
    void read_dict(const Json& dict);
    // The dictionary form, keys in the service's order; "start_finish" and "finish" only when
    // the record has those points. A length read as an integer (or as null) is written back
    // in that form, so a dictionary read and written again is the same text.
    Json to_dict() const;

    // The name, and " (configuration)" when the configuration is not blank.
    std::string full_name() const;
    // The first outline point (a reference point for searches and map centring), if any.
    std::optional<GeoPoint> centerpoint() const;
    // `created` as epoch seconds; 0 when it is missing or does not parse.
    long long short_id() const;

    std::optional<GeoPoint> get_start_finish_point() const { return start_finish_point; }
    // The finish point when it is valid, else the start/finish point (either may be missing).
    std::optional<GeoPoint> get_finish_point() const;
    // Sector point `index` (below 0 counts as 0); past the last sector point, or where the
    // point is not valid, the finish point: after the last sector comes the finish.
    std::optional<GeoPoint> get_sector_point(long long index) const;

    // A valid finish with no valid start/finish point, or one more than 50 m from it.
    bool is_stage_track() const;
    bool is_circuit_track() const { return !is_stage_track(); }

    // "name configuration: (id)", for logs.
    std::string text() const;

    // The track whose outline best fits a GPS trace: among the tracks with an outline and a
    // finish point within max_dist metres of the trace's mean position, the one whose outline
    // lies closest (mean distance of the trace points to the line through their two nearest
    // distinct outline points) and below max_dist. A single candidate is taken without scoring.
    // Null without trace points or candidates. The result points into tracks.
    static const TrackMap* get_closest_track(const std::vector<TrackMap>& tracks,
                                             const std::vector<GeoPoint>& trace_points,
                                             double max_dist = 10000);

    // Records are the same track when their ids are equal.
    friend bool operator==(const TrackMap& a, const TrackMap& b) { return a.track_id == b.track_id; }

private:
    // How "length" was given, so that it is written back in the same form.
    enum class LengthForm { Integer, Real, Null };
    LengthForm length_form_ = LengthForm::Integer;
};

}  // namespace velmor
