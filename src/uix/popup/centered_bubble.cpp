/*
 * Places a bubble item relative to a widget and takes it away again. The placing methods map a
 * point of the widget to scene coordinates, derive a top-left corner, clamp it to the widget's
 * window and leave the move to place(); center_on_limited() stores the box instead of moving.
 * Positions are worked out once per call, so a widget or window that changes later needs another
 * call.
 */
#include "uix/popup/centered_bubble.h"

#include "core/threading.h"
#include <QQuickWindow>

namespace velmor::uix {

CenteredBubble::CenteredBubble(QQuickItem* parent) : QQuickItem(parent) {}

// For a 200 x 100 bubble in an 800 x 600 window, wanted (700, -20) becomes (600, 0): the right
// edge would be at 900, so left drops to 800 - 200, and the negative top is raised to 0.
QPointF CenteredBubble::kept_inside(const QPointF& wanted, const QSizeF& size, const QSizeF& window_size) {
    qreal left = wanted.x();
    qreal top = wanted.y();
    if (left + size.width() > window_size.width()) left = window_size.width() - size.width();
    if (top + size.height() > window_size.height()) top = window_size.height() - size.height();
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    return {left, top};
}

QPointF CenteredBubble::centred_position(const QPointF& centre, const QSizeF& size, const QSizeF& window_size) {
    return kept_inside({centre.x() - size.width() / 2, centre.y() - size.height() / 2}, size, window_size);
}

void CenteredBubble::center_on(QQuickItem* widget) {
    guarded([&] {
        if (!widget || !widget->window() || !parentItem())
            return;
        const QPointF centre = widget->mapToScene(QPointF(widget->width() / 2, widget->height() / 2));
        const QSizeF window_size = widget->window()->size();
        place(centred_position(centre, size(), window_size));
    }, "CenteredBubble");
}

void CenteredBubble::place(const QPointF& scene_pos) {
    // setPosition() takes parent coordinates, hence the mapping. Callers must have checked that
    // parentItem() is not null.
    setPosition(parentItem()->mapFromScene(scene_pos));
}

void CenteredBubble::center_above(QQuickItem* widget) {
    guarded([&] {
        if (!widget || !widget->window() || !parentItem())
            return;
        const QPointF centre = widget->mapToScene(QPointF(widget->width() / 2, widget->height() / 2));
        place(kept_inside({centre.x() - width() / 2, centre.y() - height()}, size(), widget->window()->size()));
    }, "CenteredBubble");
}

void CenteredBubble::center_below(QQuickItem* widget) {
    guarded([&] {
        if (!widget || !widget->window() || !parentItem())
            return;
        const QPointF bottom_mid = widget->mapToScene(QPointF(widget->width() / 2, widget->height()));
        place(kept_inside({bottom_mid.x() - width() / 2, bottom_mid.y()}, size(), widget->window()->size()));
    }, "CenteredBubble");
}

void CenteredBubble::center_on_limited(QQuickItem* widget) {
    guarded([&] {
        if (!widget || !widget->window())
            return;
        const QPointF centre = widget->mapToScene(QPointF(widget->width() / 2, widget->height() / 2));
        const QPointF at = centred_position(centre, size(), widget->window()->size());
        BubblePos box;
        box.x = at.x();
        box.y = at.y();
        box.right = at.x() + width();
        box.top = at.y() + height();
        // An unchanged box sends no signal, so bindings on limit_to are not re-evaluated for
        // nothing.
        if (box == limit_to_) return;
        limit_to_ = box;
        emit limit_toChanged();
    }, "CenteredBubble");
}

void CenteredBubble::dismiss() {
    guarded([&] {
        if (timeout_)
            timeout_->cancel();
        if (!parentItem())
            return;
        // Without a parent the bubble fails the check above, so a dismissed() handler that calls
        // dismiss() again does not emit a second time.
        setParentItem(nullptr);
        setVisible(false);
        emit dismissed();
        // Deletion waits for the event loop because the caller may be a handler or timer callback
        // still running on this object.
        deleteLater();
    }, "CenteredBubble");
}

void CenteredBubble::auto_dismiss_timeout(double seconds) {
    guarded([&] {
        // A new time-out replaces the pending one, so only the latest delay counts.
        if (timeout_)
            timeout_->cancel();
        timeout_ = Clock::instance().schedule_once(this, seconds, [this] { dismiss(); });
    }, "CenteredBubble");
}

}  // namespace velmor::uix
