#pragma once
// The recorded videos of the dashboard's sessions, as the video gauge asks for them: the
// service's video record of a session (GET /api/v1/eventdevices/{session}/video: {"url",
// "time_offset"}) and its clip, downloaded once into a cache folder of the application's own and
// answered as that local file, which is all the player opens.
//
// A first question for a session answers no video and starts the look-up on a worker thread;
// once it ends video_data_changed(session) is emitted and the answer is the clip's local path
// (or stays empty: no record, no clip, or one refused). The clip's address must be secure
// (https, or http to this machine: refuse_request_to) and is fetched without the login token;
// its answer is at most max_clip_bytes long and must move within the time-out. The cache
// file's name is a hash of the clip's address, never text of the service's. Only the first
// camera of a session has a video. The REST form of the service only: on the GraphQL form every
// session answers no video.

#include "gauges/framework/gauge_context.h"
#include "service/api/token_holder.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace velmor {
class SerialWorker;
}

namespace velmor::dashboard {

inline constexpr std::int64_t MAX_VIDEO_CLIP_BYTES = 256LL * 1024 * 1024;
inline constexpr int VIDEO_CLIP_TIMEOUT_MS = 30000;
// The clips kept in the cache folder: a new one pushes out the least recently written.
inline constexpr int MAX_CACHED_VIDEO_CLIPS = 8;

class ServiceVideoSource : public gauges::VideoDataSource {
    Q_OBJECT
public:
    // cache_dir: the folder the clips are kept in (made when missing).
    explicit ServiceVideoSource(QString cache_dir, QObject* parent = nullptr);
    ~ServiceVideoSource() override;

    // The login the records are asked with; a new login forgets the answers so far (the files
    // stay cached).
    void set_token(TokenHolderPtr token);
    void set_max_clip_bytes(std::int64_t bytes) { max_clip_bytes_ = bytes; }
    void set_timeout_ms(int ms) { timeout_ms_ = ms; }
    const QString& cache_dir() const { return cache_dir_; }

    gauges::VideoData get_video_data(const std::string& session_id, const std::string& cam_id,
                                     double video_widget_width) override;

private:
    struct Entry {
        bool done = false;
        gauges::VideoData data;
    };
    void look_up(const std::string& session_id);
    void finished(const std::string& session_id, const gauges::VideoData& data);

    QString cache_dir_;
    TokenHolderPtr token_;
    std::int64_t max_clip_bytes_ = MAX_VIDEO_CLIP_BYTES;
    int timeout_ms_ = VIDEO_CLIP_TIMEOUT_MS;
    std::map<std::string, Entry> entries_;
    // Raised when the source goes: a transfer under way ends at once.
    std::shared_ptr<std::atomic<bool>> closing_ = std::make_shared<std::atomic<bool>>(false);
    // Last: stopped (and joined) before the members above go.
    std::unique_ptr<SerialWorker> worker_;
};

}  // namespace velmor::dashboard
