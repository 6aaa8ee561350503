/*
 * Merges the stores' per-session channel lists into one list without repeated names.
 */
#include "dashboard/host/page_context.h"

#include <algorithm>

namespace velmor::dashboard {

std::vector<ChannelMeta> channel_list_of(AnalysisDataStore* store, const std::vector<SourceRef>& laps) {
    std::vector<ChannelMeta> list;
    if (!store) return list;
    if (laps.empty()) return store->get_channel_list();
    for (const SourceRef& lap : laps)
        for (ChannelMeta& meta : store->get_channel_list(lap.session)) {
            // Searching by name keeps first-seen order: lists A, B then B, C give A, B, C, with
            // B's metadata from the second.
            const auto it = std::find_if(list.begin(), list.end(), [&](const ChannelMeta& m) { return m.name == meta.name; });
            if (it != list.end())
                *it = std::move(meta);
            else
                list.push_back(std::move(meta));
        }
    return list;
}

}  // namespace velmor::dashboard
