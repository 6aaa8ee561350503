/*
 * Plays one video on a worker thread while the calling threads only leave requests. Each public
 * command stores its wish under mutex_ and wakes the worker, which takes the waiting ones together
 * at the top of a round in run() and then decodes and converts without that lock. Pictures and
 * state go back through publish(). Timing rests on an anchor, a wall time paired with a video
 * position: file pictures are held or dropped against it, and the sound queue gets the same pair
 * as its clock.
 */
#include "uix/video/video_player.h"

#include "core/log.h"
#include "uix/video/video_audio_queue.h"
#include "uix/video/video_decoder.h"
#include "uix/video/video_source.h"

#include <algorithm>
#include <chrono>

namespace velmor::uix {

namespace {

using steady = std::chrono::steady_clock;
// A precise seek this far ahead of the picture shown decodes on instead of seeking: cursor
// moves during playback arrive a few frames apart.
constexpr double DECODE_AHEAD_LIMIT = 2.0;
// A seek during playback that moves the picture this far from where the clock was flushes the
// sound the sink holds; a smaller one is caught up by the queue.
constexpr double SOUND_JUMP = 0.25;

double seconds_since(steady::time_point t) { return std::chrono::duration<double>(steady::now() - t).count(); }

}  // namespace

// worker_ is the last member declared, so the mutex, the slot and the requests exist before run()
// can start on the other thread. want_play_ is set before the post: a camera plays at once, a file
// rests on its first picture.
VideoPlayer::VideoPlayer(QString source, QSize capture_size, std::function<void()> notify, bool with_audio)
    : source_(std::move(source)),
      capture_size_(capture_size),
      camera_(is_camera_source(source_)),
      with_audio_(with_audio && !camera_),
      notify_(std::move(notify)),
      worker_(std::make_unique<SerialWorker>("Next frame")) {
    want_play_ = camera_;
    worker_->post([this] { run(); });
}

VideoPlayer::~VideoPlayer() { quit(); }

// The flag is set under the mutex, so a worker about to wait cannot miss it. The lock is released
// before stop(), because run() needs the mutex to see the flag and return.
void VideoPlayer::quit() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    if (worker_) worker_->stop(SerialWorker::Pending::Drop);
}

void VideoPlayer::play() {
    {
        std::lock_guard lock(mutex_);
        want_play_ = true;
    }
    wake_.notify_all();
}

void VideoPlayer::pause() {
    {
        std::lock_guard lock(mutex_);
        want_play_ = false;
    }
    wake_.notify_all();
}

void VideoPlayer::step() {
    {
        std::lock_guard lock(mutex_);
        want_play_ = false;
        want_step_ = true;
    }
    wake_.notify_all();
}

void VideoPlayer::seek_fraction(double fraction, bool precise) {
    {
        std::lock_guard lock(mutex_);
        want_seek_ = SeekRequest{std::clamp(fraction, 0.0, 1.0), true, precise};
    }
    wake_.notify_all();
}

void VideoPlayer::seek_seconds(double seconds, bool precise) {
    {
        std::lock_guard lock(mutex_);
        want_seek_ = SeekRequest{std::max(0.0, seconds), false, precise};
    }
    wake_.notify_all();
}

void VideoPlayer::set_output_size(QSize size) {
    {
        std::lock_guard lock(mutex_);
        want_output_ = size;
    }
    wake_.notify_all();
}

// The flag is cleared before the copy, so a change published in between sends a notice of its own.
// Cleared afterwards, it could swallow the notice for a change the copy had missed.
VideoPlayerState VideoPlayer::take_state() {
    notice_pending_ = false;
    std::lock_guard lock(mutex_);
    return state_;
}

VideoPlayerState VideoPlayer::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

std::shared_ptr<VideoAudioQueue> VideoPlayer::audio_queue() const {
    std::lock_guard lock(mutex_);
    return audio_;
}

QImage VideoPlayer::current_picture() const {
    std::lock_guard lock(mutex_);
    return picture_;
}

// Takes mutex_ itself, so the caller must not hold it. A null picture leaves the shown one in
// place and only announces changed state.
void VideoPlayer::publish(const QImage& picture, bool new_picture) {
    if (!picture.isNull()) slot_.offer(picture);
    {
        std::lock_guard lock(mutex_);
        if (!picture.isNull()) picture_ = picture;
        if (new_picture) ++state_.pictures;
    }
    if (!notice_pending_.exchange(true) && notify_) notify_();
}

void VideoPlayer::run() {
    VideoDecoder decoder;
    const QString error = decoder.open(source_, capture_size_);
    if (!error.isEmpty()) {
        log_warning("CustomVideo: {}", error.toStdString());
        {
            std::lock_guard lock(mutex_);
            state_.error = error;
        }
        publish({}, false);
        return;  // nothing to play; quit() joins at once
    }
    std::shared_ptr<VideoAudioQueue> audio;
    if (with_audio_ && decoder.has_audio()) {
        audio = std::make_shared<VideoAudioQueue>();
        decoder.set_audio_queue(audio);
    }
    const double fps = decoder.frame_rate();
    const double frame_time = 1.0 / fps;
    // At 30 frames a second two frames are 0.067 s and AUDIO_LEAD wins; at 2 a second they are 1 s
    // and the lead grows to that.
    const double audio_lead = std::max(AUDIO_LEAD, 2 * frame_time);
    QSize output;
    DecodedFrame shown = decoder.decode_next();
    {
        std::lock_guard lock(mutex_);
        state_.duration = decoder.duration();
        state_.frame_size = decoder.source_size();
        if (want_output_) output = *want_output_, want_output_.reset();
        if (!shown.valid) state_.error = decoder.error().isEmpty() ? QStringLiteral("Video has no picture") : decoder.error();
        state_.loaded = shown.valid;
        state_.position = shown.position;
        state_.frame_index = shown.index;
        audio_ = audio;
        state_.has_audio = audio != nullptr;
    }
    if (!shown.valid) {
        log_warning("CustomVideo: {}", state().error.toStdString());
        publish({}, false);
        return;
    }
    publish(decoder.convert(output), true);

    // Playback pacing: the wall time at which the picture at anchor_position was due.
    steady::time_point anchor_time = steady::now();
    double anchor_position = shown.position;
    bool was_playing = false;
    // The sound follows the picture's clock.
    const auto sound_clock = [&](bool playing, bool flush) {
        if (audio) audio->set_clock(playing, anchor_time, anchor_position, flush);
    };
    // Drops old sound and reads ahead from position; callers start the clock afterwards, once that
    // sound has been asked for.
    const auto sound_from = [&](double position) {
        if (!audio) return;
        audio->discard_before(position);
        decoder.fill_audio(position + audio_lead);
    };

    std::unique_lock lock(mutex_);
    for (;;) {
        if (!wait_for_work(lock)) return;
        // Requests are taken out while the lock is held; one arriving during the work below stays
        // for the next round.
        const std::optional<SeekRequest> seek = std::exchange(want_seek_, std::nullopt);
        const bool step = std::exchange(want_step_, false);
        const std::optional<QSize> resize = std::exchange(want_output_, std::nullopt);
        const bool playing = want_play_ && !state_.end_of_stream;
        const bool start_playing = playing && !was_playing;
        state_.playing = playing;
        lock.unlock();

        if (was_playing && !playing) {
            // The anchor moves to the picture on show, so the sound clock stops there and not at
            // the time that has run since.
            anchor_position = shown.position;
            sound_clock(false, false);
        }
        if (resize && *resize != output) {
            output = *resize;
            // Only a still picture needs converting again here; in playback the next decoded frame
            // picks up the new size.
            if (!seek && !step && !playing) publish(decoder.convert(output), true);
        }
        if (seek) {
            // Where the clock stood before the seek. It must be read before the anchor is reset,
            // as it later tells a jump from a small correction.
            const double expected = was_playing ? anchor_position + seconds_since(anchor_time) : shown.position;
            double target = seek->fraction ? seek->value * decoder.duration() : seek->value;
            if (decoder.duration() > 0) target = std::min(target, decoder.duration());
            const double ahead = target - shown.position;
            DecodedFrame landed = shown;
            if (std::abs(ahead) < 0.5 * frame_time) {
                // already there
            } else if (seek->precise && ahead > 0 && ahead < DECODE_AHEAD_LIMIT) {
                // At 25 frames a second, going from 0.80 to 1.00, the frame at 0.96 falls short
                // (0.98 < 1.00) and the one at 1.00 ends the loop. If the stream ends first, the
                // last valid frame stays.
                while (landed.position + 0.5 * frame_time < target) {
                    DecodedFrame f = decoder.decode_next();
                    if (!f.valid) break;
                    landed = f;
                }
            } else {
                DecodedFrame f = decoder.seek(target, seek->precise);
                if (f.valid) landed = f;
            }
            const bool moved = landed.index != shown.index || !landed.valid;
            shown = landed;
            {
                std::lock_guard guard(mutex_);
                state_.position = shown.position;
                state_.frame_index = shown.index;
                state_.end_of_stream = decoder.at_end();
                ++state_.seeks_done;
            }
            publish(moved ? decoder.convert(output) : QImage(), moved);
            anchor_time = steady::now();
            anchor_position = shown.position;
            if (playing) {
                sound_from(shown.position);
                // Playing at 10.0 and landing at 10.1 keeps the sound the sink holds; landing at
                // 12.0 flushes it.
                sound_clock(true, !was_playing || std::abs(shown.position - expected) > SOUND_JUMP);
            }
        }
        bool ended = false;
        // A seek round shows its own picture, so playback decodes on in the next round.
        if (step || (playing && !seek)) {
            if (start_playing) {
                anchor_time = steady::now();
                anchor_position = shown.position;
                sound_from(shown.position);
                sound_clock(true, true);
            }
            DecodedFrame f = decoder.decode_next();
            // Cameras and single steps take the frame as it comes. In playback with frames 0.04 s
            // apart and the clock at 1.01, the frame at 0.96 is dropped (1.00 < 1.01) and the one
            // at 1.00 is kept.
            if (!camera_ && playing && !step) {
                // Drop the frames already late by more than a frame.
                const double now = seconds_since(anchor_time) + anchor_position;
                while (f.valid && f.position + frame_time < now) f = decoder.decode_next();
            }
            if (f.valid) {
                shown = f;
                if (!camera_ && playing && !step) {
                    if (audio) decoder.fill_audio(f.position + audio_lead);
                    const double wait = (f.position - anchor_position) - seconds_since(anchor_time);
                    if (wait > 0) {
                        std::unique_lock pace(mutex_);
                        // A seek, step, pause or quit cuts the wait short; a new output size does
                        // not and is taken up next round. Except on quit, the frame in hand is
                        // still published, early.
                        wake_.wait_for(pace, std::chrono::duration<double>(wait),
                                       [this] { return quit_ || want_seek_ || want_step_ || !want_play_; });
                        if (quit_) return;
                    }
                }
            }
            {
                std::lock_guard guard(mutex_);
                if (f.valid) {
                    state_.position = shown.position;
                    state_.frame_index = shown.index;
                }
                state_.end_of_stream = !f.valid;
                // The wish to play is cleared too, so a later seek away from the end stays paused
                // until play() is called.
                if (!f.valid) state_.playing = want_play_ = false;
                if (step) ++state_.steps_done;
            }
            if (!f.valid && playing) {
                ended = true;
                anchor_position = shown.position;
                sound_clock(false, false);
            }
            publish(f.valid ? decoder.convert(output) : QImage(), f.valid);
        }
        // After an end this is false, so the next start sets a new anchor and flushes the sound.
        was_playing = playing && !ended;
        lock.lock();
    }
}

// Expects lock held and returns with it held, so the requests can be taken without a gap; false
// means quit.
bool VideoPlayer::wait_for_work(std::unique_lock<std::mutex>& lock) {
    wake_.wait(lock, [this] { return wait_for_work_locked(); });
    return !quit_;
}

bool VideoPlayer::wait_for_work_locked() const {
    const bool play = want_play_ && !state_.end_of_stream;
    // A pause asked for while playing is work too: the sound stops with the picture.
    return quit_ || want_seek_ || want_step_ || want_output_ || play || state_.playing != play;
}

}  // namespace velmor::uix
