#pragma once
// One lap's samples of one channel as the dashboard's store hands them to the gauges: the
// ChannelData of a test, made in one place. Only what a case names differs from ChannelData's own
// defaults:
//
//   test_channel("RPM", lap, {3000, 4000}, {.units = "rpm", .max = 8000, .car = "Car"})
#include "core/channels.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmor::testing {

struct ChannelFields {
    std::string units;
    std::optional<double> min;
    std::optional<double> max;
    std::optional<int> precision;
    // The lap's display name (ChannelData::name).
    std::string car;
};

inline ChannelDataPtr test_channel(const std::string& channel, const SourceRef& lap, std::vector<double> values,
                                   const ChannelFields& fields = {}) {
    auto d = std::make_shared<ChannelData>();
    d->channel = channel;
    d->source = lap;
    d->units = fields.units;
    if (fields.min) d->min = *fields.min;
    if (fields.max) d->max = *fields.max;
    if (fields.precision) d->precision = *fields.precision;
    d->name = fields.car;
    d->values.assign(std::move(values));
    return d;
}

}  // namespace velmor::testing
