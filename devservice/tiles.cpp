/*
 * Checks a tile's address and paints the tile as a PNG in memory. parse_tile_path lets through
 * only a known source with a zoom and a column and row inside that zoom's grid, and render_tile
 * counts on this and checks nothing again. The picture follows from the request alone: the
 * ground's shades are hashed from the tile's numbers and draw_digits writes the address on top. No
 * state is kept between calls.
 */
#include "devservice/tiles.h"

#include <QBuffer>
#include <QImage>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdint>

namespace velmor::dev {

// Three outcomes: a tile; nothing with error empty, for a path that belongs to another handler;
// nothing with error set, for a tile path that is malformed or out of range.
std::optional<TileRequest> parse_tile_path(const QString& path, std::optional<HttpReply>& error) {
    error.reset();
    if (!path.startsWith(QLatin1String("/tiles/"))) return std::nullopt;
    const QStringList parts = path.mid(7).split(QLatin1Char('/'));
    const auto bad = [&] {
        error = HttpReply::error(400, "Bad tile address");
        return std::nullopt;
    };
    if (parts.size() != 4) return bad();
    TileRequest t;
    if (parts[0] == QLatin1String("satellite"))
        t.kind = TileKind::satellite;
    else if (parts[0] == QLatin1String("street"))
        t.kind = TileKind::street;
    else
        return bad();
    QString last = parts[3];
    if (last.endsWith(QLatin1String(".png"))) last.chop(4);
    bool ok_z = false, ok_x = false, ok_y = false;
    t.z = parts[1].toInt(&ok_z);
    t.x = parts[2].toInt(&ok_x);
    t.y = last.toInt(&ok_y);
    // The zoom is checked before the shift below, which is undefined for a negative or too large
    // count. At zoom 3 the grid is 8 wide, so x and y run from 0 to 7.
    if (!ok_z || !ok_x || !ok_y || t.z < 0 || t.z > 22) return bad();
    const long long n = 1LL << t.z;
    if (t.x < 0 || t.y < 0 || t.x >= n || t.y >= n) return bad();
    return t;
}

namespace {

// Digits and '/' as 3 x 5 cells, one row a number of three bits (left bit first).
const std::array<std::array<int, 5>, 11> GLYPHS{{
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
    {1, 1, 2, 4, 4},
}};

// Spreads nearby inputs over unrelated results, so that neighbouring patches do not form a
// gradient; the unsigned products wrap.
std::uint32_t mix(std::uint32_t a) {
    a ^= a >> 16;
    a *= 0x7feb352dU;
    a ^= a >> 15;
    a *= 0x846ca68bU;
    return a ^ (a >> 16);
}

}  // namespace

void draw_digits(QImage& img, const QString& text, int cx, int cy, int scale, QRgb color) {
    const int advance = 4 * scale;
    // The last character has no gap after it: five characters at scale 3 take 5 * 12 - 3 = 57
    // pixels.
    const int width = int(text.size()) * advance - scale;
    int x = cx - width / 2;
    const int y = cy - 5 * scale / 2;
    for (const QChar ch : text) {
        const int g = ch == QLatin1Char('/') ? 10 : ch.digitValue();
        if (g >= 0)
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < 3; ++col)
                    if (GLYPHS[size_t(g)][size_t(row)] & (4 >> col))
                        for (int dy = 0; dy < scale; ++dy)
                            for (int dx = 0; dx < scale; ++dx) {
                                const int px = x + col * scale + dx, py = y + row * scale + dy;
                                // Clipped per pixel, since setPixel takes only positions inside
                                // the image.
                                if (px >= 0 && py >= 0 && px < img.width() && py < img.height()) img.setPixel(px, py, color);
                            }
        x += advance;
    }
}

QByteArray render_tile(const TileRequest& t) {
    QImage img(256, 256, QImage::Format_RGB32);
    const bool sat = t.kind == TileKind::satellite;
    // Ground: 16-pixel patches of slightly varying shades, the same wherever the tile is drawn.
    for (int py = 0; py < 256; py += 16)
        for (int px = 0; px < 256; px += 16) {
            // The largest column, 4194303 at zoom 22, gives about 1.07 billion here, so the int
            // sum does not overflow before the cast.
            const std::uint32_t h = mix(std::uint32_t(t.z * 7919 + t.x * 256 + px) * 31 + std::uint32_t(t.y * 256 + py));
            const int v = int(h % 24);
            const QRgb c = sat ? qRgb(46 + v, 68 + v, 40 + v / 2) : qRgb(226 - v / 3, 222 - v / 3, 210 - v / 3);
            for (int y = py; y < py + 16; ++y) {
                auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
                std::fill(row + px, row + px + 16, c);
            }
        }
    // Roads on the street map, a lighter grid on the satellite one, and the border.
    const QRgb line = sat ? qRgb(120, 130, 100) : qRgb(255, 255, 255);
    for (int i = 0; i < 256; ++i)
        for (int k : {64, 128, 192}) {
            img.setPixel(i, k, line);
            img.setPixel(k, i, line);
        }
    const QRgb border = sat ? qRgb(200, 200, 160) : qRgb(150, 150, 150);
    // Only the top and left edges are drawn: the neighbouring tiles bring the other two, and no
    // line is doubled.
    for (int i = 0; i < 256; ++i) {
        img.setPixel(i, 0, border);
        img.setPixel(0, i, border);
    }
    draw_digits(img, QStringLiteral("%1/%2/%3").arg(t.z).arg(t.x).arg(t.y), 128, 128, 3,
              sat ? qRgb(255, 255, 220) : qRgb(60, 60, 60));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Light compression: a tile is made once and kept (render_tile's caller), read many times.
    img.save(&buffer, "PNG", 90);
    return bytes;
}

}  // namespace velmor::dev
