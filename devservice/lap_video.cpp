/*
 * Gives an event device its lap video, both as the record that points to it and as the MP4 bytes.
 * Both requests get the length from clip_seconds, which times the sessions behind the device's
 * laps and takes the latest minute, so they agree on whether a video exists. Length alone picks
 * the clip: lap_video_clip looks in memory, then on disk, and writes the file when neither has it.
 */
#include "devservice/lap_video.h"

#include "core/log.h"
#include "devservice/lap_timing.h"
#include "devservice/video_clip.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <map>

namespace velmor::dev {

namespace {

// The last session minute of the event device's laps (0 without laps).
double last_session_minute(qint64 eventdevice_id, const ApiContext& ctx) {
    double last = 0;
    std::map<std::string, bool> seen;
    for (const auto& [id, lap] : ctx.store.table("laps").rows) {
        // Laps without a trace cannot be driven again; those from an imported log carry their
        // lines instead and are passed over here.
        if (int_of(lap, "eventdevice_id") != eventdevice_id || !lap.contains("trace") || !lap["trace"].is_object())
            continue;
        Json trace = lap["trace"];
        // trace is a copy, so the stored row keeps its lap_index. Without that field, laps whose
        // traces otherwise match share a key and their session is timed once.
        trace.erase("lap_index");
        const std::string key = to_compact_json(trace);
        if (seen[key]) continue;
        seen[key] = true;
        SessionPlan plan = SessionPlan::from_json(trace);
        if (const Json* venue = ctx.store.row("venues", value_or_null(trace, "venue_id"))) plan.venue = *venue;
        const auto session = timed_session(plan);
        const int column = session->log.get_channel_index("SessionTime");
        if (column < 0) continue;
        for (size_t r = 0; r < session->log.data.rows(); ++r)
            last = std::max(last, session->log.data.row(r)[size_t(column)]);
    }
    return last;
}

bool has_video(const Json& eventdevice, const ApiContext& ctx) {
    const Json* device = ctx.store.row("devices", int_of(eventdevice, "device_id"));
    return device && int_of(*device, "user_id") == ctx.store.user_id;
}

// Seconds of clip for the event device: its sessions from the camera's start, and a few seconds
// after the last sample; 0 when it has no video.
int clip_seconds(qint64 eventdevice_id, const ApiContext& ctx) {
    const Json* entry = ctx.store.row("eventdevices", eventdevice_id);
    if (!entry || !has_video(*entry, ctx)) return 0;
    const double last = last_session_minute(eventdevice_id, ctx);
    if (last <= 0) return 0;
    // The lead counts because the camera starts before the session clock: a last sample at minute
    // 10 gives 10.25 * 60 = 615, and with the five seconds after it 620.
    return int(std::ceil((last + LAP_VIDEO_LEAD_MINUTES) * 60.0)) + 5;
}

QString clip_path(int seconds) {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (dir.isEmpty()) dir = QDir::temp().filePath(QStringLiteral("velmor-devservice"));
    dir = QDir(dir).filePath(QStringLiteral("lap-video"));
    QDir().mkpath(dir);
    // The name carries size, frame rate and length, so a changed constant leads to a new file and
    // not to a stale one.
    return QDir(dir).filePath(QStringLiteral("lap-video-%1x%2-%3fps-%4s.mp4")
                                  .arg(LAP_VIDEO_WIDTH)
                                  .arg(LAP_VIDEO_HEIGHT)
                                  .arg(LAP_VIDEO_FPS)
                                  .arg(seconds));
}

}  // namespace

std::optional<Json> lap_video_record(const Collection& eventdevices, qint64 eventdevice_id, const ApiContext& ctx) {
    if (!find_visible(eventdevices, eventdevice_id, ctx)) return std::nullopt;
    Json record{{"url", ""}, {"time_offset", 0}};
    if (clip_seconds(eventdevice_id, ctx) > 0) {
        record["url"] = ctx.url(QStringLiteral("/media/videos/%1/lap-video.mp4").arg(eventdevice_id)).toStdString();
        // In minutes, to be added to session time: a sample at minute 2 is seen at minute 2.25 of
        // the clip.
        record["time_offset"] = LAP_VIDEO_LEAD_MINUTES;
    }
    return record;
}

std::optional<HttpReply> lap_video_media(const HttpRequest& request, const ApiContext& ctx) {
    if (!request.path.startsWith(QLatin1String("/media/videos/"))) return std::nullopt;
    const QStringList parts = request.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);  // media videos id name
    const auto id = parts.size() == 4 && parts[3] == QLatin1String("lap-video.mp4") ? parse_id(parts[2]) : std::nullopt;
    const int seconds = id ? clip_seconds(*id, ctx) : 0;
    if (seconds <= 0) return not_found();
    HttpReply reply;
    reply.body = lap_video_clip(seconds);
    if (reply.body.isEmpty()) return HttpReply::error(500, "The lap video could not be written");
    reply.content_type = "video/mp4";
    return reply;
}

QByteArray lap_video_clip(int seconds) {
    static QMutex mutex;
    static std::map<int, QByteArray> clips;
    // Held through the writing too, so threads asking for the same new length wait for one clip
    // and never share the staging file.
    QMutexLocker lock(&mutex);
    if (const auto it = clips.find(seconds); it != clips.end()) return it->second;
    const QString path = clip_path(seconds);
    QFile file(path);
    if (!file.exists()) {
        devservice::ClipSpec spec;
        spec.width = LAP_VIDEO_WIDTH;
        spec.height = LAP_VIDEO_HEIGHT;
        spec.fps = LAP_VIDEO_FPS;
        spec.gop = LAP_VIDEO_FPS * 2;
        spec.frames = seconds * LAP_VIDEO_FPS;
        // The clip gets its final name only once it is complete, so a write cut short is not taken
        // for a finished file later.
        const QString staging = path.chopped(4) + QStringLiteral(".part.mp4");
        const QString error = devservice::write_numbered_clip(staging, spec);
        if (!error.isEmpty() || !QFile::rename(staging, path)) {
            log_error("DevService: the lap video could not be written: {}", error.toStdString());
            QFile::remove(staging);
            return {};
        }
    }
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Failures return before this line, so they are not remembered and the next request tries
    // again.
    return clips[seconds] = file.readAll();
}

}  // namespace velmor::dev
