#include "uix/kit/item_grab.h"

#include <QQuickItem>
#include <QPointer>
#include <QQuickItemGrabResult>
#include <algorithm>
#include <memory>
#include <utility>

namespace velmor::uix {

namespace {
// The shown items under root that stay out of its pictures.
void collect_left_out(QQuickItem* root, QList<QPointer<QQuickItem>>& out) {
    for (QQuickItem* child : root->childItems()) {
        if (!child->isVisible()) continue;
        if (child->property("left_out_of_pictures").toBool()) out << child;
        else collect_left_out(child, out);
    }
}
}  // namespace

bool ItemGrab::start(QQuickItem* item, QSize size, std::function<void(const QImage&)> on_ready) {
    if (!item || !item->window()) return false;
    if (size.isEmpty()) size = item->size().toSize();
    if (size.isEmpty()) return false;
    QList<QPointer<QQuickItem>> hidden;
    collect_left_out(item, hidden);
    for (const auto& h : hidden) h->setVisible(false);
    const auto done = std::make_shared<bool>(false);
    const auto show_again = [hidden, done] {
        if (*done) return;
        *done = true;
        for (const auto& h : hidden)
            if (h) h->setVisible(true);
    };
    QSharedPointer<QQuickItemGrabResult> result = item->grabToImage(size);
    if (!result) {
        show_again();
        return false;
    }
    QQuickItemGrabResult* raw = result.data();
    newest_ = raw;
    results_.push_back(std::move(result));
    // Shown again also where the result goes undelivered (its owner gone first).
    QObject::connect(raw, &QObject::destroyed, show_again);
    // The result is not captured: only results_ owns it.
    QObject::connect(raw, &QQuickItemGrabResult::ready, owner_, [this, raw, show_again, on_ready = std::move(on_ready)] {
        show_again();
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
