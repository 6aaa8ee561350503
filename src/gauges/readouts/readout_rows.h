#pragma once
// The read-out kind's rows of the gauge type table (gauges/framework/gauge_factory.h).
#include "gauges/framework/gauge_factory.h"

#include <vector>

namespace velmor::gauges::readouts {
std::vector<GaugeType> kind_rows();
}
