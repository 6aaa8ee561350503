/*
 * Describes the one Bitmap gauge type: its BitmapGauge item, a single-channel picker and a
 * settings tab that ties the bitmap panel to its view.
 */
#include "gauges/bitmap/bitmap_rows.h"

#include "gauges/bitmap/bitmap_customization_view.h"
#include "gauges/bitmap/bitmap_settings.h"
#include "gauges/customization/editor_tabs.h"

namespace velmor::gauges::bitmap {

std::vector<GaugeType> kind_rows() {
    return {{"Bitmap", "Bitmap", "BitmapGauge",
             {single_picker("Channel"), panel_tab<BitmapSettings::panel, BitmapCustomizationView>("BitmapCustomizationView")}, {},
             {"Channel"}}};
}

}  // namespace velmor::gauges::bitmap
