/*
 * Builds small square images from lists of hex colours and turns an image into base64 text. The
 * fixed patterns are stored as alpha values alone; texture_white_pattern expands them to the same
 * eight-digit strings that random_gradient_colors produces, so that make_texture is the single
 * place where colours become pixels. texture_list joins both sources in a fixed order. Bad
 * colours, an empty list and an image that cannot be encoded are reported by throwing ValueError.
 */
#include "uix/picker/texture_factory.h"

#include "core/errors.h"
#include "core/text.h"

#include <QBuffer>
#include <array>
#include <cmath>
#include <cstdio>

namespace velmor::uix {

namespace {

// The white patterns: the alpha bytes of each entry in list order (red, green and blue are ff).
constexpr std::array<unsigned char, 100> kTextureGlowAlpha = {
    0x19, 0x19, 0x19, 0x26, 0x2f, 0x2f, 0x25, 0x19, 0x19, 0x19,  //
    0x19, 0x1c, 0x3a, 0x51, 0x5d, 0x5d, 0x50, 0x3a, 0x1c, 0x19,  //
    0x19, 0x3a, 0x5d, 0x79, 0x8b, 0x8a, 0x79, 0x5d, 0x3a, 0x19,  //
    0x25, 0x50, 0x7a, 0x9e, 0xb6, 0xb6, 0x9e, 0x79, 0x50, 0x25,  //
    0x2f, 0x5d, 0x8a, 0xb6, 0xdf, 0xdf, 0xb6, 0x8a, 0x5d, 0x2f,  //
    0x2f, 0x5d, 0x8a, 0xb7, 0xde, 0xde, 0xb6, 0x8a, 0x5d, 0x2f,  //
    0x26, 0x50, 0x79, 0x9e, 0xb7, 0xb6, 0x9e, 0x79, 0x50, 0x25,  //
    0x19, 0x3a, 0x5d, 0x79, 0x8a, 0x8a, 0x79, 0x5c, 0x3a, 0x19,  //
    0x19, 0x1c, 0x3a, 0x50, 0x5d, 0x5c, 0x50, 0x3a, 0x1c, 0x19,  //
    0x19, 0x19, 0x19, 0x25, 0x2f, 0x30, 0x25, 0x19, 0x19, 0x19,
};
constexpr std::array<unsigned char, 100> kTextureVignetteAlpha = {
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,  //
    0xff, 0xfd, 0xdf, 0xc8, 0xbc, 0xbc, 0xc8, 0xdf, 0xfd, 0xff,  //
    0xff, 0xdf, 0xbb, 0x9f, 0x8f, 0x8e, 0x9f, 0xbc, 0xdf, 0xff,  //
    0xff, 0xc8, 0xa0, 0x7b, 0x62, 0x62, 0x7b, 0x9f, 0xc8, 0xff,  //
    0xff, 0xbc, 0x8e, 0x62, 0x3a, 0x3a, 0x62, 0x8f, 0xbc, 0xff,  //
    0xff, 0xbc, 0x8e, 0x62, 0x3a, 0x3a, 0x62, 0x8e, 0xbc, 0xff,  //
    0xff, 0xc8, 0x9f, 0x7b, 0x62, 0x62, 0x7b, 0x9f, 0xc8, 0xff,  //
    0xff, 0xdf, 0xbc, 0x9f, 0x8e, 0x8f, 0xa0, 0xbb, 0xdf, 0xff,  //
    0xff, 0xfd, 0xdf, 0xc8, 0xbc, 0xbc, 0xc9, 0xdf, 0xfd, 0xff,  //
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
};
// Twenty-five entries make a texture with a side of 5, where the hundred entries of the tables
// above make one of 10. A table whose size is not a square number would lose its last entries in
// make_texture.
constexpr std::array<unsigned char, 25> kTextureVerticalBandAlpha = {
    0x40, 0x80, 0xff, 0x80, 0x40,  //
    0x40, 0x80, 0xff, 0x80, 0x40,  //
    0x40, 0x80, 0xff, 0x80, 0x40,  //
    0x40, 0x80, 0xff, 0x80, 0x40,  //
    0x40, 0x80, 0xff, 0x80, 0x40,
};
constexpr std::array<unsigned char, 25> kTextureHorizontalBandAlpha = {
    0x40, 0x40, 0x40, 0x40, 0x40,  //
    0x80, 0x80, 0x80, 0x80, 0x80,  //
    0xff, 0xff, 0xff, 0xff, 0xff,  //
    0x80, 0x80, 0x80, 0x80, 0x80,  //
    0x40, 0x40, 0x40, 0x40, 0x40,
};
constexpr std::array<unsigned char, 25> kTextureCrossAlpha = {
    0x40, 0x80, 0xff, 0x80, 0x40,  //
    0x80, 0x80, 0xff, 0x80, 0x80,  //
    0xff, 0xff, 0xff, 0xff, 0xff,  //
    0x80, 0x80, 0xff, 0x80, 0x80,  //
    0x40, 0x80, 0xff, 0x80, 0x40,
};

// N is taken from the table, so tables of different sizes share this code and the result has one
// colour for each alpha byte.
template <size_t N>
std::vector<std::string> texture_white_pattern(const std::array<unsigned char, N>& alpha) {
    std::vector<std::string> colors;
    colors.reserve(N);
    for (unsigned char a : alpha) {
        // Eight digits and the terminating null. An unsigned char prints as exactly two digits
        // with %02x, so the text is not cut short.
        char text[9];
        std::snprintf(text, sizeof text, "ffffff%02x", a);
        colors.emplace_back(text);
    }
    return colors;
}

// Takes both letter cases and returns -1 for any other character, which the caller has to test
// before it uses the value.
int texture_hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

QRgb texture_rgba(const std::string& text) {
    // The length is checked first, since the loop reads up to index 7 without another test.
    if (text.size() != 8) throw ValueError(format("Invalid texture colour: '{}'", text));
    std::array<int, 4> bytes{};
    for (size_t i = 0; i < 4; ++i) {
        const int high = texture_hex_digit(text[2 * i]);
        const int low = texture_hex_digit(text[2 * i + 1]);
        if (high < 0 || low < 0) throw ValueError(format("Invalid texture colour: '{}'", text));
        // The first digit weighs 16: "80" gives 8 * 16 + 0 = 128.
        bytes[i] = high * 16 + low;
    }
    return qRgba(bytes[0], bytes[1], bytes[2], bytes[3]);
}

}  // namespace

QImage make_texture(const std::vector<std::string>& colors) {
    if (colors.empty()) throw ValueError("A texture needs at least one colour");
    // The root is cut to a whole number: 100 colours give side 10, and 5 colours give side 2 with
    // the fifth left over.
    const int side = static_cast<int>(std::sqrt(static_cast<double>(colors.size())));
    // Straight (not premultiplied) bytes, as the colours give them.
    QImage image(side, side, QImage::Format_RGBA8888);
    // The column is mirrored within its row. With side 2, pixel (0, 0) takes entry 1, pixel (1, 0)
    // entry 0, pixel (0, 1) entry 3 and pixel (1, 1) entry 2. Entries past side * side are not
    // parsed either, so a malformed one there raises no error.
    for (int row = 0; row < side; ++row)
        for (int col = 0; col < side; ++col)
            image.setPixel(col, row, texture_rgba(colors[static_cast<size_t>(row * side + (side - 1 - col))]));
    return image;
}

std::vector<std::string> random_gradient_colors(QRandomGenerator& random) {
    std::vector<std::string> colors;
    // Four colours are what make_texture needs for a 2 by 2 image; scaled up smoothly, its corners
    // run into each other.
    for (int i = 0; i < 4; ++i) {
        char text[9];
        // bounded(256) stops at 255, so each part fits two digits and the text fills the buffer
        // exactly.
        std::snprintf(text, sizeof text, "%02x%02x%02xff", random.bounded(256), random.bounded(256), random.bounded(256));
        colors.emplace_back(text);
    }
    return colors;
}

std::vector<QImage> texture_list(QRandomGenerator& random, int random_count) {
    std::vector<QImage> list;
    // Four equal entries make a 2 by 2 image of one colour.
    list.push_back(make_texture({"ffffffff", "ffffffff", "ffffffff", "ffffffff"}));
    list.push_back(make_texture(texture_white_pattern(kTextureGlowAlpha)));
    list.push_back(make_texture(texture_white_pattern(kTextureVignetteAlpha)));
    list.push_back(make_texture(texture_white_pattern(kTextureVerticalBandAlpha)));
    list.push_back(make_texture(texture_white_pattern(kTextureHorizontalBandAlpha)));
    list.push_back(make_texture(texture_white_pattern(kTextureCrossAlpha)));
    // Each round draws twelve numbers from the generator, three for each of four colours. A count
    // of zero or less adds nothing and leaves the generator untouched.
    for (int i = 0; i < random_count; ++i) list.push_back(make_texture(random_gradient_colors(random)));
    return list;
}

QByteArray encode_texture(const QImage& texture) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A null image is refused before save() is tried. The PNG bytes go through the buffer straight
    // into png, which is then encoded as a whole.
    if (texture.isNull() || !texture.save(&buffer, "PNG")) throw ValueError("The texture could not be encoded");
    return png.toBase64();
}

}  // namespace velmor::uix
