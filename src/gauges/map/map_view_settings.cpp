/*
 * Describes the map view's three settings as rows of a style table, each pairing an editor
 * description with the functions that read and write one member, and puts those rows into a panel
 * description. Both objects are built on the first call and shared by later ones.
 */
#include "gauges/map/map_view_settings.h"

namespace velmor::gauges {

const StyleTable<MapViewSettings>& MapViewSettings::table() {
    static const StyleTable<MapViewSettings> t(
        "MapViewGauge",
        {
            {{"draw_trace", style_flag().in("Map", "Draw trace").described("Draw the recent path of each lap")}, &style_member_read<&MapViewSettings::draw_trace>,
             &style_member_write<&MapViewSettings::draw_trace>},
            {{"map_mode", style_text_choice({"Standard", "Satellite"}).in("Map", "Map mode").described("Satellite imagery or the standard map")},
             &style_member_read<&MapViewSettings::map_mode>, &style_member_write<&MapViewSettings::map_mode>},
            {{"max_trace_length", style_integer(MIN_TRACE_LENGTH, MAX_TRACE_LENGTH).in("Map", "Trace length", "samples").described("Samples in each trace")},
             &style_member_read<&MapViewSettings::max_trace_length>, &style_member_write<&MapViewSettings::max_trace_length>},
        });
    return t;
}

// The rows are handed over as a function, so building the panel does not build the table: table()
// runs once the rows are asked for.
const PanelSettings& MapViewSettings::panel() {
    static const PanelSettings p{"mapview",
                                 "mapview_prefs",
                                 QStringLiteral("quorvane/uix/gauge/mapview/mapview_settings.json"),
                                 QStringLiteral("Satellite Imagery Mode Settings"),
                                 []() -> const StyleRows& { return table().rows; },
                                 {"spin_editor", "note"}};
    return p;
}

}  // namespace velmor::gauges
