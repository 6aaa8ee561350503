#pragma once
// What the flow grid's panel and the free-form frame do alike with the gauge host they hold
// (their gestures differ and stay each their own).

#include "dashboard/host/channel_analysis_widget.h"

#include <QQuickItem>

namespace velmor::dashboard {

// The host taken into cell: a child drawn below the cell's handles, filling it.
inline void adopt_gauge_widget(QQuickItem* cell, ChannelAnalysisWidget* widget) {
    widget->setParentItem(cell);
    widget->setParent(cell);
    widget->setZ(0);
    widget->setPosition({0, 0});
    widget->setSize(cell->size());
}

}  // namespace velmor::dashboard
