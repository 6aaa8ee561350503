#pragma once
// An item's picture taken asynchronously (QQuickItem::grabToImage) by an owner that only wants
// the newest one. Every grab result holds its picture: kept past its delivery, one would pile up
// with every grab. Here a result is let go once it has delivered its picture (or been passed
// over), and a grab started later makes an earlier one's picture stale, never delivered. A grab
// still being drawn is kept until it is ready, since the render thread draws into it.

#include <QImage>
#include <QObject>
#include <QSharedPointer>
#include <QSize>
#include <cstddef>
#include <functional>
#include <vector>

class QQuickItem;
class QQuickItemGrabResult;

namespace velmor::uix {

class ItemGrab {
public:
    // owner: the object that holds this grab as a member; the pictures reach on_ready on its
    // thread, and none after it is gone.
    explicit ItemGrab(QObject* owner) : owner_(owner) {}
    ItemGrab(const ItemGrab&) = delete;
    ItemGrab& operator=(const ItemGrab&) = delete;

    // Grabs item at size (the item's own when empty); on_ready receives the picture unless
    // another grab starts before it is ready. Items under it whose property
    // "left_out_of_pictures" is true (edit controls over a page) are hidden while it is drawn. False, with nothing to come, when Qt cannot start a
    // grab (no window or not shown, an empty size).
    bool start(QQuickItem* item, QSize size, std::function<void(const QImage&)> on_ready);

    // Grab results still held (being drawn, or just delivered and about to go).
    std::size_t held() const { return results_.size(); }

private:
    void release(QQuickItemGrabResult* result);

    QObject* owner_;
    std::vector<QSharedPointer<QQuickItemGrabResult>> results_;  // oldest first
    QQuickItemGrabResult* newest_ = nullptr;
};

}  // namespace velmor::uix
