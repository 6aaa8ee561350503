#include "uix/kit/pixel_frame.h"

#include <QQuickWindow>
#include <QRunnable>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QSGTexture>
#include <QSGTextureProvider>
// Qt 6.4 has no public call that refills a texture the scene graph draws: its painted item does
// it through a painter, which copies its image and makes a raster paint engine at every frame.
// The texture here uploads the frame itself through the scene graph's rendering interface,
// which is private in 6.4 (Qt6::GuiPrivate); it is used in this file only.
#include <QtGui/private/qrhi_p.h>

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

namespace {

// One texture refilled in place: it holds the frame handed to it (shared) and uploads it when
// the renderer commits its operations, into the same texture while the size stays.
class FrameTexture : public QSGTexture {
public:
    // bgra: the frame's bytes go up as they are (else converted to RGBA first).
    explicit FrameTexture(bool bgra) : bgra_(bgra) {}
    ~FrameTexture() override { delete texture_; }

    bool bgra() const { return bgra_; }
    void set_image(const QImage& image) {
        image_ = image;
        dirty_ = true;
    }

    qint64 comparisonKey() const override { return qint64(quintptr(this)); }
    QRhiTexture* rhiTexture() const override { return texture_; }
    QSize textureSize() const override { return image_.size(); }
    bool hasAlphaChannel() const override { return false; }
    bool hasMipmaps() const override { return false; }
    void commitTextureOperations(QRhi* rhi, QRhiResourceUpdateBatch* updates) override {
        if (!dirty_ || image_.isNull()) return;
        dirty_ = false;
        if (texture_ && texture_->pixelSize() != image_.size()) {
            delete texture_;
            texture_ = nullptr;
        }
        if (!texture_) {
            texture_ = rhi->newTexture(bgra_ ? QRhiTexture::BGRA8 : QRhiTexture::RGBA8, image_.size());
            if (!texture_->create()) {
                qWarning("PixelFrameItem: a texture of %dx%d cannot be made", image_.width(), image_.height());
                delete texture_;
                texture_ = nullptr;
                return;
            }
        }
        updates->uploadTexture(texture_, bgra_ ? image_ : image_.convertToFormat(QImage::Format_RGBA8888_Premultiplied));
    }

private:
    const bool bgra_;
    QImage image_;
    QRhiTexture* texture_ = nullptr;
    bool dirty_ = false;
};

// What stands for the frame while there is none: the item's black fill.
const QImage& black_frame() {
    static const QImage black = [] {
        QImage i(1, 1, PixelFrame::FORMAT);
        i.fill(Qt::black);
        return i;
    }();
    return black;
}

}  // namespace

// The item's texture for other items (the node owns it).
class FrameTextureProvider : public QSGTextureProvider {
public:
    QSGTexture* texture() const override { return texture_; }
    QSGTexture* texture_ = nullptr;
};

PixelFrameItem::PixelFrameItem(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

PixelFrameItem::~PixelFrameItem() { delete provider_; }  // a window's items let go of it before (releaseResources)

void PixelFrameItem::set_frame(PixelFrame* frame) {
    if (frame == frame_) return;
    QObject::disconnect(connection_);
    frame_ = frame;
    if (frame_) connection_ = connect(frame_, &PixelFrame::changed, this, &PixelFrameItem::follow);
    follow();
    emit frameChanged();
}

void PixelFrameItem::follow() { update(); }

QSGTextureProvider* PixelFrameItem::textureProvider() const {
    if (!provider_) provider_ = new FrameTextureProvider;
    return provider_;
}

QSGNode* PixelFrameItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    QQuickWindow* w = window();
    auto* node = static_cast<QSGImageNode*>(old);
    const bool shown = frame_ && !frame_->image().isNull();
    const QImage& picture = shown ? frame_->image() : black_frame();
    const long long generation = shown ? frame_->generation() : -1;
    if (!node) {
        node = w->createImageNode();
        node->setOwnsTexture(true);
        // Whether the renderer draws through the rendering interface (else the software one).
        auto* rhi = static_cast<QRhi*>(w->rendererInterface()->getResource(w, QSGRendererInterface::RhiResource));
        bgra_ = rhi ? int(rhi->isTextureFormatSupported(QRhiTexture::BGRA8)) : -1;
        shown_generation_ = -2;  // the new node takes the frame
    }
    if (generation != shown_generation_ || !node->texture()) {
        shown_generation_ = generation;
        auto* provider = static_cast<FrameTextureProvider*>(textureProvider());
        if (bgra_ >= 0) {
            // The one texture, refilled: the renderer uploads the frame as it draws.
            auto* texture = static_cast<FrameTexture*>(node->texture());
            if (!texture) {
                texture = new FrameTexture(bgra_ == 1);
                node->setTexture(texture);
            }
            texture->set_image(picture);
            painted_as_copy_ = texture->bgra() && picture.format() == PixelFrame::FORMAT;
            node->markDirty(QSGNode::DirtyMaterial);
        } else {
            // The software renderer draws pictures, not textures: a new one a frame.
            node->setTexture(w->createTextureFromImage(picture));
            painted_as_copy_ = false;
        }
        if (provider->texture_ != node->texture()) {
            provider->texture_ = node->texture();
            emit provider->textureChanged();
        }
        if (shown) ++painted_;
    }
    node->setRect(boundingRect());
    node->setSourceRect(QRectF(QPointF(), picture.size()));
    node->setFiltering(smooth() ? QSGTexture::Linear : QSGTexture::Nearest);
    return node;
}

namespace {
struct DropProvider : QRunnable {
    explicit DropProvider(QSGTextureProvider* p) : provider(p) {}
    void run() override { delete provider; }
    QSGTextureProvider* provider;
};
}  // namespace

void PixelFrameItem::releaseResources() {
    shown_generation_ = -2;
    if (!provider_) return;
    provider_->texture_ = nullptr;  // the node's, which the scene graph deletes
    if (QQuickWindow* w = window()) w->scheduleRenderJob(new DropProvider(provider_), QQuickWindow::NoStage);
    else delete provider_;
    provider_ = nullptr;
}

void PixelFrameItem::invalidateSceneGraph() {
    delete provider_;
    provider_ = nullptr;
    shown_generation_ = -2;
}

}  // namespace velmor::uix
