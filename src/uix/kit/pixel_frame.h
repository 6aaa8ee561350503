#pragma once
// A small picture that changes often (a thermal sensor's frame at the cursor) drawn as one texture
// that is refilled in place: a PixelFrame holds the pixels (RGB, 8 bits a component) and says
// when they change; a PixelFrameItem shows them stretched over itself. A new frame of the same
// size is copied into the item's one texture at the next frame (Qt Quick's painted item keeps
// its texture and uploads the changed pixels into it); only a new size makes a new texture.

#include <QImage>
#include <QObject>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <span>

namespace velmor::uix {

class PixelFrame : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the items that show changing pictures")

public:
    using QObject::QObject;

    // A black frame of cols x rows.
    void reset(int cols, int rows);
    // The pixels in rows of cols RGB triples, the first row at the bottom of the picture as
    // drawn; false (nothing changed) when rgb does not hold cols x rows pixels of this frame.
    bool set_rgb_bottom_up(std::span<const std::uint8_t> rgb);
    const QImage& image() const { return image_; }
    long long generation() const { return generation_; }

signals:
    void changed();

private:
    QImage image_;
    long long generation_ = 0;
};

class PixelFrameItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmor::uix::PixelFrame* frame READ frame WRITE set_frame NOTIFY frameChanged)

public:
    explicit PixelFrameItem(QQuickItem* parent = nullptr);

    PixelFrame* frame() const { return frame_; }
    void set_frame(PixelFrame* frame);
    void paint(QPainter* painter) override;
    // Frames painted into the texture so far.
    long long painted() const { return painted_; }

signals:
    void frameChanged();

private:
    void follow();

    PixelFrame* frame_ = nullptr;
    QMetaObject::Connection connection_;
    long long painted_ = 0;
};

}  // namespace velmor::uix
