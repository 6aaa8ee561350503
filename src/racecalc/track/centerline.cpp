/*
 * Turns a sparse outline of geographic vertices into an evenly spaced, smoothed line with heading
 * and curvature, and derives sector gates and nearest positions from it. Densifying projects to
 * local metres, thins, fits a spline, resamples by arc length, smooths, differentiates and
 * converts back to degrees; each stage relies on what the one before it produced. The gate
 * generators and the position lookup take the finished samples as input, and no state is kept
 * between calls. A circuit wraps indexes round the lap where a stage clamps them to its ends, so
 * the gate generators must be told the same kind of track the line was built as.
 */
#include "racecalc/track/centerline.h"

#include "core/mathutil.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace velmor {
namespace {

// Fine samples lie about 0.1 m apart, close enough for the later resampling to join them with
// straight chords.
constexpr double SPLINE_SAMPLES_PER_M = 10.0;
constexpr double CENTRIPETAL_ALPHA = 0.5;
// A circuit's last vertex this close to its first one closes the loop and is dropped.
constexpr double CLOSING_VERTEX_M = 1e-6;
// Knot step of two coincident control points (a stage's repeated end points).
constexpr double ZERO_KNOT_STEP = 1e-6;
// Spacing floor of the length limit.
constexpr double MIN_LIMIT_SPACING_M = 1e-6;
// The denominator is the cube of the distance moved per sample, about 0.125 at 0.5 m spacing. At
// or below this floor the curvature is reported as 0 instead of dividing by almost nothing.
constexpr double MIN_CURVATURE_DENOMINATOR = 1e-9;
// Half-widths beyond this are all the same to a smoothing over a real line; the cap keeps the
// sample count in range.
constexpr double MAX_WINDOW_SAMPLES = 1 << 24;

using Xy = LocalProjection::Xy;

double dist(const Xy& a, const Xy& b) { return std::hypot(b.x - a.x, b.y - a.y); }
// Squared distance orders points the same way as distance does, so the nearest-point searches skip
// the square root.
double dist2(const Xy& a, const Xy& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    return dx * dx + dy * dy;
}

// The value rounded to `decimals` places, correctly rounded from its exact binary value (ties
// to even), as the dictionary forms write it.
double round_decimals(double value, int decimals) {
    if (!std::isfinite(value)) return value;
    // The longest finite double has 309 digits before the point; with a sign, the point and the at
    // most 6 decimals asked for here, that fits.
    char buf[400];
    const auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (end.ec != std::errc()) return value;
    double out = value;
    std::from_chars(buf, end.ptr, out);
    return out;
}

// The remainder in C++ keeps the sign of i, so a negative one is lifted by n: for n = 5, -1 gives
// 4 and 7 gives 2. n must not be 0.
std::size_t wrap_index(long long i, std::size_t n) {
    const long long m = static_cast<long long>(n);
    const long long r = i % m;
    return static_cast<std::size_t>(r < 0 ? r + m : r);
}

// n must be at least 1, because std::clamp requires an upper bound that is not below the lower
// one.
std::size_t clamp_index(long long i, std::size_t n) {
    return static_cast<std::size_t>(std::clamp<long long>(i, 0, static_cast<long long>(n) - 1));
}

// The half-width in samples of a smoothing window in metres: round half to even, at least 1.
long long window_samples(double window_m, double spacing) {
    const double w = std::nearbyint(window_m / spacing);
    // The negated test also catches NaN, which must not reach the integer cast. An infinite
    // quotient from a zero spacing passes here and is cut by the cap.
    if (!(w >= 1)) return 1;
    return static_cast<long long>(std::min(w, MAX_WINDOW_SAMPLES));
}

// Gaussian smoothing of half-width `window` samples (sigma = max(1, window / 2.5)), the
// sequence continued cyclically or by repeating its end values.
std::vector<double> gaussian_smooth(const std::vector<double>& v, long long window, bool cyclic) {
    const std::size_t n = v.size();
    if (n == 0) return {};
    const long long r = std::max(1LL, window);
    // The window ends 2.5 sigma from its centre, where the weight has fallen to about 4% of the
    // peak. A half-width of 12 samples gives sigma 4.8.
    const double sigma = std::max(1.0, static_cast<double>(r) / 2.5);
    std::vector<double> weights(static_cast<std::size_t>(2 * r + 1));
    double sum = 0;
    for (long long j = -r; j <= r; ++j) {
        const double q = static_cast<double>(j) / sigma;
        const double w = std::exp(-0.5 * q * q);
        weights[static_cast<std::size_t>(j + r)] = w;
        sum += w;
    }
    // Weights that sum to 1 leave a constant sequence unchanged; without this step smoothed
    // coordinates would be scaled away from their place.
    for (double& w : weights) w /= sum;

    // With r extra values on both sides, padded[i + r] is v[i] and the inner loop needs no bounds
    // test. A window longer than the sequence still works, since the index helpers accept offsets
    // beyond one length.
    std::vector<double> padded(n + 2 * static_cast<std::size_t>(r));
    for (std::size_t k = 0; k < padded.size(); ++k) {
        const long long i = static_cast<long long>(k) - r;
        padded[k] = v[cyclic ? wrap_index(i, n) : clamp_index(i, n)];
    }
    std::vector<double> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        double acc = 0;
        for (std::size_t j = 0; j < weights.size(); ++j) acc += weights[j] * padded[i + j];
        out[i] = acc;
    }
    return out;
}

// First differences: forward at the first sample, backward at the last, central inside.
std::vector<double> gradient(const std::vector<double>& v) {
    const std::size_t n = v.size();
    std::vector<double> g(n, 0.0);
    if (n < 2) return g;
    g[0] = v[1] - v[0];
    g[n - 1] = v[n - 1] - v[n - 2];
    for (std::size_t i = 1; i + 1 < n; ++i) g[i] = (v[i + 1] - v[i - 1]) / 2;
    return g;
}

// Advances the knot by the square root of the chord, so a 16 m chord adds 4. Coincident points
// still advance a little, because lerp divides by knot differences and would otherwise divide by
// zero.
double knot(double t, const Xy& a, const Xy& b) {
    const double d = dist(a, b);
    return t + (d > 0 ? std::pow(d, CENTRIPETAL_ALPHA) : ZERO_KNOT_STEP);
}

// t may lie outside ta..tb, in which case this extrapolates; the spline's outer pairs depend on
// that. ta and tb must differ.
Xy lerp(const Xy& a, const Xy& b, double ta, double tb, double t) {
    const double wa = (tb - t) / (tb - ta), wb = (t - ta) / (tb - ta);
    return {wa * a.x + wb * b.x, wa * a.y + wb * b.y};
}

// The Barry-Goldman pyramid of a Catmull-Rom segment at parameter t.
Xy catmull_rom(const Xy& p0, const Xy& p1, const Xy& p2, const Xy& p3, double t0, double t1, double t2,
               double t3, double t) {
    // At t = t1 the result is p1 and at t = t2 it is p2, so the curve passes through the vertices;
    // p0 and p3 only shape the bend between them.
    const Xy a1 = lerp(p0, p1, t0, t1, t);
    const Xy a2 = lerp(p1, p2, t1, t2, t);
    const Xy a3 = lerp(p2, p3, t2, t3, t);
    const Xy b1 = lerp(a1, a2, t0, t2, t);
    const Xy b2 = lerp(a2, a3, t1, t3, t);
    return lerp(b1, b2, t1, t2, t);
}

// The sample whose s is nearest to target (s ascending; the first one on ties).
std::size_t nearest_sample(const std::vector<double>& s, double target) {
    // s must not be empty. The binary search leaves two candidates, the first sample not below the
    // target and the one before it: for 0, 0.5, 1 and target 0.75 both are 0.25 away and the
    // earlier one, 0.5, wins.
    const std::size_t n = s.size();
    std::size_t i = static_cast<std::size_t>(std::lower_bound(s.begin(), s.end(), target) - s.begin());
    if (i == n) {
        i = n - 1;
    } else if (i > 0 && target - s[i - 1] <= s[i] - target) {
        i = i - 1;
    }
    while (i > 0 && s[i - 1] == s[i]) --i;
    return i;
}

std::vector<double> arc_lengths(const std::vector<DensePoint>& dense) {
    std::vector<double> s;
    s.reserve(dense.size());
    for (const auto& p : dense) s.push_back(p.s);
    return s;
}

// The lap length of a dense line of at least 2 samples: a circuit adds its closing step.
double lap_length(const std::vector<double>& s, bool is_circuit) {
    // The dense circuit holds no sample that repeats its origin, so the last step stands in for
    // the closing one: samples 0 to 999.5 in steps of 0.5 make a lap of 1000.
    const std::size_t n = s.size();
    return is_circuit ? s[n - 1] + (s[n - 1] - s[n - 2]) : s[n - 1];
}

SectorPoint gate_at(const std::vector<DensePoint>& dense, std::size_t i) {
    return {dense[i].lat, dense[i].lon, dense[i].s};
}

// Inclusive sample indexes; a run or complex whose end lies before its start wraps round s = 0.
struct Span {
    // In a line of 1000 samples, start 980 and end 12 cover 980 to 999 and then 0 to 12.
    std::size_t start;
    std::size_t end;
    bool wraps() const { return end < start; }
};

}  // namespace

Json DensePoint::as_dict() const {
    Json d = Json::object();
    d["s"] = round_decimals(s, 3);
    // Coordinates go out unrounded: rounding degrees to three decimals, as s is, could shift a
    // point by some 50 m.
    d["lat"] = lat;
    d["lon"] = lon;
    d["heading"] = round_decimals(heading, 5);
    d["curvature"] = round_decimals(curvature, 6);
    return d;
}

Json SectorPoint::as_dict() const {
    Json d = Json::object();
    d["lat"] = lat;
    d["lon"] = lon;
    d["s"] = round_decimals(s, 3);
    return d;
}

LocalProjection::LocalProjection(const std::vector<GeoPoint>& points) {
    if (points.empty()) {
        // The scales are needed even without points, since to_geo divides by them and they start
        // at 0.
        set_scale();
        return;
    }
    double lat_sum = 0, lon_min = points.front().longitude, lon_max = lon_min;
    for (const auto& p : points) {
        lat_sum += p.latitude;
        lon_min = std::min(lon_min, p.longitude);
        lon_max = std::max(lon_max, p.longitude);
    }
    // Points on both sides of the antimeridian: average them on 0..360 so that the mean lies
    // among them rather than on the far side of the earth.
    const bool across = lon_max - lon_min > 180;
    // Longitudes 179.5 and -178.5 become 179.5 and 181.5 with mean 180.5, which is then brought
    // back to -179.5. A plain mean would have given 0.5.
    double lon_sum = 0;
    for (const auto& p : points) lon_sum += across && p.longitude < 0 ? p.longitude + 360 : p.longitude;
    const auto count = static_cast<double>(points.size());
    lat0_ = lat_sum / count;
    lon0_ = lon_sum / count;
    if (lon0_ > 180) lon0_ -= 360;
    set_scale();
}

LocalProjection::LocalProjection(double lat0, double lon0) : lat0_(lat0), lon0_(lon0) { set_scale(); }

// Must run after lat0_ has its final value. The metres per degree depend on latitude: at 45
// degrees they are about 111132 north and 78847 east.
void LocalProjection::set_scale() {
    const double phi = lat0_ * std::numbers::pi / 180;
    m_per_deg_lat_ = 111132.954 - 559.822 * std::cos(2 * phi) + 1.175 * std::cos(4 * phi);
    m_per_deg_lon_ = 111412.84 * std::cos(phi) - 93.5 * std::cos(3 * phi);
}

LocalProjection::Xy LocalProjection::to_local(double lat, double lon) const {
    double d_lon = lon - lon0_;
    // Takes the short way round: from reference 179.5 to longitude -179.5 the difference -359
    // becomes 1 degree east.
    if (d_lon > 180 || d_lon < -180) d_lon = std::remainder(d_lon, 360.0);
    return {d_lon * m_per_deg_lon_, (lat - lat0_) * m_per_deg_lat_};
}

GeoPoint LocalProjection::to_geo(double x, double y) const {
    double lon = lon0_ + x / m_per_deg_lon_;
    if (lon > 180 || lon < -180) lon = std::remainder(lon, 360.0);
    return GeoPoint(lat0_ + y / m_per_deg_lat_, lon);
}

std::vector<DensePoint> densify_centerline(const std::vector<GeoPoint>& centerline,
                                           const std::optional<GeoPoint>& start_finish,
                                           const std::optional<GeoPoint>& finish, double spacing_m) {
    // A NaN spacing has to be refused here, because the length limit further down compares false
    // on NaN and would let it through.
    if (centerline.size() < 3 || std::isnan(spacing_m)) return {};
    const bool circuit = !finish.has_value();
    const LocalProjection proj(centerline);

    // Thin: vertices closer than MIN_INPUT_SPACING_M to the last one kept add nothing but
    // noise to the spline. (A vertex without coordinates makes every distance NaN, so nothing
    // after the first is kept.)
    std::vector<Xy> v;
    v.reserve(centerline.size());
    for (const auto& p : centerline) {
        // Distance is measured from the last vertex kept, not from the previous input, so points
        // 1.5 m apart on a straight keep every second one instead of all being dropped.
        const Xy q = proj.to_local(p);
        if (v.empty() || dist(v.back(), q) >= MIN_INPUT_SPACING_M) v.push_back(q);
    }
    if (v.size() < 3) return {};

    if (circuit) {
        // This has to come before the rotation, which would move the repeated vertex away from the
        // end where it can be recognised.
        if (dist(v.back(), v.front()) <= CLOSING_VERTEX_M) v.pop_back();
        // A loop needs 3 vertices as much as a line does: the closing vertex is no vertex.
        if (v.size() < 3) return {};
        if (start_finish) {
            const Xy target = proj.to_local(*start_finish);
            std::size_t nearest = 0;
            double nearest_d2 = dist2(v[0], target);
            for (std::size_t i = 1; i < v.size(); ++i) {
                const double d2 = dist2(v[i], target);
                if (d2 < nearest_d2) {
                    nearest_d2 = d2;
                    nearest = i;
                }
            }
            // Rotating keeps the driving order: with vertex 2 of five nearest, the loop becomes 2,
            // 3, 4, 0, 1.
            std::rotate(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(nearest), v.end());
        }
    }

    const std::size_t n = v.size();
    double approx_length = 0;
    for (std::size_t i = 1; i < n; ++i) approx_length += dist(v[i - 1], v[i]);
    if (circuit) approx_length += dist(v[n - 1], v[0]);
    // Tested on the straight-line length before the large buffers are filled. At 0.5 m spacing the
    // limit is 100 km. A zero or negative spacing counts as the floor value and so exceeds the
    // limit, as the thinned line is at least 4 m long.
    if (approx_length / std::max(spacing_m, MIN_LIMIT_SPACING_M) > MAX_DENSE_POINTS) return {};

    // Centripetal Catmull-Rom spline through the vertices: one segment per vertex of a circuit
    // (control points cyclic), one fewer for a stage (control indexes clamped to the ends).
    auto control = [&](long long i) -> const Xy& { return v[circuit ? wrap_index(i, n) : clamp_index(i, n)]; };
    std::vector<Xy> fine;
    fine.reserve(static_cast<std::size_t>(approx_length * SPLINE_SAMPLES_PER_M) + 2 * n + 2);
    const std::size_t segments = circuit ? n : n - 1;
    for (std::size_t seg = 0; seg < segments; ++seg) {
        const auto i = static_cast<long long>(seg);
        const Xy& p0 = control(i - 1);
        const Xy& p1 = control(i);
        const Xy& p2 = control(i + 1);
        const Xy& p3 = control(i + 2);
        const double t0 = 0;
        const double t1 = knot(t0, p0, p1);
        const double t2 = knot(t1, p1, p2);
        const double t3 = knot(t2, p2, p3);
        const auto count = std::max(2LL, static_cast<long long>(std::ceil(dist(p1, p2) * SPLINE_SAMPLES_PER_M)));
        // k stops short of count, so the segment's end point is left to the next segment as its
        // start and no point appears twice. The very last end point is added after the loop.
        for (long long k = 0; k < count; ++k) {
            const double t = t1 + (t2 - t1) * static_cast<double>(k) / static_cast<double>(count);
            fine.push_back(catmull_rom(p0, p1, p2, p3, t0, t1, t2, t3, t));
        }
    }
    fine.push_back(circuit ? fine.front() : v.back());

    std::vector<double> cum(fine.size(), 0.0);
    for (std::size_t j = 1; j < fine.size(); ++j) cum[j] = cum[j - 1] + dist(fine[j - 1], fine[j]);
    const double total = cum.back();
    // The negated test refuses a NaN length together with zero.
    if (!(total > 0) || !std::isfinite(total)) return {};

    // Uniform resampling by linear interpolation over the fine arc lengths.
    const auto count = static_cast<std::size_t>(std::max(2.0, std::floor(total / spacing_m) + 1));
    std::vector<double> s(count), xs(count), ys(count);
    // The real step stretches slightly beyond spacing_m so that the samples end exactly on the
    // total: 1000.3 m at 0.5 m gives 2001 samples and 2000 steps of 0.50015 m.
    const double step = total / static_cast<double>(count - 1);
    const std::size_t last = fine.size() - 1;
    // Targets rise with k, so j only moves forward and the whole resampling is a single sweep. The
    // loop bound keeps j + 1 a valid index.
    std::size_t j = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const double sk = k + 1 == count ? total : static_cast<double>(k) * step;
        while (j + 1 < last && cum[j + 1] <= sk) ++j;
        const double seg = cum[j + 1] - cum[j];
        s[k] = sk;
        if (seg <= 0) {
            xs[k] = fine[j + 1].x;
            ys[k] = fine[j + 1].y;
        } else {
            const double t = (sk - cum[j]) / seg;
            xs[k] = fine[j].x + t * (fine[j + 1].x - fine[j].x);
            ys[k] = fine[j].y + t * (fine[j + 1].y - fine[j].y);
        }
    }
    if (circuit) {  // the last sample repeats the first
        s.pop_back();
        xs.pop_back();
        ys.pop_back();
    }

    // Smoothing comes before differentiation because second differences amplify small position
    // noise. s is not recomputed afterwards: it remains the arc length along the unsmoothed
    // spline.
    const long long window = window_samples(PATH_SMOOTH_WINDOW_M, spacing_m);
    xs = gaussian_smooth(xs, window, circuit);
    ys = gaussian_smooth(ys, window, circuit);

    const std::size_t m = xs.size();
    std::vector<double> dx(m), dy(m), ddx(m), ddy(m);
    if (circuit) {
        // Neighbours are taken across the seam, so heading and curvature at s = 0 come from the
        // same central formula as elsewhere.
        for (std::size_t i = 0; i < m; ++i) {
            const std::size_t prev = (i + m - 1) % m, next = (i + 1) % m;
            dx[i] = (xs[next] - xs[prev]) / 2;
            dy[i] = (ys[next] - ys[prev]) / 2;
            ddx[i] = xs[next] - 2 * xs[i] + xs[prev];
            ddy[i] = ys[next] - 2 * ys[i] + ys[prev];
        }
    } else {
        dx = gradient(xs);
        dy = gradient(ys);
        ddx = gradient(dx);
        ddy = gradient(dy);
    }

    std::vector<DensePoint> out;
    out.reserve(m);
    for (std::size_t i = 0; i < m; ++i) {
        double heading = std::atan2(dy[i], dx[i]);
        // The differences are per sample, not per metre. That is harmless here: numerator and
        // denominator both scale with the cube of the step, so the ratio is in 1/m, 0.01 on a
        // left-hand arc of 100 m radius.
        const double den = std::pow(dx[i] * dx[i] + dy[i] * dy[i], 1.5);
        double curvature = den > MIN_CURVATURE_DENOMINATOR ? (dx[i] * ddy[i] - dy[i] * ddx[i]) / den : 0.0;
        if (!std::isfinite(heading)) heading = 0;
        if (!std::isfinite(curvature)) curvature = 0;
        const GeoPoint p = proj.to_geo(xs[i], ys[i]);
        out.push_back({s[i], p.latitude, p.longitude, heading, curvature});
    }
    return out;
}

std::vector<SectorPoint> generate_sector_points_corners(const std::vector<DensePoint>& dense, bool is_circuit,
                                                        const CornerSettings& settings) {
    const std::size_t n = dense.size();
    if (n < 10) return {};
    const std::vector<double> s = arc_lengths(dense);
    const double lap = lap_length(s, is_circuit);
    std::vector<double> steps(n - 1);
    for (std::size_t i = 1; i < n; ++i) steps[i - 1] = s[i] - s[i - 1];
    double spacing = median(steps);
    // A zero spacing would make all run lengths 0 and push the smoothing window to its cap.
    if (spacing == 0) spacing = 0.5;

    std::vector<double> kappa(n);
    // The sign is removed before smoothing; otherwise the left and right halves of a chicane would
    // cancel and look straight.
    for (std::size_t i = 0; i < n; ++i) kappa[i] = std::abs(dense[i].curvature);
    kappa = gaussian_smooth(kappa, window_samples(settings.smooth_window_m, spacing), is_circuit);

    // Schmitt trigger: enter above kappa_hi, leave below kappa_lo.
    std::vector<bool> corner(n);
    // With the default thresholds of about 0.0067 and 0.0033, the values 0.008, 0.005, 0.004,
    // 0.003 read as in, in, in, out. The gap between the two stops a curvature hovering round one
    // value from splitting a corner.
    bool inside = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (!inside && kappa[i] > settings.kappa_hi) {
            inside = true;
        } else if (inside && kappa[i] < settings.kappa_lo) {
            inside = false;
        }
        corner[i] = inside;
    }

    std::vector<Span> runs;
    for (std::size_t i = 0; i < n;) {
        if (!corner[i]) {
            ++i;
            continue;
        }
        std::size_t e = i;
        while (e + 1 < n && corner[e + 1]) ++e;
        runs.push_back({i, e});
        i = e + 1;
    }
    if (runs.empty()) return {};
    // Joins the two parts of a corner cut by s = 0, and must precede the length filter. With 1000
    // samples 0.5 m apart, runs 980 to 999 and 0 to 12 measure 9.5 m and 6 m and would both be
    // dropped at the 15 m default; joined they span 32 steps, 16 m, and stay.
    if (is_circuit && runs.size() >= 2 && corner.front() && corner.back()) {
        const Span wrapping{runs.back().start, runs.front().end};
        runs.erase(runs.begin());
        runs.back() = wrapping;
    }

    auto run_length = [&](const Span& r) {
        const double samples = r.wraps() ? static_cast<double>(n - r.start + r.end)
                                         : static_cast<double>(r.end - r.start);
        return samples * spacing;
    };
    std::erase_if(runs, [&](const Span& r) { return !(run_length(r) >= settings.min_corner_m); });
    if (runs.empty()) return {};

    std::stable_sort(runs.begin(), runs.end(), [&](const Span& a, const Span& b) { return s[a.start] < s[b.start]; });
    auto gap = [&](std::size_t from, std::size_t to) {
        // On a circuit the difference is taken modulo the lap: from 990 m to 20 m on a 1000 m lap
        // is 30 m, not -970.
        const double g = s[to] - s[from];
        return is_circuit ? pmod(g, lap) : g;
    };
    std::vector<Span> complexes{runs.front()};
    for (std::size_t k = 1; k < runs.size(); ++k) {
        // Extending only the end lets a chain of close corners grow into one complex. If the added
        // run wraps round s = 0, the complex takes over its end and wraps too.
        if (gap(complexes.back().end, runs[k].start) < settings.min_gap_m) {
            complexes.back().end = runs[k].end;
        } else {
            complexes.push_back(runs[k]);
        }
    }
    if (is_circuit && complexes.size() >= 2 &&
        gap(complexes.back().end, complexes.front().start) < settings.min_gap_m) {
        // The joined complex starts late in the lap and ends early in it, so wraps() holds for it;
        // the choice of straights below relies on that.
        const Span joined{complexes.back().start, complexes.front().end};
        complexes.pop_back();
        complexes.front() = joined;
    }

    struct Straight {
        // exit is the s where the corner behind ends, entry the s where the next one begins.
        double exit;
        double entry;
    };
    std::vector<Straight> straights;
    if (!is_circuit) straights.push_back({0.0, s[complexes.front().start]});
    for (std::size_t k = 0; k + 1 < complexes.size(); ++k)
        straights.push_back({s[complexes[k].end], s[complexes[k + 1].start]});
    if (!is_circuit) {
        straights.push_back({s[complexes.back().end], lap});
    } else if (std::any_of(complexes.begin(), complexes.end(), [](const Span& c) { return c.wraps(); })) {
        // The straight from the last complex round to the first holds the start/finish line
        // and gets no gate, unless s = 0 lies inside a complex: then it is a straight like any
        // other.
        straights.push_back({s[complexes.back().end], s[complexes.front().start]});
    }

    std::vector<SectorPoint> gates;
    for (const auto& st : straights) {
        const double length = is_circuit ? pmod(st.entry - st.exit, lap) : st.entry - st.exit;
        if (!(length >= settings.min_straight_m)) continue;
        // A straight from 200 m to 320 m is 120 m long, so its gate goes to the sample nearest 260
        // m.
        double middle = st.exit + length / 2;
        if (is_circuit) middle = pmod(middle, lap);
        gates.push_back(gate_at(dense, nearest_sample(s, middle)));
    }
    // Needed when the last complex wraps: the straight after it was appended last but lies near
    // the start of the lap.
    std::stable_sort(gates.begin(), gates.end(), [](const SectorPoint& a, const SectorPoint& b) { return a.s < b.s; });
    return gates;
}

std::vector<SectorPoint> generate_sector_points_equidistant(const std::vector<DensePoint>& dense, int sectors,
                                                            bool is_circuit) {
    if (sectors < 2 || dense.size() < 2) return {};
    const std::vector<double> s = arc_lengths(dense);
    const double lap = lap_length(s, is_circuit);
    std::vector<SectorPoint> gates;
    gates.reserve(static_cast<std::size_t>(sectors - 1));
    // A 3000 m lap in 3 sectors puts gates near 1000 m and 2000 m. The product lap * k is formed
    // first and in floating point, so k / sectors is never an integer division.
    for (int k = 1; k < sectors; ++k)
        gates.push_back(gate_at(dense, nearest_sample(s, lap * k / sectors)));
    return gates;
}

CenterlinePosition project_to_centerline(const std::vector<DensePoint>& dense, double lat, double lon) {
    if (dense.empty() || GeoPoint::is_null_coordinate(lat) || GeoPoint::is_null_coordinate(lon)) return {};
    std::vector<GeoPoint> points;
    points.reserve(dense.size() + 1);
    for (const auto& p : dense) points.emplace_back(p.lat, p.lon);
    // The position joins the points that set the projection's centre, so one lying across the
    // antimeridian from the line is still handled as a neighbour. It comes last, which keeps
    // points[i] matched to dense[i].
    points.emplace_back(lat, lon);
    const LocalProjection proj(points);
    const Xy q = proj.to_local(lat, lon);
    std::size_t nearest = 0;
    double nearest_d2 = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < dense.size(); ++i) {
        const double d2 = dist2(proj.to_local(points[i]), q);
        if (i == 0 || d2 < nearest_d2) {
            nearest_d2 = d2;
            nearest = i;
        }
    }
    // The distance is to a sample, not to the chord between samples: a position on the line midway
    // between two samples 0.5 m apart reports 0.25 m.
    return {dense[nearest].s, std::sqrt(nearest_d2)};
}

}  // namespace velmor
