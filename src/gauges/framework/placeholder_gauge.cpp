/*
 * Stands in for an unbuilt gauge type, leaving data handling to BaseGauge and adding the type's
 * key and a lap count that its look can bind to.
 */
#include "gauges/framework/placeholder_gauge.h"

#include <algorithm>
#include <set>

namespace velmor::gauges {

PlaceholderGauge::PlaceholderGauge(QQuickItem* parent) : BaseGauge(parent) {
    setFlag(ItemHasContents, false);
}

void PlaceholderGauge::set_type_key(const QString& key) {
    if (key == type_key_) return;
    type_key_ = key;
    emit type_keyChanged();
}

int PlaceholderGauge::laps_count() const {
    std::set<std::string> laps;
    // Values are held per channel and lap, so the set counts a lap with three channels once.
    for (const auto& [key, data] : channel_values()) laps.insert(key.second.text());
    return int(laps.size());
}

void PlaceholderGauge::add_results(const std::vector<std::string>& channels, const GaugeResults& results) {
    // The base call comes first so that listeners read the new count.
    BaseGauge::add_results(channels, results);
    emit laps_countChanged();
}

void PlaceholderGauge::remove_channel(const std::string& channel, const SourceRef& lap) {
    BaseGauge::remove_channel(channel, lap);
    emit laps_countChanged();
}

}  // namespace velmor::gauges
