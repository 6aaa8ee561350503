/*
 * Converts between degrees and Web Mercator pixels, picks the tiles under a view and fills address
 * templates. Both directions of the conversion scale by world_px(), so a position and its pixel
 * must use the same zoom. visible_tiles() works in those pixels and yields tiles already cut to
 * the grid, while tile_url() tests the tile it is given.
 */
#include "uix/map/tile_math.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmor::uix::map {

bool valid_tile(const TileId& t) {
    // The range test comes before the shift, as shifting by a negative count is undefined. At zoom
    // 2, n is 4, so x and y run from 0 to 3.
    if (t.z < 0 || t.z > 30) return false;
    const long long n = 1LL << t.z;
    return t.x >= 0 && t.y >= 0 && t.x < n && t.y < n;
}

double world_px(double zoom) { return TILE_SIZE * std::exp2(zoom); }

double lon_to_px(double longitude, double zoom) { return (longitude + 180.0) / 360.0 * world_px(zoom); }

double lat_to_px(double latitude, double zoom) {
    // Unclamped, a pole would drive the logarithm below towards infinity. The equator gives log(1)
    // = 0, so y is 0.5, which is pixel 256 at zoom 1.
    const double lat = std::clamp(latitude, -MAX_LATITUDE, MAX_LATITUDE) * std::numbers::pi / 180.0;
    const double y = (1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / std::numbers::pi) / 2.0;
    return y * world_px(zoom);
}

double px_to_lon(double x, double zoom) { return x / world_px(zoom) * 360.0 - 180.0; }

double px_to_lat(double y, double zoom) {
    const double n = std::numbers::pi * (1.0 - 2.0 * y / world_px(zoom));
    return std::atan(std::sinh(n)) * 180.0 / std::numbers::pi;
}

std::vector<TileId> visible_tiles(double cx, double cy, double width, double height, int zoom) {
    std::vector<TileId> out;
    if (width <= 0 || height <= 0 || zoom < 0 || zoom > 30) return out;
    const long long n = 1LL << zoom;
    // A view wholly outside the world leaves x0 > x1, so the loops add nothing. With cx 300, width
    // 256 and zoom 1, the edges 172 and 428 give columns 0 and 1.
    const long long x0 = std::max(0LL, (long long)std::floor((cx - width / 2) / TILE_SIZE));
    const long long x1 = std::min(n - 1, (long long)std::floor((cx + width / 2) / TILE_SIZE));
    const long long y0 = std::max(0LL, (long long)std::floor((cy - height / 2) / TILE_SIZE));
    const long long y1 = std::min(n - 1, (long long)std::floor((cy + height / 2) / TILE_SIZE));
    struct Ranked {
        double d;
        TileId t;
    };
    std::vector<Ranked> ranked;
    for (long long y = y0; y <= y1; ++y)
        for (long long x = x0; x <= x1; ++x) {
            const double dx = (double(x) + 0.5) * TILE_SIZE - cx, dy = (double(y) + 0.5) * TILE_SIZE - cy;
            ranked.push_back({dx * dx + dy * dy, TileId{zoom, int(x), int(y)}});
        }
    // Squared distances sort like the distances themselves, and equal ones keep their row-by-row
    // order.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) { return a.d < b.d; });
    out.reserve(ranked.size());
    for (const Ranked& r : ranked) out.push_back(r.t);
    return out;
}

std::optional<QString> tile_url(const QString& url_template, const TileId& tile, int min_zoom, int max_zoom) {
    if (!valid_tile(tile) || tile.z < min_zoom || tile.z > max_zoom) return std::nullopt;
    for (const char* p : {"{z}", "{x}", "{y}"})
        if (!url_template.contains(QLatin1String(p))) return std::nullopt;
    QString url = url_template;
    url.replace(QLatin1String("{z}"), QString::number(tile.z));
    url.replace(QLatin1String("{x}"), QString::number(tile.x));
    url.replace(QLatin1String("{y}"), QString::number(tile.y));
    return url;
}

}  // namespace velmor::uix::map
