#pragma once
// The bitmap kind's rows of the gauge type table (gauges/framework/gauge_factory.h).
#include "gauges/framework/gauge_factory.h"

#include <vector>

namespace velmor::gauges::bitmap {
std::vector<GaugeType> kind_rows();
}
