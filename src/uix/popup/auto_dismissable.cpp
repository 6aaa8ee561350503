/*
 * Runs a single countdown that asks for a close when it ends. Becoming visible, a touch inside the
 * item and a new time each restart it, and hiding stops it. The touches come from the window, so
 * the watch is tied anew whenever the item changes windows.
 */
#include "uix/popup/auto_dismissable.h"

#include "uix/behaviors/window_event_tap.h"

#include <QQuickWindow>

namespace velmor::uix {

AutoDismissable::AutoDismissable(QQuickItem* parent) : QQuickItem(parent) {}

double AutoDismissable::seconds() const {
    bool ok = false;
    // Null and values that are no number leave ok false and count as 0, which restart() takes as
    // no countdown.
    const double s = time_.isNull() ? 0 : time_.toDouble(&ok);
    return ok ? s : 0;
}

void AutoDismissable::set_auto_dismiss_time(const QVariant& seconds) {
    if (time_ == seconds) return;
    time_ = seconds;
    emit auto_dismiss_timeChanged();
    if (isVisible()) restart();
}

void AutoDismissable::restart() {
    // Stopping comes before the test, so that a change to null or 0 also ends a count already
    // running.
    stop();
    if (seconds() <= 0) return;
    event_ = Clock::instance().schedule_once(this, seconds(), [this] {
        if (isVisible()) emit dismiss_requested();
    });
}

void AutoDismissable::stop() {
    if (event_) event_->cancel();
    event_.reset();
}

void AutoDismissable::watch_window() {
    // The old connection goes first; otherwise touches in the former window would still restart
    // the count.
    disconnect(touch_watch_);
    if (!window()) return;
    touch_watch_ = connect(WindowEventTap::of(window()), &WindowEventTap::touch_down, this, [this](QPointF pos) {
        if (isVisible() && contains(mapFromScene(pos))) restart();
    });
}

void AutoDismissable::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) watch_window();
    if (change == ItemVisibleHasChanged) {
        if (isVisible()) restart();
        else stop();
    }
}

}  // namespace velmor::uix
