#pragma once
// The numbers of a converted log: one contiguous row-major block of doubles, rows of a fixed
// column count (the log's channel count). Row-major because every producer and consumer walks
// the log row by row (readers append rows, lap timing and export visit them in order, resampling
// picks rows); column edits (the generated "Utc", appended timing channels) rebuild the block
// once.

#include <cassert>
#include <cstddef>
#include <span>
#include <vector>

namespace velmor {

// Advises the system to back a large block of numbers with transparent huge pages where it
// offers them, so that filling a log of hundreds of MB does not take a page fault per 4 KiB.
// Advice only; small blocks are left alone.
void advise_huge_pages(const void* p, size_t bytes) noexcept;

class TelemetryData {
public:
public:
    TelemetryData() = default;
    explicit TelemetryData(size_t columns) : columns_(columns) {}

    size_t rows() const { return columns_ ? values_.size() / columns_ : rows_without_columns_; }
    size_t columns() const { return columns_; }
    bool empty() const { return rows() == 0; }
    // Bytes held by the numbers.
    size_t byte_size() const { return values_.size() * sizeof(double); }

    // Drops every row and sets the column count.
    void reset(size_t columns) {
        values_.clear();
        columns_ = columns;
        rows_without_columns_ = 0;
    }
    void clear() { reset(columns_); }
    // Room for `rows` rows, with `spare_columns` more per row for columns inserted later (a
    // reader that will have a "Utc" column inserted reserves one), so that neither appending
    // nor those inserts reallocate.
    void reserve_rows(size_t rows, size_t spare_columns = 0) {
        values_.reserve(rows * (columns_ + spare_columns));
        advise_huge_pages(values_.data(), values_.capacity() * sizeof(double));
    }
    void shrink_to_fit() { values_.shrink_to_fit(); }

    std::span<double> row(size_t r) { return {values_.data() + r * columns_, columns_}; }
    std::span<const double> row(size_t r) const { return {values_.data() + r * columns_, columns_}; }
    std::span<double> operator[](size_t r) { return row(r); }
    std::span<const double> operator[](size_t r) const { return row(r); }
    double& at(size_t r, size_t c) { return values_[r * columns_ + c]; }
    double at(size_t r, size_t c) const { return values_[r * columns_ + c]; }

    // Appends a row of columns() values (a shorter span is padded with 0, a longer one cut).
    void append_row(std::span<const double> values);
    // Appends a row filled with `fill` and returns it for the caller to fill in place.
    std::span<double> append_row(double fill = 0.0);

    // Inserts a column before `index` (columns() appends), every row getting `fill`. Works in
    // place when the capacity allows (see reserve_rows).
    void insert_column(size_t index, double fill = 0.0);
    // Appends `count` columns filled with `fill`.
    void append_columns(size_t count, double fill = 0.0);
    // Removes a column in place.
    void remove_column(size_t index);
    // Keeps the rows whose indices are listed, in that order (an index may repeat).
    void select_rows(const std::vector<size_t>& indices);

    // The block itself, row after row.
    std::vector<double>& values() { return values_; }
    const std::vector<double>& values() const { return values_; }

private:
    std::vector<double> values_;
    size_t columns_ = 0;
    size_t rows_without_columns_ = 0;  // rows appended while there are no columns
};

}  // namespace velmor
