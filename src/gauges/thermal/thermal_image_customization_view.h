#pragma once
// The thermal image's "Settings" tab: the panel over its options, the range editor resetting to
// the row's default, storing as "channel" the pixel channels.

#include "gauges/customization/settings_tabs.h"
#include "gauges/thermal/thermal_prefs.h"
#include <optional>
#include <vector>

namespace velmor::gauges {

class ThermalImageCustomizationView : public velmor::gauges::PanelCustomizationView {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit ThermalImageCustomizationView(QQuickItem* parent = nullptr);
    static ThermalImageCustomizationView* create() { return new ThermalImageCustomizationView(); }

    const std::optional<std::vector<ChannelMeta>>& available_channels() const { return available_channels_; }

protected:
    Json adjust_description(Json items) override;
    void after_store(Json& sub) override;

private:
    std::optional<std::vector<ChannelMeta>> available_channels_;
};

}  // namespace velmor::gauges
