#pragma once
// The video gauge's settings ("Settings" -> "video" -> "video_prefs", texts): which camera's
// video is shown and whether it fills the gauge. One row each; the Settings tab writes them.

#include "gauges/framework/panel_settings.h"

#include <string>

namespace velmor::gauges {

struct VideoSettings {
    std::string camera = "Camera 1";  // "current camera" (a blank in the key)
    bool zoom_to_fill = false;

    static const StyleTable<VideoSettings>& table();
    static const PanelSettings& panel();
};

}  // namespace velmor::gauges
