#include "uix/popup/centered_bubble.h"

#include "core/threading.h"
#include <QQuickWindow>

namespace velmor::uix {

CenteredBubble::CenteredBubble(QQuickItem* parent) : QQuickItem(parent) {}

QPointF CenteredBubble::centred_position(const QPointF& centre, const QSizeF& size, const QSizeF& window_size) {
    qreal left = centre.x() - size.width() / 2;
    qreal top = centre.y() - size.height() / 2;
    if (left < 0)
        left = 0;
    else if (left > window_size.width())
        left = window_size.width() - size.width();
    if (top < 0)
        top = 0;
    return {left, top};
}

void CenteredBubble::center_on(QQuickItem* widget) {
    guarded([&] {
        if (!widget || !widget->window() || !parentItem())
            return;
        const QPointF centre = widget->mapToScene(QPointF(widget->width() / 2, widget->height() / 2));
        const QSizeF window_size = widget->window()->size();
        const QPointF scene_pos = centred_position(centre, size(), window_size);
        setPosition(parentItem()->mapFromScene(scene_pos));
    }, "CenteredBubble");
}

void CenteredBubble::dismiss() {
    guarded([&] {
        if (timeout_)
            timeout_->cancel();
        if (!parentItem())
            return;
        setParentItem(nullptr);
        setVisible(false);
        emit dismissed();
        deleteLater();
    }, "CenteredBubble");
}

void CenteredBubble::auto_dismiss_timeout(double seconds) {
    guarded([&] {
        if (timeout_)
            timeout_->cancel();
        timeout_ = Clock::instance().schedule_once(this, seconds, [this] { dismiss(); });
    }, "CenteredBubble");
}

}  // namespace velmor::uix
