// libFuzzer target: the thermal pictures packed into channels. The input is a layout (rows and
// columns as 16-bit numbers, the pixels a channel as a byte, all signed, so that sizes of no
// picture come too), how many channels are handed over against the layout's count, the sample
// index, then the channels' samples as 8-byte numbers (the rest of the input, dealt round the
// channels; the high bit of the count's byte takes the last channel away). Unpacking refuses with a message or fills every reading; a frame is refused or
// holds three bytes a pixel; a painted frame is refused or paints the picture's pixels. Anything
// else (a crash, a sanitizer report, an exception) is a finding.
#include "gauges/thermal/thermal_frames.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmor;
    using namespace velmor::gauges;
    if (size < 7) return 0;
    int16_t rows = 0, cols = 0;
    std::memcpy(&rows, data, 2);
    std::memcpy(&cols, data + 2, 2);
    ThermalLayout layout;
    layout.rows = rows;
    layout.cols = cols;
    layout.pixels_per_channel = int8_t(data[4]);
    const bool refused = layout.refusal().has_value();
    // Up to one channel fewer or more than the layout asks for.
    const int wanted = refused ? 1 : layout.channel_count();
    const int given = std::max(0, wanted + int(data[5] % 3) - 1);
    const size_t index = data[6] % 4;
    // The high bit of that count's byte: the last channel is one the lap lacks.
    const bool lacking = (data[5] & 0x80) != 0;
    data += 7;
    size -= 7;
    std::vector<std::vector<double>> values(static_cast<size_t>(given));
    for (size_t i = 0; i + 8 <= size && given > 0; i += 8) {
        double v;
        std::memcpy(&v, data + i, 8);
        values[(i / 8) % size_t(given)].push_back(v);
    }
    std::vector<SampleBuffer<double>> buffers;
    buffers.reserve(values.size());
    for (auto& v : values) buffers.emplace_back(std::move(v));
    std::vector<const SampleBuffer<double>*> channels;
    for (const auto& b : buffers) channels.push_back(&b);
    // A channel the lap lacks.
    if (!channels.empty() && lacking) channels.back() = nullptr;

    const int pixels = refused ? 4 : layout.pixels();
    std::vector<std::uint8_t> readings(size_t(pixels), 0xAA);
    const auto unpacked = unpack_thermal_readings(layout, channels, index, readings);
    if (unpacked && unpacked->empty()) std::abort();

    const ThermalFrame frame = build_thermal_frame(layout, channels, index, 0, 255);
    if (frame.refusal.empty() != !unpacked.has_value()) std::abort();
    if (frame.refusal.empty() && frame.rgb.size() != size_t(pixels) * 3) std::abort();

    std::array<std::uint32_t, 256> palette{};
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = 0xFF000000u | std::uint32_t(i);
    std::vector<std::uint32_t> painted(size_t(pixels), 0);
    const auto paint = paint_thermal_frame(layout, channels, index, palette, painted);
    if (paint.has_value() != unpacked.has_value()) std::abort();
    if (!paint) {
        // Every pixel is painted with one of the palette's words, the readings' own.
        std::vector<std::uint8_t> seen(256, 0);
        for (std::uint8_t r : readings) seen[r] = 1;
        for (std::uint32_t p : painted)
            if ((p & 0xFFFFFF00u) != 0xFF000000u || !seen[p & 0xFF]) std::abort();
    }
    return 0;
}
