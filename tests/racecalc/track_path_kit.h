#pragma once
// Synthetic tracks in tests: positions in metres on a local plane, and paths driven piece by
// piece (straights and arcs) on it.

#include "racecalc/geo/geo_point.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <utility>
#include <vector>

namespace velmor::testing {

// Positions in metres east (x) and north (y) of an origin, with the local scale of the
// ellipsoid, the longitude brought back into [-180, 180].
struct Plane {
    double lat0 = 45.0;
    double lon0 = -122.0;

    double m_lat() const {
        const double phi = lat0 * std::numbers::pi / 180;
        return 111132.954 - 559.822 * std::cos(2 * phi) + 1.175 * std::cos(4 * phi);
    }
    double m_lon() const {
        const double phi = lat0 * std::numbers::pi / 180;
        return 111412.84 * std::cos(phi) - 93.5 * std::cos(3 * phi);
    }
    GeoPoint at(double x, double y) const {
        double lon = lon0 + x / m_lon();
        if (lon > 180) lon -= 360;
        if (lon < -180) lon += 360;
        return GeoPoint(lat0 + y / m_lat(), lon);
    }
    // Metres between two positions (short way round in longitude).
    double distance(double lat_a, double lon_a, double lat_b, double lon_b) const {
        double d_lon = lon_b - lon_a;
        if (d_lon > 180) d_lon -= 360;
        if (d_lon < -180) d_lon += 360;
        return std::hypot(d_lon * m_lon(), (lat_b - lat_a) * m_lat());
    }
    // The same for a point with `lat` and `lon` and a GeoPoint.
    template <class P>
    double distance(const P& p, const GeoPoint& q) const {
        return distance(p.lat, p.lon, q.latitude, q.longitude);
    }
};

// A path driven piece by piece, a point every `step` metres or less, the start included.
class Path {
public:
    explicit Path(double step = 10, double heading = 0) : step_(step), heading_(heading) { xy_.push_back({0, 0}); }

    Path& straight(double length) {
        const int n = std::max(1, int(std::ceil(length / step_)));
        const double x0 = x(), y0 = y();
        for (int k = 1; k <= n; ++k)
            xy_.push_back({x0 + std::cos(heading_) * length * k / n, y0 + std::sin(heading_) * length * k / n});
        length_ += length;
        return *this;
    }
    // A turn of `sweep` radians, to the left (anticlockwise) or to the right.
    Path& arc(double radius, double sweep, bool left) {
        const double side = left ? 1 : -1;
        const double cx = x() - side * radius * std::sin(heading_), cy = y() + side * radius * std::cos(heading_);
        const double a0 = std::atan2(y() - cy, x() - cx);
        const int n = std::max(1, int(std::ceil(radius * sweep / step_)));
        for (int k = 1; k <= n; ++k) {
            const double a = a0 + side * sweep * k / n;
            xy_.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
        }
        heading_ += side * sweep;
        length_ += radius * sweep;
        return *this;
    }

    double x() const { return xy_.back().first; }
    double y() const { return xy_.back().second; }
    double length() const { return length_; }
    // The points on the plane; a closed path may leave out its last point, which repeats the
    // first.
    std::vector<GeoPoint> points(const Plane& plane = {}, bool drop_last = false) const {
        std::vector<GeoPoint> out;
        for (std::size_t i = 0; i + (drop_last ? 1 : 0) < xy_.size(); ++i)
            out.push_back(plane.at(xy_[i].first, xy_[i].second));
        return out;
    }
    const std::vector<std::pair<double, double>>& xy() const { return xy_; }

private:
    double step_;
    double heading_;
    double length_ = 0;
    std::vector<std::pair<double, double>> xy_;
};

}  // namespace velmor::testing
