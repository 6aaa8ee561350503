#pragma once
// A texture shown in a filled circle of the item's smaller side, centred, smoothly scaled:
// the swatch of the texture selector and of its dropdown rows.

#include <QImage>
#include <QQuickPaintedItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace velmor::uix {

class TextureSwatch : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // An image; anything else shows nothing. (A variant, so that QML can hand on what a row
    // record holds.)
    Q_PROPERTY(QVariant texture READ texture_variant WRITE set_texture_variant NOTIFY textureChanged)

public:
    explicit TextureSwatch(QQuickItem* parent = nullptr);

    QImage texture() const { return texture_; }
    // Side effect: repaints.
    void set_texture(const QImage& texture);
    QVariant texture_variant() const { return texture_; }
    void set_texture_variant(const QVariant& texture) { set_texture(texture.value<QImage>()); }

    void paint(QPainter* painter) override;

signals:
    void textureChanged();

private:
    QImage texture_;
};

}  // namespace velmor::uix
