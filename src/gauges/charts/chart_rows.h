#pragma once
// The chart kind's rows of the gauge type table (gauges/framework/gauge_factory.h).
#include "gauges/framework/gauge_factory.h"

#include <vector>

namespace velmor::gauges::charts {
std::vector<GaugeType> kind_rows();
}
