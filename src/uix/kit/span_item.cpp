/*
 * Moves an item along x straight from its feed's signal: place() turns the span into geometry, and
 * hold() shifts the children by the opposite amount. Changes of x or width come back through
 * geometryChange, which recentres the item and keeps held children in step. Without a feed,
 * place() leaves the item where it is.
 */
#include "uix/kit/span_item.h"

namespace velmor::uix {

void SpanFeed::set(double x, double width) {
    if (x == x_ && width == width_) return;
    x_ = x;
    width_ = width;
    emit changed();
}

SpanItem::SpanItem(QQuickItem* parent) : QQuickItem(parent) {}

void SpanItem::set_feed(SpanFeed* feed) {
    if (feed == feed_) return;
    // Otherwise the previous feed would go on moving this item.
    disconnect(feed_link_);
    feed_ = feed;
    if (feed) feed_link_ = connect(feed, &SpanFeed::changed, this, &SpanItem::place);
    place();
    emit feedChanged();
}

void SpanItem::set_fit(Fit fit) {
    if (fit == fit_) return;
    fit_ = fit;
    place();
    emit fitChanged();
}

void SpanItem::set_hold_children(bool on) {
    if (on == hold_children_) return;
    hold_children_ = on;
    hold();
    emit hold_childrenChanged();
}

void SpanItem::place() {
    if (!feed_) return;
    if (fit_ == Span) {
        setX(feed_->x());
        setWidth(feed_->width());
    } else {
        // Sets x alone, so the geometryChange this causes sees an equal width and does not place
        // again.
        setX(feed_->x() - width() / 2);
    }
}

void SpanItem::hold() {
    if (!hold_children_) return;
    for (QQuickItem* child : childItems()) child->setX(-x());
}

void SpanItem::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    // A centred item that changed its width moves to stay centred.
    if (fit_ == Centre && now.width() != before.width()) place();
    if (now.x() != before.x()) hold();
}

void SpanItem::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemChildAddedChange && hold_children_) data.item->setX(-x());
}

}  // namespace velmor::uix
