#pragma once
// Plays the sound of a video (a VideoAudioQueue) through Qt Multimedia's QAudioSink on the
// system's default output, on a worker of its own ("Video audio", whose event loop the sink's
// pull timer needs). The sink follows the queue's playback clock: it runs while the picture
// plays, stops (dropping what it holds) when the picture pauses, and starts afresh at every new
// epoch (playback started, a seek), so the sound it holds is always the sound due. Each pull
// asks the queue for the samples due when they will be heard: the clock's position now plus
// what the sink holds still unplayed.
//
// volume (0..1) scales the sound. Without an output device (no sound server) nothing is played
// and available() is false; a sink that fails logs once and stays silent.

#include "uix/video/video_audio_queue.h"

#include <atomic>
#include <memory>

namespace velmor::uix {

class VideoAudioOutput {
public:
    // Whether the system has an audio output (GUI thread).
    static bool device_available();

    // GUI thread.
    VideoAudioOutput(std::shared_ptr<VideoAudioQueue> queue, double volume);
    // Stops the sink and joins its worker.
    ~VideoAudioOutput();
    VideoAudioOutput(const VideoAudioOutput&) = delete;
    VideoAudioOutput& operator=(const VideoAudioOutput&) = delete;

    void set_volume(double volume);
    double volume() const { return volume_; }
    // The sink is running (the picture plays), for checks.
    bool running() const { return running_; }
    // Sink starts so far (one per epoch played), for checks.
    long long starts() const { return starts_; }
    // Blocks until the sink has followed every change made so far (for checks).
    void wait_idle();

private:
    struct Sink;
    void follow_clock();
    void apply_volume();

    std::shared_ptr<VideoAudioQueue> queue_;
    std::atomic<double> volume_;
    std::atomic<bool> running_{false};
    std::atomic<long long> starts_{0};
    std::unique_ptr<Sink> sink_;  // on the worker
};

}  // namespace velmor::uix
