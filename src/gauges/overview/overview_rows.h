#pragma once
// The overview kind's rows of the gauge type table (gauges/framework/gauge_factory.h).
#include "gauges/framework/gauge_factory.h"

#include <vector>

namespace velmor::gauges::overview {
std::vector<GaugeType> kind_rows();
}
