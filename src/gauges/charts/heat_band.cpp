#include "gauges/charts/heat_band.h"

#include "gauges/charts/heat_legend.h"

#include <algorithm>
#include <cmath>

namespace velmor::gauges {

std::optional<double> HeatBandPicture::x_at(long long index) const {
    if (index < 0) return std::nullopt;
    // Drawn samples are every stride-th: the last drawn at or before index, if it is within
    // LOOK_BACK (or, on a lap long enough for a wider stride, the stride) of it. A live lap's
    // newest samples are past the drawn ones until the band is built again on the next frame:
    // they take the x of the last drawn one meanwhile.
    const auto it = std::upper_bound(indexes.begin(), indexes.end(), index);
    if (it == indexes.begin()) return std::nullopt;
    const size_t k = size_t(it - indexes.begin()) - 1;
    if (index - indexes[k] > std::max<long long>(LOOK_BACK, stride)) return std::nullopt;
    return xs[k];
}

std::optional<long long> HeatBandPicture::sample_after(double x) const {
    const auto it = std::upper_bound(xs.begin(), xs.end(), x);
    if (it == xs.end()) return std::nullopt;
    size_t p = size_t(it - xs.begin());
    while (p + 1 < xs.size() && xs[p + 1] == xs[p]) ++p;
    return indexes[p];
}

HeatBandPicture build_heat_band(const SampleBuffer<double>& x, const SampleBuffer<double>& values, double minval,
                                double maxval, double min_suggested_x, double shared_right) {
    HeatBandPicture pic;
    const size_t n = values.size();
    const double r = n > 0 ? double(x.size()) / double(n) : 1.0;
    pic.stride = std::max(1, int(n / HeatBandPicture::MAX_SAMPLES));
    std::vector<HeatRgb> colors;
    double lo = INFINITY, hi = -INFINITY;
    for (size_t i = 0; i < n; i += size_t(pic.stride)) {
        const auto xi = size_t(std::floor(double(i) * r));
        if (xi >= x.size()) break;
        const double xv = x[xi];
        if (!std::isfinite(xv)) continue;
        pic.indexes.push_back((long long)i);
        pic.xs.push_back(xv);
        const auto b = HeatLegend::bytes_of(values[i], minval, maxval);
        colors.push_back({std::uint8_t(b[0]), std::uint8_t(b[1]), std::uint8_t(b[2])});
        lo = std::min(lo, xv);
        hi = std::max(hi, xv);
    }
    if (pic.xs.empty()) lo = hi = 0;
    pic.min_x_value = lo;
    pic.max_x_value = std::max(min_suggested_x, hi);
    pic.overall_max_x = std::max(shared_right, pic.max_x_value);
    pic.lead = pic.overall_max_x > 0 ? std::clamp(pic.min_x_value / pic.overall_max_x, 0.0, 1.0) : 0.0;
    const double span = pic.overall_max_x - pic.min_x_value;
    if (!(span > 0) || pic.xs.empty()) return pic;

    // Virtual columns [at, at + count) take a colour; the picture keeps each ZOOM-th.
    const long long W = (long long)HeatBandPicture::MAX_SAMPLES * HeatBandPicture::ZOOM;
    const long long Z = HeatBandPicture::ZOOM;
    pic.columns.reserve(size_t(HeatBandPicture::MAX_SAMPLES) + 1);
    long long at = 0;
    const auto lay = [&](long long count, const HeatRgb& c) {
        if (count <= 0) return;
        // Picture columns j with j * Z in [at, at + count).
        for (long long j = (at + Z - 1) / Z; j * Z < at + count; ++j) pic.columns.push_back(c);
        at += count;
    };
    double q_prev = 0;
    for (size_t k = 0; k < pic.xs.size(); ++k) {
        const double q = (pic.xs[k] - pic.min_x_value) / span;
        lay((long long)std::floor(double(W) * (q - q_prev)), colors[k]);
        q_prev = q;
    }
    lay((long long)std::floor(double(W) * (1 - q_prev)), HeatRgb{0, 0, 0});
    return pic;
}

}  // namespace velmor::gauges
