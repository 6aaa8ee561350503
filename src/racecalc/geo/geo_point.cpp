/*
 * Builds, compares, measures and serialises latitude/longitude points and named polygons. JSON and
 * text input is checked on the way in, and a wrong shape or type raises ValueError; a JSON null
 * becomes NaN, which writes back out as null. Distances and inside tests have no separate check
 * for NaN: they rely on comparisons with NaN being false, so a point with a missing coordinate
 * falls outside. Region reads and writes its vertices through the point conversions.
 */
#include "racecalc/geo/geo_point.h"

#include "core/errors.h"
#include "core/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace velmor {

namespace {

constexpr double DEG_TO_RAD = std::numbers::pi / 180.0;
constexpr double RAD_TO_DEG = 180.0 / std::numbers::pi;

inline double radians(double degrees) { return degrees * DEG_TO_RAD; }
inline double degrees(double radians) { return radians * RAD_TO_DEG; }

// A coordinate of a JSON array: a number, or null for a null coordinate.
double coordinate(const Json& value) {
    // Null is tested before the number check, which would otherwise reject it as a wrong type.
    if (value.is_null()) return GeoPoint::NULL_COORDINATE;
    if (!value.is_number()) {
        throw ValueError(format("GeoPoint: coordinate must be a number, not {}", value.dump()));
    }
    return value.get<double>();
}

// The decimal number that a part of a point text spells (blanks around it allowed), or none.
std::optional<double> parse_number(std::string_view part) {
    std::string_view s = trim(part);
    // std::from_chars accepts a leading minus but no plus, so "+45.5" has to lose its sign first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The parse must use up the whole part: "45.5N" stops at the N and gives no number instead of
    // 45.5.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

}  // namespace

GeoPoint GeoPoint::fromPoint(std::optional<double> latitude, std::optional<double> longitude) {
    if (!latitude || !longitude) throw ValueError("Latitude and Longitude must be provided");
    return GeoPoint(*latitude, *longitude);
}

// Longitude differences shrink by the cosine of the mean latitude: at 60 degrees a degree of
// longitude counts half as much as a degree of latitude. A NaN coordinate makes the result NaN, so
// a caller's "distance <= radius" is false.
double GeoPoint::dist_pythag(const GeoPoint& other) const {
    const double d_lat = radians(other.latitude - latitude);
    const double d_lon = radians(other.longitude - longitude);
    const double t = d_lon * std::cos((radians(latitude) + radians(other.latitude)) / 2);
    return std::sqrt(t * t + d_lat * d_lat) * EARTH_RADIUS_M;
}

bool GeoPoint::are_geo_points_equal(const std::optional<GeoPoint>& a, const std::optional<GeoPoint>& b) {
    if (!a || !b) return !a && !b;
    return *a == *b;
}

std::optional<GeoPoint> GeoPoint::fromPointJson(const Json& value) {
    // Null and [] both mean no point. Any other non-array goes on to fromJson and raises there.
    if (value.is_null() || (value.is_array() && value.empty())) return std::nullopt;
    GeoPoint point;
    point.fromJson(value);
    return point;
}

GeoPoint GeoPoint::from_string(std::string_view text) {
    const auto fail = [&](const std::string& reason) -> ValueError {
        return ValueError(format("GeoPoint: Invalid point string specified {} {}", text, reason));
    };
    const auto comma = text.find(',');
    // Exactly one comma is accepted. "1,2,3" fails with a count of 3, and "45.5" with a count of
    // 1.
    if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos) {
        const auto parts = std::count(text.begin(), text.end(), ',') + 1;
        throw fail(format("expected 2 values separated by a comma, got {}", parts));
    }
    const std::string_view parts[2] = {text.substr(0, comma), text.substr(comma + 1)};
    double values[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        const auto value = parse_number(parts[i]);
        if (!value) throw fail(format("could not convert string to float: '{}'", parts[i]));
        values[i] = *value;
    }
    return GeoPoint(values[0], values[1]);
}

void GeoPoint::fromJson(const Json& array) {
    if (!array.is_array()) {
        throw ValueError(format("GeoPoint: point must be an array [latitude, longitude], not {}", array.dump()));
    }
    // Entries past the second are ignored. With a one-entry array on a fresh point, longitude
    // stays 0, so [45.5] gives a point that valid() rejects.
    if (array.size() > 0) latitude = coordinate(array[0]);
    if (array.size() > 1) longitude = coordinate(array[1]);
}

Json GeoPoint::toJson() const {
    const auto value = [](double c) { return is_null_coordinate(c) ? Json(nullptr) : Json(c); };
    return Json::array({value(latitude), value(longitude)});
}

bool GeoPoint::withinCircle(const GeoPoint& point, double radius_deg) const {
    const double dx = point.longitude - longitude;
    const double dy = point.latitude - latitude;
    // Comparing squares avoids a square root, and a NaN on either side makes the test false.
    return radius_deg * radius_deg >= dx * dx + dy * dy;
}

// Projects a second point at the given distance and bearing, then measures the gap in plain
// degrees, the space withinCircle works in. At latitude 60, 1000 m along bearing 90 gives about
// 0.018 degrees, while along bearing 0 it gives about 0.009.
double GeoPoint::meters_to_degrees(double meters, double bearing_angle) const {
    const double d = meters / 1000;
    const double r = EARTH_RADIUS_KM;
    const double theta = radians(bearing_angle);
    const double lat2 = latitude + degrees(d / r * std::cos(theta));
    // The cosine uses the projected latitude, so lat2 must be computed first.
    const double lon2 = longitude + degrees(d * std::sin(theta) / (r * std::cos(radians(lat2))));
    const double d_lat = latitude - lat2;
    const double d_lon = longitude - lon2;
    return std::sqrt(d_lat * d_lat + d_lon * d_lon);
}

std::string GeoPoint::text() const {
    const auto part = [](double c) { return is_null_coordinate(c) ? std::string("None") : number_text(c); };
    return part(latitude) + "," + part(longitude);
}

void Region::fromJson(const Json& object) {
    if (!object.is_object()) throw ValueError(format("Region: not an object: {}", object.dump()));
    if (const auto it = object.find("name"); it != object.end()) {
        if (!it->is_string()) throw ValueError(format("Region: name must be text, not {}", it->dump()));
        name = it->get<std::string>();
    }
    if (const auto it = object.find("points"); it != object.end() && !it->is_null()) {
        if (!it->is_array()) throw ValueError(format("Region: points must be a list, not {}", it->dump()));
        // Counts the points already held, since the loop appends to them. A bad element raises
        // partway through and leaves the name and the points read before it in place.
        points.reserve(points.size() + it->size());
        for (const auto& element : *it) {
            GeoPoint point;
            point.fromJson(element);
            points.push_back(point);
        }
    }
}

Json Region::toJson() const {
    Json list = Json::array();
    for (const auto& p : points) list.push_back(p.toJson());
    Json out = Json::object();
    out["name"] = name;
    out["points"] = std::move(list);
    return out;
}

// Counts the edges crossed by a ray running from the point towards greater longitude; an odd count
// means inside. For a square from 0,0 to 2,2 and the point 1,1, only the edge at longitude 2
// toggles the flag, so the result is true.
bool Region::withinRegion(const std::optional<GeoPoint>& point) const {
    const std::size_t n = points.size();
    if (!point || n == 0) return false;
    const double x = point->longitude;
    const double y = point->latitude;
    bool inside = false;
    double x1 = points[0].longitude;
    double y1 = points[0].latitude;
    // Step 0 pairs vertex 0 with itself and can never count, so the walk starts at step 1;
    // step n closes the polygon back to vertex 0.
    for (std::size_t i = 1; i <= n; ++i) {
        const GeoPoint& current = points[i % n];
        const double x2 = current.longitude;
        const double y2 = current.latitude;
        // The strict lower and inclusive upper bounds keep a ray through a vertex from counting
        // both an edge that ends there from below and one that starts there going up. A NaN
        // coordinate in the point fails these comparisons, so it never toggles the flag.
        if (y > std::min(y1, y2) && y <= std::max(y1, y2) && x <= std::max(x1, x2)) {
            // y1 == y2 cannot pass the bounds above, so the crossing is always defined here.
            double xints = x1;
            if (y1 != y2) xints = (y - y1) * (x2 - x1) / (y2 - y1) + x1;
            // For a vertical edge the bound above has already placed the point at or left of it,
            // so no crossing position is needed.
            if (x1 == x2 || x <= xints) inside = !inside;
        }
        x1 = x2;
        y1 = y2;
    }
    return inside;
}

}  // namespace velmor
