/*
 * Turns a text through the item's own rotation about its centre, so size and position are still
 * set as for unturned text.
 */
#include "gauges/charts/rotate_label.h"

namespace velmor::gauges {

RotateLabel::RotateLabel(QQuickItem* parent) : uix::GlyphText(parent) { setTransformOrigin(QQuickItem::Center); }

void RotateLabel::set_angle(double degrees) {
    if (degrees == angle_) return;
    angle_ = degrees;
    setRotation(-degrees);  // the item turns clockwise on screen
    emit angleChanged();
}

void RotateLabel::place_centred(const QRectF& box) {
    // The size comes first, as the position is computed from it: 40 by 10 centred on (100, 50)
    // goes to (80, 45).
    setSize({advance(), layout().height()});
    setPosition({box.center().x() - width() / 2, box.center().y() - height() / 2});
}

QRectF RotateLabel::turned_box() const {
    return mapRectToItem(parentItem(), QRectF(0, 0, width(), height()));
}

}  // namespace velmor::gauges
