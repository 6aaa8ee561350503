#pragma once
// The makers of the editor tabs a kind's type-table row names: the channel pickers, a settings
// view of its own type, a panel tab over the kind's PanelSettings and the "Settings" tab of a
// styled type over the one style editor. A kind's folder builds its rows from these; nothing here
// names a kind.

#include "gauges/customization/gauge_customization_view.h"
#include "gauges/customization/gauge_style_editor.h"
#include "gauges/customization/settings_tabs.h"
#include "gauges/framework/gauge_factory.h"

#include <string>
#include <vector>

namespace velmor::gauges {

// A single channel picker; color: the colour override is offered; deselectable: a second tap
// clears the choice.
inline GaugeTab single_picker(std::string tab, bool color = true, bool deselectable = false) {
    return {std::move(tab), "SingleChannelSelectionView", make_tab_view<SingleChannelSelectionView>, color, deselectable};
}
inline GaugeTab multi_picker(std::string tab, bool color = true) {
    return {std::move(tab), "MultiChannelSelectionView", make_tab_view<MultiChannelSelectionView>, color, false};
}
// A settings tab of view type View, with the look of the same name.
template <typename View>
GaugeTab view_tab(std::string tab, std::string view) {
    return {std::move(tab), std::move(view), make_tab_view<View>};
}
// The "Settings" tab of a panel type: a PanelCustomizationView (or a subclass with behaviour)
// over the type's settings, with the look named view.
template <const PanelSettings& (*Panel)(), typename View = PanelCustomizationView>
GaugeTab panel_tab(std::string view) {
    return {.tab = "Settings", .view = std::move(view), .make = make_panel_tab_view<View, Panel>, .panel = Panel};
}
// The "Settings" tab of a styled type: one view, given the type's editor.
template <const StyleEditorType& Editor>
GaugeTab style_tab() {
    return {.tab = "Settings", .view = "GaugeStyleCustomizationView", .make = style_tab_view<Editor>, .style_editor = &Editor};
}

// The flags of a style with ticks and a central label that need another flag on.
const std::vector<StyleFlagNeed>& tick_and_label_needs();

}  // namespace velmor::gauges
