#pragma once
// A gauge host for a fixed place on the screen: the gauge and its options bar (30 high), no cog
// panel, no menu, never asking to be removed or restacked. A press opens the gauge's editor,
// unless the page is locked, without the gauge type tab: the place keeps its type. Made by the
// page's create_static_analysis_widget.

#include "dashboard/host/channel_analysis_widget.h"

namespace velmor::dashboard {

class StaticChannelAnalysisWidget : public velmor::dashboard::ChannelAnalysisWidget {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double options_bar_height READ options_bar_height CONSTANT)

public:
    static constexpr double OPTIONS_BAR_HEIGHT = 30;

    explicit StaticChannelAnalysisWidget(QQuickItem* parent = nullptr) : ChannelAnalysisWidget(parent) {}
    explicit StaticChannelAnalysisWidget(const PageContext& context, QQuickItem* parent = nullptr)
        : ChannelAnalysisWidget(context, parent) {}

    double options_bar_height() const { return OPTIONS_BAR_HEIGHT; }
    // A press on the host: the editor, unless locked; the options bar shows as on any host.
    Q_INVOKABLE void press();

protected:
    bool is_static_host() const override { return true; }
};

}  // namespace velmor::dashboard
