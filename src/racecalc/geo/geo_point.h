#pragma once
// The geographic value types every track, lap and map feature stands on: a latitude/longitude
// pair with a flat-earth distance, a circle of a radius in metres around a point, a one-way
// "tripped" switch on a circle, and a named polygon with an inside test.
//
// A coordinate read from JSON null is kept as a null coordinate (NaN inside the point, so that
// the lap timer's hot path works on plain doubles). A null coordinate is missing everywhere:
// the point is not valid and lies inside no circle or region.

#include "core/json.h"

#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

class GeoPoint {
public:
    static constexpr double EARTH_RADIUS_KM = 6371;
    static constexpr double EARTH_RADIUS_M = 6371000;
    // The value of a null coordinate.
    static constexpr double NULL_COORDINATE = std::numeric_limits<double>::quiet_NaN();

    // Decimal degrees; NULL_COORDINATE where the point was read from a null.
    double latitude = 0;
    double longitude = 0;

    constexpr GeoPoint() = default;
    constexpr GeoPoint(double latitude_, double longitude_) : latitude(latitude_), longitude(longitude_) {}

    static bool is_null_coordinate(double c) { return c != c; }

    // A point from two coordinates that must both be given (0 is accepted); a missing one
    // raises ValueError "Latitude and Longitude must be provided".
    static GeoPoint fromPoint(std::optional<double> latitude, std::optional<double> longitude);

    // Equirectangular distance in metres (good for the short distances it is used for).
    double dist_pythag(const GeoPoint& other) const;

    // Both coordinates present and neither exactly 0: a point at latitude 0 or longitude 0
    // counts as no position (logs write 0 where the receiver had no fix).
    bool valid() const {
        return !is_null_coordinate(latitude) && !is_null_coordinate(longitude) && latitude != 0 &&
               longitude != 0;
    }
    // The same test on a point that may be missing (false).
    static bool is_valid(const std::optional<GeoPoint>& point) { return point && point->valid(); }
    // Two missing points are equal; a missing one never equals a point.
    static bool are_geo_points_equal(const std::optional<GeoPoint>& a, const std::optional<GeoPoint>& b);

    // A point from [lat, lon] (filled as fromJson fills it); null or an empty array: no point.
    static std::optional<GeoPoint> fromPointJson(const Json& value);
    // A point from its text form "lat,lon". Text without a comma, with more than one, or with a
    // part that is not a number raises ValueError "GeoPoint: Invalid point string specified
    // {text} {reason}".
    static GeoPoint from_string(std::string_view text);

    // Fills this point from [lat, lon]: a shorter array leaves the missing coordinates as they
    // were; a null entry is a null coordinate. Anything but an array of numbers and nulls
    // raises ValueError.
    void fromJson(const Json& array);
    // [latitude, longitude], a null coordinate as null.
    Json toJson() const;

    // True when point lies within radius_deg degrees of this point, in plain degree space
    // (longitude degrees are not scaled by latitude); the boundary counts as inside.
    bool withinCircle(const GeoPoint& point, double radius_deg) const;
    // The radius in degrees, for withinCircle, of a distance in metres measured from this point
    // along a compass bearing in degrees (at bearing 360: degrees(km / 6371) at any latitude).
    double meters_to_degrees(double meters, double bearing_angle) const;

    // "45.5,-122.25": each coordinate in its shortest round-trip form, "None" for a null one.
    std::string text() const;

    // Exact comparison of both coordinates (two null coordinates are equal).
    friend bool operator==(const GeoPoint& a, const GeoPoint& b) {
        return same_coordinate(a.latitude, b.latitude) && same_coordinate(a.longitude, b.longitude);
    }

private:
    static bool same_coordinate(double a, double b) {
        return a == b || (is_null_coordinate(a) && is_null_coordinate(b));
    }
};

// A point and a radius in metres.
class GeoCircle {
    static constexpr double LAT_METRES_PER_DEGREE = GeoPoint::EARTH_RADIUS_M * std::numbers::pi / 180;

public:
    GeoPoint point;
    double radius = 0;

    GeoCircle() = default;
    GeoCircle(const GeoPoint& point_, double radius_) : point(point_), radius(radius_) {}

    // Flat-earth distance from point to the centre at most the radius (the boundary is inside).
    bool is_point_in_geo_circle(const GeoPoint& p) const {
        // The distance is at least its latitude part: a point far north or south of the circle
        // is outside without the full distance (the lap timer asks this for every position).
        // The margin keeps the shortcut clear of rounding at the boundary.
        const double lat_metres = (p.latitude - point.latitude) * LAT_METRES_PER_DEGREE;
        if (lat_metres > 2 * radius + 1 || lat_metres < -(2 * radius + 1)) return false;
        return p.dist_pythag(point) <= radius;
    }
    // A valid centre and a radius above 0.
    bool is_valid_geo_circle() const { return point.valid() && radius > 0.0; }

    friend bool operator==(const GeoCircle& a, const GeoCircle& b) {
        return a.point == b.point && a.radius == b.radius;
    }
};

// A circle with one-way memory: it trips the first time a point is seen outside the circle
// and stays tripped, whatever follows, until it is reset.
class GeoTrigger {
public:
    GeoCircle gc;
    bool tripped = false;

    GeoTrigger() = default;
    explicit GeoTrigger(const GeoCircle& circle) : gc(circle) {}

    // True when tripped, before or by this point; false while untripped and inside.
    bool update_geo_trigger(const GeoPoint& p) {
        if (tripped) return true;
        if (gc.is_point_in_geo_circle(p)) return false;
        tripped = true;
        return true;
    }
    void reset_geo_trigger() { tripped = false; }
    void geo_trigger_trip() { tripped = true; }
    bool is_geo_trigger_tripped() const { return tripped; }
};

// A named polygon (closed implicitly from the last vertex back to the first), as the elements
// of the "regions" array of geo_regions.json.
class Region {
public:
    std::string name;
    std::vector<GeoPoint> points;

    // Takes "name" when present and appends a point for every element of "points", after any
    // points already there. A name that is not text or a point that is not an array raises
    // ValueError.
    void fromJson(const Json& object);
    // {"name": name, "points": [[lat, lon], ...]}.
    Json toJson() const;

    // Even-odd test with x = longitude and y = latitude: a point level with a horizontal edge
    // counts on the edge's upper end only (strict lower bound, inclusive upper bound). False
    // for a missing point and for a region without points.
    bool withinRegion(const std::optional<GeoPoint>& point) const;
};

}  // namespace velmor
