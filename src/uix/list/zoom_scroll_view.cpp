/*
 * Watches the touches on the view and its children without taking any of them. Events for children
 * arrive through childMouseEventFilter, those for the view itself through touchEvent, and both
 * feed the same set of touch ids.
 */
#include "uix/list/zoom_scroll_view.h"

#include <QTouchEvent>

namespace velmor::uix {

ZoomScrollView::ZoomScrollView(QQuickItem* parent) : QQuickItem(parent) {
    setFiltersChildMouseEvents(true);
}

void ZoomScrollView::set_flickable(QQuickItem* flickable) {
    if (flickable_ == flickable) return;
    flickable_ = flickable;
    emit flickableChanged();
}

void ZoomScrollView::count_touches(QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::TouchBegin && type != QEvent::TouchUpdate && type != QEvent::TouchEnd &&
        type != QEvent::TouchCancel)
        return;
    const int before = touch_count();
    if (type == QEvent::TouchCancel) {
        // A cancelled sequence sends no releases, so every touch is forgotten at once.
        touches_.clear();
    } else {
        for (const QEventPoint& p : static_cast<QTouchEvent*>(event)->points()) {
            // Ids in a set count once, even if the same press is seen by both routes.
            if (p.state() == QEventPoint::Pressed) touches_.insert(p.id());
            else if (p.state() == QEventPoint::Released) touches_.remove(p.id());
        }
    }
    if (touch_count() != before) emit touch_countChanged();
}

bool ZoomScrollView::childMouseEventFilter(QQuickItem*, QEvent* event) {
    count_touches(event);
    // False lets the event go on to the child.
    return false;
}

void ZoomScrollView::touchEvent(QTouchEvent* event) {
    count_touches(event);
    event->ignore();
}

}  // namespace velmor::uix
