/*
 * Turns packed channel samples into thermal pictures. The stored preferences give a ThermalLayout
 * and a colour range, and the layout's refusal() is consulted before its size is used to allocate
 * or index. Both frame builders go through unpack_thermal_readings, which yields one byte per
 * pixel, and look the colour up by that byte: build_thermal_frame makes its own table and keeps
 * pixel order, while paint_thermal_frame takes a ready palette and flips the rows. Failures travel
 * as text, and its absence means success.
 */
#include "gauges/thermal/thermal_frames.h"

#include "core/text.h"
#include "gauges/framework/gauge_config.h"
#include "gauges/thermal/thermal_prefs.h"
#include "uix/color/color_gradient.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace velmor::gauges {

namespace {

// Spells out NaN and the infinities itself, since a refused sample may be exactly one of these.
std::string sample_text(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    return number_text(v);
}

}  // namespace

int ThermalLayout::channel_count() const {
    if (pixels_per_channel <= 0 || rows <= 0 || cols <= 0) return 0;
    // Rounds up so that a partly filled last channel still counts: 16 pixels at 6 a channel give
    // (16 + 5) / 6 = 3.
    return (pixels() + pixels_per_channel - 1) / pixels_per_channel;
}

std::vector<std::string> ThermalLayout::channel_names() const {
    std::vector<std::string> out;
    // A refused layout yields an empty list, so an oversized rows x cols is neither multiplied nor
    // reserved for.
    const int n = refusal() ? 0 : channel_count();
    out.reserve(size_t(n));
    for (int k = 1; k <= n; ++k) out.push_back(prefix + std::to_string(k));
    return out;
}

std::optional<std::string> ThermalLayout::refusal() const {
    // The sides are tested before any product is formed: within the limit, rows x cols is at most
    // 512 x 512 = 262144, which fits an int.
    if (rows < 1 || cols < 1 || rows > THERMAL_MAX_SIDE || cols > THERMAL_MAX_SIDE)
        return format("Thermal image: {} x {} pixels is no picture size (1 to {} a side)", cols, rows, THERMAL_MAX_SIDE);
    if (pixels_per_channel < 1 || pixels_per_channel > THERMAL_MAX_PIXELS_PER_CHANNEL)
        return format("Thermal image: {} pixels per channel cannot be packed (1 to {})", pixels_per_channel,
                      THERMAL_MAX_PIXELS_PER_CHANNEL);
    return std::nullopt;
}

// The layout and the scale flag come wholly from section; before supplies the range alone.
ThermalSettings ThermalSettings::from_prefs(const Json& section, const ThermalSettings& before) {
    const ThermalPrefs prefs = panel_read(ThermalPrefs::table(), section);
    ThermalSettings s;
    s.layout = {prefs.rows, prefs.cols, prefs.pixels_per_channel, prefs.prefix};
    s.show_scale = prefs.thermal_scale_enabled;
    s.min_value = before.min_value;
    s.max_value = before.max_value;
    // Only a stored range replaces the one before.
    const Json& stored_range = section.is_object() ? section.value("channel_overrides", Json()) : Json();
    if (stored_range.is_string()) {
        try {
            const Json range = parse_json(stored_range.get<std::string>());
            if (range.is_object()) {
                // Each bound is replaced on its own: a stored min_value of 20 alone turns 0 to 255
                // into 20 to 255. The order of the two is not checked here; thermal_color copes
                // with a reversed range.
                if (const auto mn = range.find("min_value"); mn != range.end() && mn->is_number()) s.min_value = mn->get<double>();
                if (const auto mx = range.find("max_value"); mx != range.end() && mx->is_number()) s.max_value = mx->get<double>();
            }
        } catch (const std::exception&) {
            // A range that does not parse keeps the one before.
        }
    }
    return s;
}

ThermalSettings ThermalSettings::from_config(const Json& gauge_config, const ThermalSettings& before) {
    return from_prefs(panel_section(gauge_config, ThermalPrefs::panel()), before);
}

std::vector<std::string> thermal_channels(const Json& gauge_config) {
    // A stored list wins even when it disagrees with the current layout.
    if (auto stored = stored_channel_list(gauge_config)) return std::move(*stored);
    return ThermalSettings::from_config(gauge_config).layout.channel_names();
}

std::array<std::uint8_t, 3> thermal_color(double reading, double min_value, double max_value) {
    static const uix::HeatColorGradient gradient;
    const double span = max_value - min_value;
    // A range whose width is zero, negative or not finite gives 0 instead of a division. On 0 to
    // 200 a reading of 50 gives 0.25; a reading outside the range gives a fraction outside 0 to 1.
    const double f = span > 0 && std::isfinite(span) ? (reading - min_value) / span : 0.0;
    const Rgba c = gradient.get_color_value(std::isnan(f) ? 0.0 : f);
    // Clamped first, because converting a double that does not fit a byte is undefined. The cast
    // truncates: 0.5 becomes 127.
    const auto byte = [](double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 1.0) * 255.0); };
    return {byte(c[0]), byte(c[1]), byte(c[2])};
}

ThermalColors thermal_colors(double min_value, double max_value) {
    ThermalColors colors;
    for (int r = 0; r < 256; ++r) colors[size_t(r)] = thermal_color(r, min_value, max_value);
    return colors;
}

// Checks the shape once, then each value as it is reached, so a refusal at a later channel leaves
// the readings of the earlier ones written. Both callers here pass a scratch buffer and drop it on
// refusal.
std::optional<std::string> unpack_thermal_readings(const ThermalLayout& layout,
                                                   std::span<const SampleBuffer<double>* const> channels, size_t index,
                                                   std::span<std::uint8_t> readings) {
    if (auto r = layout.refusal()) return r;
    const int n = layout.channel_count();
    const int pixels = layout.pixels();
    const int ppc = layout.pixels_per_channel;
    if (int(channels.size()) != n)
        return format("Thermal image: {} x {} pixels at {} a channel need {} channels, {} given", layout.cols, layout.rows, ppc, n,
                      channels.size());
    if (int(readings.size()) != pixels)
        return format("Thermal image: room for {} readings, {} pixels declared", readings.size(), pixels);
    // The largest packed value: ppc bytes.
    const double limit = std::ldexp(1.0, 8 * ppc);
    for (int k = 0; k < n; ++k) {
        const SampleBuffer<double>* values = channels[size_t(k)];
        // Named only for a refusal: a lap's frames are unpacked channel by channel.
        const auto name = [&] { return layout.prefix + std::to_string(k + 1); };
        if (!values) return format("Thermal image: {} is missing", name());
        if (index >= values->size())
            return format("Thermal image: {} has no sample {} (it holds {})", name(), index, values->size());
        const double v = (*values)[index];
        // Must come before the integer cast, which is undefined for NaN or a value that does not
        // fit. At 2 bytes the limit is 65536, so 65535 passes and 65536 is refused.
        if (!std::isfinite(v) || v < 0 || v >= limit)
            return format("Thermal image: {} at sample {} is no packed reading of {} bytes ({})", name(), index, ppc, sample_text(v));
        const auto packed = static_cast<std::uint64_t>(v);
        for (int o = 0; o < ppc; ++o) {
            const int pixel = k * ppc + o;
            // The last channel may have bytes to spare: 3 pixels at 2 a channel stop before pixel
            // 3.
            if (pixel >= pixels) break;
            // At 2 bytes a channel, 513 (0x0201) in the second channel sets pixel 2 to 1 and pixel
            // 3 to 2.
            readings[size_t(pixel)] = static_cast<std::uint8_t>((packed >> (8 * o)) & 0xFF);
        }
    }
    return std::nullopt;
}

ThermalFrame build_thermal_frame(const ThermalLayout& layout, std::span<const SampleBuffer<double>* const> channels,
                                 size_t index, double min_value, double max_value) {
    ThermalFrame frame;
    // Nothing is sized from a refused layout, so rgb stays empty here, whereas a refused sample
    // gives black pixels.
    if (auto r = layout.refusal()) {
        frame.refusal = *r;
        return frame;
    }
    const auto pixels = size_t(layout.pixels());
    frame.rgb.assign(pixels * 3, 0);
    std::vector<std::uint8_t> readings(pixels, 0);
    if (auto r = unpack_thermal_readings(layout, channels, index, readings)) {
        frame.refusal = *r;
        return frame;  // black
    }
    // The colour of every possible reading, once per frame (256 against rows x cols).
    const ThermalColors colors = thermal_colors(min_value, max_value);
    for (size_t i = 0; i < pixels; ++i) {
        const auto& c = colors[readings[i]];
        frame.rgb[i * 3] = c[0];
        frame.rgb[i * 3 + 1] = c[1];
        frame.rgb[i * 3 + 2] = c[2];
    }
    return frame;
}

std::optional<std::string> paint_thermal_frame(const ThermalLayout& layout,
                                               std::span<const SampleBuffer<double>* const> channels, size_t index,
                                               std::span<const std::uint32_t, 256> palette,
                                               std::span<std::uint32_t> pixels) {
    if (auto r = layout.refusal()) return r;
    const auto count = size_t(layout.pixels());
    if (pixels.size() != count)
        return format("Thermal image: room for {} pixels, {} declared", pixels.size(), count);
    // Unpacked into a scratch buffer first, so that pixels is written only once the whole sample
    // has been accepted.
    std::vector<std::uint8_t> readings(count, 0);
    if (auto r = unpack_thermal_readings(layout, channels, index, readings)) return r;
    const auto cols = size_t(layout.cols), rows = size_t(layout.rows);
    for (size_t row = 0; row < rows; ++row) {
        const std::uint8_t* from = readings.data() + row * cols;
        std::uint32_t* to = pixels.data() + (rows - 1 - row) * cols;
        for (size_t c = 0; c < cols; ++c) to[c] = palette[from[c]];
    }
    return std::nullopt;
}

}  // namespace velmor::gauges
