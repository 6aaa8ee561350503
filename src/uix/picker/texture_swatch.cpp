/*
 * Paints an image into a centred circle and leaves the rest of the item unpainted; a new image
 * schedules the next paint.
 */
#include "uix/picker/texture_swatch.h"

#include <QPainter>
#include <algorithm>
#include <QPainterPath>

namespace velmor::uix {

TextureSwatch::TextureSwatch(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void TextureSwatch::set_texture(const QImage& texture) {
    texture_ = texture;
    emit textureChanged();
    update();
}

void TextureSwatch::paint(QPainter* painter) {
    if (texture_.isNull()) return;
    // An item of 60 by 40 gets side 40 and a circle that starts at (10, 0).
    const qreal side = std::min(width(), height());
    const QRectF circle((width() - side) / 2, (height() - side) / 2, side, side);
    QPainterPath clip;
    clip.addEllipse(circle);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(clip);
    // A few pixels scaled up smoothly, so that they blend into a gradient.
    const QImage scaled = texture_.scaled(QSize(int(side), int(side)), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The scaled image has whole pixels only, so a side of 40.5 gives 40 of them; drawing into the
    // circle's rectangle stretches them over the full side.
    painter->drawImage(circle, scaled);
}

}  // namespace velmor::uix
