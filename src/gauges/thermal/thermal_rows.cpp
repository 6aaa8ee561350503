/*
 * Describes the thermal image gauge as a single GaugeType row, joining its class name to the
 * Settings tab built from ThermalPrefs::panel and to thermal_channels, which is passed uncalled.
 */
#include "gauges/thermal/thermal_rows.h"

#include "gauges/customization/editor_tabs.h"
#include "gauges/thermal/thermal_frames.h"
#include "gauges/thermal/thermal_image_customization_view.h"
#include "gauges/thermal/thermal_prefs.h"

namespace velmor::gauges::thermal {

std::vector<GaugeType> kind_rows() {
    return {{"Thermal Image", "Thermal Image", "ThermalImageGauge",
             {panel_tab<ThermalPrefs::panel, ThermalImageCustomizationView>("ThermalImageCustomizationView")}, {}, {"Settings"}, false,
             nullptr, nullptr, thermal_channels}};
}

}  // namespace velmor::gauges::thermal
