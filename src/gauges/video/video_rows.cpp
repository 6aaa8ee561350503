/*
 * Supplies one gauge type row, whose single settings tab comes from VideoSettings::panel and which
 * lists the channels ElapsedTime and SessionTime.
 */
#include "gauges/video/video_rows.h"

#include "gauges/customization/editor_tabs.h"
#include "gauges/video/video_settings.h"

namespace velmor::gauges::video {

std::vector<GaugeType> kind_rows() {
    return {{"Video", "Video", "VideoGauge", {panel_tab<VideoSettings::panel>("VideoCustomizationView")}, {"ElapsedTime", "SessionTime"},
             {}}};
}

}  // namespace velmor::gauges::video
