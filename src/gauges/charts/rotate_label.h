#pragma once
// A glyph text turned about its centre: angle in degrees, counter-clockwise on screen (90 reads
// bottom to top, as a y-axis title). The item keeps its unturned size; place_centred puts the
// turned text in the middle of a box of the turned size.

#include "uix/kit/glyph_text.h"

#include <QRectF>
#include <QtQml/qqmlregistration.h>

namespace velmor::gauges {

class RotateLabel : public velmor::uix::GlyphText {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double angle READ angle WRITE set_angle NOTIFY angleChanged)

public:
    explicit RotateLabel(QQuickItem* parent = nullptr);

    double angle() const { return angle_; }
    // A hand-written setter: it turns the item too.
    void set_angle(double degrees);
    // The unturned size is the text's; the turned text is centred in box (item's parent frame).
    void place_centred(const QRectF& box);
    // The box the turned text covers, in the parent's frame.
    QRectF turned_box() const;

signals:
    void angleChanged();

private:
    double angle_ = 0;
};

}  // namespace velmor::gauges
