#pragma once
// The recorded video of the demo's sessions: one numbered clip (devservice/video_clip.h), made
// once and kept on disk, that the event devices of the demo user's own devices share. Their
// video record, GET /api/v1/eventdevices/{id}/video, answers {"url", "time_offset"}: the
// clip's address (below /media/videos/, no login needed, as for any media of the service) and
// the minutes from the session clock to the video's (the camera starts LAP_VIDEO_LEAD_MINUTES
// before the logger). An event device without laps, or of another user's device, has no video:
// "url" is "".

#include "devservice/collections.h"
#include "devservice/http.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace velmor::dev {

inline constexpr double LAP_VIDEO_LEAD_MINUTES = 0.25;
inline constexpr int LAP_VIDEO_FPS = 10;
inline constexpr int LAP_VIDEO_WIDTH = 192;
inline constexpr int LAP_VIDEO_HEIGHT = 108;

// The record of an event device; nullopt when there is no such event device for the login.
std::optional<Json> lap_video_record(const Collection& eventdevices, qint64 eventdevice_id, const ApiContext& ctx);

// GET /media/videos/{eventdevice id}/lap-video.mp4: the clip of an event device that has one;
// nothing for other paths.
std::optional<HttpReply> lap_video_media(const HttpRequest& request, const ApiContext& ctx);

// The clip's bytes for a video of the given length in seconds, written on first use into the
// devservice's cache folder (a file per length) and kept in memory; empty when it cannot be
// written. Thread-safe.
QByteArray lap_video_clip(int seconds);

}  // namespace velmor::dev
