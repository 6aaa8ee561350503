/*
 * Feeds the scroll state to the damped effect and writes back the position it demands. The event
 * filter records the press and the finger's path, scroll_changed combines them with the
 * flickable's own position, and the end of the drag decides about the reload. Because each
 * correction moves the same flickable that reports the scrolling, a flag breaks the loop.
 */
#include "uix/list/reload_recycle_view.h"

#include "core/property.h"

#include <QMouseEvent>
#include <QTouchEvent>
#include <algorithm>

namespace velmor::uix {

ReloadRecycleView::ReloadRecycleView(QQuickItem* parent) : BetterRecycleView(parent) {
    // Without this flag Qt does not call childMouseEventFilter for events meant for the children.
    setFiltersChildMouseEvents(true);
}

bool ReloadRecycleView::childMouseEventFilter(QQuickItem*, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        finger_down(static_cast<QMouseEvent*>(event)->scenePosition().y());
        break;
    case QEvent::MouseMove:
        finger_moved(static_cast<QMouseEvent*>(event)->scenePosition().y());
        break;
    case QEvent::MouseButtonRelease:
        press_y_.reset();
        break;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        const auto* touch = static_cast<QTouchEvent*>(event);
        // Just the first touch point is followed; further fingers do not change the pull.
        if (touch->points().isEmpty()) break;
        const QEventPoint& p = touch->points().first();
        if (p.state() == QEventPoint::Pressed) finger_down(p.scenePosition().y());
        else if (p.state() == QEventPoint::Released) press_y_.reset();
        else finger_moved(p.scenePosition().y());
        break;
    }
    case QEvent::TouchCancel:
        press_y_.reset();
        break;
    default:
        break;
    }
    // Events are watched but not consumed, so the flickable and the rows still get them.
    return false;
}

void ReloadRecycleView::finger_down(double scene_y) {
    press_y_ = scene_y;
    finger_y_ = scene_y;
    // Clamped at 0, so a press made while the list is beyond its top does not count that offset as
    // part of the new pull.
    press_position_ = std::max(0.0, scroll_position());
}

void ReloadRecycleView::finger_moved(double scene_y) {
    if (!press_y_) return;
    finger_y_ = scene_y;
    // The flickable has moved already when it handled the move first.
    if (dragging()) scroll_changed();
}

std::optional<double> ReloadRecycleView::finger_position() const {
    if (!press_y_ || !dragging()) return std::nullopt;
    // A press at position 30 and a finger moved down from 200 to 280 give 30 - 80 = -50, which is
    // 50 beyond the top.
    return press_position_ - (finger_y_ - *press_y_);
}

void ReloadRecycleView::set_min_refresh_distance(qreal distance) {
    if (distance == effect_.min_refresh_distance) return;
    effect_.min_refresh_distance = distance;
    emit min_refresh_distanceChanged();
}

void ReloadRecycleView::before_refresh() {
    if (model()->records().isEmpty()) scroll_to_top();
}

void ReloadRecycleView::scroll_changed() {
    if (correcting_) return;
    double position = scroll_position();
    // Beyond the top under the finger: where the finger puts it, not the flickable's easing.
    if (const std::optional<double> finger = finger_position(); finger && position < 0 && *finger < 0) {
        position = *finger;
    }
    std::optional<double> held = effect_.update(position, content_height() - view_height(), dragging());
    // The effect had no objection, but the finger's position differs from the flickable's, for
    // instance -50 against an eased -25, so the finger's is written.
    if (!held && position != scroll_position()) held = position;
    if (held) {
        // The correction moves the list, which reports here again: that report is the
        // evaluation at the held value.
        correcting_ = true;
        set_scroll_position(*held);
        correcting_ = false;
        // Evaluated at the position the flickable really took, since the nested report was
        // ignored.
        effect_.update(scroll_position(), content_height() - view_height(), dragging());
    }
    show_progress();
}

void ReloadRecycleView::dragging_changed(bool dragging) {
    if (dragging) return;
    // touch_up disarms the effect, so one pull gives one reload. The signal waits for the next
    // frame, after the list has been sent back to its top below.
    if (effect_.touch_up()) {
        reload_event_ = Clock::instance().next_frame(this, [this] { emit on_reload(); });
    }
    show_progress();
    // The list lies beyond its top only while held: back to the top now.
    scroll_changed();
}

void ReloadRecycleView::show_progress() {
    set_property(this, progress_, effect_.progress(), &ReloadRecycleView::reload_trigger_progressChanged);
}

}  // namespace velmor::uix
