#pragma once
// Slippy-map arithmetic (Web Mercator, 256-pixel tiles, the top-left tile 0/0/0): geographic
// positions to world pixels at a zoom and back, the tiles a view covers, and the address of a
// tile from its source's template. A tile address is only ever built from a checked tile: zoom
// within the source's range and x, y within 0 .. 2^zoom - 1.

#include <QString>
#include <QRectF>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmor::uix::map {

inline constexpr int TILE_SIZE = 256;
inline constexpr int MIN_ZOOM = 3;
inline constexpr int MAX_ZOOM = 19;
// Web Mercator ends here; positions beyond are clamped.
inline constexpr double MAX_LATITUDE = 85.05112878;

struct TileId {
    int z = 0;
    int x = 0;
    int y = 0;
    friend bool operator==(const TileId&, const TileId&) = default;
    // One number per tile (z in the top bits).
    std::uint64_t key() const { return (std::uint64_t(z) << 56) | (std::uint64_t(x) << 28) | std::uint64_t(y); }
};

// Zoom 0 .. 30 and x, y inside the zoom's grid.
bool valid_tile(const TileId& tile);

// World pixels of a position at a (fractional) zoom: x to the east, y to the south.
double lon_to_px(double longitude, double zoom);
double lat_to_px(double latitude, double zoom);
double px_to_lon(double x, double zoom);
double px_to_lat(double y, double zoom);
// The world's size in pixels at a zoom.
double world_px(double zoom);

// The tiles a view of width x height pixels centred on world pixel (cx, cy) at an integer zoom
// shows, nearest the centre first (the grid ends at the date line and the poles).
std::vector<TileId> visible_tiles(double cx, double cy, double width, double height, int zoom);

// The template with {z}, {x} and {y} filled; none when the tile is invalid, outside
// min_zoom .. max_zoom, or the template lacks one of the three.
std::optional<QString> tile_url(const QString& url_template, const TileId& tile, int min_zoom = MIN_ZOOM,
                                int max_zoom = MAX_ZOOM);

}  // namespace velmor::uix::map
