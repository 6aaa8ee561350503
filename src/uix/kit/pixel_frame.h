#pragma once
// A small picture that changes often (a thermal sensor's frame at the cursor) drawn as one texture
// that is refilled in place: a PixelFrame holds the pixels and says when they change; a
// PixelFrameItem shows them stretched over itself. A new frame of the same size is uploaded into
// the item's one texture when the next frame renders; only a new size makes a new texture.
//
// The frames are in FORMAT, the layout of a texture's BGRA bytes, so showing a frame costs no
// conversion: its rows go to the texture as they are. An owner that shows the same pictures
// again and again prepares them once in that format and hands them over shared (show), so a
// change of frame copies no pixel on the GUI thread: the item hands the shared picture to its
// texture, which uploads it while the frame renders.

#include <QImage>
#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

namespace velmor::uix {

class PixelFrame : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the items that show changing pictures")

public:
    using QObject::QObject;

    static constexpr QImage::Format FORMAT = QImage::Format_ARGB32_Premultiplied;
    // An opaque pixel of FORMAT, as a word of its rows.
    static constexpr std::uint32_t pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return 0xFF000000u | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b;
    }

    // A black frame of cols x rows.
    void reset(int cols, int rows);
    // Shows picture (its first row at the top), shared with the caller, not copied; false
    // (nothing changed) unless it has this frame's size and FORMAT.
    bool show(const QImage& picture);
    const QImage& image() const { return image_; }
    long long generation() const { return generation_; }

signals:
    void changed();

private:
    QImage image_;
    long long generation_ = 0;
};

class FrameTextureProvider;

class PixelFrameItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmor::uix::PixelFrame* frame READ frame WRITE set_frame NOTIFY frameChanged)

public:
    explicit PixelFrameItem(QQuickItem* parent = nullptr);
    ~PixelFrameItem() override;

    PixelFrame* frame() const { return frame_; }
    void set_frame(PixelFrame* frame);
    // Frames handed to the texture so far.
    long long painted() const { return painted_; }
    // Whether the last frame handed over goes into the texture as it is (its rows copied, no
    // conversion): the texture's format is the frame's.
    bool painted_as_copy() const { return painted_as_copy_; }

    bool isTextureProvider() const override { return true; }
    QSGTextureProvider* textureProvider() const override;

signals:
    void frameChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void releaseResources() override;

private slots:
    // The scene graph goes (on the render thread): the texture with it.
    void invalidateSceneGraph();

private:
    void follow();

    PixelFrame* frame_ = nullptr;
    QMetaObject::Connection connection_;
    mutable FrameTextureProvider* provider_ = nullptr;  // the render thread's; holds the texture
    long long shown_generation_ = -1;
    // As the node was made: the texture takes BGRA bytes (1), RGBA ones (0), or the software
    // renderer draws (-1).
    int bgra_ = -1;
    long long painted_ = 0;
    bool painted_as_copy_ = false;
};

}  // namespace velmor::uix
