/*
 * Describes the video settings once, as rows that pair a key and its editor choice with the
 * functions reading and writing the matching VideoSettings member; panel() hands those same rows
 * on.
 */
#include "gauges/video/video_settings.h"

namespace velmor::gauges {

const StyleTable<VideoSettings>& VideoSettings::table() {
    // Built on the first call and shared from then on, so the returned reference stays valid
    // between calls.
    static const StyleTable<VideoSettings> t(
        "VideoGauge",
        {
            {{"current camera", style_text_choice({"Camera 1", "Camera 2", "Camera 3", "Camera 4"}).in("Video", "Camera").described("The camera whose video is shown")},
             &style_member_read<&VideoSettings::camera>, &style_member_write<&VideoSettings::camera>},
            {{"zoom_to_fill", style_flag().in("Video", "Zoom to fill").described("Fill the gauge, cutting the picture's edges")}, &style_member_read<&VideoSettings::zoom_to_fill>,
             &style_member_write<&VideoSettings::zoom_to_fill>},
        });
    return t;
}

const PanelSettings& VideoSettings::panel() {
    // The rows go in as a function, which calls table() when it is invoked.
    static const PanelSettings p{"video", "video_prefs", QStringLiteral("quorvane/uix/gauge/video/video_settings.json"),
                                 QStringLiteral("Camera video settings"), []() -> const StyleRows& { return table().rows; }, {}};
    return p;
}

}  // namespace velmor::gauges
