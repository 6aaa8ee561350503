/*
 * Holds decoded sound as runs in playing order and hands it out against the picture's clock. push
 * appends at the back, read and discard_before take from the front, and a run's offset marks how
 * far it is used, so no samples move. One mutex guards the runs, the clock and the silence count;
 * a second guards the listener alone.
 */
#include "uix/video/video_audio_queue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velmor::uix {

namespace {

long long audio_frames_for(double seconds) { return std::llround(seconds * VideoAudioQueue::SAMPLE_RATE); }

}  // namespace

double VideoAudioQueue::PlaybackClock::position_at(Clock::time_point t) const {
    if (!playing) return anchor_position;
    return anchor_position + std::chrono::duration<double>(t - anchor_time).count();
}

void VideoAudioQueue::push(double position, QByteArray pcm) {
    pcm.truncate(pcm.size() - pcm.size() % FRAME_BYTES);
    if (pcm.isEmpty()) return;
    std::lock_guard lock(mutex_);
    // The loop below stops at one run, so the newest sound stays even if it alone exceeds
    // MAX_QUEUED.
    runs_.push_back(Run{position, std::move(pcm), 0});
    while (runs_.size() > 1 && queued_seconds_locked() > MAX_QUEUED) runs_.pop_front();
}

void VideoAudioQueue::clear() {
    std::lock_guard lock(mutex_);
    runs_.clear();
}

void VideoAudioQueue::discard_before(double position) {
    std::lock_guard lock(mutex_);
    while (!runs_.empty()) {
        Run& r = runs_.front();
        // Measured from the whole buffer, not from what is left, so the end stays put while offset
        // advances.
        const double end = r.position + double(r.pcm.size() / FRAME_BYTES) / SAMPLE_RATE;
        if (end <= position) {
            runs_.pop_front();
            continue;
        }
        if (r.head() < position) {
            const long long frames = audio_frames_for(position - r.head());
            // Rounding to whole frames can overshoot the run, hence the cap at its size.
            r.offset = std::min(r.pcm.size(), r.offset + qsizetype(frames * FRAME_BYTES));
            if (r.left() <= 0) runs_.pop_front();
        }
        break;
    }
}

std::optional<double> VideoAudioQueue::end_position() const {
    std::lock_guard lock(mutex_);
    if (runs_.empty()) return std::nullopt;
    const Run& r = runs_.back();
    return r.position + double(r.pcm.size() / FRAME_BYTES) / SAMPLE_RATE;
}

double VideoAudioQueue::queued_seconds() const {
    std::lock_guard lock(mutex_);
    return queued_seconds_locked();
}

double VideoAudioQueue::queued_seconds_locked() const {
    qsizetype bytes = 0;
    for (const Run& r : runs_) bytes += r.left();
    return double(bytes / FRAME_BYTES) / SAMPLE_RATE;
}

void VideoAudioQueue::set_clock(bool playing, Clock::time_point anchor_time, double anchor_position, bool flush) {
    {
        std::lock_guard lock(mutex_);
        // Re-anchoring a clock that already plays, without flush, keeps the epoch, so the sink
        // goes on undisturbed.
        if (flush || (playing && !clock_.playing)) ++clock_.epoch;
        clock_.playing = playing;
        clock_.anchor_time = anchor_time;
        clock_.anchor_position = anchor_position;
    }
    // mutex_ is released by now, so the listener may call clock(); calling set_listener or
    // set_clock from it would lock listener_mutex_ twice.
    std::lock_guard lock(listener_mutex_);
    if (listener_) listener_();
}

VideoAudioQueue::PlaybackClock VideoAudioQueue::clock() const {
    std::lock_guard lock(mutex_);
    return clock_;
}

void VideoAudioQueue::set_listener(std::function<void()> listener) {
    std::lock_guard lock(listener_mutex_);
    listener_ = std::move(listener);
}

// Needs mutex_ held. It counts queued samples, not time: a gap between two runs uses up none of
// frames.
void VideoAudioQueue::drop_frames_locked(long long frames) {
    qsizetype bytes = qsizetype(frames) * FRAME_BYTES;
    while (bytes > 0 && !runs_.empty()) {
        Run& r = runs_.front();
        const qsizetype take = std::min(bytes, r.left());
        r.offset += take;
        bytes -= take;
        if (r.left() <= 0) runs_.pop_front();
    }
}

// With target 2.0 and the next sample at 2.1, the 0.1 s gap exceeds TOLERANCE: 4800 frames, 19200
// bytes of silence, come first.
long long VideoAudioQueue::read(char* out, long long len, double target) {
    len -= len % FRAME_BYTES;
    if (len <= 0) return 0;
    std::lock_guard lock(mutex_);
    long long done = 0;
    if (!runs_.empty()) {
        // Late: drop up to the position asked for.
        if (const double late = target - runs_.front().head(); late > TOLERANCE) drop_frames_locked(audio_frames_for(late));
        // Early: silence until the next sample is due.
        if (!runs_.empty()) {
            if (const double early = runs_.front().head() - target; early > TOLERANCE) {
                done = std::min(len, audio_frames_for(early) * FRAME_BYTES);
                std::memset(out, 0, size_t(done));
            }
        }
    }
    // Runs are joined back to back here; positions are compared again at the next read.
    while (done < len && !runs_.empty()) {
        Run& r = runs_.front();
        const qsizetype take = qsizetype(std::min<long long>(len - done, r.left()));
        std::memcpy(out + done, r.pcm.constData() + r.offset, size_t(take));
        r.offset += take;
        done += take;
        if (r.left() <= 0) runs_.pop_front();
    }
    if (done < len) {
        // Counts only this shortfall, not the silence put before early sound.
        silent_frames_ += (len - done) / FRAME_BYTES;
        std::memset(out + done, 0, size_t(len - done));
    }
    return len;
}

long long VideoAudioQueue::silent_frames() const {
    std::lock_guard lock(mutex_);
    return silent_frames_;
}

}  // namespace velmor::uix
