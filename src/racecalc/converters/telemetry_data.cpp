/*
 * Edits the row-major block of a log, in place where it can, and advises the system on huge pages
 * for large blocks. Adding or removing columns moves rows to new offsets, so each edit walks the
 * rows in the direction that does not overwrite numbers it has yet to move. With no columns the
 * block is empty and only rows_without_columns_ knows the row count, so edits between zero and
 * some columns carry that count over.
 */
#include "racecalc/converters/telemetry_data.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace velmor {

namespace {
constexpr size_t HUGE_PAGE = size_t(2) << 20;
constexpr size_t LARGE_BLOCK = size_t(8) << 20;
}  // namespace

void advise_huge_pages(const void* p, size_t bytes) noexcept {
#if defined(__linux__)
    if (bytes < LARGE_BLOCK || !p) return;
    const auto begin = reinterpret_cast<uintptr_t>(p);
    // The start is rounded up and the end down to whole huge pages, so neighbouring memory is not
    // included: 10 MiB starting at 5 MiB gives the range 6 to 14 MiB.
    const uintptr_t first = (begin + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    const uintptr_t last = (begin + bytes) / HUGE_PAGE * HUGE_PAGE;
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

void TelemetryData::append_row(std::span<const double> values) {
    if (columns_ == 0) {
        ++rows_without_columns_;
        return;
    }
    const size_t n = std::min(values.size(), columns_);
    values_.insert(values_.end(), values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n));
    if (n < columns_) values_.resize(values_.size() + (columns_ - n), 0.0);
}

std::span<double> TelemetryData::append_row(double fill) {
    if (columns_ == 0) {
        ++rows_without_columns_;
        return {};
    }
    values_.resize(values_.size() + columns_, fill);
    // The returned view lasts until the block next reallocates.
    return {values_.data() + values_.size() - columns_, columns_};
}

void TelemetryData::insert_column(size_t index, double fill) {
    const size_t rows_n = rows();
    const size_t old_cols = columns_;
    if (index > old_cols) index = old_cols;
    if (rows_n == 0 || old_cols == 0) {
        values_.clear();
        rows_without_columns_ = 0;
        columns_ = old_cols + 1;
        if (old_cols == 0) values_.assign(rows_n, fill);
        return;
    }
    const size_t new_cols = old_cols + 1;
    values_.resize(rows_n * new_cols);
    double* d = values_.data();
    // Back to front: a row's new place never lies before its old one.
    for (size_t r = rows_n; r-- > 0;) {
        double* src = d + r * old_cols;
        double* dst = d + r * new_cols;
        // The tail moves first: in every row but the first, moving the head first could write over
        // tail numbers not yet copied.
        std::memmove(dst + index + 1, src + index, (old_cols - index) * sizeof(double));
        dst[index] = fill;
        std::memmove(dst, src, index * sizeof(double));
    }
    columns_ = new_cols;
}

void TelemetryData::append_columns(size_t count, double fill) {
    if (count == 0) return;
    const size_t rows_n = rows();
    const size_t old_cols = columns_;
    const size_t new_cols = old_cols + count;
    if (old_cols == 0) {
        values_.assign(rows_n * new_cols, fill);
        rows_without_columns_ = 0;
        columns_ = new_cols;
        return;
    }
    values_.resize(rows_n * new_cols);
    double* d = values_.data();
    for (size_t r = rows_n; r-- > 0;) {
        double* src = d + r * old_cols;
        double* dst = d + r * new_cols;
        std::memmove(dst, src, old_cols * sizeof(double));
        std::fill(dst + old_cols, dst + new_cols, fill);
    }
    columns_ = new_cols;
}

void TelemetryData::remove_column(size_t index) {
    if (index >= columns_) return;
    const size_t rows_n = rows();
    const size_t old_cols = columns_;
    const size_t new_cols = old_cols - 1;
    double* d = values_.data();
    // Front to back: a row's new place never lies after its old one.
    for (size_t r = 0; r < rows_n; ++r) {
        const double* src = d + r * old_cols;
        double* dst = d + r * new_cols;
        std::memmove(dst, src, index * sizeof(double));
        std::memmove(dst + index, src + index + 1, (old_cols - index - 1) * sizeof(double));
    }
    values_.resize(rows_n * new_cols);
    columns_ = new_cols;
    // Once the last column is gone, rows() reads this field, so the row count survives.
    if (new_cols == 0) rows_without_columns_ = rows_n;
}

void TelemetryData::select_rows(const std::vector<size_t>& indices) {
    if (columns_ == 0) {
        rows_without_columns_ = indices.size();
        return;
    }
    // A separate block is needed because indices may repeat or run backwards, and copying in place
    // could overwrite rows still wanted. Each index must be below rows().
    std::vector<double> out;
    out.reserve(indices.size() * columns_);
    // The advice comes before the first write, since memory pages are set up when first touched.
    advise_huge_pages(out.data(), out.capacity() * sizeof(double));
    for (size_t r : indices) {
        const double* src = values_.data() + r * columns_;
        out.insert(out.end(), src, src + columns_);
    }
    values_ = std::move(out);
}

}  // namespace velmor
