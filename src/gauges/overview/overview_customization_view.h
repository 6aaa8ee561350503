#pragma once
// The overview's "Settings" tab: the panel over its options, storing as "channel" the channels of
// the enabled sensors.

#include "gauges/customization/settings_tabs.h"
#include "gauges/overview/overview_prefs.h"

namespace velmor::gauges {

class OverviewCustomizationView : public velmor::gauges::PanelCustomizationView {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit OverviewCustomizationView(QQuickItem* parent = nullptr) : PanelCustomizationView(overview_panel(), parent) {}
    static OverviewCustomizationView* create() { return new OverviewCustomizationView(); }

protected:
    void after_store(Json& sub) override;
};

}  // namespace velmor::gauges
