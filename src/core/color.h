#pragma once
// Colour values as four numbers from 0 to 1 (red, green, blue, alpha), and the conversions
// between them and hex text.

#include <array>
#include <string>
#include <string_view>

namespace velmor {

using Rgba = std::array<double, 4>;

// Hex text of six (rrggbb) or eight (rrggbbaa) digits, with or without a leading "#", in either
// letter case: each pair of digits divided by 255, alpha 1 for six digits. Any other text raises
// ValueError.
Rgba get_color_from_hex(std::string_view text);

// True when text is accepted by get_color_from_hex.
bool is_hex_color(std::string_view text);

// Red, green and blue multiplied by (1 + percentage / 100), each limited to 0..1; alpha is
// always 1.0 (the input alpha is dropped).
Rgba adjust_brightness(const Rgba& color, double percentage);

// The same on "#rrggbb" text: each channel value multiplied, truncated to a whole number and
// limited to 0..255; the answer is "#rrggbbff" in lower case. Only the first six digits are read
// (a trailing alpha pair is ignored); the "#" may be left out. Other text raises ValueError.
std::string adjust_brightness_hex(std::string_view color, double percentage);

// True when the alpha component is 0.
bool is_color_transparent(const Rgba& color);

// A random red, green and blue with the given alpha.
Rgba get_random_color(double alpha = 1.0);
// A random red, green, blue and alpha.
Rgba get_random_color_random_alpha();

}  // namespace velmor
