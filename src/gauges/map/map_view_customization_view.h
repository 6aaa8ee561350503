#pragma once
// The map view's "Settings" tab: the panel over its options, the map mode item only with a
// satellite source.

#include "gauges/customization/settings_tabs.h"
#include "gauges/map/map_view_settings.h"

namespace velmor::gauges {

class MapViewCustomizationView : public velmor::gauges::PanelCustomizationView {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit MapViewCustomizationView(QQuickItem* parent = nullptr) : PanelCustomizationView(MapViewSettings::panel(), parent) {}
    static MapViewCustomizationView* create() { return new MapViewCustomizationView(); }

    // The description with the "map_mode" items left out without a satellite source.
    static Json map_mode_items(Json items, bool satellite_source);

protected:
    Json adjust_description(Json items) override;
};

}  // namespace velmor::gauges
