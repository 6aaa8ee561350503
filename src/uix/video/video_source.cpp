/*
 * Decides which source strings may be played and turns widget sizes into decoder and camera sizes.
 * video_source_refusal() has to be asked first, because video_source_path() converts without
 * checking. output_limit() picks the limiting side, from which output_size() and
 * choose_camera_resolution() each derive a size.
 */
#include "uix/video/video_source.h"

#include <QUrl>

#include <cmath>
#include <cstdlib>

namespace velmor::uix {

bool is_camera_source(const QString& source) { return source.startsWith(QStringLiteral("/dev/video")); }

QString video_source_refusal(const QString& source) {
    if (source.isEmpty()) return QStringLiteral("No video source");
    if (is_camera_source(source)) return {};
    const qsizetype scheme_end = source.indexOf(QStringLiteral("://"));
    if (scheme_end >= 0) {
        const QString scheme = source.left(scheme_end).toLower();
        if (scheme != QStringLiteral("file"))
            return QStringLiteral("Video address refused: only local files and cameras are played (%1)").arg(scheme);
        const QUrl url(source);
        if (!url.isLocalFile() || !(url.host().isEmpty() || url.host() == QStringLiteral("localhost"))) return QStringLiteral("Video address refused: not a local file");
        return {};
    }
    // FFmpeg reads "name:rest" as a protocol; a local path never needs one.
    const qsizetype colon = source.indexOf(QLatin1Char(':'));
    // A colon at index 1 passes, as in C:/clip.mp4, and so does one inside an absolute path; a
    // relative name such as part:1.mp4 is refused.
    if (colon > 1 && !source.startsWith(QLatin1Char('/')))
        return QStringLiteral("Video address refused: only local files and cameras are played (%1)")
            .arg(source.left(colon).toLower());
    return {};
}

QString video_source_path(const QString& source) {
    if (source.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)) return QUrl(source).toLocalFile();
    return source;
}

// A 300 x 800 widget and a 16:9 picture give 0.375 < 1.78, so the width limits, at 300. Without a
// height the dimension stays 0, for which output_size() returns an empty size.
OutputLimit output_limit(double width, double height, double aspect) {
    OutputLimit limit;
    if (height <= 0) return limit;
    if (aspect <= 0) aspect = 1.0;
    limit.by_width = width / height < aspect;
    const double side = limit.by_width ? width : height;
    limit.dimension = std::max(MIN_ALLOWED_DIMENSION, int(std::trunc(side)));
    return limit;
}

// By width 300 at 16:9 the height comes to 168.75 and is rounded to 169.
QSize output_size(const OutputLimit& limit, double aspect) {
    if (limit.dimension <= 0) return {};
    if (aspect <= 0) aspect = 1.0;
    if (limit.by_width) return {limit.dimension, std::max(1, int(std::lround(limit.dimension / aspect)))};
    return {std::max(1, int(std::lround(limit.dimension * aspect))), limit.dimension};
}

// A height of 420 lies 60 from both 360 and 480; the strict comparison keeps the earlier, smaller
// 640 x 360.
QSize choose_camera_resolution(const OutputLimit& limit) {
    QSize best = CAMERA_RESOLUTIONS.front();
    int best_distance = -1;
    for (const QSize& size : CAMERA_RESOLUTIONS) {
        const int side = limit.by_width ? size.width() : size.height();
        const int distance = std::abs(side - limit.dimension);
        if (best_distance < 0 || distance < best_distance) {
            best = size;
            best_distance = distance;
        }
    }
    return best;
}

}  // namespace velmor::uix
