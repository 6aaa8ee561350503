#pragma once
// The video kind's rows of the gauge type table (gauges/framework/gauge_factory.h).
#include "gauges/framework/gauge_factory.h"

#include <vector>

namespace velmor::gauges::video {
std::vector<GaugeType> kind_rows();
}
