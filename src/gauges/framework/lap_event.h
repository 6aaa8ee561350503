#pragma once
// One change of a lap's data as one value. The dashboard hands it to its page collection, the
// collection to its pages, a page to its gauge hosts and a host to its gauge, each level through
// one virtual (lap_event), the way a Qt Quick item hears every change of itself through
// itemChange. The named calls of each level (add_lap, update_data, update_data_index, ...) make
// the value and pass it on; a new kind of change is one more enum value and the fields it
// carries, handled where it matters and passed on unchanged everywhere else.

#include "core/channels.h"
#include "core/sourceref.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmor::gauges {

class BaseGauge;

// The channels of one lap handed to a gauge, in request order.
using GaugeResults = std::vector<std::pair<std::string, ChannelDataPtr>>;

// The channel data a gauge holds, by channel name, each lap's data once.
struct ChannelDataByName {
    std::map<std::string, std::vector<ChannelDataPtr>> by_name;

    // Every requested channel gets its entry (a missing one stays empty); data already held is
    // not added again.
    void add(const std::vector<std::string>& channels, const GaugeResults& results) {
        for (const std::string& c : channels) by_name[c];
        for (const auto& [channel, data] : results) {
            if (!data) continue;
            auto& list = by_name[channel];
            if (std::find(list.begin(), list.end(), data) == list.end()) list.push_back(data);
        }
    }
    // Drops the lap's data of the channel; false when it held none.
    bool remove(const std::string& channel, const SourceRef& lap) {
        const auto it = by_name.find(channel);
        if (it == by_name.end()) return false;
        auto& list = it->second;
        const auto hit = std::find_if(list.begin(), list.end(), [&](const ChannelDataPtr& d) { return d->source == lap; });
        if (hit == list.end()) return false;
        list.erase(hit);
        return true;
    }
};

enum class LapEventKind {
    lap_added,        // lap joined the laps shown (collection, page, host)
    lap_removed,      // lap left them (collection, page, host)
    results_added,    // channels of lap delivered: channels and results (host to gauge)
    data_appended,    // appended samples added at the end of every channel of lap, dropped removed from its front
    data_cleared,     // lap's samples emptied (a new live lap)
    index_moved,      // lap's cursor moved to index
    channel_removed,  // channel of lap left the gauge (host to gauge)
};

struct LapEvent {
    LapEventKind kind;
    SourceRef lap;
    size_t appended = 0;
    size_t dropped = 0;
    // index_moved: the new index; none is never passed on to a gauge.
    std::optional<long long> index;
    // index_moved: the gauge whose own cursor moved (it is not moved again); null from outside.
    const BaseGauge* origin = nullptr;
    // index_moved: the cursor a page takes as it comes into view, held back by no earlier move.
    bool on_show = false;
    // channel_removed: the channel.
    std::string channel;
    // results_added: the names asked for and the answer, valid for the call only.
    const std::vector<std::string>* channels = nullptr;
    const GaugeResults* results = nullptr;
};

// Whether the page collection passes a kind to the pages not shown: changes of the laps shown
// and clears reach every page; live samples and cursor moves only the visible ones.
constexpr bool reaches_hidden_pages(LapEventKind kind) {
    switch (kind) {
        case LapEventKind::lap_added:
        case LapEventKind::lap_removed:
        case LapEventKind::data_cleared:
        case LapEventKind::results_added:
        case LapEventKind::channel_removed:
            return true;
        case LapEventKind::data_appended:
        case LapEventKind::index_moved:
            return false;
    }
    return false;
}

}  // namespace velmor::gauges
