/*
 * Turns dial angles, radii and colours into vertex data for scene graph nodes, and prepares images
 * for use as textures. The arc, bar and sector builders refill the geometry a node already holds
 * and mark it dirty when they change it; an empty angle range or bar width empties the node
 * instead. build_arc can also carry an ArcBuild from call to call, so that an arc whose end moves
 * rewrites just its last columns. That record must stay paired with one node, since it describes
 * the vertices held there.
 */
#include "uix/kit/sg_kit.h"

#include "core/log.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>
#include <QSGTextureMaterial>
#include <algorithm>
#include <cmath>
#include <vector>

namespace velmor::uix {

namespace {

constexpr double SG_DEG = 3.14159265358979323846 / 180.0;
// Largest angle one arc segment spans.
constexpr double SG_MAX_SEGMENT_DEG = ARC_SEGMENT_DEG;

// Rounds to the nearest byte after clamping: 0.5 gives 127.5, stored as 128.
uchar sg_byte(double v) { return uchar(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

void sg_set(QSGGeometry::ColoredPoint2D& v, QPointF p, const Rgba& c, double alpha) {
    const auto rgba = premultiplied_rgba(c, alpha);
    v.set(float(p.x()), float(p.y()), rgba[0], rgba[1], rgba[2], rgba[3]);
}

// With unchanged counts the old contents stay in place, so the caller has to write every vertex
// and index it asked for.
QSGGeometry* sg_geometry(QSGGeometryNode* node, int vertices, int indices) {
    QSGGeometry* g = node->geometry();
    if (g->vertexCount() != vertices || g->indexCount() != indices) g->allocate(vertices, indices);
    return g;
}

}  // namespace

// Rounds up so that no segment exceeds the limit: 7 degrees gives ceil(7 / 3) = 3 segments, and
// equal angles still give 1.
int arc_segments(double a0, double a1) { return std::max(1, int(std::ceil(std::abs(a1 - a0) / SG_MAX_SEGMENT_DEG))); }

std::array<unsigned char, 4> premultiplied_rgba(const Rgba& c, double alpha) {
    // The clamped alpha goes into the colour channels before rounding, so a channel never ends up
    // above its alpha byte, as premultiplied blending requires.
    const double a = std::clamp(c[3] * alpha, 0.0, 1.0);
    return {sg_byte(c[0] * a), sg_byte(c[1] * a), sg_byte(c[2] * a), sg_byte(a)};
}

// Writes segments * (rings - 1) * 6 indices, for which the caller must have made room. With 4
// rings the first quad has a = 0, b = 1, c = 4, d = 5 and becomes the triangles 0, 1, 4 and 1, 5,
// 4.
void fill_arc_triangles(quint32* idx, int segments, int rings) {
    for (int s = 0; s < segments; ++s)
        for (int k = 0; k + 1 < rings; ++k) {
            const quint32 a = quint32(s * rings + k), b = a + 1, c = a + quint32(rings), d = c + 1;
            *idx++ = a; *idx++ = b; *idx++ = c;
            *idx++ = b; *idx++ = d; *idx++ = c;
        }
}

QPointF DialFrame::point(double angle_deg, double radial_offset) const {
    return at_radius(angle_deg, diameter / 2 + radial_offset);
}

// An angle of 0 gives (centre.x, centre.y - r) and 90 gives (centre.x + r, centre.y), so angles
// run clockwise on screen.
QPointF DialFrame::at_radius(double angle_deg, double r) const {
    const double a = angle_deg * SG_DEG;
    // Item y grows downwards: 12 o'clock is up.
    return {centre.x() + r * std::sin(a), centre.y() - r * std::cos(a)};
}

LineProfile soft_line_profile(double half_width, double edge) {
    return {{-half_width - edge, 0}, {-half_width, 1}, {half_width, 1}, {half_width + edge, 0}};
}

// Half-width 4 and edge 1 give outer = 5 and offsets -5, -4 .. 5, with the peak alpha of 255 at
// offset 0.
LineProfile glow_line_profile(double half_width, double edge) {
    LineProfile p;
    const double outer = half_width + edge;
    for (size_t i = 0; i < GLOW_STRIP_ALPHAS.size(); ++i)
        p.emplace_back(-outer + 2 * outer * double(i) / double(GLOW_STRIP_ALPHAS.size() - 1), GLOW_STRIP_ALPHAS[i] / 255.0);
    return p;
}

// Starts with no vertices; the builders allocate them. The ownership flags make the node delete
// its geometry and material along with itself.
QSGGeometryNode* make_colored_node() {
    auto* node = new QSGGeometryNode;
    auto* g = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0, QSGGeometry::UnsignedIntType);
    g->setDrawingMode(QSGGeometry::DrawTriangles);
    node->setGeometry(g);
    node->setFlag(QSGNode::OwnsGeometry);
    node->setMaterial(new QSGVertexColorMaterial);
    node->setFlag(QSGNode::OwnsMaterial);
    return node;
}

void clear_geometry(QSGGeometryNode* node) {
    // An already empty node is not marked dirty again, so repeated clearing causes no upload.
    if (node->geometry()->vertexCount() == 0) return;
    node->geometry()->allocate(0, 0);
    node->markDirty(QSGNode::DirtyGeometry);
}

void build_arc(QSGGeometryNode* node, const DialFrame& dial, double r, double a0, double a1, const LineProfile& profile,
               const Rgba& color, ArcBuild* last) {
    if (a1 <= a0 || profile.size() < 2) {
        clear_geometry(node);
        // The vertices are gone, so the record must not offer any columns to the next call.
        if (last) last->segments = 0;
        return;
    }
    const int segments = arc_segments(a0, a1);
    const int rings = int(profile.size());
    QSGGeometry* g = node->geometry();
    const int vertices = (segments + 1) * rings, indices = segments * (rings - 1) * 6;
    // Columns 0..segments-1 stand on the grid from a0; only the last one moves with a1. With the
    // same start, radius, profile and colour the grid columns already held stay as they are.
    const bool same_arc = last && last->segments > 0 && last->centre == dial.centre && last->r == r && last->a0 == a0 &&
                          last->profile == profile && last->color == color && g->vertexCount() == (last->segments + 1) * rings;
    // The same arc to the same end: the node holds it already.
    if (same_arc && last->segments == segments && last->a1 == a1 && g->vertexCount() == vertices) return;
    // Column number last->segments stood at the old end, not on the grid, so it is not kept.
    // Growing from 0..7 to 0..10 degrees keeps the columns at 0, 3 and 6, moves column 3 from 7 to
    // 9 and adds column 4 at 10. Shrinking back keeps the same three and moves column 3 to 7.
    const int kept = same_arc ? std::min(last->segments, segments) : 0;
    const bool same_triangles = g->vertexCount() == vertices && g->indexCount() == indices;
    if (!same_triangles) {
        std::vector<QSGGeometry::ColoredPoint2D> held;
        // allocate() discards the vertex data, so the kept columns are copied out first and put
        // back afterwards.
        if (kept > 0) {
            const auto* old = g->vertexDataAsColoredPoint2D();
            held.assign(old, old + kept * rings);
        }
        g->allocate(vertices, indices);
        if (kept > 0) std::copy(held.begin(), held.end(), g->vertexDataAsColoredPoint2D());
    }
    auto* v = g->vertexDataAsColoredPoint2D();
    const QPointF c = dial.centre;
    struct Ring {
        double r;
        QSGGeometry::ColoredPoint2D colour;
    };
    // Profiles of up to 16 rings use the stack, which spares an allocation on each rebuild; longer
    // ones go to the vector.
    Ring ring_of[16];
    std::vector<Ring> more;
    Ring* ring = rings <= 16 ? ring_of : (more.resize(size_t(rings)), more.data());
    // A kept arc has its rings' colours worked out already.
    const bool colours_kept = same_arc && last->ring_colours.size() == size_t(rings);
    for (int k = 0; k < rings; ++k) {
        // A radius below zero would put the ring on the far side of the centre, so wide profiles
        // on small arcs collapse onto the centre.
        ring[k].r = std::max(0.0, r + profile[size_t(k)].first);
        if (colours_kept) {
            const auto& c = last->ring_colours[size_t(k)];
            ring[k].colour.set(0, 0, c[0], c[1], c[2], c[3]);
        } else {
            sg_set(ring[k].colour, QPointF(), color, profile[size_t(k)].second);
        }
    }
    for (int s = kept; s <= segments; ++s) {
        // The last column takes a1 itself, as the grid would overshoot whenever the sweep is no
        // multiple of the segment angle.
        const double a = (s == segments ? a1 : a0 + SG_MAX_SEGMENT_DEG * s) * SG_DEG;
        const double sn = std::sin(a), cs = std::cos(a);
        for (int k = 0; k < rings; ++k) {
            QSGGeometry::ColoredPoint2D& p = v[s * rings + k];
            // Copies the whole vertex for its colour; the position in it is a placeholder,
            // replaced by the next two lines.
            p = ring[k].colour;
            p.x = float(c.x() + ring[k].r * sn);
            p.y = float(c.y() - ring[k].r * cs);
        }
    }
    node->markDirty(QSGNode::DirtyGeometry);
    if (last) {
        // For the same arc these fields already equal the arguments, so just the end and the
        // segment count need updating.
        if (!same_arc) {
            last->centre = dial.centre;
            last->r = r;
            last->a0 = a0;
            last->profile = profile;
            last->color = color;
            last->ring_colours.resize(size_t(rings));
            for (int k = 0; k < rings; ++k)
                last->ring_colours[size_t(k)] = {ring[k].colour.r, ring[k].colour.g, ring[k].colour.b, ring[k].colour.a};
        }
        last->segments = segments;
        last->a1 = a1;
    }
    if (same_triangles) return;
    fill_arc_triangles(g->indexDataAsUInt(), segments, rings);
}

void build_radial_bars(QSGGeometryNode* node, const DialFrame& dial, const std::vector<double>& angles, double r_outer,
                       double r_inner, double width, const Rgba& color) {
    if (angles.empty() || width <= 0) {
        clear_geometry(node);
        return;
    }
    QSGGeometry* g = sg_geometry(node, int(angles.size()) * 4, int(angles.size()) * 6);
    auto* v = g->vertexDataAsColoredPoint2D();
    quint32* idx = g->indexDataAsUInt();
    const double hw = width / 2;
    for (size_t i = 0; i < angles.size(); ++i) {
        const double a = angles[i] * SG_DEG;
        // The direction across the bar, half a width long: at 0 degrees it is (hw, 0), at 90
        // degrees (0, hw).
        const QPointF side(std::cos(a) * hw, std::sin(a) * hw);
        const QPointF o = dial.at_radius(angles[i], r_outer), in = dial.at_radius(angles[i], r_inner);
        sg_set(v[i * 4 + 0], o - side, color, 1);
        sg_set(v[i * 4 + 1], o + side, color, 1);
        sg_set(v[i * 4 + 2], in - side, color, 1);
        sg_set(v[i * 4 + 3], in + side, color, 1);
        // Each bar has its own four vertices, outer pair first, joined by two triangles that share
        // the diagonal from b + 1 to b + 2.
        const quint32 b = quint32(i * 4);
        *idx++ = b; *idx++ = b + 1; *idx++ = b + 2;
        *idx++ = b + 1; *idx++ = b + 3; *idx++ = b + 2;
    }
    node->markDirty(QSGNode::DirtyGeometry);
}

void build_sector(QSGGeometryNode* node, const DialFrame& dial, double a0, double a1, const Rgba& color) {
    if (a1 <= a0 || dial.diameter <= 0) {
        clear_geometry(node);
        return;
    }
    // Beyond a full turn the triangles would overlap, and a translucent colour would blend twice
    // there.
    a1 = std::min(a1, a0 + 360);
    const int segments = arc_segments(a0, a1);
    // A fan around vertex 0, the centre, with segments + 1 points on the rim: 90 degrees takes 30
    // segments, 32 vertices and 90 indices.
    QSGGeometry* g = sg_geometry(node, segments + 2, segments * 3);
    auto* v = g->vertexDataAsColoredPoint2D();
    sg_set(v[0], dial.centre, color, 1);
    // Divides the sweep evenly, unlike the fixed grid of build_arc, so moving the end shifts the
    // rim points between.
    for (int s = 0; s <= segments; ++s) sg_set(v[s + 1], dial.point(a0 + (a1 - a0) * s / segments), color, 1);
    quint32* idx = g->indexDataAsUInt();
    for (int s = 0; s < segments; ++s) {
        *idx++ = 0; *idx++ = quint32(s + 1); *idx++ = quint32(s + 2);
    }
    node->markDirty(QSGNode::DirtyGeometry);
}

// The node must already have a geometry of textured points drawn as separate triangles. No indices
// are used, so the centre is repeated for every segment.
void build_textured_sector(QSGGeometryNode* node, const DialFrame& dial, double a0, double a1) {
    QSGGeometry* g = node->geometry();
    if (a1 <= a0 || dial.diameter <= 0) {
        g->allocate(0, 0);
        node->markDirty(QSGNode::DirtyGeometry);
        return;
    }
    a1 = std::min(a1, a0 + 360);
    const int segments = arc_segments(a0, a1);
    g->allocate(segments * 3);
    auto* v = g->vertexDataAsTexturedPoint2D();
    const double d = dial.diameter;
    const QPointF origin = dial.centre - QPointF(d / 2, d / 2);
    const auto put = [&](QSGGeometry::TexturedPoint2D& t, QPointF p) {
        // Texture coordinates run from 0 to 1 over the dial's bounding square: the centre maps to
        // (0.5, 0.5) and 12 o'clock on the rim to (0.5, 0).
        t.set(float(p.x()), float(p.y()), float((p.x() - origin.x()) / d), float((p.y() - origin.y()) / d));
    };
    for (int s = 0; s < segments; ++s) {
        put(v[s * 3], dial.centre);
        put(v[s * 3 + 1], dial.point(a0 + (a1 - a0) * s / segments));
        put(v[s * 3 + 2], dial.point(a0 + (a1 - a0) * (s + 1) / segments));
    }
    node->markDirty(QSGNode::DirtyGeometry);
}

QImage decode_base64_image(std::string_view text, int max_side) {
    if (text.empty()) return {};
    const QByteArray bytes = QByteArray::fromBase64(QByteArray(text.data(), qsizetype(text.size())));
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // The size is asked for before the pixels are decoded, so an oversized image is refused
    // without reading it in full.
    const QSize size = reader.size();
    if (!size.isValid()) {
        log_warning("GaugeImage: image could not be read: {}", reader.errorString().toStdString());
        return {};
    }
    if (size.width() > max_side || size.height() > max_side) {
        log_warning("GaugeImage: image refused ({}x{}, at most {} a side)", size.width(), size.height(), max_side);
        return {};
    }
    QImage image = reader.read();
    // A readable size does not mean the pixel data can be decoded; a failure is logged and the
    // conversion below passes the null image on.
    if (image.isNull()) log_warning("GaugeImage: image could not be read: {}", reader.errorString().toStdString());
    return image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}

QImage scaled_to_fit(const QImage& image, QSizeF box) {
    if (image.isNull() || box.width() < 1 || box.height() < 1) return {};
    if (image.width() <= box.width() && image.height() <= box.height()) return image;
    // The tighter side decides the scale: 200x100 in a 50x50 box becomes 50x25.
    return image.scaled(box.toSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage tinted(const QImage& image, const Rgba& color) {
    if (image.isNull()) return {};
    // Fixes the byte order to r, g, b, a at four bytes a pixel, which the loop relies on. Writing
    // to the result leaves the caller's image untouched.
    QImage out = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const double f[4] = {std::clamp(color[0], 0.0, 1.0), std::clamp(color[1], 0.0, 1.0), std::clamp(color[2], 0.0, 1.0),
                         std::clamp(color[3], 0.0, 1.0)};
    for (int y = 0; y < out.height(); ++y) {
        uchar* p = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x, p += 4) {
            // Premultiplied: every channel scales with the alpha factor too.
            p[0] = uchar(p[0] * f[0] * f[3]);
            // Fractions are cut off: a channel of 200 with colour and alpha factors of 0.5 becomes
            // 50.
            p[1] = uchar(p[1] * f[1] * f[3]);
            p[2] = uchar(p[2] * f[2] * f[3]);
            p[3] = uchar(p[3] * f[3]);
        }
    }
    return out;
}

}  // namespace velmor::uix
