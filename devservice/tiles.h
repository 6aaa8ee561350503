#pragma once
// Map tiles made on the fly, for the demo and the tests: GET /tiles/satellite/{z}/{x}/{y}.png
// (the service's own tile host; needs the login's token, like every service request) and
// GET /tiles/street/{z}/{x}/{y}.png (the stand-in of a public street map; takes no token).
// Each tile is a 256-pixel PNG: a ground pattern of its source, its border and its z/x/y
// written in the middle. Zoom 0 to 22 and x, y inside the zoom's grid; anything else is 400.

#include "devservice/http.h"

#include <QByteArray>
#include <QImage>
#include <optional>

namespace velmor::dev {

enum class TileKind { satellite, street };

struct TileRequest {
    TileKind kind;
    int z = 0, x = 0, y = 0;
};

// The tile a path names; none for a path outside /tiles/, a 400 reply for a bad one.
std::optional<TileRequest> parse_tile_path(const QString& path, std::optional<HttpReply>& error);
// The PNG of a tile.
QByteArray render_tile(const TileRequest& tile);

// Writes digits and '/' (other characters leave a gap) centred on (cx, cy), in blocky 3 x 5
// cells of scale pixels each.
void draw_digits(QImage& img, const QString& text, int cx, int cy, int scale, QRgb color);

}  // namespace velmor::dev
