/*
 * Holds the style flags that depend on another flag, each with its message, in one constant table
 * built on the first call.
 */
#include "gauges/customization/editor_tabs.h"

namespace velmor::gauges {

const std::vector<StyleFlagNeed>& tick_and_label_needs() {
    static const std::vector<StyleFlagNeed> needs{
        {"show_minor_ticks", "show_major_ticks", QStringLiteral("To display 'minor ticks' you need to enable 'major ticks'")},
        {"show_central_channel_unit", "show_central_channel_name",
         QStringLiteral("The channel name needs to be enabled to display the unit")}};
    return needs;
}

}  // namespace velmor::gauges
