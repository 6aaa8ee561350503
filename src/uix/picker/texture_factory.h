#pragma once
// The small textures of the gauge backgrounds: made from lists of colours, the ready-made list of
// the texture chooser, and the encoding a gauge stores (base64 text of a PNG image).

#include <QByteArray>
#include <QImage>
#include <QRandomGenerator>
#include <string>
#include <vector>

namespace velmor::uix {

// Random gradients offered after the fixed textures.
inline constexpr int RANDOM_TEXTURE_COUNT = 10;

// A square RGBA texture from colours given as eight hex digits each (red, green, blue, alpha),
// side int(sqrt(n)): the first entry is the top-right pixel, the last the bottom-left, each
// list row shown right to left. ValueError for an empty list or a colour that is not eight hex
// digits; entries beyond side * side are not used.
QImage make_texture(const std::vector<std::string>& colors);

// Four opaque colours with red, green and blue drawn uniformly from 0 to 255.
std::vector<std::string> random_gradient_colors(QRandomGenerator& random);

// The chooser's textures in order: plain white, the glow, the vignette, the vertical band, the
// horizontal band, the cross, then random_count random gradients.
std::vector<QImage> texture_list(QRandomGenerator& random, int random_count = RANDOM_TEXTURE_COUNT);

// The texture as a PNG image (as shown: its top row first), in standard, padded base64 without
// line breaks. The texture itself is left as it is.
QByteArray encode_texture(const QImage& texture);

}  // namespace velmor::uix
