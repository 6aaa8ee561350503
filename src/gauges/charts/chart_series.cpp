/*
 * Keeps a chart's laps grouped by channel in a list searched by name, so channels stay in the
 * order first added.
 */
#include "gauges/charts/chart_series.h"

#include "gauges/framework/gauge_overrides.h"

#include <algorithm>

namespace velmor::gauges {

// Adding a channel can move the outer vector, so a reference from an earlier call may no longer
// hold.
std::vector<ChannelDataPtr>& series_of(ChartSeries& series, const std::string& channel) {
    auto it = std::find_if(series.begin(), series.end(), [&](const auto& e) { return e.first == channel; });
    if (it == series.end()) it = series.insert(series.end(), {channel, {}});
    return it->second;
}

bool add_complete_lap(ChartSeries& series, const std::vector<std::string>& channels, const GaugeResults& results) {
    // All channels are checked before any is added, so a refused lap leaves the series as it was;
    // null data counts as lacking.
    for (const std::string& channel : channels)
        if (std::none_of(results.begin(), results.end(), [&](const auto& r) { return r.first == channel && r.second; }))
            return false;
    for (const auto& [channel, data] : results) {
        if (!data || std::find(channels.begin(), channels.end(), channel) == channels.end()) continue;
        append_channel_data(series_of(series, channel), data);
    }
    return true;
}

// The channel's entry stays even when its list becomes empty, keeping its place in the order.
void remove_series_lap(ChartSeries& series, const std::string& channel, const SourceRef& lap) {
    for (auto& [name, list] : series)
        if (name == channel)
            list.erase(std::remove_if(list.begin(), list.end(), [&](const ChannelDataPtr& d) { return d->source == lap; }),
                       list.end());
}

}  // namespace velmor::gauges
