/*
 * Plays the samples of a video's audio queue through the system's output, in step with the queue's
 * playback clock. The queue's listener posts follow_clock to a worker, which starts, restarts or
 * stops the sink; a running sink then pulls its samples through VideoAudioPull, which asks the
 * queue for those due at the moment they will be heard. The sink and its source are made, used and
 * deleted on that worker, so other threads reach them by posting jobs.
 */
#include "uix/video/video_audio_output.h"

#include "core/log.h"
#include "core/serial_worker.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>

namespace velmor::uix {

namespace {

// What the sink holds at most: enough to ride over a busy moment, short enough that a pause is
// heard at once.
constexpr double SINK_BUFFER_SECONDS = 0.2;

// Has to match the layout of the samples in the queue, as they are handed to the sink unconverted.
QAudioFormat video_audio_format() {
    QAudioFormat f;
    f.setSampleRate(VideoAudioQueue::SAMPLE_RATE);
    f.setChannelCount(VideoAudioQueue::CHANNELS);
    f.setChannelConfig(QAudioFormat::ChannelConfigStereo);
    f.setSampleFormat(QAudioFormat::Int16);
    return f;
}

}  // namespace

// The sink's source in pull mode: the samples due when they will be heard.
class VideoAudioPull : public QIODevice {
public:
    VideoAudioPull(std::shared_ptr<VideoAudioQueue> queue, QObject* parent) : QIODevice(parent), queue_(std::move(queue)) {}
    QAudioSink* sink = nullptr;

    bool isSequential() const override { return true; }
    // A constant 1048576 bytes on top of the base class's own count, so the source never looks
    // drained to the sink; readData decides what is really delivered.
    qint64 bytesAvailable() const override { return (1 << 20) + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 max) override {
        const VideoAudioQueue::PlaybackClock clock = queue_->clock();
        double held = 0;
        if (sink) {
            // What the sink still holds is heard before the samples read now, so they are due that
            // much later. With the clock at 3.0 s and 4800 unplayed frames at 48 kHz, the target
            // is 3.1 s.
            const qsizetype unplayed = std::max<qsizetype>(0, sink->bufferSize() - sink->bytesFree());
            held = double(unplayed / VideoAudioQueue::FRAME_BYTES) / VideoAudioQueue::SAMPLE_RATE;
        }
        const double target = clock.position_at(VideoAudioQueue::Clock::now()) + held;
        return queue_->read(data, max, target);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::shared_ptr<VideoAudioQueue> queue_;
};

struct VideoAudioOutput::Sink {
    QAudioDevice device;
    // On the worker.
    QAudioSink* sink = nullptr;
    VideoAudioPull* pull = nullptr;
    // The clock epoch the sink was last started for; -1 before the first start.
    long long epoch = -1;
    // Stays set once the format is refused or a start fails: follow_clock then no longer tries,
    // and the warning is not repeated at each clock change.
    bool failed = false;
    SerialWorker worker{"Video audio"};  // last: its jobs use the members above
};

bool VideoAudioOutput::device_available() { return !QMediaDevices::defaultAudioOutput().isNull(); }

VideoAudioOutput::VideoAudioOutput(std::shared_ptr<VideoAudioQueue> queue, double volume)
    : queue_(std::move(queue)), volume_(std::clamp(volume, 0.0, 1.0)), sink_(std::make_unique<Sink>()) {
    sink_->device = QMediaDevices::defaultAudioOutput();
    // The listener is set before the first job is posted, so no clock change falls between them;
    // that job covers a clock already running. follow_clock reads the clock when it runs, so the
    // jobs carry no state.
    queue_->set_listener([this] { sink_->worker.post_latest("clock", [this] { follow_clock(); }); });
    sink_->worker.post_latest("clock", [this] { follow_clock(); });
}

VideoAudioOutput::~VideoAudioOutput() {
    // Removed first, so the queue posts no more jobs to a worker about to stop. The sink is then
    // stopped and deleted before the source it reads from, on the thread they belong to.
    queue_->set_listener(nullptr);
    try {
        sink_->worker.run_sync([this] {
            if (sink_->sink) sink_->sink->stop();
            delete sink_->sink;
            delete sink_->pull;
            sink_->sink = nullptr;
            sink_->pull = nullptr;
        });
    } catch (const std::exception& e) {
        // A worker that never ran made no sink.
        log_warning("VideoAudioOutput: {}", e.what());
    }
    sink_->worker.stop(SerialWorker::Pending::Drop);
}

void VideoAudioOutput::set_volume(double volume) {
    volume = std::clamp(volume, 0.0, 1.0);
    if (volume == volume_) return;
    volume_ = volume;
    sink_->worker.post_latest("volume", [this] { apply_volume(); });
}

void VideoAudioOutput::wait_idle() { sink_->worker.wait_idle(); }

void VideoAudioOutput::apply_volume() {
    // Before the first start there is no sink; follow_clock then applies volume_ when it starts
    // one.
    if (sink_->sink) sink_->sink->setVolume(volume_);
}

void VideoAudioOutput::follow_clock() {
    Sink& s = *sink_;
    const VideoAudioQueue::PlaybackClock clock = queue_->clock();
    if (!clock.playing) {
        // A pause stops the sink but keeps it, so playing again needs just a new start.
        if (s.sink && running_) s.sink->stop();
        running_ = false;
        return;
    }
    // The same epoch while running needs nothing; going from epoch 3 to 4 restarts the sink.
    if (running_ && clock.epoch == s.epoch) return;
    if (s.failed || s.device.isNull()) return;
    if (!s.sink) {
        const QAudioFormat format = video_audio_format();
        if (!s.device.isFormatSupported(format)) {
            log_warning("VideoAudioOutput: the audio output {} does not take 48 kHz stereo; the video plays without sound",
                        s.device.description().toStdString());
            s.failed = true;
            return;
        }
        s.sink = new QAudioSink(s.device, format, s.worker.context());
        // 0.2 s at 48 kHz is 9600 frames, turned into bytes. The size must be set before start()
        // to take effect.
        s.sink->setBufferSize(qsizetype(SINK_BUFFER_SECONDS * VideoAudioQueue::SAMPLE_RATE) * VideoAudioQueue::FRAME_BYTES);
        s.pull = new VideoAudioPull(queue_, s.worker.context());
        s.pull->sink = s.sink;
        s.pull->open(QIODevice::ReadOnly);
    }
    // A new epoch: what the sink holds is no longer due.
    if (running_) s.sink->stop();
    s.sink->setVolume(volume_);
    s.sink->start(s.pull);
    // The epoch of the clock read at the top, not a fresh one: a change since then still differs
    // from it, and the job posted for that change restarts the sink.
    s.epoch = clock.epoch;
    if (s.sink->error() != QAudio::NoError) {
        log_warning("VideoAudioOutput: the audio output does not start (error {}); the video plays without sound",
                    int(s.sink->error()));
        s.failed = true;
        running_ = false;
        return;
    }
    running_ = true;
    ++starts_;
}

}  // namespace velmor::uix
