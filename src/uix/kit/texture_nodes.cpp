/*
 * Puts images on quads of the scene graph in two steps: a picture is handed in first and becomes a
 * texture later, when a window is at hand. The tile layer holds each new picture as pending until
 * sync uploads it; a mutex-guarded slot passes video frames between threads, and the node showing
 * them empties it at each update. A quad keeps rectangle and texture apart, so either may come
 * first: vertices exist only once there is a texture.
 */
#include "uix/kit/texture_nodes.h"

#include <QMutexLocker>
#include <QQuickWindow>
#include <QSGTexture>
#include <QSGTextureMaterial>

namespace velmor::uix {

TextureQuadNode::TextureQuadNode() {
    // No vertices until there is a texture: a material without one draws nothing sensible.
    auto* g = new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 0);
    g->setDrawingMode(QSGGeometry::DrawTriangleStrip);
    setGeometry(g);
    setFlag(OwnsGeometry);
    auto* m = new QSGTextureMaterial;
    auto* o = new QSGOpaqueTextureMaterial;
    setMaterial(m);
    setOpaqueMaterial(o);
    setFlag(OwnsMaterial);
    setFlag(OwnsOpaqueMaterial);
}

TextureQuadNode::~TextureQuadNode() = default;

void TextureQuadNode::set_rect(const QRectF& rect) {
    if (rect == rect_) return;
    rect_ = rect;
    apply_rect();
}

void TextureQuadNode::apply_rect() {
    QSGGeometry* g = geometry();
    if (!texture_) {
        if (g->vertexCount() != 0) g->allocate(0);
    } else {
        // updateTexturedRectGeometry writes four vertices, so the buffer must have that size
        // before the call.
        if (g->vertexCount() != 4) g->allocate(4);
        QSGGeometry::updateTexturedRectGeometry(g, rect_, QRectF(0, 0, 1, 1));
    }
    markDirty(DirtyGeometry);
}

QSize TextureQuadNode::texture_size() const { return texture_ ? texture_->textureSize() : QSize(); }

bool TextureQuadNode::set_image(QQuickWindow* window, const QImage& image, bool smooth) {
    if (!window || image.isNull()) return false;
    std::unique_ptr<QSGTexture> t(window->createTextureFromImage(image));
    if (!t) return false;
    t->setFiltering(smooth ? QSGTexture::Linear : QSGTexture::Nearest);
    auto* m = static_cast<QSGTextureMaterial*>(material());
    auto* o = static_cast<QSGOpaqueTextureMaterial*>(opaqueMaterial());
    m->setTexture(t.get());
    o->setTexture(t.get());
    // The materials have a filtering of their own, Nearest by default, which they apply when
    // drawing; without these two lines a smooth picture would lose its Linear setting.
    m->setFiltering(t->filtering());
    o->setFiltering(t->filtering());
    const bool first = !texture_;
    texture_ = std::move(t);  // the old texture goes only after the materials let it go
    // set_rect before the first texture only stored the rectangle, so the vertices are written
    // now; a later picture reuses them.
    if (first) apply_rect();
    markDirty(DirtyMaterial);
    return true;
}

void TileLayerNode::set_tile(TileKey key, const QRectF& rect, const QImage& image) {
    Tile& t = tiles_[key];
    if (!t.node) {
        // The layer owns the node as its parent, by the default flag of QSGNode; the map only
        // points at it.
        t.node = new TextureQuadNode;
        appendChildNode(t.node);
    }
    t.node->set_rect(rect);
    t.pending = image;
}

bool TileLayerNode::move_tile(TileKey key, const QRectF& rect) {
    auto it = tiles_.find(key);
    if (it == tiles_.end()) return false;
    it->second.node->set_rect(rect);
    return true;
}

void TileLayerNode::remove_tile(TileKey key) {
    auto it = tiles_.find(key);
    if (it == tiles_.end()) return;
    removeChildNode(it->second.node);
    delete it->second.node;
    tiles_.erase(it);
}

void TileLayerNode::clear() {
    while (!tiles_.empty()) remove_tile(tiles_.begin()->first);
}

int TileLayerNode::sync(QQuickWindow* window) {
    int made = 0;
    if (!window) return made;
    for (auto& [key, t] : tiles_) {
        if (!t.pending) continue;
        if (t.node->set_image(window, *t.pending)) ++made;
        t.pending.reset();
    }
    return made;
}

const TextureQuadNode* TileLayerNode::tile(TileKey key) const {
    auto it = tiles_.find(key);
    return it == tiles_.end() ? nullptr : it->second.node;
}

bool LatestFrameSlot::offer(QImage frame) {
    QMutexLocker lock(&mutex_);
    // Three offers without a take return true, false, false and raise replaced_ by 2; the take
    // then gets the third frame.
    const bool was_empty = !frame_.has_value();
    if (!was_empty) ++replaced_;
    frame_ = std::move(frame);
    return was_empty;
}

std::optional<QImage> LatestFrameSlot::take() {
    QMutexLocker lock(&mutex_);
    std::optional<QImage> out = std::move(frame_);
    // A moved-from optional still counts as holding a value; without the reset waiting() would
    // stay true and the next offer would return false.
    frame_.reset();
    return out;
}

long long LatestFrameSlot::replaced() const {
    QMutexLocker lock(&mutex_);
    return replaced_;
}

bool LatestFrameSlot::waiting() const {
    QMutexLocker lock(&mutex_);
    return frame_.has_value();
}

bool FrameNode::update_from(QQuickWindow* window, LatestFrameSlot& slot, const QRectF& rect) {
    set_rect(rect);
    std::optional<QImage> frame = slot.take();
    if (!frame) return false;
    ++frames_shown_;
    set_image(window, *frame, true);
    return true;
}

}  // namespace velmor::uix
