/*
 * Binds the fields of BitmapSettings to named style rows and describes the panel they are stored
 * under. The panel reaches the rows through a function that calls table(), so both share one list.
 */
#include "gauges/bitmap/bitmap_settings.h"

namespace velmor::gauges {

const StyleTable<BitmapSettings>& BitmapSettings::table() {
    // Built on the first call, so callers do not depend on the order in which static objects of
    // different source files are initialised.
    static const StyleTable<BitmapSettings> t(
        "BitmapGauge",
        {
            {{"keep_aspect_ratio", style_flag().in("Bitmap", "Keep aspect ratio").described("Letterbox the picture instead of stretching it")},
             &style_member_read<&BitmapSettings::keep_aspect_ratio>, &style_member_write<&BitmapSettings::keep_aspect_ratio>},
            {{"encoded_gauge_image", style_text()}, &style_member_read<&BitmapSettings::encoded_gauge_image>,
             &style_member_write<&BitmapSettings::encoded_gauge_image>},
            {{"encoded_preview_image", style_text()}, &style_member_read<&BitmapSettings::encoded_preview_image>,
             &style_member_write<&BitmapSettings::encoded_preview_image>},
        });
    return t;
}

const PanelSettings& BitmapSettings::panel() {
    static const PanelSettings p{"bitmap", "bitmap_prefs", QStringLiteral("quorvane/uix/gauge/bitmap/bitmap_settings.json"), QString(),
                                 []() -> const StyleRows& { return table().rows; }, {}};
    return p;
}

}  // namespace velmor::gauges
