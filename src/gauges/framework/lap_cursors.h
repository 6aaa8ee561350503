#pragma once
// The laps the dashboard shows and where its cursor stands in each, as pages, hosts and gauges
// read them. The dashboard holds both once (ShownLaps): the shown laps in the order they were
// added and one cursor per lap (whoever moved it: the playback bar, a click on a chart, the
// newest live sample). A page, host or gauge that builds a view late (a page built as its slide
// starts, a host added while paused, a panel, data that arrives after the cursor) reads the
// present here instead of keeping a copy of what it was told. Changes still reach it as LapEvent
// (lap_added and lap_removed after the laps changed, index_moved after a cursor moved).

#include "core/sourceref.h"

#include <optional>
#include <vector>

namespace velmor::gauges {

class LapCursors {
public:
    virtual ~LapCursors() = default;
    // The shown laps, in the order they were added.
    virtual std::vector<SourceRef> laps() const = 0;
    // The lap's cursor; none before its first move or for a lap not shown.
    virtual std::optional<long long> cursor(const SourceRef& lap) const = 0;
};

}  // namespace velmor::gauges
