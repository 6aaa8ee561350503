#pragma once
// The bitmap gauge's settings ("Settings" -> "bitmap" -> "bitmap_prefs", texts): the picture
// (base64 of a PNG; empty until the Settings tab stores one) and whether it keeps its aspect
// ratio. One row each; the Settings tab writes them.

#include "gauges/framework/panel_settings.h"

#include <string>

namespace velmor::gauges {

struct BitmapSettings {
    bool keep_aspect_ratio = true;
    std::string encoded_gauge_image;
    std::string encoded_preview_image;  // written by the tab, read by nothing

    static const StyleTable<BitmapSettings>& table();
    static const PanelSettings& panel();
};

}  // namespace velmor::gauges
