#pragma once
// The style rows of every gauge type that has a style dictionary ("Settings" -> "visual_settings"),
// by the type's key, as the type's row in the gauge table names them: what the page check
// validates a style from outside with and what the style editors render.

#include "gauges/framework/style_descriptor.h"

#include <string_view>

namespace velmor::gauges {

// The rows of the type's style, or nullptr for a type without one.
const StyleRows* style_rows(std::string_view gauge_type);

}  // namespace velmor::gauges
