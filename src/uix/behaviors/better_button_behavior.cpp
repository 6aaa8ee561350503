/*
 * Turns mouse events on an item into pressed and held states and into press and release notices.
 * held_ follows the mouse button, while pressed_ can outlast it: after a press shorter than
 * min_state_time_ it stays set until a scheduled do_release. A hold that is lifted outside without
 * always_release_, taken over or disabled goes to return_to_normal instead, which emits no
 * release.
 */
#include "uix/behaviors/better_button_behavior.h"

#include "core/property.h"
#include "core/threading.h"

#include <QMouseEvent>
#include <algorithm>

namespace velmor::uix {

BetterButtonBehavior::BetterButtonBehavior(QQuickItem* parent) : QQuickItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
}

void BetterButtonBehavior::set_pressed(bool p) {
    set_property(this, pressed_, p, &BetterButtonBehavior::pressedChanged);
}

void BetterButtonBehavior::set_held(bool h) { set_property(this, held_, h, &BetterButtonBehavior::heldChanged); }

bool BetterButtonBehavior::release_pending() const {
    return std::any_of(pending_releases_.begin(), pending_releases_.end(),
                       [](const ClockEventPtr& e) { return e && e->is_active(); });
}

void BetterButtonBehavior::cancel_event() {
    // Quick taps can leave several releases waiting at once, so the whole list is cancelled.
    for (const ClockEventPtr& e : pending_releases_) {
        if (e) e->cancel();
    }
    pending_releases_.clear();
}

// True means the event is settled here and the handler returns: "grab" accepts it without touching
// pressed or held, and a value other than "process" ignores it, which lets it go on to items
// below.
bool BetterButtonBehavior::apply_touch_behavior(QMouseEvent* event) {
    if (!contains(event->position())) return false;  // outside: the normal handling, so a grab ends properly
    if (touch_behavior_ == QLatin1String("process")) return false;
    if (touch_behavior_ == QLatin1String("grab")) event->accept();
    else event->ignore();
    return true;
}

void BetterButtonBehavior::mousePressEvent(QMouseEvent* event) {
    if (apply_touch_behavior(event)) return;
    if (!isEnabled() || event->button() != Qt::LeftButton || !contains(event->position())) {
        event->ignore();
        return;
    }
    event->accept();
    press_time_ = Clock::instance().now();
    // Both states are set before the hook and the signal, so handlers already see them.
    set_held(true);
    set_pressed(true);
    guarded([&] { pressed_hook(); }, "BetterButtonBehavior");
    emit on_press();
}

void BetterButtonBehavior::mouseMoveEvent(QMouseEvent* event) {
    if (apply_touch_behavior(event)) return;
    if (held_) event->accept();
    else event->ignore();
}

void BetterButtonBehavior::mouseReleaseEvent(QMouseEvent* event) {
    if (apply_touch_behavior(event)) return;
    if (!held_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Cleared first, so an ungrab that follows the release finds nothing held and does not cancel
    // the press as well.
    set_held(false);
    if (!always_release_ && !contains(event->position())) {
        // Lifted outside: back to normal, no release.
        return_to_normal();
        event->ignore();
        return;
    }
    event->accept();
    const double elapsed = Clock::instance().now() - press_time_;
    if (elapsed < min_state_time_) {
        // Entries that have run or were cancelled are dropped here, which keeps the list from
        // growing with every short tap.
        pending_releases_.erase(std::remove_if(pending_releases_.begin(), pending_releases_.end(),
                                               [](const ClockEventPtr& e) { return !e || !e->is_active(); }),
                                pending_releases_.end());
        // With min_state_time_ at 0.1 and a lift after 0.03 s, do_release runs 0.07 s later.
        pending_releases_.push_back(
            Clock::instance().schedule_once(this, min_state_time_ - elapsed, [this] { do_release(); }));
    } else {
        do_release();
    }
}

void BetterButtonBehavior::mouseUngrabEvent() {
    // Taken over while still held (a list that starts to scroll): no release.
    if (held_) {
        set_held(false);
        return_to_normal();
    }
}

void BetterButtonBehavior::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    // A release already scheduled is not affected, since held_ is false by then.
    if (change == ItemEnabledHasChanged && !isEnabled() && held_) {
        set_held(false);
        return_to_normal();
    }
}

void BetterButtonBehavior::do_release() {
    guarded([&] { released_hook(); }, "BetterButtonBehavior");
    emit on_release();
    // Comes last, so the hook and the on_release handlers still find pressed true.
    set_pressed(false);
}

void BetterButtonBehavior::return_to_normal() {
    set_pressed(false);
    guarded([&] { cancelled_hook(); }, "BetterButtonBehavior");
}

}  // namespace velmor::uix
