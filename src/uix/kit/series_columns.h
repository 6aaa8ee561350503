#pragma once
// A series thinned to pixel columns: whatever the number of samples, a column draws the extent
// of the series' polyline inside it (the samples in it and where the segments into the columns
// either side cross its edges), so a drawn series costs two vertices per column. A missing
// (NaN) sample breaks the polyline: the segments to it are not drawn.
//
// Columns sit on a grid anchored at x = 0: column k covers [k * step, (k + 1) * step). Two views
// with the same step therefore agree on every column, which is what lets a pan keep the columns
// it already has.

#include "core/sample_buffer.h"

#include <cmath>
#include <cstddef>
#include <memory>

namespace velmor::uix {

// The samples of one series: y, and x either from a channel (non-decreasing, no NaN: time or
// distance) or, when x is null, the sample's index plus index_base (a live window that drops
// samples from its front raises index_base by as many, so the kept samples keep their x).
struct SeriesSamples {
    std::shared_ptr<const SampleBuffer<double>> y;
    std::shared_ptr<const SampleBuffer<double>> x;
    double index_base = 0;

    size_t size() const;
    double x_at(size_t i) const { return x ? (*x)[i] : index_base + double(i); }
    double y_at(size_t i) const { return (*y)[i]; }
    // The first sample at or after from whose x is at least v (size() when none).
    size_t lower_bound(double v, size_t from) const;
};

// The pixel columns over data x.
struct ColumnGrid {
    double step = 1;  // data units per column

    double start(long long k) const { return double(k) * step; }
    // The column of x; columns further out than COLUMN_REACH either way count as that far.
    long long column_of(double x) const {
        const double k = std::floor(x / step);
        if (!(k > -COLUMN_REACH)) return -static_cast<long long>(COLUMN_REACH);
        return k < COLUMN_REACH ? static_cast<long long>(k) : static_cast<long long>(COLUMN_REACH);
    }
    static constexpr double COLUMN_REACH = 1e15;
};

// What a series draws in one column: the lowest and highest value of its polyline there, and
// whether the polyline runs on across the column's right edge into the next column.
struct ColumnExtent {
    double lo = 0;
    double hi = 0;
    bool drawn = false;
    bool joins_next = false;

    bool operator==(const ColumnExtent&) const = default;
};

// Fills out[0 .. count-1] with the columns first .. first+count-1. The work is one pass over the
// samples in those columns plus a search per column edge.
void decimate_columns(const SeriesSamples& samples, const ColumnGrid& grid, long long first, int count,
                      ColumnExtent* out);

}  // namespace velmor::uix
