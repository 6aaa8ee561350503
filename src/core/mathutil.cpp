#include "core/mathutil.h"

#include "core/text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmor {

double pmod(double a, double m) {
    const double r = std::fmod(a, m);
    return r < 0 ? r + m : r;
}

double median(std::vector<double> values) {
    if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::vector<double> ema_filter(const std::vector<double>& y, double alpha) {
    std::vector<double> out;
    ema_filter_into(y, alpha, out);
    return out;
}

void ema_filter_into(const std::vector<double>& y, double alpha, std::vector<double>& out) {
    const double n = 1.0 / std::max(alpha, MIN_ALPHA);
    out.resize(y.size());
    double total = 0.0;
    double count = 0.0;
    double mean = 0.0;
    for (size_t i = 0; i < y.size(); ++i) {
        total += y[i];
        if (count >= n) total -= mean;
        else count += 1.0;
        mean = total / count;
        out[i] = mean;
    }
}

std::optional<Histogram::Bins> Histogram::generate_histogram(const std::vector<double>& values, int bin_count) {
    if (values.empty()) return std::nullopt;
    if (bin_count < 1) throw ValueError(format("Histogram bin count must be at least 1, got {}", bin_count));

    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    min_ = *lo;
    max_ = *hi;
    const double width = (max_ - min_) / bin_count;
    bin_counts_.assign(static_cast<std::size_t>(bin_count), 0);
    bin_maxes_.resize(static_cast<std::size_t>(bin_count));
    for (int i = 0; i < bin_count; ++i) bin_maxes_[static_cast<std::size_t>(i)] = min_ + (i + 1) * width;
    for (const double v : values) ++bin_counts_[static_cast<std::size_t>(select_bin(v))];
    return bins();
}

Histogram::Bins Histogram::append_histogram(double value) {
    ++bin_counts_[static_cast<std::size_t>(select_bin(value))];
    return bins();
}

Histogram::Bins Histogram::remove_histogram(double value) {
    --bin_counts_[static_cast<std::size_t>(select_bin(value))];
    return bins();
}

int Histogram::select_bin(double value) const {
    int low = 0;
    int high = static_cast<int>(bin_maxes_.size()) - 1;
    int index = -1;  // the last bin examined
    double lower = 0.0;
    double upper = 0.0;
    while (low <= high) {
        index = (low + high) / 2;
        upper = bin_maxes_[static_cast<std::size_t>(index)];
        lower = index == 0 ? min_ : bin_maxes_[static_cast<std::size_t>(index - 1)];
        if (value >= upper) low = index + 1;
        else if (value < lower) high = index - 1;
        else return index;
    }
    // Only a value at or above the top bound leaves the search upwards from the last bin.
    if (index >= 0 && value >= upper) return index;
    if (index < 0) throw HistogramException(format("Histogram value out of range: {} min, max: {},{}", value, "None", "None"));
    throw HistogramException(format("Histogram value out of range: {} min, max: {},{}", value, lower, upper));
}

}  // namespace velmor
