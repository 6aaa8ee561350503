/*
 * Limits the two angle fields against each other, so that an edit of one leaves at least 10
 * degrees and at most a full turn to the other.
 */
#include "gauges/analog/analog_gauge_editor.h"

#include <algorithm>
#include <cmath>

namespace velmor::gauges {

std::optional<StyleEditorBehavior::NumberRange> AnalogGaugeEditor::number_range(const Json& style, const StyleControl& c) const {
    const bool start = c.key == "angle_start", end = c.key == "angle_end";
    if (!start && !end) return std::nullopt;
    const auto angle = [&style](const char* key, double fallback) {
        const Json v = style.value(key, Json(fallback));
        return v.is_number() ? v.get<double>() : fallback;
    };
    const double from = angle("angle_start", 0), to = angle("angle_end", 270);
    // With 'angle end' at 270 the start may run from -90 to 260: lower would pass a full turn,
    // higher would leave under 10 degrees.
    if (start)
        return NumberRange{std::max(-360.0, -360.0 + to), std::min(360.0, to - 10),
                           QStringLiteral("'angle start' must be at least 10\u00b0 smaller than 'angle end'. Value adjusted to '")};
    return NumberRange{std::max(-360.0, from + 10), std::min(360.0, 360.0 - std::abs(std::min(0.0, from))),
                       QStringLiteral("'angle end' must be at least 10\u00b0 greater than 'angle start'. Value adjusted to '")};
}

}  // namespace velmor::gauges
