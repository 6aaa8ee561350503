#pragma once
// The linear style editor's behaviour beyond its rows: a direction along the orientation, and
// only those offered.

#include "gauges/customization/gauge_style_editor.h"

#include <array>
#include <string>
#include <vector>

namespace velmor::gauges {

class LinearGaugeEditor final : public StyleEditorBehavior {
public:
    static constexpr std::array<const char*, 2> GAUGE_ORIENTATIONS{"horizontal", "vertical"};
    static constexpr std::array<const char*, 4> GAUGE_MOVEMENT_DIRECTIONS{"left-to-right", "right-to-left",
                                                                          "bottom-to-top", "top-to-bottom"};
    // The grouping layouts of the bar and the readout's tiles.
    static const std::vector<StyleChoice>& GAUGE_GROUPING_LAYOUTS();
    // The direction an orientation starts with.
    static std::string default_movement_direction(const std::string& orientation);

    void relate_edit(const std::string& key, Json& style) const override;
    bool choice_offered(const Json& style, const StyleControl& c, const StyleChoice& choice) const override;
};

}  // namespace velmor::gauges
