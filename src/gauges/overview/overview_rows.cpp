/*
 * Builds the overview kind's single row for the gauge type table, tying its settings tab to
 * overview_panel and its channel request to overview_channels.
 */
#include "gauges/overview/overview_rows.h"

#include "gauges/customization/editor_tabs.h"
#include "gauges/overview/overview_customization_view.h"
#include "gauges/overview/overview_prefs.h"

namespace velmor::gauges::overview {

std::vector<GaugeType> kind_rows() {
    return {{"Overview", "Overview", "OverviewGauge",
             {panel_tab<overview_panel, OverviewCustomizationView>("OverviewCustomizationView")}, {}, {"Settings"}, false, nullptr,
             nullptr, overview_channels}};
}

}  // namespace velmor::gauges::overview
