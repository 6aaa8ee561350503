#include "uix/kit/no_hover.h"

#include <QMetaMethod>

namespace velmor::uix {

void NoHover::componentComplete() {
    item_ = qobject_cast<QQuickItem*>(parent());
    if (!item_) return;
    // A Text turns hover on again before it tells of its new text.
    const QMetaObject* meta = item_->metaObject();
    const int changed = meta->indexOfSignal("textChanged(QString)");
    if (changed >= 0)
        connect(item_, meta->method(changed), this, metaObject()->method(metaObject()->indexOfSlot("turn_off()")));
    turn_off();
}

void NoHover::turn_off() {
    if (item_ && item_->acceptHoverEvents()) item_->setAcceptHoverEvents(false);
}

}  // namespace velmor::uix
