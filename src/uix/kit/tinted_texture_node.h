#pragma once
// A picture drawn on a quad and multiplied by a tint in the shader: the picture is uploaded
// once when it changes (with mipmaps when asked), a new tint changes one uniform and uploads
// nothing.

#include "core/color.h"

#include <QImage>
#include <QRectF>
#include <QSGGeometryNode>
#include <memory>

class QQuickWindow;
class QSGTexture;

namespace velmor::uix {

class TintedTextureNode : public QSGGeometryNode {
public:
    TintedTextureNode();
    ~TintedTextureNode() override;

    void set_rect(const QRectF& rect);
    QRectF rect() const { return rect_; }
    // Uploads image as the node's texture (null image: nothing drawn); true when a texture was
    // made. Call it on the render side (updatePaintNode).
    bool set_image(QQuickWindow* window, const QImage& image, bool mipmap = true);
    void set_tint(const Rgba& tint);
    Rgba tint() const;
    bool has_texture() const;
    // How many textures the node has made.
    int uploads() const { return uploads_; }

private:
    QRectF rect_;
    int uploads_ = 0;
};

}  // namespace velmor::uix
