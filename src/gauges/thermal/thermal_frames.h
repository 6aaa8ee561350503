#pragma once
// Thermal pictures packed into channels: a logger sends a picture of rows x cols 8-bit readings
// as channels named prefix1 .. prefixN, each value packing pixels_per_channel neighbouring
// readings, the first in its least significant byte. Unpacking checks the declared size against
// the data: a layout that cannot be (no pixels, more bytes a value than a sample carries
// exactly, a picture too large), a channel list of another length, a channel without the
// sample, and a value that is no packed reading (NaN, infinite, negative, more bytes than
// declared) are refused with a message that names them, never read past.

#include "core/json.h"
#include "core/sample_buffer.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velmor::gauges {

// A sample value holds whole numbers exactly up to 2^53: six bytes.
inline constexpr int THERMAL_MAX_PIXELS_PER_CHANNEL = 6;
inline constexpr int THERMAL_MAX_SIDE = 512;

struct ThermalLayout {
    int rows = 1;
    int cols = 1;
    int pixels_per_channel = 1;
    std::string prefix = "Therm";

    int pixels() const { return rows * cols; }
    // N = rows x cols / pixels per channel, rounded up.
    int channel_count() const;
    // prefix1 .. prefixN.
    std::vector<std::string> channel_names() const;
    // Why the layout cannot be unpacked, or none.
    std::optional<std::string> refusal() const;
};

// What the gauge makes of its settings ("Settings" -> "thermalimage" -> "thermalimage_prefs",
// read through the rows of ThermalPrefs, thermal_prefs.h: their defaults for what is missing,
// their ranges for what is out of range).
struct ThermalSettings {
    ThermalLayout layout;
    double min_value = 0;
    double max_value = 255;
    bool show_scale = true;

    // A range text that does not parse (or lacks a key) keeps the range of before.
    static ThermalSettings from_prefs(const Json& section, const ThermalSettings& before);
    static ThermalSettings from_prefs(const Json& section) { return from_prefs(section, ThermalSettings()); }
    static ThermalSettings from_config(const Json& gauge_config, const ThermalSettings& before);
    static ThermalSettings from_config(const Json& gauge_config) { return from_config(gauge_config, ThermalSettings()); }
};

// The channels the gauge asks for: the stored "Settings" -> "channel" list, else the layout's
// (ThermalSettings::from_prefs(section).layout.channel_names(), what the Settings tab stores).
std::vector<std::string> thermal_channels(const Json& gauge_config);

// The heat colour bytes of a reading on the range (the fraction (r - min) / (max - min), 0 for a
// range that is not positive).
std::array<std::uint8_t, 3> thermal_color(double reading, double min_value, double max_value);
// The colour of every reading 0 .. 255 on the range (thermal_color of each).
using ThermalColors = std::array<std::array<std::uint8_t, 3>, 256>;
ThermalColors thermal_colors(double min_value, double max_value);

// The readings of sample index of the channels (one per expected channel, in order; null for a
// channel the lap lacks) into readings (rows x cols bytes, pixel order). None, or the refusal.
std::optional<std::string> unpack_thermal_readings(const ThermalLayout& layout,
                                                   std::span<const SampleBuffer<double>* const> channels, size_t index,
                                                   std::span<std::uint8_t> readings);

// One frame: the RGB bytes of the pixels in pixel order (the first row at the bottom as drawn),
// or the refusal with a black frame.
struct ThermalFrame {
    std::vector<std::uint8_t> rgb;
    std::string refusal;
};
ThermalFrame build_thermal_frame(const ThermalLayout& layout, std::span<const SampleBuffer<double>* const> channels,
                                 size_t index, double min_value, double max_value);

// The same frame as a picture of 32-bit pixels, rows x cols words in the order drawn (the top row
// first: the last row of readings), each reading's word taken from palette (its colour in the
// picture's format). None, or the refusal with the pixels left as they were.
std::optional<std::string> paint_thermal_frame(const ThermalLayout& layout,
                                               std::span<const SampleBuffer<double>* const> channels, size_t index,
                                               std::span<const std::uint32_t, 256> palette,
                                               std::span<std::uint32_t> pixels);

}  // namespace velmor::gauges
