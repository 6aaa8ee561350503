#pragma once
// The drawing kit's dial half: geometry for the scene graph (arcs with a soft edge or a glow,
// radial ticks, dial sectors), the one place where a dial's y-up angles become item coordinates,
// and the image helpers behind tinted textures. Geometry is built into nodes the gauge keeps
// across frames; a builder refills a node's vertices and marks it dirty.

#include "core/color.h"

#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

class QSGGeometryNode;
class QSGNode;

namespace velmor::uix {

// A dial in item coordinates: its centre and diameter. Angles are degrees clockwise from 12
// o'clock; a radial offset is added to the radius D/2 (negative is inwards).
struct DialFrame {
    QPointF centre;
    double diameter = 0;

    QPointF point(double angle_deg, double radial_offset = 0) const;
    // A point at radius r from the centre.
    QPointF at_radius(double angle_deg, double r) const;
};

// An arc's columns stand this far apart (degrees) on a grid from its start, the last one at its end.
inline constexpr double ARC_SEGMENT_DEG = 3.0;
// The segments of an arc or sector from a0 to a1 on that grid (at least one).
int arc_segments(double a0, double a1);
// A colour with its alpha scaled by alpha, premultiplied as the vertex colours blend: r, g, b, a.
std::array<unsigned char, 4> premultiplied_rgba(const Rgba& color, double alpha);
// The triangles joining an arc's columns 0..segments of `rings` vertices each (column s holds
// vertices s * rings .. s * rings + rings - 1, inner ring first): 6 indices a ring gap a segment.
void fill_arc_triangles(quint32* index, int segments, int rings);

// Alpha across a line, from its inner to its outer side: offsets from the line's centre radius
// (item units) with the alpha at each.
using LineProfile = std::vector<std::pair<double, double>>;

// A solid line of half-width hw with a soft edge of edge beyond each side.
LineProfile soft_line_profile(double half_width, double edge);
// The glow: the 11 alphas of the glow strip spread evenly across the line and its soft edges.
LineProfile glow_line_profile(double half_width, double edge);
inline constexpr std::array<int, 11> GLOW_STRIP_ALPHAS{13, 0, 26, 64, 115, 255, 115, 64, 26, 13, 0};

// A vertex-coloured node of triangles (indexed), owned by parent; reused frame after frame.
QSGGeometryNode* make_colored_node();

// What an arc node was last built from. An arc's columns stand on a fixed grid from its start
// with the last one at its end, so an arc whose only change is its end keeps its vertices and
// rewrites the columns past the old end.
struct ArcBuild {
    QPointF centre;
    double r = -1, a0 = 0, a1 = 0;
    LineProfile profile;
    Rgba color{};
    int segments = 0;  // 0: nothing kept
    // Each ring's premultiplied colour (r, g, b, a), worked out once per arc.
    std::vector<std::array<unsigned char, 4>> ring_colours;
};

// Refill a coloured node:
// an arc of radius r from a0 to a1 degrees with the profile, in colour (last, when given, is
// what the node holds and is brought up to date);
void build_arc(QSGGeometryNode* node, const DialFrame& dial, double r, double a0, double a1, const LineProfile& profile,
               const Rgba& color, ArcBuild* last = nullptr);
// radial bars along each angle from radius r_outer inwards to r_inner, width wide;
void build_radial_bars(QSGGeometryNode* node, const DialFrame& dial, const std::vector<double>& angles, double r_outer,
                       double r_inner, double width, const Rgba& color);
// a disc sector of the dial from a0 to a1 (a full disc for 360 degrees or more).
void build_sector(QSGGeometryNode* node, const DialFrame& dial, double a0, double a1, const Rgba& color);
// the same sector textured with the whole texture spread over the dial's square.
void build_textured_sector(QSGGeometryNode* node, const DialFrame& dial, double a0, double a1);

// Empties a node's geometry (nothing drawn; the node stays for the next fill).
void clear_geometry(QSGGeometryNode* node);

// Images: base64 text of a PNG or JPEG, or a null image (logged) for text that is none or for
// an image larger than max_side on either side.
QImage decode_base64_image(std::string_view text, int max_side = 4096);
// Scaled down (aspect kept, smooth) to fit box, never enlarged; null for a box under 1 pixel.
QImage scaled_to_fit(const QImage& image, QSizeF box);
// Every pixel multiplied by the colour (premultiplied result).
QImage tinted(const QImage& image, const Rgba& color);

}  // namespace velmor::uix
