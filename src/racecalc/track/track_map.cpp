/*
 * Builds track records, converts them to and from their dictionary form, and picks the record that
 * best fits a GPS trace. Reading checks the type of most values and ends by requiring a usable
 * creation time, because the numeric short id is derived from it rather than stored. How the
 * length was written is remembered on reading, so that writing can reproduce it. Questions about
 * the finish share one fallback to the start/finish point, which sector lookup and the
 * closest-track search also go through. That search first filters by finish position, then scores
 * the remaining outlines in a local metre scale.
 */
#include "racecalc/track/track_map.h"

#include "core/errors.h"
#include "core/text.h"
#include "core/timeutil.h"
#include "core/uuid.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

namespace velmor {

namespace {

// Python-style truth value of a dictionary entry.
bool truth(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null: return false;
        case Json::value_t::boolean: return v.get<bool>();
        case Json::value_t::number_integer: return v.get<long long>() != 0;
        case Json::value_t::number_unsigned: return v.get<unsigned long long>() != 0;
        case Json::value_t::number_float: return v.get<double>() != 0.0;
        // Only emptiness counts, so the texts "false" and "0" both read as true.
        case Json::value_t::string: return !v.get_ref<const std::string&>().empty();
        case Json::value_t::array:
        case Json::value_t::object: return !v.empty();
        default: return true;
    }
}

// Returns the error instead of throwing it, so each call site has its own visible throw. The
// message carries the offending value as JSON.
ValueError wrong_type(const char* key, const char* expected, const Json& value) {
    return ValueError(format("TrackMap: \"{}\" must be {}, not {}", key, expected, value.dump()));
}

std::optional<std::string> text_or_null(const char* key, const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) throw wrong_type(key, "text or null", value);
    return value.get<std::string>();
}

// A list of [lat, lon] entries: the first two of each, both required.
void read_points(const char* key, const Json& list, std::vector<GeoPoint>& into) {
    // Null counts as an empty list: the target keeps what it already holds.
    if (list.is_null()) return;
    if (!list.is_array()) throw wrong_type(key, "a list of [lat, lon]", list);
    into.reserve(into.size() + list.size());
    for (const auto& element : list) {
        if (!element.is_array()) throw wrong_type(key, "a list of [lat, lon]", element);
        // A short entry or a null leaves its coordinate empty, and fromPoint receives it that way:
        // [51.5] passes 51.5 and no longitude. Elements after the second are not looked at.
        std::optional<double> coords[2];
        for (std::size_t i = 0; i < 2 && i < element.size(); ++i) {
            const Json& c = element[i];
            if (c.is_null()) continue;
            if (!c.is_number()) throw wrong_type(key, "a list of [lat, lon]", element);
            coords[i] = c.get<double>();
        }
        into.push_back(GeoPoint::fromPoint(coords[0], coords[1]));
    }
}

Json points_json(const std::vector<GeoPoint>& points) {
    Json out = Json::array();
    for (const auto& p : points) out.push_back(p.toJson());
    return out;
}

Json optional_text_json(const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); }

// The distance from the origin (the trace point) to the straight line through a and b, all in
// metres: twice the triangle's area over its base.
double line_distance(double ax, double ay, double bx, double by) {
    // The line is endless, not cut off at a and b: a = (0, 3), b = (4, 3) gives 12 / 4 = 3 m, but
    // a = (10, 0), b = (20, 0) gives 0 although a is 10 m away. The two points must differ, or the
    // base is 0.
    return std::abs(ax * by - ay * bx) / std::hypot(bx - ax, by - ay);
}

}  // namespace

TrackMap TrackMap::create_new() {
    TrackMap track;
    track.track_id = uuid1_hex();
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const long long micros = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    long long seconds = micros / 1000000;
    long long fraction = micros % 1000000;
    // Division truncates towards zero, so a clock before 1970 leaves a negative remainder.
    // Borrowing a second repairs it: -1 microsecond becomes second -1 with fraction 999999.
    if (fraction < 0) {
        fraction += 1000000;
        seconds -= 1;
    }
    std::string created = epoch_to_time(static_cast<double>(seconds));
    created.pop_back();  // the "Z"
    if (fraction != 0) {
        // Room for the dot, six digits and the terminator. Zero padding keeps the place value:
        // 1234 microseconds becomes ".001234".
        char digits[8];
        std::snprintf(digits, sizeof digits, ".%06lld", fraction);
        created += digits;
    }
    track.created = created;
    return track;
}

TrackMap TrackMap::from_dict(const Json& dict) {
    TrackMap track;
    track.read_dict(dict);
    return track;
}

// Fields are filled one after another, so a throw part way leaves the earlier ones already
// changed.
void TrackMap::read_dict(const Json& dict) {
    if (!dict.is_object()) throw ValueError(format("TrackMap: not a dictionary: {}", dict.dump()));
    // Separates an absent key (null pointer) from a key whose value is JSON null (pointer to that
    // value). The pointer refers into dict.
    const auto get = [&](const char* key) -> const Json* {
        const auto it = dict.find(key);
        return it == dict.end() ? nullptr : &*it;
    };
    if (const Json* v = get("sector_points")) read_points("sector_points", *v, sector_points);
    if (const Json* v = get("track_map_array")) read_points("track_map_array", *v, map_points);
    if (const Json* v = get("start_finish")) start_finish_point = GeoPoint::fromPointJson(*v);
    if (const Json* v = get("finish")) finish_point = GeoPoint::fromPointJson(*v);
    if (const Json* v = get("custom")) custom = truth(*v);
    if (const Json* v = get("country_code")) country_code = text_or_null("country_code", *v);
    if (const Json* v = get("created")) created = text_or_null("created", *v);
    if (const Json* v = get("updated")) updated = text_or_null("updated", *v);
    // A null name or configuration reads as not given.
    if (const Json* v = get("name"); v && !v->is_null()) {
        if (!v->is_string()) throw wrong_type("name", "text", *v);
        name = v->get<std::string>();
    }
    if (const Json* v = get("configuration"); v && !v->is_null()) {
        if (!v->is_string()) throw wrong_type("configuration", "text", *v);
        configuration = v->get<std::string>();
    }
    if (const Json* v = get("length")) {
        if (v->is_null()) {
            length = 0;
            length_form_ = LengthForm::Null;
        } else if (v->is_number()) {
            length = v->get<double>();
            // Keeps 3 and 3.0 apart, which the double alone cannot do.
            length_form_ = v->is_number_float() ? LengthForm::Real : LengthForm::Integer;
        } else {
            throw wrong_type("length", "a number", *v);
        }
    }
    const Json* id = get("id");
    track_id = id ? text_or_null("id", *id) : std::nullopt;
    const Json* uri = get("URI");
    URI = uri ? text_or_null("URI", *uri) : std::nullopt;

    // Has to follow the reading of "created", from which short_id() is computed. A dictionary
    // without that key passes only if the record already held a parseable time, so it always fails
    // through from_dict.
    if (short_id() <= 0) throw ValueError("Could not parse trackMap: short_id is invalid");
}

Json TrackMap::to_dict() const {
    Json out = Json::object();
    out["sector_points"] = points_json(sector_points);
    out["track_map_array"] = points_json(map_points);
    if (start_finish_point) out["start_finish"] = start_finish_point->toJson();
    if (finish_point) out["finish"] = finish_point->toJson();
    out["custom"] = custom;
    out["country_code"] = optional_text_json(country_code);
    out["created"] = optional_text_json(created);
    out["updated"] = optional_text_json(updated);
    out["name"] = name;
    out["configuration"] = configuration;
    // The bound stays below the largest long long (about 9.22e18), which keeps the cast below
    // defined.
    const bool whole = std::isfinite(length) && std::floor(length) == length && std::abs(length) < 9.0e18;
    // The remembered form applies only while it still suits the value: a length read as null and
    // later set to 2.5 is written as 2.5.
    if (length_form_ == LengthForm::Null && length == 0) {
        out["length"] = nullptr;
    } else if (length_form_ != LengthForm::Real && whole) {
        out["length"] = static_cast<long long>(length);
    } else {
        out["length"] = length;
    }
    out["id"] = optional_text_json(track_id);
    out["URI"] = optional_text_json(URI);
    return out;
}

std::string TrackMap::full_name() const {
    // Also true for an empty configuration, where the search finds nothing.
    if (configuration.find_first_not_of(" \t\n\r\f\v") == std::string::npos) return name;
    return format("{} ({})", name, configuration);
}

std::optional<GeoPoint> TrackMap::centerpoint() const {
    if (map_points.empty()) return std::nullopt;
    return map_points.front();
}

long long TrackMap::short_id() const {
    if (!created) return 0;
    try {
        return time_to_epoch(*created);
    } catch (const ValueError&) {
        // Zero doubles as the "no usable time" mark that read_dict rejects; times at or before the
        // 1970 epoch are rejected with it.
        return 0;
    }
}

std::optional<GeoPoint> TrackMap::get_finish_point() const {
    if (GeoPoint::is_valid(finish_point)) return finish_point;
    // The fallback is passed on without a validity check, so callers must allow for an empty or
    // invalid point.
    return start_finish_point;
}

std::optional<GeoPoint> TrackMap::get_sector_point(long long index) const {
    // Clamping comes before the unsigned cast, which would turn -1 into a huge index and select
    // the finish instead of the first sector point.
    if (index < 0) index = 0;
    if (static_cast<unsigned long long>(index) >= sector_points.size()) return get_finish_point();
    const GeoPoint& point = sector_points[static_cast<std::size_t>(index)];
    if (!point.valid()) return get_finish_point();
    return point;
}

bool TrackMap::is_stage_track() const {
    if (!GeoPoint::is_valid(finish_point)) return false;
    if (!GeoPoint::is_valid(start_finish_point)) return true;
    // The comparison is strict: a separation of exactly 50 m is still a circuit.
    return start_finish_point->dist_pythag(*finish_point) > STAGE_FINISH_MIN_SEPARATION_METERS;
}

std::string TrackMap::text() const {
    return format("{} {}: ({})", name, configuration, track_id);
}

const TrackMap* TrackMap::get_closest_track(const std::vector<TrackMap>& tracks,
                                            const std::vector<GeoPoint>& trace_points, double max_dist) {
    if (trace_points.empty()) return nullptr;
    double lat_sum = 0, lon_sum = 0;
    for (const auto& p : trace_points) {
        lat_sum += p.latitude;
        lon_sum += p.longitude;
    }
    const auto count = static_cast<double>(trace_points.size());
    const GeoPoint centre(lat_sum / count, lon_sum / count);

    std::vector<const TrackMap*> candidates;
    for (const auto& track : tracks) {
        // Scoring reads outline[0] unconditionally, so empty outlines must be dropped here.
        if (track.map_points.empty()) continue;
        const auto finish = track.get_finish_point();
        if (finish && finish->dist_pythag(centre) < max_dist) candidates.push_back(&track);
    }
    if (candidates.empty()) return nullptr;
    // Only the finish has been compared with max_dist so far, so a lone candidate wins even with a
    // one-point outline that scoring would skip.
    if (candidates.size() == 1) return candidates.front();

    // Series for the metres in one degree at the trace's mean latitude; the cosines need radians.
    // At 60 degrees a degree of latitude is about 111412 m and one of longitude about 55800 m, so
    // unscaled degrees would distort the distances. One scale serves all candidates.
    const double phi = centre.latitude * std::numbers::pi / 180.0;
    const double m_per_deg_lat = M_PER_DEGREE_EQ - 559.822 * std::cos(2 * phi) + 1.175 * std::cos(4 * phi);
    const double m_per_deg_lon = 111412.84 * std::cos(phi) - 93.5 * std::cos(3 * phi);

    const TrackMap* best = nullptr;
    double best_score = std::numeric_limits<double>::infinity();
    // The work grows with candidates times trace points times outline points, which is why the
    // finish filter runs first.
    for (const TrackMap* track : candidates) {
        const auto& outline = track->map_points;
        double total = 0;
        bool scored = true;
        for (const auto& tp : trace_points) {
            // The nearest outline point, and the nearest one distinct from it; equal distances
            // keep outline order (the first of them wins).
            std::size_t a = 0;
            double da = outline[0].dist_pythag(tp);
            for (std::size_t i = 1; i < outline.size(); ++i) {
                const double d = outline[i].dist_pythag(tp);
                if (d < da) {
                    da = d;
                    a = i;
                }
            }
            // The outline size stands for "none found yet".
            std::size_t b = outline.size();
            double db = std::numeric_limits<double>::infinity();
            for (std::size_t i = 0; i < outline.size(); ++i) {
                // Compares points, not indices: a closed outline may repeat its first point at the
                // end, and taking that copy as b would give line_distance a base of 0.
                if (outline[i] == outline[a]) continue;
                const double d = outline[i].dist_pythag(tp);
                if (b == outline.size() || d < db) {
                    db = d;
                    b = i;
                }
            }
            if (b == outline.size()) {
                scored = false;  // no two distinct outline points
                break;
            }
            // Offsets are taken from the trace point, which puts it at the origin as line_distance
            // expects; x runs east and y north.
            const double ax = (outline[a].longitude - tp.longitude) * m_per_deg_lon;
            const double ay = (outline[a].latitude - tp.latitude) * m_per_deg_lat;
            const double bx = (outline[b].longitude - tp.longitude) * m_per_deg_lon;
            const double by = (outline[b].latitude - tp.latitude) * m_per_deg_lat;
            total += line_distance(ax, ay, bx, by);
        }
        if (!scored) continue;
        const double score = total / count;
        // Strict comparisons keep the earlier track on a tie, and a NaN score fails both tests. If
        // no score is below max_dist, the result stays null.
        if (score < max_dist && score < best_score) {
            best_score = score;
            best = track;
        }
    }
    return best;
}

}  // namespace velmor
