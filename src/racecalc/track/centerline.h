#pragma once
// Centre-line geometry of a track: the sparse outline turned into a dense, evenly spaced and
// smoothed line with arc length, heading and curvature at every sample; sector gates derived
// from it (one in the middle of every straight between corner complexes, or at equal fractions
// of the lap); and the projection of a position onto the dense line.
//
// Pure geometry on plain sequences. The constants below and the steps of the functions form
// one algorithm version, ALGORITHM_VERSION: changing any of them makes a new version, so that
// geometry generated earlier can be recognised as stale by whoever stores it.

#include "core/json.h"
#include "racecalc/geo/geo_point.h"

#include <limits>
#include <optional>
#include <vector>

namespace velmor {

inline constexpr double DEFAULT_SPACING_M = 0.5;         // arc-length spacing of the dense line
inline constexpr int MAX_DENSE_POINTS = 200000;          // longest line: length / spacing
inline constexpr double MIN_INPUT_SPACING_M = 2.0;       // closer input vertices are dropped
inline constexpr double PATH_SMOOTH_WINDOW_M = 6.0;      // half-width of the position smoothing
inline constexpr double CORNER_SMOOTH_WINDOW_M = 20.0;   // half-width of the curvature smoothing
inline constexpr double CORNER_KAPPA_HI = 1.0 / 150.0;   // curvature that enters a corner, 1/m
inline constexpr double CORNER_KAPPA_LO = 1.0 / 300.0;   // curvature that leaves a corner, 1/m
inline constexpr double CORNER_MIN_CORNER_M = 15.0;      // shortest corner run kept
inline constexpr double CORNER_MIN_GAP_M = 40.0;         // closer corner runs form one complex
inline constexpr double CORNER_MIN_STRAIGHT_M = 50.0;    // shortest straight that gets a gate
inline constexpr int ALGORITHM_VERSION = 2;

// One sample of the dense centre line.
struct DensePoint {
    double s = 0;          // arc length from the origin, metres
    double lat = 0;        // degrees
    double lon = 0;
    double heading = 0;    // radians, counter-clockwise from east in the local plane
    double curvature = 0;  // signed, 1/m; positive turning left

    // {"s" (3 decimals), "lat", "lon", "heading" (5 decimals), "curvature" (6 decimals)}.
    Json as_dict() const;
};

// A sector gate on the dense line.
struct SectorPoint {
    double lat = 0;
    double lon = 0;
    double s = 0;

    // {"lat", "lon", "s" (3 decimals)}.
    Json as_dict() const;
};

// An equirectangular tangent plane around a reference point: x metres east, y metres north.
// Accurate to below a metre over a few kilometres. Longitudes are taken the short way round
// the reference, so a set of points across the antimeridian projects as one piece.
class LocalProjection {
public:
    // Around the mean latitude and longitude of the points (the mean longitude taken across
    // the antimeridian when the points lie on both sides of it); around (0, 0) without points.
    explicit LocalProjection(const std::vector<GeoPoint>& points);
    LocalProjection(double lat0, double lon0);

    struct Xy {
        double x = 0;
        double y = 0;
    };
    Xy to_local(double lat, double lon) const;
    Xy to_local(const GeoPoint& p) const { return to_local(p.latitude, p.longitude); }
    // Back to degrees, the longitude in [-180, 180].
    GeoPoint to_geo(double x, double y) const;

    double lat0() const { return lat0_; }
    double lon0() const { return lon0_; }
    double metres_per_degree_lat() const { return m_per_deg_lat_; }
    double metres_per_degree_lon() const { return m_per_deg_lon_; }

private:
    void set_scale();

    double lat0_ = 0;
    double lon0_ = 0;
    double m_per_deg_lat_ = 0;
    double m_per_deg_lon_ = 0;
};

// The dense centre line of an outline given in driving order. The track is a circuit (a closed
// loop) when finish is absent and a stage (first to last outline point) when it is present,
// wherever it lies. For a circuit the outline vertex nearest start_finish becomes s = 0; a stage
// ignores start_finish. Empty when the line cannot be densified: fewer than 3 vertices at least
// 2 m apart (a circuit's closing vertex on its first one does not count), a line longer than
// MAX_DENSE_POINTS spacings, a spacing that is not a number, or a vertex without coordinates.
std::vector<DensePoint> densify_centerline(const std::vector<GeoPoint>& centerline,
                                           const std::optional<GeoPoint>& start_finish,
                                           const std::optional<GeoPoint>& finish,
                                           double spacing_m = DEFAULT_SPACING_M);

struct CornerSettings {
    double smooth_window_m = CORNER_SMOOTH_WINDOW_M;
    double kappa_hi = CORNER_KAPPA_HI;
    double kappa_lo = CORNER_KAPPA_LO;
    double min_corner_m = CORNER_MIN_CORNER_M;
    double min_gap_m = CORNER_MIN_GAP_M;
    double min_straight_m = CORNER_MIN_STRAIGHT_M;
};

// One gate in the middle of every straight between corner complexes, sorted by s. A circuit
// has no gate on the straight that holds s = 0 (the start/finish line); a stage also gets gates
// on its opening and closing straights. The dense points are in order of rising s.
std::vector<SectorPoint> generate_sector_points_corners(const std::vector<DensePoint>& dense,
                                                        bool is_circuit,
                                                        const CornerSettings& settings = {});

// The n - 1 gates between n equal sectors of the lap (none for n below 2 or fewer than 2
// dense points): the samples nearest to lap length * k / n.
std::vector<SectorPoint> generate_sector_points_equidistant(const std::vector<DensePoint>& dense,
                                                            int sectors, bool is_circuit);

struct CenterlinePosition {
    double s = 0;                                              // s of the nearest sample
    double distance = std::numeric_limits<double>::infinity();  // metres to it
};

// The dense sample nearest to a position (the first one on ties). (0, +inf) for an empty line
// and for a position with a null coordinate, so that a distance limit rejects both.
CenterlinePosition project_to_centerline(const std::vector<DensePoint>& dense, double lat, double lon);

}  // namespace velmor
