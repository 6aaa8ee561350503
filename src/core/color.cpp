/*
 * Turns hex text into colour components and scales brightness in either form. Every reader of hex
 * text goes through hex_digits(), whose empty answer means "not a colour", so is_hex_color() and
 * the converters accept exactly the same text. The converters raise the error through bad_hex()
 * before they touch a digit.
 */
#include "core/color.h"

#include "core/errors.h"
#include "core/text.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

namespace velmor {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The digits without the optional "#" when they are 6 or 8 hex digits, else empty.
std::string_view hex_digits(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6 && text.size() != 8) return {};
    for (char c : text) {
        if (hex_digit(c) < 0) return {};
    }
    return text;
}

// Needs two checked hex digits from at onwards: "7f" gives 7 * 16 + 15 = 127.
int hex_pair(std::string_view digits, size_t at) {
    return hex_digit(digits[at]) * 16 + hex_digit(digits[at + 1]);
}

[[noreturn]] void bad_hex(std::string_view text) {
    throw ValueError(format("Invalid hex color '{}': expected 6 or 8 hex digits, optionally after '#'", text));
}

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

}  // namespace

bool is_hex_color(std::string_view text) { return !hex_digits(text).empty(); }

Rgba get_color_from_hex(std::string_view text) {
    const std::string_view digits = hex_digits(text);
    if (digits.empty()) bad_hex(text);
    // Alpha starts at 1 and is overwritten only when eight digits supply a fourth pair.
    Rgba out{0.0, 0.0, 0.0, 1.0};
    for (size_t i = 0; i < digits.size() / 2; ++i) {
        out[i] = hex_pair(digits, 2 * i) / 255.0;
    }
    return out;
}

Rgba adjust_brightness(const Rgba& color, double percentage) {
    // 50 gives a factor of 1.5 and -100 gives 0, which is black; anything lower turns negative and
    // is clamped to black too.
    const double factor = 1.0 + percentage / 100.0;
    return {clamp01(color[0] * factor), clamp01(color[1] * factor), clamp01(color[2] * factor), 1.0};
}

std::string adjust_brightness_hex(std::string_view color, double percentage) {
    const std::string_view digits = hex_digits(color);
    if (digits.empty()) bad_hex(color);
    const double factor = 1.0 + percentage / 100.0;
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out = "#";
    for (size_t i = 0; i < 3; ++i) {
        // With "336699" and 20 the factor is 1.2: 51, 102 and 153 become 61, 122 and 183, so the
        // answer is "#3d7ab7ff".
        const double scaled = std::trunc(hex_pair(digits, 2 * i) * factor);
        // Limited before the cast, because converting a double outside the range of int is
        // undefined.
        const int channel = scaled > 0.0 ? static_cast<int>(std::min(scaled, 255.0)) : 0;  // NaN gives 0
        out.push_back(kDigits[channel / 16]);
        out.push_back(kDigits[channel % 16]);
    }
    out += "ff";
    return out;
}

bool is_color_transparent(const Rgba& color) { return color[3] == 0.0; }

Rgba get_random_color(double alpha) {
    auto* rng = QRandomGenerator::global();
    // generateDouble() yields values from 0 up to but not including 1.
    return {rng->generateDouble(), rng->generateDouble(), rng->generateDouble(), alpha};
}

Rgba get_random_color_random_alpha() {
    return get_random_color(QRandomGenerator::global()->generateDouble());
}

}  // namespace velmor
