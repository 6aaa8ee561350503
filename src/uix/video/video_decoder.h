#pragma once
// One opened video (a local file or a camera device) over FFmpeg: demux, decode and convert to
// RGBA; a file's sound (its best audio stream) is decoded too and converted with libswresample
// to the samples of a VideoAudioQueue, once a queue is given. Packets of the picture read ahead
// for the sound wait in a bounded list until the picture needs them. A camera has no sound. Not
// thread-safe; the player's worker owns it. Files and cameras open with FFmpeg's
// protocol list restricted to "file" (a camera device is opened by its input directly) and the
// container list restricted to video containers, so nothing a file names is fetched from
// elsewhere.

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velmor::uix {

class VideoAudioQueue;

// How camera devices are opened: FFmpeg's capture input of that name (Video4Linux), with the
// capture options; map, when set, gives the path opened for a device's name. Process-wide, set
// before the players start: a machine without the capture input, or a test with a recorded
// camera, names another input and where a device leads.
struct CameraInput {
    std::string format = "v4l2";
    std::function<QString(const QString& device)> map;
};
void set_camera_input(CameraInput input);
CameraInput camera_input();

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
    // The file has a sound stream that decodes.
    bool has_audio() const;
    // The decoded sound goes to queue from now on (none: the sound is skipped).
    void set_audio_queue(std::shared_ptr<VideoAudioQueue> queue);
    // Reads ahead until the queued sound reaches seconds (or the end of the file, or as many
    // pictures' packets wait as are kept).
    void fill_audio(double seconds);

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
