#include "uix/kit/pixel_frame.h"

#include <QPainter>
#include <cstring>

namespace velmor::uix {

void PixelFrame::reset(int cols, int rows) {
    if (cols <= 0 || rows <= 0) image_ = QImage();
    else {
        image_ = QImage(cols, rows, QImage::Format_RGB888);
        image_.fill(Qt::black);
    }
    ++generation_;
    emit changed();
}

bool PixelFrame::set_rgb_bottom_up(std::span<const std::uint8_t> rgb) {
    const int cols = image_.width(), rows = image_.height();
    const size_t line = size_t(cols) * 3;
    if (image_.isNull() || rgb.size() != line * size_t(rows)) return false;
    for (int r = 0; r < rows; ++r) std::memcpy(image_.scanLine(rows - 1 - r), rgb.data() + line * size_t(r), line);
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
    if (!frame_ || frame_->image().isNull()) return;
    painter->resetTransform();
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->drawImage(0, 0, frame_->image());
    ++painted_;
}

}  // namespace velmor::uix
