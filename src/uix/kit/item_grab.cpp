#include "uix/kit/item_grab.h"

#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <algorithm>
#include <utility>

namespace velmor::uix {

bool ItemGrab::start(QQuickItem* item, QSize size, std::function<void(const QImage&)> on_ready) {
    if (!item || !item->window()) return false;
    if (size.isEmpty()) size = item->size().toSize();
    if (size.isEmpty()) return false;
    QSharedPointer<QQuickItemGrabResult> result = item->grabToImage(size);
    if (!result) return false;
    QQuickItemGrabResult* raw = result.data();
    newest_ = raw;
    results_.push_back(std::move(result));
    // The result is not captured: only results_ owns it.
    QObject::connect(raw, &QQuickItemGrabResult::ready, owner_, [this, raw, on_ready = std::move(on_ready)] {
        if (raw == newest_) {
            newest_ = nullptr;
            if (on_ready) on_ready(raw->image());
        }
        // Not here: the result is still delivering its ready signal.
        QMetaObject::invokeMethod(owner_, [this, raw] { release(raw); }, Qt::QueuedConnection);
    });
    return true;
}

void ItemGrab::release(QQuickItemGrabResult* result) {
    const auto it = std::find_if(results_.begin(), results_.end(),
                                 [result](const QSharedPointer<QQuickItemGrabResult>& r) { return r.data() == result; });
    if (it != results_.end()) results_.erase(it);
}

}  // namespace velmor::uix
