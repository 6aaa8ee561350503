#pragma once
// Numeric helpers of the chart gauges: a smoothing filter and a histogram that is kept up to
// date one sample at a time over a live series.

#include "core/errors.h"

#include <optional>
#include <string>
#include <vector>

namespace velmor {

// The smallest smoothing factor ema_filter uses.
inline constexpr double MIN_ALPHA = 0.0001;

// Smooths y with a running mean whose memory grows to N = 1 / max(alpha, MIN_ALPHA) values and
// then decays exponentially: while fewer than N values have been seen each output is the mean
// of all values so far; from then on each step moves the mean by (v - mean) / c, with c the
// first whole number not below N. The result has the length of y.
// The non-negative remainder of a by a modulus m > 0.
double pmod(double a, double m);

// The median of the values (the mean of the middle two for an even count); NaN when empty.
double median(std::vector<double> values);

std::vector<double> ema_filter(const std::vector<double>& y, double alpha = 1.0);
// The same into out (its storage reused).
void ema_filter_into(const std::vector<double>& y, double alpha, std::vector<double>& out);

// A value outside every bin of a Histogram.
class HistogramException : public Error {
public:
    explicit HistogramException(const std::string& text) : Error(text) {}
    const char* kind() const noexcept override { return "HistogramException"; }
};

// Counts of values in equal-width bins between the smallest and the largest value of a series.
// Bin i covers [lower, upper) with lower the minimum for bin 0, else the upper bound of bin
// i - 1; values at or above the last upper bound count in the last bin.
//
// bin_counts() and bin_maxes() are the same two vectors for the life of the histogram: every
// operation changes them in place, so a caller may keep references to them.
class Histogram {
public:
    // References to the histogram's own counts and upper bounds.
    struct Bins {
        const std::vector<int>& bin_counts;
        const std::vector<double>& bin_maxes;
    };

    Histogram() = default;
    // The references handed out point into the object: it is neither copied nor moved.
    Histogram(const Histogram&) = delete;
    Histogram& operator=(const Histogram&) = delete;

    // Rebuilds bin_count bins from values. Empty values: nothing changes and the result is
    // empty. A bin_count below 1 raises ValueError.
    std::optional<Bins> generate_histogram(const std::vector<double>& values, int bin_count);
    // Adds 1 to the count of value's bin; a value outside the bins raises HistogramException
    // and changes nothing.
    Bins append_histogram(double value);
    // Subtracts 1 from the count of value's bin (a count may go below 0); a value outside the
    // bins raises HistogramException and changes nothing.
    Bins remove_histogram(double value);
    // The index of value's bin, or HistogramException (always, before any bins exist).
    int select_bin(double value) const;

    const std::vector<int>& bin_counts() const { return bin_counts_; }
    const std::vector<double>& bin_maxes() const { return bin_maxes_; }
    // Smallest and largest value of the last generate_histogram (both 0 before it).
    double min_value() const { return min_; }
    double max_value() const { return max_; }

private:
    Bins bins() const { return {bin_counts_, bin_maxes_}; }

    std::vector<int> bin_counts_;
    std::vector<double> bin_maxes_;
    double min_ = 0.0;
    double max_ = 0.0;
};

}  // namespace velmor
