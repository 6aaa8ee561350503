#include "gauges/gauge_styles.h"

#include "gauges/analog/analog_style.h"
#include "gauges/digital/digital_style.h"
#include "gauges/linear/linear_style.h"

namespace velmor::gauges {

const StyleRows* style_rows(std::string_view gauge_type) {
    if (gauge_type == "Analog") return &AnalogStyle::rows();
    if (gauge_type == "Digital") return &DigitalStyle::rows();
    if (gauge_type == "Bargraph") return &LinearStyle::rows();
    return nullptr;
}

}  // namespace velmor::gauges
