/*
 * Finds a type in the gauge table; unknown and styleless types both give nullptr.
 */
#include "gauges/gauge_styles.h"

#include "gauges/framework/gauge_factory.h"

namespace velmor::gauges {

const StyleRows* style_rows(std::string_view gauge_type) {
    const GaugeType* row = get_gauge_map().find(gauge_type);
    return row && row->style ? &row->style() : nullptr;
}

}  // namespace velmor::gauges
