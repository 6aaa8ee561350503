#pragma once
// One opened video (a local file or a camera device) over FFmpeg: demux, decode and convert to
// RGBA. Not thread-safe; the player's worker owns it. Files and cameras open with FFmpeg's
// protocol list restricted to "file" (a camera device is opened by its input directly) and the
// container list restricted to video containers, so nothing a file names is fetched from
// elsewhere.

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

namespace velmor::uix {

struct DecodedFrame {
    double position = 0;  // seconds from the video's start
    long long index = 0;  // frame number at the stream's frame rate
    bool valid = false;
};

class VideoDecoder {
public:
    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Opens source; an empty answer on success, else the reason (shown to the user). A camera
    // is asked for MJPEG at capture_size and 30 frames a second, unbuffered.
    QString open(const QString& source, QSize capture_size = QSize(1280, 720));
    void close();
    bool is_open() const;
    bool is_camera() const { return camera_; }

    // Seconds (0 when unknown, as for a camera); the frame rate (30 when the stream gives none).
    double duration() const;
    double frame_rate() const;
    QSize source_size() const;
    QString pixel_format() const;

    // The next frame; invalid at the end of the stream or on an error (see error()).
    DecodedFrame decode_next();
    // Seeks to seconds: the first frame at or after it when precise, else the key frame before
    // it. Returns that frame (invalid past the end or on an error).
    DecodedFrame seek(double seconds, bool precise);
    bool at_end() const { return eof_; }
    QString error() const { return error_; }

    // The last decoded frame as RGBA scaled into output (the source size when empty), keeping
    // the picture's aspect.
    QImage convert(QSize output = {});

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    bool camera_ = false;
    bool eof_ = false;
    QString error_;
};

}  // namespace velmor::uix
