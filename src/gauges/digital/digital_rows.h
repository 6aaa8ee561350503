#pragma once
// The digital kind's rows of the gauge type table (gauges/framework/gauge_factory.h).
#include "gauges/framework/gauge_factory.h"

#include <vector>

namespace velmor::gauges::digital {
std::vector<GaugeType> kind_rows();
}
