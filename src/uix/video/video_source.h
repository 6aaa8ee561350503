#pragma once
// What a video widget may open and at which sizes: the source rules (a local file or a camera
// device, nothing else), the camera capture sizes and the decoder output size that follows the
// widget. Pure functions, shared by the widget, its player and their tests.

#include <QSize>
#include <QString>

#include <array>

namespace velmor::uix {

// The capture sizes a camera is asked for, smallest first.
inline constexpr std::array<QSize, 6> CAMERA_RESOLUTIONS{QSize(320, 180),  QSize(640, 360),  QSize(848, 480),
                                                         QSize(960, 540),  QSize(1280, 720), QSize(1920, 1080)};

// A source naming a camera device ("/dev/video0").
bool is_camera_source(const QString& source);

// Why a source may not be opened, empty when it may: only local files (a path, or a file: URL)
// and camera devices are played; any other address (http, rtsp, pipe, ...) is refused.
QString video_source_refusal(const QString& source);
// The local path of an accepted file source (a file: URL becomes its path).
QString video_source_path(const QString& source);

// The decoder output side that limits, for a widget of width x height (dp) showing a picture
// of the given aspect (width / height; 1 before a frame): the height when the widget is at
// least as wide as the picture, else the width.
struct OutputLimit {
    bool by_width = false;
    int dimension = 0;  // dp, truncated, at least MIN_ALLOWED_DIMENSION
};
inline constexpr int MIN_ALLOWED_DIMENSION = 100;
OutputLimit output_limit(double width, double height, double aspect);
// The decoder output size for that limit, the other side keeping the aspect.
QSize output_size(const OutputLimit& limit, double aspect);
// The capture size nearest the limit (by width or by height), the smaller on a tie.
QSize choose_camera_resolution(const OutputLimit& limit);

}  // namespace velmor::uix
