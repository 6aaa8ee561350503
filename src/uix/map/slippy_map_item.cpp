/*
 * Draws a movable map of image tiles, with lines and markers over it, in the Qt Quick scene graph.
 * Calls that move the view end in view_changed, which holds centre and zoom within their limits,
 * requests the tiles not in memory and schedules a paint. Tiles come back through the loader's
 * on_tile to put_tile, which keeps them in a bounded store. Layers and markers only record what
 * changed, in flags and counters; updatePaintNode reads these, brings its nodes up to date and
 * clears them.
 */
#include "uix/map/slippy_map_item.h"

#include "core/threading.h"
#include "uix/kit/texture_nodes.h"

#include <QMouseEvent>
#include <QQuickWindow>
#include <QSGFlatColorMaterial>
#include <QSGSimpleRectNode>
#include <QSGTransformNode>
#include <QSGVertexColorMaterial>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

namespace velmor::uix::map {

// ---- layers ----

void MapLineLayer::set_coordinates(std::vector<GeoPoint> points) {
    coordinates_ = std::move(points);
    // A reset outranks the counts of appended and dropped points: the next paint writes the whole
    // line and sets both to zero.
    reset_ = true;
    if (map_) map_->layer_changed();
}

void MapLineLayer::add_coordinate(const GeoPoint& point) {
    coordinates_.push_back(point);
    // Counts the points at the end of the line that no paint has drawn yet, so that the next one
    // writes just those.
    ++appended_;
    if (map_) map_->layer_changed();
}

void MapLineLayer::remove_coordinates(size_t count) {
    count = std::min(count, coordinates_.size());
    // With 10 points of which 3 are not drawn yet, drawn is 7: removing 5 adds 5 to dropped_,
    // while removing 8 forces a full redraw.
    if (count == 0) return;
    // The drawn line loses its first points; reaching into points not drawn yet redraws it.
    const size_t drawn = coordinates_.size() - std::min(appended_, coordinates_.size());
    coordinates_.erase(coordinates_.begin(), coordinates_.begin() + long(count));
    if (count <= drawn)
        dropped_ += count;
    else
        reset_ = true;
    if (map_) map_->layer_changed();
}

void MapLineLayer::clear() {
    coordinates_.clear();
    reset_ = true;
    if (map_) map_->layer_changed();
}

void MapMarker::set_position(double latitude, double longitude) {
    latitude_ = latitude;
    longitude_ = longitude;
    // Only the markers are rebuilt; the lines stay as they are.
    if (map_) map_->request_layer_update(false);
}

// Adds its triangles after those of the markers before it, as all markers share one geometry. cx
// and cy are pixels from the paint origin, not item coordinates.
void MapMarker::draw(std::vector<StrokeLine::Vertex>& out, double cx, double cy) const {
    std::vector<StrokeLine::Vertex> disc;
    // A ring as wide as its radius from the centre out is a filled disc.
    StrokeLine::ring_vertices(disc, cx, cy, size / 4, size / 2, color);
    out.insert(out.end(), disc.begin(), disc.end());
}

// ---- the item ----

struct SlippyMapItem::Nodes : QSGNode {
    QSGSimpleRectNode* background = nullptr;
    QSGTransformNode* transform = nullptr;
    TileLayerNode* tiles = nullptr;
    QSGNode* lines = nullptr;
    QSGGeometryNode* markers = nullptr;
    struct Line {
        QSGGeometryNode* node = nullptr;
        StrokeLine stroke;
    };
    std::unordered_map<const MapLineLayer*, Line> line_nodes;
    std::unordered_set<std::uint64_t> in_layer;
    double ox = 0, oy = 0;
    int zoom = -1;
};

SlippyMapItem::SlippyMapItem(QQuickItem* parent) : QQuickItem(parent), loader_(std::make_unique<TileLoader>()) {
    setFlag(ItemHasContents, true);
    // Tiles at the edges reach beyond the view and would otherwise be drawn over the neighbours.
    setClip(true);
    setAcceptedMouseButtons(Qt::NoButton);
    loader_->on_tile = [this](const TileId& tile, const QImage& image) { put_tile(tile, image); };
}

// The callback holds this item, so it is taken away before the members are destroyed.
SlippyMapItem::~SlippyMapItem() { loader_->on_tile = nullptr; }

void SlippyMapItem::set_source(std::optional<TileSource> source) {
    // images_ and use_ are emptied together, because each image keeps an iterator into use_.
    images_.clear();
    use_.clear();
    image_bytes_ = 0;
    loader_->set_source(std::move(source));
    tiles_dirty_ = true;
    // Runs after the store is emptied and the loader has its new source, so every visible tile
    // counts as missing and is asked for there.
    refresh_visible();
    emit sourceChanged();
}

void SlippyMapItem::set_source_by_key(const std::string& provider) {
    set_source(TileSourceRegistry::instance().find(provider));
}

QString SlippyMapItem::attribution() const { return source() ? source()->attribution : QString(); }

void SlippyMapItem::set_cache_folder(const QString& folder) { loader_->set_cache_folder(folder); }

// Tries the deepest zoom first and returns the first at which the whole box fits the view. Each
// level halves the pixels: a box 3000 px wide at zoom 12 is 1500 at 11 and 750 at 10, so a view
// 800 px wide gets 10 if the height fits too. MIN_ZOOM is the answer when nothing fits or the item
// has no size yet.
int SlippyMapItem::fit_zoom(const GeoBox& box) const {
    const double w = width(), h = height();
    if (w <= 0 || h <= 0) return MIN_ZOOM;
    for (int z = MAX_ZOOM; z > MIN_ZOOM; --z) {
        const double bw = lon_to_px(box.east, z) - lon_to_px(box.west, z);
        const double bh = lat_to_px(box.south, z) - lat_to_px(box.north, z);
        if (bw <= w && bh <= h) return z;
    }
    return MIN_ZOOM;
}

void SlippyMapItem::constrain() {
    const int min_zoom = box_ ? fit_zoom(*box_) : MIN_ZOOM;
    // The zoom is settled first, since the pixel limits of the centre below depend on it.
    zoom_ = std::clamp(zoom_, min_zoom, MAX_ZOOM);
    lat_ = std::clamp(lat_, -MAX_LATITUDE, MAX_LATITUDE);
    lon_ = std::clamp(lon_, -180.0, 180.0);
    if (!box_ || width() <= 0 || height() <= 0) return;
    // The centre may go as far as leaves the view inside the box; a box narrower than the view
    // keeps it on the box's middle.
    const double hw = width() / 2, hh = height() / 2;
    // For a box from 1000 to 3000 px and a view 800 px wide, the centre may lie between 1400 and
    // 2600.
    const double x0 = lon_to_px(box_->west, zoom_), x1 = lon_to_px(box_->east, zoom_);
    const double y0 = lat_to_px(box_->north, zoom_), y1 = lat_to_px(box_->south, zoom_);
    double x = cx(), y = cy();
    // The test for a narrow box also keeps std::clamp from getting a lower limit above its upper
    // one, which is undefined.
    x = (x1 - x0 <= 2 * hw) ? (x0 + x1) / 2 : std::clamp(x, x0 + hw, x1 - hw);
    y = (y1 - y0 <= 2 * hh) ? (y0 + y1) / 2 : std::clamp(y, y0 + hh, y1 - hh);
    lon_ = px_to_lon(x, zoom_);
    lat_ = px_to_lat(y, zoom_);
}

void SlippyMapItem::update_bounds_limited() {
    const int min_zoom = box_ ? fit_zoom(*box_) : MIN_ZOOM;
    // True at the lowest zoom allowed, where the view can zoom out no further.
    const bool limited = zoom_ <= min_zoom;
    if (limited == bounds_limited_) return;
    bounds_limited_ = limited;
    emit bounds_limitedChanged();
}

void SlippyMapItem::view_changed(bool zoom_changed) {
    // Comes before the rest, because the visible tiles are worked out from the centre and zoom it
    // leaves.
    constrain();
    update_bounds_limited();
    refresh_visible();
    update();
    if (zoom_changed) emit zoomChanged();
}

void SlippyMapItem::set_zoom(int zoom) {
    fitted_ = false;
    const int before = zoom_;
    zoom_ = zoom;
    // Clamped before the comparison, so asking for more than MAX_ZOOM while already there emits no
    // zoomChanged.
    constrain();
    view_changed(zoom_ != before);
}

void SlippyMapItem::zoom_by(int levels) { set_zoom(zoom_ + levels); }

void SlippyMapItem::center_on(double latitude, double longitude, bool forced) {
    (void)forced;  // no animation runs here that a centring could lose to
    // A NaN would pass through std::clamp unchanged and spoil every later pixel position.
    if (!std::isfinite(latitude) || !std::isfinite(longitude)) return;
    // From here on a resize keeps this centre and no longer refits the box.
    fitted_ = false;
    lat_ = latitude;
    lon_ = longitude;
    const int before = zoom_;
    view_changed(zoom_ != before);
}

void SlippyMapItem::restrict_to(const GeoBox& box) {
    GeoBox b = box;
    // The corners may come in either order; fit_zoom and constrain need west below east and south
    // below north.
    if (b.west > b.east) std::swap(b.west, b.east);
    if (b.south > b.north) std::swap(b.south, b.north);
    box_ = b;
    fitted_ = false;
    const int before = zoom_;
    view_changed(zoom_ != before);
}

void SlippyMapItem::lift_restriction() {
    if (!box_) return;
    box_.reset();
    fitted_ = false;
    const int before = zoom_;
    view_changed(zoom_ != before);
}

void SlippyMapItem::fit_bounds() {
    if (!box_) return;
    if (width() <= 0 || height() <= 0) {
        // Without a size there is no zoom to work out; geometryChange calls again once the item
        // has one.
        fit_pending_ = true;
        return;
    }
    fit_pending_ = false;
    fitted_ = true;
    const int before = zoom_;
    zoom_ = fit_zoom(*box_);
    // The middle is taken in pixels, because the projection stretches towards the poles: between 0
    // and 60 degrees north it lies near 35.3, not 30. Longitude is linear, so a plain average
    // does.
    lat_ = px_to_lat((lat_to_px(box_->north, zoom_) + lat_to_px(box_->south, zoom_)) / 2, zoom_);
    lon_ = (box_->west + box_->east) / 2;
    view_changed(zoom_ != before);
}

void SlippyMapItem::set_interaction(Interaction mode) {
    if (mode == interaction_) return;
    interaction_ = mode;
    // With no buttons accepted, presses go to the items beneath. Wheel events do not depend on
    // this setting, so wheelEvent tests the mode itself.
    setAcceptedMouseButtons(mode == Interaction::off ? Qt::NoButton : Qt::LeftButton);
    drag_from_.reset();
    emit interactionChanged();
}

void SlippyMapItem::pan_by(double dx, double dy) {
    fitted_ = false;
    // The map follows the pointer, so the centre moves the other way: a drag 50 px to the right
    // puts the centre 50 px further west.
    const double x = cx() - dx, y = cy() - dy;
    lon_ = px_to_lon(x, zoom_);
    lat_ = px_to_lat(y, zoom_);
    view_changed(false);
}

void SlippyMapItem::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    QQuickItem::geometryChange(new_geometry, old_geometry);
    // A move of the item alone changes nothing in the view.
    if (new_geometry.size() == old_geometry.size()) return;
    // A view fitted to its box (and not zoomed or moved since) stays fitted at the new size.
    if ((fit_pending_ || fitted_) && box_) {
        fit_bounds();
        return;
    }
    const int before = zoom_;
    view_changed(zoom_ != before);
}

void SlippyMapItem::refresh_visible() {
    std::vector<TileId> now = visible_tiles(cx(), cy(), width(), height(), zoom_);
    // While the same tiles stay in view, a pan only moves the transform and the tile nodes are
    // left alone.
    if (now != visible_) {
        visible_ = std::move(now);
        tiles_dirty_ = true;
    }
    std::vector<TileId> missing;
    for (const TileId& t : visible_)
        if (!images_.count(t.key())) missing.push_back(t);
    loader_->request(missing);
}

void SlippyMapItem::put_tile(const TileId& tile, const QImage& image) {
    const std::uint64_t key = tile.key();
    // An older image of the same tile goes first, so that its bytes are not counted twice.
    if (auto it = images_.find(key); it != images_.end()) {
        image_bytes_ -= it->second.first.sizeInBytes();
        use_.erase(it->second.second);
        images_.erase(it);
    }
    // New arrivals go to the front, which leaves those that came longest ago at the back.
    use_.push_front(key);
    images_.emplace(key, std::make_pair(image, use_.begin()));
    image_bytes_ += image.sizeInBytes();
    // The least recently used go first, never the ones in view.
    for (auto at = use_.end(); (images_.size() > size_t(MEMORY_TILES) || image_bytes_ > MEMORY_TILE_BYTES) && at != use_.begin();) {
        --at;
        const std::uint64_t oldest = *at;
        if (std::any_of(visible_.begin(), visible_.end(), [&](const TileId& t) { return t.key() == oldest; })) continue;
        const auto it = images_.find(oldest);
        image_bytes_ -= it->second.first.sizeInBytes();
        images_.erase(it);
        // erase returns the entry behind the removed one, and the next step back then reaches the
        // one in front of it.
        at = use_.erase(at);
    }
    // A tile that arrives after the view has moved away is stored without a repaint.
    if (std::any_of(visible_.begin(), visible_.end(), [&](const TileId& t) { return t.key() == key; })) {
        tiles_dirty_ = true;
        update();
    }
}

int SlippyMapItem::tiles_ready() const {
    int n = 0;
    for (const TileId& t : visible_) n += images_.count(t.key()) ? 1 : 0;
    return n;
}

// A point 30 px east of the centre lies at x = 430 in an item 800 px wide. Points out of view give
// positions outside the item.
QPointF SlippyMapItem::to_item(double latitude, double longitude) const {
    return {lon_to_px(longitude, zoom_) - cx() + width() / 2, lat_to_px(latitude, zoom_) - cy() + height() / 2};
}

// The map takes ownership; the returned pointer is valid until remove_line_layer or the end of the
// map.
MapLineLayer* SlippyMapItem::add_line_layer(std::unique_ptr<MapLineLayer> layer) {
    layer->map_ = this;
    // Nodes are found by the layer's address, which a new layer may share with one just removed;
    // the reset makes sure none of the old line remains.
    layer->reset_ = true;
    layers_.push_back(std::move(layer));
    update();
    return layers_.back().get();
}

void SlippyMapItem::remove_line_layer(MapLineLayer* layer) {
    // Destroys the layer; its node goes at the next paint, which finds the layer missing from the
    // list.
    std::erase_if(layers_, [&](const std::unique_ptr<MapLineLayer>& l) { return l.get() == layer; });
    layers_full_ = true;
    update();
}

MapMarker* SlippyMapItem::add_marker(std::unique_ptr<MapMarker> marker) {
    marker->map_ = this;
    markers_.push_back(std::move(marker));
    markers_dirty_ = true;
    update();
    return markers_.back().get();
}

void SlippyMapItem::remove_marker(MapMarker* marker) {
    std::erase_if(markers_, [&](const std::unique_ptr<MapMarker>& m) { return m.get() == marker; });
    markers_dirty_ = true;
    update();
}

// Markers are rebuilt in either case; full also rewrites every line from its first point.
void SlippyMapItem::request_layer_update(bool full) {
    if (full) layers_full_ = true;
    markers_dirty_ = true;
    update();
}

void SlippyMapItem::wheelEvent(QWheelEvent* event) {
    if (interaction_ == Interaction::off) {
        event->ignore();
        return;
    }
    const int dy = event->angleDelta().y();
    // One level for each event, however large its delta: 120 and 360 both zoom in by one.
    if (dy != 0) zoom_by(dy > 0 ? 1 : -1);
    event->accept();
}

void SlippyMapItem::mousePressEvent(QMouseEvent* event) {
    if (interaction_ == Interaction::off) {
        event->ignore();
        return;
    }
    drag_from_ = event->position();
    event->accept();
}

void SlippyMapItem::mouseMoveEvent(QMouseEvent* event) {
    if (!drag_from_) return;
    const QPointF d = event->position() - *drag_from_;
    // Moves on with every event because pan_by adds up steps; measured from the press, a drag of
    // 10 and then 20 px would pan 30.
    drag_from_ = event->position();
    pan_by(d.x(), d.y());
}

void SlippyMapItem::mouseReleaseEvent(QMouseEvent*) { drag_from_.reset(); }

// Runs on the render thread with the threaded render loop, while the GUI thread is blocked, which
// is what allows it to read and clear the item's members. old_node is null on the first paint and
// after the scene graph was released; everything is then built anew.
QSGNode* SlippyMapItem::updatePaintNode(QSGNode* old_node, UpdatePaintNodeData*) {
    auto* root = static_cast<Nodes*>(old_node);
    if (!root) {
        root = new Nodes;
        root->background = new QSGSimpleRectNode(QRectF(), QColor(40, 44, 48));
        // Children are drawn in the order they are added: background, tiles, lines, then markers
        // on top.
        root->appendChildNode(root->background);
        root->transform = new QSGTransformNode;
        root->appendChildNode(root->transform);
        root->tiles = new TileLayerNode;
        root->transform->appendChildNode(root->tiles);
        root->lines = new QSGNode;
        root->transform->appendChildNode(root->lines);
        root->markers = new QSGGeometryNode;
        auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0);
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        root->markers->setGeometry(geometry);
        root->markers->setFlag(QSGNode::OwnsGeometry);
        root->markers->setMaterial(new QSGVertexColorMaterial);
        root->markers->setFlag(QSGNode::OwnsMaterial);
        root->transform->appendChildNode(root->markers);
    }
    const QRectF bounds(0, 0, width(), height());
    if (root->background->rect() != bounds) root->background->setRect(bounds);

    // A new zoom, or a centre far from the origin (floats lose pixels there): a new origin, and
    // everything in pixels is placed again.
    const double x = cx(), y = cy();
    // Node positions are floats: around 100,000,000 px they step by 8 px, but within 1,000,000 px
    // of the origin by 1/16 px or less.
    bool replace = root->zoom != zoom_ || std::fabs(x - root->ox) > 1e6 || std::fabs(y - root->oy) > 1e6;
    if (replace) {
        root->zoom = zoom_;
        root->ox = std::round(x);
        root->oy = std::round(y);
        root->tiles->clear();
        // Emptied along with the tiles node, or the loop below would take the tiles as still
        // placed and skip them.
        root->in_layer.clear();
        tiles_dirty_ = true;
        layers_full_ = true;
        markers_dirty_ = true;
    }
    QMatrix4x4 m;
    // Puts the centre in the middle of the item. With a width of 800 and the centre 30 px right of
    // the origin, the shift is 370, and 30 + 370 = 400.
    m.translate(float(width() / 2 - (x - root->ox)), float(height() / 2 - (y - root->oy)));
    root->transform->setMatrix(m);

    if (tiles_dirty_) {
        tiles_dirty_ = false;
        std::unordered_set<std::uint64_t> wanted;
        for (const TileId& t : visible_) {
            const auto it = images_.find(t.key());
            // A tile whose image has not arrived is left out, and the background shows in its
            // place.
            if (it == images_.end()) continue;
            wanted.insert(t.key());
            if (root->in_layer.count(t.key())) continue;
            root->tiles->set_tile(t.key(),
                                  QRectF(t.x * double(TILE_SIZE) - root->ox, t.y * double(TILE_SIZE) - root->oy,
                                         TILE_SIZE, TILE_SIZE),
                                  it->second.first);
            root->in_layer.insert(t.key());
        }
        for (auto it = root->in_layer.begin(); it != root->in_layer.end();) {
            if (wanted.count(*it)) {
                ++it;
                continue;
            }
            root->tiles->remove_tile(*it);
            it = root->in_layer.erase(it);
        }
    }
    root->tiles->sync(window());

    // Lines: a layer gone loses its node; each other writes what it lacks.
    for (auto it = root->line_nodes.begin(); it != root->line_nodes.end();) {
        // Compares addresses only; a removed layer is already destroyed and must not be read.
        const bool kept = std::any_of(layers_.begin(), layers_.end(), [&](const auto& l) { return l.get() == it->first; });
        if (kept) {
            ++it;
            continue;
        }
        root->lines->removeChildNode(it->second.node);
        delete it->second.node;
        it = root->line_nodes.erase(it);
    }
    // The origin is subtracted in doubles, before the positions are narrowed to floats.
    const auto px = [&](const GeoPoint& g) {
        return QPointF(lon_to_px(g.longitude, zoom_) - root->ox, lat_to_px(g.latitude, zoom_) - root->oy);
    };
    for (const auto& layer : layers_) {
        auto& line = root->line_nodes[layer.get()];
        if (!line.node) {
            line.node = new QSGGeometryNode;
            line.node->setGeometry(StrokeLine::make_geometry());
            line.node->setFlag(QSGNode::OwnsGeometry);
            line.node->setMaterial(new QSGVertexColorMaterial);
            line.node->setFlag(QSGNode::OwnsMaterial);
            root->lines->appendChildNode(line.node);
            // A new node holds no points, so counts of appended points would not be enough to draw
            // the line.
            layer->reset_ = true;
        }
        const auto& coords = layer->coordinates_;
        // The last test also keeps the subtraction in the other branch from wrapping below zero.
        if (layers_full_ || layer->reset_ || layer->appended_ > coords.size()) {
            line.stroke.reset(layer->width_);
            line.stroke.reserve(int(coords.size()) + 64);
            for (size_t i = 0; i < coords.size(); ++i) line.stroke.append(px(coords[i]), layer->color_, i > 0);
        } else {
            // Drops before it appends: with 10 points drawn, 4 dropped and 2 added, coords has 8
            // and the loop writes 6 and 7. If every drawn point was dropped, the first one added
            // starts the line.
            if (layer->dropped_) line.stroke.drop_front(int(layer->dropped_));
            for (size_t i = coords.size() - layer->appended_; i < coords.size(); ++i)
                line.stroke.append(px(coords[i]), layer->color_, line.stroke.point_count() > 0);
        }
        // The stroke now matches coordinates_ by either path, so the record of changes starts
        // afresh.
        layer->reset_ = false;
        layer->appended_ = 0;
        layer->dropped_ = 0;
        if (line.stroke.sync(line.node->geometry())) line.node->markDirty(QSGNode::DirtyGeometry);
    }
    // Cleared after the loop, since every layer has to see it.
    layers_full_ = false;

    if (markers_dirty_) {
        markers_dirty_ = false;
        std::vector<StrokeLine::Vertex> vertices;
        for (const auto& marker : markers_) {
            const QPointF p = px(GeoPoint(marker->latitude(), marker->longitude()));
            marker->draw(vertices, p.x(), p.y());
        }
        QSGGeometry* g = root->markers->geometry();
        // Allocates even for no vertices, so that the last marker removed disappears from the
        // screen.
        g->allocate(int(vertices.size()));
        // A plain copy, which needs StrokeLine::Vertex to have the layout of Qt's coloured 2D
        // point.
        if (!vertices.empty()) std::memcpy(g->vertexData(), vertices.data(), vertices.size() * sizeof(StrokeLine::Vertex));
        root->markers->markDirty(QSGNode::DirtyGeometry);
    }
    return root;
}

}  // namespace velmor::uix::map
