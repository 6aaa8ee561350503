/*
 * Fades an item in while the pointer or a touch is active over a host, and out after a pause.
 * attach starts the trigger and watches the host's window; examine tests each reported position,
 * sets the state, re-arms the trigger and reports the hit, and the trigger's end sets the state to
 * false. AutoHideWidgetBehavior turns the two hooks into fades of its target. Until a target is
 * set the fades do nothing.
 */
#include "uix/behaviors/auto_hide_widget_behavior.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/text.h"
#include "core/threading.h"
#include "uix/behaviors/window_event_tap.h"

#include <QQuickWindow>

namespace velmor::uix {

// ---- ActiveInteractionBehavior ---------------------------------------------------------------

ActiveInteractionBehavior::ActiveInteractionBehavior(QObject* host) : QObject(host) {
    if (host) attach(host);
}

ActiveInteractionBehavior::~ActiveInteractionBehavior() {
    disconnect(window_watch_);
    disconnect(move_watch_);
    disconnect(touch_watch_);
}

void ActiveInteractionBehavior::componentComplete() {
    // A host given to the constructor was attached there; a second attach would add another
    // trigger and another window watch.
    if (host_) return;
    guarded([&] { attach(parent()); }, "ActiveInteractionBehavior");
}

void ActiveInteractionBehavior::attach(QObject* host) {
    auto* item = qobject_cast<QQuickItem*>(host);
    if (!item) {
        throw TypeError(format("{}: {} is not an item", metaObject()->className(),
                               host ? host->metaObject()->className() : "nothing"));
    }
    host_ = item;
    timeout_ = Clock::instance().create_trigger(this, kInteractionTimeout, [this] { set_active(false); });
    timeout_->restart();
    // The host may have no window yet or move to another one, so the tap connections are made anew
    // on each window change.
    window_watch_ = connect(item, &QQuickItem::windowChanged, this, [this] { watch_window(); });
    watch_window();
}

void ActiveInteractionBehavior::watch_window() {
    disconnect(move_watch_);
    disconnect(touch_watch_);
    if (!tracking_ || !host_ || !host_->window()) return;
    WindowEventTap* tap = WindowEventTap::of(host_->window());
    move_watch_ = connect(tap, &WindowEventTap::pointer_moved, this, [this](QPointF pos, qint64) { examine(pos); });
    touch_watch_ = connect(tap, &WindowEventTap::touch_down, this, [this](QPointF pos) { examine(pos); });
}

void ActiveInteractionBehavior::examine(const QPointF& scene_pos) {
    if (!tracking_ || !host_ || !host_->parentItem()) return;
    // contains works in the host's own coordinates, while the tap reports scene positions.
    if (!host_->contains(host_->mapFromScene(scene_pos))) return;
    guarded([&] {
        set_active(true);
        timeout_->cancel();
        timeout_->restart();
        interaction_hit();
    }, "ActiveInteractionBehavior");
}

void ActiveInteractionBehavior::set_active(bool value) {
    // active_ starts empty, and empty differs from false, so the first run-out of the trigger also
    // emits the signal and calls the hook.
    if (active_ == value) return;
    active_ = value;
    emit active_interactionChanged();
    interaction_changed(value);
}

void ActiveInteractionBehavior::disable_interaction_behavior() {
    tracking_ = false;
    if (timeout_) timeout_->cancel();
    disconnect(window_watch_);
    disconnect(move_watch_);
    disconnect(touch_watch_);
}

// ---- FadeInOutWidgetBehavior -----------------------------------------------------------------

FadeInOutWidgetBehavior::FadeInOutWidgetBehavior(QObject* owner)
    : fade_in_(new QPropertyAnimation(owner)), fade_out_(new QPropertyAnimation(owner)) {
    // No start value is set, so each fade runs from the opacity of the moment: one interrupted at
    // 0.4 is reversed from 0.4, without a jump.
    fade_in_->setPropertyName("opacity");
    fade_in_->setEndValue(1.0);
    fade_in_->setDuration(kFadeInMs);
    fade_out_->setPropertyName("opacity");
    fade_out_->setEndValue(0.0);
    fade_out_->setDuration(kFadeOutMs);
}

void FadeInOutWidgetBehavior::set_target_widget_to_fade(QQuickItem* target) {
    if (target_ == target) return;
    // A running QPropertyAnimation does not accept a new target object, so both are stopped first.
    fade_in_->stop();
    fade_out_->stop();
    target_ = target;
    fade_in_->setTargetObject(target);
    fade_out_->setTargetObject(target);
    target_changed();
}

void FadeInOutWidgetBehavior::start_fade_in() {
    if (!target_) return;
    fade_out_->stop();
    fade_in_->stop();
    fade_in_->start();
}

void FadeInOutWidgetBehavior::start_fade_out() {
    if (!target_) return;
    fade_in_->stop();
    fade_out_->stop();
    fade_out_->start();
}

// ---- AutoHideWidgetBehavior ------------------------------------------------------------------

AutoHideWidgetBehavior::AutoHideWidgetBehavior(QObject* host)
    : ActiveInteractionBehavior(host), FadeInOutWidgetBehavior(this) {}

void AutoHideWidgetBehavior::interaction_hit() {
    // Covers a state that is already true, where interaction_changed stays silent: a target set
    // while the pointer is moving starts at opacity 0 and is faded in by the next hit.
    if (target_widget_to_fade() && target_widget_to_fade()->opacity() < 1.0) start_fade_in();
}

void AutoHideWidgetBehavior::interaction_changed(bool value) {
    if (value) start_fade_in();
    else start_fade_out();
}

void AutoHideWidgetBehavior::_set_parent_widget_to_fade(QQuickItem* widget) {
    if (!widget) return;
    disconnect(parent_watch_);
    // A widget already placed gives its parent at once; otherwise the first parent it gets.
    if (widget->parentItem()) {
        take_parent_of(widget);
        return;
    }
    QPointer<QQuickItem> w(widget);
    parent_watch_ = connect(widget, &QQuickItem::parentChanged, this, [this, w] {
        // A change to no parent is passed over and the watch stays; the first real parent ends it,
        // so later moves of the widget leave the target alone.
        if (!w || !w->parentItem()) return;
        disconnect(parent_watch_);
        take_parent_of(w);
    });
}

void AutoHideWidgetBehavior::take_parent_of(QQuickItem* widget) {
    QQuickItem* parent = widget->parentItem();
    parent->setOpacity(0.0);
    set_target_widget_to_fade(parent);
}

}  // namespace velmor::uix
