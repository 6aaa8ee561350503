#include "uix/list/hover_dynamic_reload_recycle_view.h"

#include "uix/behaviors/hover_behavior.h"

namespace velmor::uix {

HoverDynamicReloadRecycleView::HoverDynamicReloadRecycleView(QQuickItem* parent) : DynamicReloadRecycleView(parent) {
    // A child object: it leaves the hover registry when the list goes.
    new MotionCollideBehavior(this);
}

}  // namespace velmor::uix
