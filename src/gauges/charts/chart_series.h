#pragma once
// The data a chart holds of its laps: per channel (in the order first added) that channel's data
// of each lap (in the order the laps came), and the walks over it that the charts share.

#include "core/channels.h"
#include "core/sourceref.h"
#include "gauges/framework/lap_event.h"

#include <string>
#include <utility>
#include <vector>

namespace velmor::gauges {

using ChartSeries = std::vector<std::pair<std::string, std::vector<ChannelDataPtr>>>;

// The list of that channel, added at the end when there is none yet.
std::vector<ChannelDataPtr>& series_of(ChartSeries& series, const std::string& channel);

// Adds a lap's data of the channels asked for (results of other channels are passed over). A lap
// that lacks one of the channels asked for adds nothing: false.
bool add_complete_lap(ChartSeries& series, const std::vector<std::string>& channels, const GaugeResults& results);

// Drops the lap's data from that channel's list.
void remove_series_lap(ChartSeries& series, const std::string& channel, const SourceRef& lap);

}  // namespace velmor::gauges
