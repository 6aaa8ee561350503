#include "uix/kit/series_columns.h"

#include <algorithm>
#include <limits>

namespace velmor::uix {

size_t SeriesSamples::size() const {
    if (!y) return 0;
    return x ? std::min(y->size(), x->size()) : y->size();
}

size_t SeriesSamples::lower_bound(double v, size_t from) const {
    const size_t n = size();
    if (from >= n) return n;
    if (!x) {
        const double i = std::ceil(v - index_base);
        if (!(i > double(from))) return from;
        return i >= double(n) ? n : size_t(i);
    }
    // Galloping from `from`: the next edge is usually near, one column further on.
    if ((*x)[from] >= v) return from;
    size_t lo = from;  // x[lo] < v
    size_t step = 1;
    size_t hi = from + step;
    while (hi < n && (*x)[hi] < v) {
        lo = hi;
        step *= 2;
        hi = lo + step;
    }
    hi = std::min(hi, n);
    const auto begin = x->begin();
    return size_t(std::lower_bound(begin + std::ptrdiff_t(lo + 1), begin + std::ptrdiff_t(hi), v) - begin);
}

namespace {

// Where the segment from sample a to sample b (a before b) crosses x = at; NaN when either
// sample is missing.
double sc_cross(const SeriesSamples& s, size_t a, size_t b, double at) {
    const double ya = s.y_at(a), yb = s.y_at(b);
    if (std::isnan(ya) || std::isnan(yb)) return std::numeric_limits<double>::quiet_NaN();
    const double xa = s.x_at(a), xb = s.x_at(b);
    if (!(xb > xa)) return yb;
    const double t = std::clamp((at - xa) / (xb - xa), 0.0, 1.0);
    return ya + (yb - ya) * t;
}

}  // namespace

void decimate_columns(const SeriesSamples& s, const ColumnGrid& grid, long long first, int count, ColumnExtent* out) {
    const size_t n = s.size();
    if (n == 0) {
        std::fill(out, out + count, ColumnExtent{});
        return;
    }
    constexpr double inf = std::numeric_limits<double>::infinity();
    size_t i = s.lower_bound(grid.start(first), 0);  // the first sample of the column
    for (int c = 0; c < count; ++c) {
        const long long k = first + c;
        const double right = grid.start(k + 1);
        const size_t j = s.lower_bound(right, i);  // the first sample right of it
        double lo = inf, hi = -inf;
        // The segment entering across the left edge.
        if (i > 0 && i < n) {
            const double v = sc_cross(s, i - 1, i, grid.start(k));
            if (v < lo) lo = v;
            if (v > hi) hi = v;
        }
        // The samples inside (a NaN fails both comparisons and is passed over).
        for (const auto& piece : s.y->spans(i, j - i)) {
            for (const double v : piece) {
                lo = v < lo ? v : lo;
                hi = v > hi ? v : hi;
            }
        }
        // The segment leaving across the right edge.
        bool joins = false;
        if (j > 0 && j < n) {
            const double v = sc_cross(s, j - 1, j, right);
            if (!std::isnan(v)) {
                joins = true;
                if (v < lo) lo = v;
                if (v > hi) hi = v;
            }
        }
        ColumnExtent& e = out[c];
        e.drawn = lo <= hi;
        e.lo = e.drawn ? lo : 0;
        e.hi = e.drawn ? hi : 0;
        e.joins_next = joins && e.drawn;
        i = j;
    }
}

}  // namespace velmor::uix
