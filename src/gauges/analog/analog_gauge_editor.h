#pragma once
// The analog style editor's behaviour beyond its rows: the drawing range, "angle start" at least
// 10 degrees below "angle end", the range at most a full turn.

#include "gauges/customization/gauge_style_editor.h"

namespace velmor::gauges {

class AnalogGaugeEditor final : public StyleEditorBehavior {
public:
    std::optional<NumberRange> number_range(const Json& style, const StyleControl& c) const override;
};

}  // namespace velmor::gauges
