#pragma once
// The picture of one heat chart band, apart from drawing: every stride-th sample of a lap's
// channel coloured by its value, laid along the lap's x (time or distance) as columns of one
// colour each, and the x of each drawn sample for the cursor.
//
// The samples are laid on a strip of STRIP_COLUMNS x ZOOM virtual columns: each sample's
// colour covers the columns from the previous sample's x to its own (cut to whole columns),
// the rest of the scale is black; every ZOOM-th virtual column is one column of the picture.

#include "core/channels.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace velmor::gauges {

using HeatRgb = std::array<std::uint8_t, 3>;

struct HeatBandPicture {
    static constexpr int MAX_SAMPLES = 2000;
    static constexpr int ZOOM = 10;
    // How many indexes below its own an index may find its drawn sample.
    static constexpr int LOOK_BACK = 10;

    // The drawn samples in sample order: their index and x.
    int stride = 1;
    std::vector<long long> indexes;
    std::vector<double> xs;
    double min_x_value = 0;
    double max_x_value = 0;
    double overall_max_x = 0;
    // Where the picture starts, as a share of the band's width (a lap that starts late).
    double lead = 0;
    // One colour per column; empty when the lap spans no x.
    std::vector<HeatRgb> columns;

    // The x of the drawn sample at index or else of the last drawn one before it, at most
    // LOOK_BACK or the stride back, whichever is more; none further past the drawn samples.
    std::optional<double> x_at(long long index) const;
    // The sample that reports for cursor x: the first drawn x beyond it (the last of equal
    // ones); none beyond the lap's end.
    std::optional<long long> sample_after(double x) const;
};

// The picture of values against x on min..max colours; min_suggested_x is the least right end
// of the band's own scale, shared_right the right end shared by the bands.
HeatBandPicture build_heat_band(const SampleBuffer<double>& x, const SampleBuffer<double>& values, double minval,
                                double maxval, double min_suggested_x, double shared_right);

}  // namespace velmor::gauges
