#pragma once
// Writes a numbered video clip with FFmpeg's encoders: every frame shows its own number in
// large segment digits over a moving stripe, and its top-left 64 x 64 block is filled with a
// grey level that identifies the frame (clip_frame_level), so a reader can tell exactly which
// frame it got. H.264 in MP4 when the encoder exists, else MPEG-4 part 2. With tone_hz set the
// clip also has sound (AAC, 48 kHz stereo): silence until tone_from seconds, then a sine of
// tone_hz at half of full scale. For the demo's lap video, the tests and the benchmarks.

#include <QString>

namespace velmor::devservice {

struct ClipSpec {
    int width = 320;
    int height = 180;
    int frames = 30;
    int fps = 30;
    int gop = 30;  // frames between key frames
    double tone_hz = 0;    // no sound when 0
    double tone_from = 0;  // seconds of silence before the tone
};

// The grey level (0..255, luma) of frame index's marker block.
int clip_frame_level(long long index);
// Empty on success, else why the clip could not be written. codec_name names the encoder used.
QString write_numbered_clip(const QString& path, const ClipSpec& spec, QString* codec_name = nullptr);

}  // namespace velmor::devservice
