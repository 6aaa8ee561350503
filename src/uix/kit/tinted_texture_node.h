#pragma once
// A picture drawn on a quad and multiplied by a tint in the shader: the picture is uploaded
// once when it changes (with mipmaps when asked), a new tint changes one uniform and uploads
// nothing. A node made to turn (a needle) is also turned about a point of its item in the
// shader: a new turn is a uniform too, so the scene graph's renderer keeps its batches as they
// are (a turned transform node or a rewritten geometry in a blended batch makes it look over
// every blended batch of the window, and batch them again before the frame).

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
    // turns: the node may be turned by set_turn (it is then never merged with other nodes'
    // geometry, which would take its vertices out of its item's frame).
    explicit TintedTextureNode(bool turns = false);
    ~TintedTextureNode() override;

    void set_rect(const QRectF& rect);
    QRectF rect() const { return rect_; }
    // Uploads image as the node's texture (null image: nothing drawn); true when a texture was
    // made. Call it on the render side (updatePaintNode).
    bool set_image(QQuickWindow* window, const QImage& image, bool mipmap = true);
    void set_tint(const Rgba& tint);
    Rgba tint() const;
    // The quad turned by degrees (clockwise on screen) about centre, in the item's frame; only
    // for a node made to turn.
    void set_turn(double degrees, const QPointF& centre);
    bool has_texture() const;
    // How many textures the node has made.
    int uploads() const { return uploads_; }

private:
    QRectF rect_;
    int uploads_ = 0;
};

}  // namespace velmor::uix
