#include "uix/kit/pixel_frame.h"

#include <QPainter>

namespace velmor::uix {

void PixelFrame::reset(int cols, int rows) {
    if (cols <= 0 || rows <= 0) image_ = QImage();
    else {
        image_ = QImage(cols, rows, FORMAT);
        image_.fill(Qt::black);
    }
    ++generation_;
    emit changed();
}

bool PixelFrame::show(const QImage& picture) {
    if (image_.isNull() || picture.size() != image_.size() || picture.format() != FORMAT) return false;
    image_ = picture;
    ++generation_;
    emit changed();
    return true;
}

PixelFrameItem::PixelFrameItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setFillColor(Qt::black);
    setOpaquePainting(true);
    setAntialiasing(false);
}

void PixelFrameItem::set_frame(PixelFrame* frame) {
    if (frame == frame_) return;
    QObject::disconnect(connection_);
    frame_ = frame;
    if (frame_) connection_ = connect(frame_, &PixelFrame::changed, this, &PixelFrameItem::follow);
    follow();
    emit frameChanged();
}

void PixelFrameItem::follow() {
    // The texture is the frame's own size; the scene graph stretches it over the item.
    const QSize size = frame_ && !frame_->image().isNull() ? frame_->image().size() : QSize(1, 1);
    if (textureSize() != size) setTextureSize(size);
    update();
}

void PixelFrameItem::paint(QPainter* painter) {
    if (!frame_ || frame_->image().isNull()) {
        painted_as_copy_ = false;
        return;
    }
    painter->resetTransform();
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    const QImage& image = frame_->image();
    const QPaintDevice* device = painter->device();
    painted_as_copy_ = device && device->devType() == QInternal::Image &&
                       static_cast<const QImage*>(device)->format() == image.format();
    painter->drawImage(0, 0, image);
    ++painted_;
}

}  // namespace velmor::uix
