#pragma once
// The paged list whose rows take hover only while the pointer is inside the list's own box:
// a row scrolled out of sight (still kept by the list's cache above or below it) gets no hover
// events. Every service list shows its rows in one.

#include "uix/list/dynamic_reload_recycle_view.h"

#include <QtQml/qqmlregistration.h>

namespace velmor::uix {

class HoverDynamicReloadRecycleView : public velmor::uix::DynamicReloadRecycleView {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit HoverDynamicReloadRecycleView(QQuickItem* parent = nullptr);
};

}  // namespace velmor::uix
