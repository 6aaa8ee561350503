#pragma once
// Where the dashboard's cursor stands in each shown lap, as a gauge reads it. The dashboard holds
// one cursor per lap (whoever moved it: the playback bar, a click on a chart, the newest live
// sample); a gauge or host that builds a view late (a panel, a gauge added while paused, data
// that arrives after the cursor) reads the present cursor here instead of keeping a copy of the
// moves it was told. Moves still reach a gauge as LapEvent index_moved.

#include "core/sourceref.h"

#include <optional>

namespace velmor::gauges {

class LapCursors {
public:
    virtual ~LapCursors() = default;
    // The lap's cursor; none before its first move or for a lap not shown.
    virtual std::optional<long long> cursor(const SourceRef& lap) const = 0;
};

}  // namespace velmor::gauges
