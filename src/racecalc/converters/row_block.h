#pragma once
// The fast way for a reader to fill its table: rows written in place into one block of zeros,
// sized from an estimate of the rows (with room for the generated "Utc" column, which then goes
// in without moving the block) and grown only when the estimate falls short, and the ranges of
// the data channels (all but "Interval") kept alongside.

#include "racecalc/converters/base_converter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmor::detail {

class RowBlock {
public:
    // Resets the table's data to its channels and reserves the rows the rest of the file can hold:
    // at most `lines`, and no more than `bytes_left` at `min_row_bytes` (at least one) a row.
    RowBlock(IntermediateTelemetryObject& table, int64_t lines, int64_t bytes_left, int64_t min_row_bytes)
        : table_(table), columns_(table.channels.size()), block_(table.data.values()) {
        table.data.reset(columns_);
        const int64_t rows_expected =
            std::min<int64_t>(lines, std::max<int64_t>(0, bytes_left) / std::max<int64_t>(1, min_row_bytes) + 1);
        table.data.reserve_rows(static_cast<size_t>(rows_expected), 1);
        room_ = static_cast<size_t>(rows_expected);
        block_.resize(room_ * columns_);
        mins_.resize(columns_);
        maxs_.resize(columns_);
        for (size_t c = 0; c < columns_; ++c) {
            mins_[c] = table.channels[c].min;
            maxs_[c] = table.channels[c].max;
        }
    }

    // A new row of zeros at the end, to fill in place (valid until the next call).
    double* append() {
        if (rows_ == room_) {
            room_ = room_ * 2 + 1;
            block_.resize(room_ * columns_);
        }
        return block_.data() + rows_++ * columns_;
    }

    // Widens the data channels' ranges over a row.
    void widen(const double* row) {
        for (size_t c = 1; c < columns_; ++c) {
            const double v = row[c];
            if (v < mins_[c]) mins_[c] = v;
            if (v > maxs_[c]) maxs_[c] = v;
        }
    }

    // Cuts the block to the rows written and gives the channels their ranges ("Interval" none).
    void finish() {
        block_.resize(rows_ * columns_);
        for (size_t c = 1; c < columns_; ++c) {
            table_.channels[c].min = mins_[c];
            table_.channels[c].max = maxs_[c];
        }
        table_.channels[0].min = 0;
        table_.channels[0].max = 0;
    }

private:
    IntermediateTelemetryObject& table_;
    const size_t columns_;
    std::vector<double>& block_;
    size_t rows_ = 0;
    size_t room_ = 0;
    std::vector<double> mins_, maxs_;
};

}  // namespace velmor::detail
