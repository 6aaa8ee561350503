#pragma once
// The sound of one playing video between its decoder and its audio sink: the decoded samples
// (48 kHz, stereo, signed 16 bit, interleaved), each run with the position in the video of its
// first sample, and the picture's playback clock. The picture is the master: the sink asks for
// the samples due at a position of the clock (read), and the queue drops what is late and puts
// silence before what is early, so that pause, seek and play keep the sound in step with the
// picture. Thread-safe: the decoder pushes on its worker, the player sets the clock there, the
// sink reads on its own worker.

#include <QByteArray>

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace velmor::uix {

class VideoAudioQueue {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int SAMPLE_RATE = 48000;
    static constexpr int CHANNELS = 2;
    static constexpr int FRAME_BYTES = CHANNELS * 2;
    // How far the next sample may lie from the position asked for before the queue drops
    // samples or inserts silence (seconds).
    static constexpr double TOLERANCE = 0.08;
    // The most sound kept; older samples go first (seconds).
    static constexpr double MAX_QUEUED = 8.0;

    // Where the picture is: while playing, anchor_position seconds at anchor_time and running
    // at real time since; paused, anchor_position. epoch changes whenever the sound already
    // handed to the sink is no longer the sound due (playback started, or a jump).
    struct PlaybackClock {
        bool playing = false;
        Clock::time_point anchor_time{};
        double anchor_position = 0;
        long long epoch = 0;
        double position_at(Clock::time_point t) const;
    };

    // ---- the decoder ----
    // Samples from position seconds on (whole frames; a trailing part frame is dropped).
    void push(double position, QByteArray pcm);
    void clear();
    // Drops the samples before position.
    void discard_before(double position);
    // The end of the queued sound (seconds), none when empty.
    std::optional<double> end_position() const;
    double queued_seconds() const;

    // ---- the player ----
    // flush: the sink drops what it holds (a new epoch); starting to play always flushes.
    void set_clock(bool playing, Clock::time_point anchor_time, double anchor_position, bool flush);
    PlaybackClock clock() const;
    // Called after every clock change, on the thread that changed it; must only post. Setting
    // another (or none) waits for a call under way.
    void set_listener(std::function<void()> listener);

    // ---- the sink ----
    // Fills len bytes (whole frames) with the samples due from target seconds on: samples
    // before target - TOLERANCE are dropped, silence comes first when the next sample lies
    // after target + TOLERANCE, and silence fills what the queue lacks. Returns the bytes
    // written (len rounded down to whole frames).
    long long read(char* out, long long len, double target);
    // Frames of silence written so far because nothing was queued (for checks).
    long long silent_frames() const;

private:
    struct Run {
        double position = 0;
        QByteArray pcm;
        qsizetype offset = 0;  // bytes already read
        double head() const { return position + double(offset / FRAME_BYTES) / SAMPLE_RATE; }
        qsizetype left() const { return pcm.size() - offset; }
    };
    void drop_frames_locked(long long frames);
    double queued_seconds_locked() const;

    mutable std::mutex mutex_;
    std::deque<Run> runs_;
    PlaybackClock clock_;
    long long silent_frames_ = 0;

    std::mutex listener_mutex_;
    std::function<void()> listener_;
};

}  // namespace velmor::uix
