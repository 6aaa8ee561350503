#pragma once
// A slippy map: tiles of one source at an integer zoom (3 to 19), with line layers and markers
// in geographic coordinates over them. The view can be restricted to a box (it then never shows
// more than the box fitted into it, nor moves its centre out of it), fitted to that box, zoomed
// by levels and centred on a position. Interaction is off (the program moves the view) or the
// user's: the wheel zooms by a level and a drag pans.
//
// Drawing: every tile is a textured quad kept in a tile layer under one transform node, as are
// the lines and markers, all in pixels relative to an origin chosen at the zoom; a pan changes
// the transform's matrix and adds the tiles that came into view. Tiles come from a TileLoader
// (disk cache, then the network); decoded pictures are kept in memory, the most recently used
// MEMORY_TILES of them.

#include "core/color.h"
#include "racecalc/geo/geo_point.h"
#include "uix/kit/stroke_line.h"
#include "uix/map/tile_loader.h"
#include "uix/map/tile_math.h"
#include "uix/map/tile_source.h"

#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace velmor::uix::map {

// [west longitude, south latitude, east longitude, north latitude].
struct GeoBox {
    double west = 0, south = 0, east = 0, north = 0;
};

class SlippyMapItem;

// A polyline over the map: colour, width (pixels) and [latitude, longitude] coordinates.
class MapLineLayer {
public:
    MapLineLayer(Rgba color, double width) : color_(color), width_(width) {}
    const Rgba& color() const { return color_; }
    double width() const { return width_; }
    const std::vector<GeoPoint>& coordinates() const { return coordinates_; }
    void set_coordinates(std::vector<GeoPoint> points);
    void add_coordinate(const GeoPoint& point);
    // Removes count coordinates from the start.
    void remove_coordinates(size_t count);
    void clear();

private:
    friend class SlippyMapItem;
    Rgba color_;
    double width_;
    std::vector<GeoPoint> coordinates_;
    SlippyMapItem* map_ = nullptr;
    // What the drawn line still lacks: appended points, dropped points, or everything.
    size_t appended_ = 0;
    size_t dropped_ = 0;
    bool reset_ = true;
};

// A marker at a position, anchored at its centre; draws a filled disc of its size and colour
// unless a subclass draws otherwise.
class MapMarker {
public:
    virtual ~MapMarker() = default;
    double latitude() const { return latitude_; }
    double longitude() const { return longitude_; }
    void set_position(double latitude, double longitude);
    // Discs as triangles around (cx, cy) in pixels.
    virtual void draw(std::vector<StrokeLine::Vertex>& out, double cx, double cy) const;
    Rgba color{1, 0, 0, 1};
    double size = 16;

private:
    friend class SlippyMapItem;
    double latitude_ = 0, longitude_ = 0;
    SlippyMapItem* map_ = nullptr;
};

class SlippyMapItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int zoom READ zoom NOTIFY zoomChanged)
    Q_PROPERTY(bool bounds_limited READ bounds_limited NOTIFY bounds_limitedChanged)
    Q_PROPERTY(QString attribution READ attribution NOTIFY sourceChanged)
    Q_PROPERTY(bool user_interaction READ user_interaction NOTIFY interactionChanged)

public:
    enum class Interaction { off, zoom };
    // Decoded tiles kept in memory, by count and by their pixels' bytes together (256 tiles of
    // 256 pixels; a quarter as many of the "@2x" form); the tiles in view are always kept.
    static constexpr int MEMORY_TILES = 256;
    static constexpr qint64 MEMORY_TILE_BYTES = 64LL * 1024 * 1024;

    explicit SlippyMapItem(QQuickItem* parent = nullptr);
    ~SlippyMapItem() override;

    // ---- source and cache ----
    void set_source(std::optional<TileSource> source);
    // The registry's source of that provider key (none: no tiles).
    void set_source_by_key(const std::string& provider);
    const std::optional<TileSource>& source() const { return loader_->source(); }
    QString attribution() const;
    void set_cache_folder(const QString& folder);
    QString cache_folder() const { return loader_->cache_folder(); }
    TileLoader& loader() { return *loader_; }

    // ---- view ----
    int zoom() const { return zoom_; }
    void set_zoom(int zoom);
    void zoom_by(int levels);
    double center_latitude() const { return lat_; }
    double center_longitude() const { return lon_; }
    // Centres the view there (kept inside the restriction). forced: also while the user drags.
    void center_on(double latitude, double longitude, bool forced = false);
    void restrict_to(const GeoBox& box);
    void lift_restriction();
    const std::optional<GeoBox>& restriction() const { return box_; }
    // The view cannot zoom out further: at the box's fitted zoom, or at zoom 3 without a box.
    bool bounds_limited() const { return bounds_limited_; }
    // Zoom and centre that show the whole box (the restriction's); nothing without one. The view
    // stays fitted through resizes until it is zoomed, moved or restricted again.
    void fit_bounds();
    // The zoom at which the box fits the view.
    int fit_zoom(const GeoBox& box) const;
    void set_interaction(Interaction mode);
    Interaction interaction() const { return interaction_; }
    bool user_interaction() const { return interaction_ != Interaction::off; }
    // Moves the view by pixels (a drag).
    void pan_by(double dx, double dy);

    // ---- layers ----
    MapLineLayer* add_line_layer(std::unique_ptr<MapLineLayer> layer);
    void remove_line_layer(MapLineLayer* layer);
    MapMarker* add_marker(std::unique_ptr<MapMarker> marker);
    void remove_marker(MapMarker* marker);
    const std::vector<std::unique_ptr<MapLineLayer>>& line_layers() const { return layers_; }
    const std::vector<std::unique_ptr<MapMarker>>& markers() const { return markers_; }
    // Redraws the layers: full, every line again; else only what changed.
    void request_layer_update(bool full = false);
    void layer_changed() { update(); }

    // ---- state for tests and benchmarks ----
    // The tiles the view shows now (nearest the centre first) and how many of them have pictures.
    const std::vector<TileId>& visible() const { return visible_; }
    int tiles_ready() const;
    // The decoded tiles kept, and their pixels' bytes.
    int kept_tiles() const { return int(images_.size()); }
    qint64 kept_tile_bytes() const { return image_bytes_; }
    // Hands a decoded picture in as the loader would.
    void put_tile(const TileId& tile, const QImage& image);
    // The position of a geographic point in the item's pixels.
    QPointF to_item(double latitude, double longitude) const;
    // The frame's work without a window (benchmarks): what updatePaintNode does.
    QSGNode* update_nodes_for_test(QSGNode* old_node) { return updatePaintNode(old_node, nullptr); }

signals:
    void zoomChanged();
    void bounds_limitedChanged();
    void sourceChanged();
    void interactionChanged();

protected:
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;
    QSGNode* updatePaintNode(QSGNode* old_node, UpdatePaintNodeData* data) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Nodes;
    // The centre kept inside the restriction and the world, the zoom at or above the fitted one.
    void constrain();
    void view_changed(bool zoom_changed);
    void refresh_visible();
    void update_bounds_limited();
    double cx() const { return lon_to_px(lon_, zoom_); }
    double cy() const { return lat_to_px(lat_, zoom_); }

    std::unique_ptr<TileLoader> loader_;
    int zoom_ = MIN_ZOOM;
    double lat_ = 0, lon_ = 0;
    std::optional<GeoBox> box_;
    bool bounds_limited_ = true;
    bool fit_pending_ = false;
    // Fitted to the box and neither zoomed, moved nor restricted again since.
    bool fitted_ = false;
    Interaction interaction_ = Interaction::off;
    std::optional<QPointF> drag_from_;

    std::vector<TileId> visible_;
    std::unordered_map<std::uint64_t, std::pair<QImage, std::list<std::uint64_t>::iterator>> images_;
    std::list<std::uint64_t> use_;  // most recent first
    qint64 image_bytes_ = 0;        // of the pictures in images_

    std::vector<std::unique_ptr<MapLineLayer>> layers_;
    std::vector<std::unique_ptr<MapMarker>> markers_;
    bool layers_full_ = true;
    bool markers_dirty_ = true;
    bool tiles_dirty_ = true;
    // The drawing's origin in world pixels at the zoom it was chosen for.
    double origin_x_ = 0, origin_y_ = 0;
    int origin_zoom_ = -1;
};

}  // namespace velmor::uix::map
