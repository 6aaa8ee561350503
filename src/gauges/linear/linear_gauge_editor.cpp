/*
 * Keeps a linear gauge's movement direction along its orientation while the style is edited.
 * relate_edit corrects the stored direction once the style holds its new orientation, and
 * choice_offered hides the directions that run across it. Both rely on the order of the header's
 * arrays: the first two directions are horizontal, the last two vertical.
 */
#include "gauges/linear/linear_gauge_editor.h"

#include "gauges/tiles/tile_grid.h"

namespace velmor::gauges {

const std::vector<StyleChoice>& LinearGaugeEditor::GAUGE_GROUPING_LAYOUTS() {
    static const std::vector<StyleChoice> layouts = tile_layout_spec().choices;
    return layouts;
}

std::string LinearGaugeEditor::default_movement_direction(const std::string& orientation) {
    return orientation == GAUGE_ORIENTATIONS[1] ? GAUGE_MOVEMENT_DIRECTIONS[2] : GAUGE_MOVEMENT_DIRECTIONS[0];
}

void LinearGaugeEditor::relate_edit(const std::string& key, Json& style) const {
    if (key != "orientation") return;
    const std::string orientation = style.value("orientation", std::string(GAUGE_ORIENTATIONS[0]));
    const std::string direction = style.value("movement_direction", std::string());
    const bool vertical_direction = direction == GAUGE_MOVEMENT_DIRECTIONS[2] || direction == GAUGE_MOVEMENT_DIRECTIONS[3];
    // A direction that already fits is kept, so a reversed bar stays reversed. Vertical with
    // right-to-left becomes bottom-to-top. An absent or unknown direction counts as horizontal and
    // is replaced only for a vertical bar.
    if (vertical_direction != (orientation == GAUGE_ORIENTATIONS[1]))
        style["movement_direction"] = default_movement_direction(orientation);
}

bool LinearGaugeEditor::choice_offered(const Json& style, const StyleControl& c, const StyleChoice& choice) const {
    if (c.key != "movement_direction" || !choice.value.is_string()) return true;
    const Json o = style.value("orientation", Json(GAUGE_ORIENTATIONS[0]));
    const bool vertical = o.is_string() && o.get<std::string>() == GAUGE_ORIENTATIONS[1];
    const std::string d = choice.value.get<std::string>();
    const bool vertical_direction = d == GAUGE_MOVEMENT_DIRECTIONS[2] || d == GAUGE_MOVEMENT_DIRECTIONS[3];
    return vertical == vertical_direction;
}

}  // namespace velmor::gauges
