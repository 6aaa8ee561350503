#pragma once
// Textures in kept nodes: a layer of map tiles (a texture per tile on a textured quad, both
// kept while the tile stays; moving a tile rewrites its four vertices, a new picture uploads
// one texture), and the latest-frame slot of a video: a producer thread hands in frames, the
// scene graph takes only the newest one at its next update and uploads it into one texture
// node. Frames between two updates replace each other; nothing queues.
//
// Pictures are handed over on the GUI thread (tiles) or any thread (frames); textures are made
// in updatePaintNode, with the item's window.

#include <QImage>
#include <QMutex>
#include <QRectF>
#include <QSGGeometryNode>
#include <QSGNode>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

class QQuickWindow;
class QSGTexture;

namespace velmor::uix {

// A textured quad that owns its texture.
class TextureQuadNode : public QSGGeometryNode {
public:
    TextureQuadNode();
    ~TextureQuadNode() override;

    void set_rect(const QRectF& rect);
    QRectF rect() const { return rect_; }
    // Makes the texture from image (with window; without one the picture waits, for tests
    // outside a window); true when a texture was made.
    bool set_image(QQuickWindow* window, const QImage& image, bool smooth = true);
    bool has_texture() const { return texture_ != nullptr; }
    QSize texture_size() const;

private:
    void apply_rect();

    QRectF rect_;
    std::unique_ptr<QSGTexture> texture_;
};

// Map tiles by key (zoom, x, y packed by the caller). Under the caller's transform node, so a
// pan moves a matrix and leaves the tiles as they are.
class TileLayerNode : public QSGNode {
public:
    using TileKey = std::uint64_t;

    // Adds or replaces the tile's picture and places it; the upload is at the next sync.
    void set_tile(TileKey key, const QRectF& rect, const QImage& image);
    // Moves a tile (its four vertices); false for an unknown key.
    bool move_tile(TileKey key, const QRectF& rect);
    void remove_tile(TileKey key);
    void clear();

    // Uploads the pictures handed in since the last sync (on the render side of updatePaintNode);
    // returns how many textures were made.
    int sync(QQuickWindow* window);

    int tile_count() const { return int(tiles_.size()); }
    const TextureQuadNode* tile(TileKey key) const;

private:
    struct Tile {
        TextureQuadNode* node = nullptr;
        std::optional<QImage> pending;
    };
    std::map<TileKey, Tile> tiles_;
};

// The newest frame of a producer (a decoder thread) for the GUI: offer replaces whatever frame
// is waiting, take hands the waiting frame over and empties the slot.
class LatestFrameSlot {
public:
    // True when the slot was empty: the producer then asks the item for one update (a queued
    // QQuickItem::update), and frames offered before the next take need no further request.
    bool offer(QImage frame);
    std::optional<QImage> take();

    // Frames replaced before anyone took them.
    long long replaced() const;
    bool waiting() const;

private:
    mutable QMutex mutex_;
    std::optional<QImage> frame_;
    long long replaced_ = 0;
};

// The video picture: takes the slot's newest frame at each update and uploads it.
class FrameNode : public TextureQuadNode {
public:
    // True when a new frame was taken (and, with a window, uploaded).
    bool update_from(QQuickWindow* window, LatestFrameSlot& slot, const QRectF& rect);
    long long frames_shown() const { return frames_shown_; }

private:
    long long frames_shown_ = 0;
};

}  // namespace velmor::uix
