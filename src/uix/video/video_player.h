#pragma once
// The player of one video source: a worker thread ("Next frame") that opens, decodes, paces and
// seeks, and hands the newest picture to the GUI through a latest-frame slot. Commands (play,
// pause, step, seek, output size) replace each other where a newer one makes an older one moot
// (only the newest seek is made); the worker publishes the player's state with each picture and
// calls notify at most once until the GUI has read it, so neither frames nor notices queue up.
// quit() (and the destructor) stops the worker and joins it.
//
// A file's sound, when the player is asked for it, is decoded into a VideoAudioQueue (ahead of
// the picture by AUDIO_LEAD) and the player keeps the queue's playback clock: the picture's
// pacing anchor while it plays, the shown position when it pauses, a new epoch at each start and
// at each jump, so that whatever plays the queue follows the picture.

#include "core/serial_worker.h"
#include "uix/kit/texture_nodes.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace velmor::uix {

class VideoDecoder;
class VideoAudioQueue;

// What the GUI reads after a notice.
struct VideoPlayerState {
    bool loaded = false;        // the first picture has been decoded
    bool playing = false;
    bool end_of_stream = false;
    double duration = 0;        // seconds (0 for a camera or when unknown)
    double position = 0;        // seconds of the picture handed over last
    long long frame_index = -1; // its frame number
    QSize frame_size;           // source size of the video
    QString error;              // why the source does not play
    long long steps_done = 0;   // single steps completed
    long long seeks_done = 0;   // seeks completed
    long long pictures = 0;     // pictures handed over
    bool has_audio = false;     // the sound is decoded into audio_queue()
};

class VideoPlayer {
public:
    // How far ahead of the picture the sound is decoded (seconds; at least two frames).
    static constexpr double AUDIO_LEAD = 0.75;

    // notify runs on the worker; it must only post to the GUI. with_audio: decode the sound.
    VideoPlayer(QString source, QSize capture_size, std::function<void()> notify, bool with_audio = false);
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    void play();
    void pause();
    // Shows the next frame and stays paused.
    void step();
    // Seeks to a fraction (0..1) of the duration, or to seconds.
    void seek_fraction(double fraction, bool precise);
    void seek_seconds(double seconds, bool precise);
    // The size pictures are scaled into (kept aspect); empty for the source size.
    void set_output_size(QSize size);
    // Stops the worker and waits for it; pictures offered before stay in the slot (the widget
    // drops them).
    void quit();

    // The newest state; also re-arms notify.
    VideoPlayerState take_state();
    VideoPlayerState state() const;
    LatestFrameSlot& slot() { return slot_; }
    const LatestFrameSlot& slot() const { return slot_; }
    // The picture handed over last (for checks of what is shown).
    QImage current_picture() const;
    const QString& source() const { return source_; }
    // The queue of the sound (null until the file is open, and for one without sound).
    std::shared_ptr<VideoAudioQueue> audio_queue() const;
    bool is_camera() const { return camera_; }

private:
    void run();
    void publish(const QImage& picture, bool new_picture);
    bool wait_for_work(std::unique_lock<std::mutex>& lock);
    bool wait_for_work_locked() const;

    const QString source_;
    const QSize capture_size_;
    const bool camera_;
    const bool with_audio_;
    std::function<void()> notify_;
    std::atomic<bool> notice_pending_{false};

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool quit_ = false;
    bool want_play_ = false;
    bool want_step_ = false;
    struct SeekRequest {
        double value = 0;
        bool fraction = false;
        bool precise = true;
    };
    std::optional<SeekRequest> want_seek_;
    std::optional<QSize> want_output_;
    VideoPlayerState state_;
    QImage picture_;
    std::shared_ptr<VideoAudioQueue> audio_;

    LatestFrameSlot slot_;
    std::unique_ptr<SerialWorker> worker_;
};

}  // namespace velmor::uix
