// The video widget over a clip the test writes itself (every frame carries its number as the
// grey level of its top-left block): a file opens paused on its first frame, a step shows
// exactly the next frame, a seek by fraction lands on the frame of that time, unloading joins
// the decoder, and broken files or refused addresses give a message, never a crash. The sound's
// queue keeps the samples in step with the picture's clock, and the player keeps that clock
// through play, pause and seeks (heard through a real sound server in tst_video_sound). A mouse
// drag in the window holds the decoder's resize as a touch does.
#include "uix/video/custom_video.h"
#include "uix/video/video_audio_queue.h"
#include "uix/video/video_decoder.h"
#include "uix/video/video_player.h"
#include "uix/video/video_source.h"

#include "devservice/video_clip.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/test_main.h"
#include "support/testkit.h"

#include <QDir>
#include <QFile>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>

using namespace velmor;
using namespace velmor::uix;

namespace {

constexpr int CLIP_FRAMES = 30;
constexpr int CLIP_FPS = 10;

// The frame a picture shows: the clip frame whose marker grey is nearest the block's.
int frame_of(const QImage& picture) {
    if (picture.isNull()) return -1;
    const QSize source(160, 90);
    const QPoint at(int(16.0 * picture.width() / source.width()), int(16.0 * picture.height() / source.height()));
    const int grey = qGray(picture.pixel(at));
    int best = -1, best_distance = 1000;
    for (int i = 0; i < CLIP_FRAMES; ++i) {
        const int rgb = std::clamp(int((devservice::clip_frame_level(i) - 16) * 255.0 / 219.0 + 0.5), 0, 255);
        const int distance = std::abs(rgb - grey);
        if (distance < best_distance) best = i, best_distance = distance;
    }
    return best_distance <= 4 ? best : -1;
}

// Sound whose every frame holds its own number (1-based, both channels), from position on.
QByteArray numbered_sound(long long frames, long long first = 0) {
    QByteArray pcm(qsizetype(frames) * VideoAudioQueue::FRAME_BYTES, '\0');
    auto* out = reinterpret_cast<qint16*>(pcm.data());
    for (long long i = 0; i < frames; ++i) out[2 * i] = out[2 * i + 1] = qint16(1 + (first + i) % 30000);
    return pcm;
}

// What a read gave: the frames of silence before the first sample, and that sample's number
// (0 when everything was silent).
struct SoundRead {
    long long silent = 0;
    int first = 0;
};
SoundRead read_sound(VideoAudioQueue& queue, long long frames, double target) {
    QByteArray out(qsizetype(frames) * VideoAudioQueue::FRAME_BYTES, '\x7f');
    const long long got = queue.read(out.data(), out.size(), target);
    SoundRead r;
    const auto* samples = reinterpret_cast<const qint16*>(out.constData());
    for (long long i = 0; i < got / VideoAudioQueue::FRAME_BYTES; ++i) {
        if (samples[2 * i] != 0) {
            r.first = samples[2 * i];
            return r;
        }
        ++r.silent;
    }
    return r;
}

// The mean absolute sample of what a queue holds at target (a read of 0.1 s).
double loudness_at(VideoAudioQueue& queue, double target) {
    QByteArray out(4800 * VideoAudioQueue::FRAME_BYTES, '\0');
    queue.read(out.data(), out.size(), target);
    const auto* samples = reinterpret_cast<const qint16*>(out.constData());
    double sum = 0;
    for (int i = 0; i < 9600; ++i) sum += std::abs(int(samples[i]));
    return sum / 9600;
}

int shown_frame(const CustomVideo& video) { return video.player() ? frame_of(video.player()->current_picture()) : -1; }

int decoder_threads() {
    int n = 0;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "Next frame") ++n;
    }
    return n;
}

}  // namespace

class TestVideoWidget : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString clip;

    bool wait_loaded(CustomVideo& video) { return QTest::qWaitFor([&] { return video.loaded(); }, velmor::testing::wait_ms(5000)); }
    // Waits for the seek or step just asked for to have shown its frame.
    bool wait_seeks(CustomVideo& video, long long seeks) {
        return QTest::qWaitFor(
            [&] { return video.player() && video.player()->state().seeks_done >= seeks &&
                         video.position() == video.player()->state().position; },
            5000);
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        clip = dir.filePath("numbered.mp4");
        QString codec;
        const QString error =
            devservice::write_numbered_clip(clip, {160, 90, CLIP_FRAMES, CLIP_FPS, /*gop*/ 10}, &codec);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        qInfo() << "clip encoded with" << codec;
    }

    // The sink asks for the samples due at a position: late ones are dropped, early ones wait
    // behind silence, small offsets within the tolerance play on unbroken.
    void the_sound_queue_gives_the_samples_due_data() {
        QTest::addColumn<double>("queued_at");  // the first sample's position, seconds
        QTest::addColumn<double>("seconds");    // how much is queued
        QTest::addColumn<double>("target");
        QTest::addColumn<long long>("frames");  // asked for
        QTest::addColumn<long long>("silent");
        QTest::addColumn<int>("first");
        QTest::newRow("in step") << 1.0 << 1.0 << 1.0 << 4800LL << 0LL << 1;
        QTest::newRow("a little early, within the tolerance") << 1.05 << 1.0 << 1.0 << 4800LL << 0LL << 1;
        QTest::newRow("a little late, within the tolerance") << 1.0 << 1.0 << 1.05 << 4800LL << 0LL << 1;
        QTest::newRow("late: dropped up to the position") << 1.0 << 1.0 << 1.5 << 4800LL << 0LL << 24001;
        QTest::newRow("early: silence until it is due") << 1.5 << 1.0 << 1.0 << 48000LL << 24000LL << 1;
        QTest::newRow("far early: only silence") << 5.0 << 1.0 << 1.0 << 4800LL << 4800LL << 0;
        QTest::newRow("all of it late: only silence") << 1.0 << 1.0 << 3.0 << 4800LL << 4800LL << 0;
        QTest::newRow("nothing queued: silence") << 1.0 << 0.0 << 1.0 << 4800LL << 4800LL << 0;
        QTest::newRow("less queued than asked: silence after it") << 1.0 << 0.01 << 1.0 << 4800LL << 0LL << 1;
    }
    void the_sound_queue_gives_the_samples_due() {
        QFETCH(double, queued_at);
        QFETCH(double, seconds);
        QFETCH(double, target);
        QFETCH(long long, frames);
        QFETCH(long long, silent);
        QFETCH(int, first);
        VideoAudioQueue queue;
        const long long queued = std::llround(seconds * VideoAudioQueue::SAMPLE_RATE);
        // Two runs back to back: a read crosses from one to the next.
        queue.push(queued_at, numbered_sound(queued / 2));
        queue.push(queued_at + double(queued / 2) / VideoAudioQueue::SAMPLE_RATE,
                   numbered_sound(queued - queued / 2, queued / 2));
        const SoundRead r = read_sound(queue, frames, target);
        QCOMPARE(r.silent, silent);
        QCOMPARE(r.first, first);
        if (first > 0 && frames - silent < queued - (first - 1)) {
            // Read on: the next sample follows without a gap.
            const long long taken = frames - silent;
            QCOMPARE(read_sound(queue, 10, target + double(frames) / VideoAudioQueue::SAMPLE_RATE).first,
                     int(first + taken));
        }
    }

    void the_sound_queue_keeps_what_is_still_due() {
        VideoAudioQueue queue;
        QVERIFY(!queue.end_position());
        queue.push(2.0, numbered_sound(48000));
        QCOMPARE(*queue.end_position(), 3.0);
        // A part frame is no sample.
        queue.push(3.0, QByteArray(VideoAudioQueue::FRAME_BYTES + 1, '\1'));
        QCOMPARE(queue.queued_seconds(), 1.0 + 1.0 / VideoAudioQueue::SAMPLE_RATE);
        queue.discard_before(2.5);
        QCOMPARE(read_sound(queue, 10, 2.5).first, 24001);
        queue.discard_before(10);
        QVERIFY(!queue.end_position());
        // Never more than MAX_QUEUED: the oldest goes first.
        for (int i = 0; i < 20; ++i) queue.push(i, numbered_sound(48000, 48000LL * i));
        QVERIFY(queue.queued_seconds() <= VideoAudioQueue::MAX_QUEUED);
        QCOMPARE(*queue.end_position(), 20.0);
        queue.clear();
        QCOMPARE(queue.queued_seconds(), 0.0);
    }

    void the_sound_clock_starts_a_new_epoch_where_the_sink_must_flush() {
        VideoAudioQueue queue;
        int calls = 0;
        queue.set_listener([&] { ++calls; });
        const auto t0 = VideoAudioQueue::Clock::now();
        queue.set_clock(false, t0, 3.0, false);
        const long long paused = queue.clock().epoch;
        QCOMPARE(queue.clock().position_at(t0 + std::chrono::seconds(5)), 3.0);
        queue.set_clock(true, t0, 3.0, false);
        QCOMPARE(queue.clock().epoch, paused + 1);  // starting plays afresh
        QCOMPARE(queue.clock().position_at(t0 + std::chrono::milliseconds(1500)), 4.5);
        queue.set_clock(true, t0, 3.1, false);
        QCOMPARE(queue.clock().epoch, paused + 1);  // a small step is caught up by the queue
        queue.set_clock(true, t0, 9.0, true);
        QCOMPARE(queue.clock().epoch, paused + 2);  // a jump flushes
        queue.set_clock(false, t0, 9.5, false);
        QCOMPARE(queue.clock().epoch, paused + 2);
        QCOMPARE(calls, 5);
        queue.set_listener(nullptr);
        queue.set_clock(true, t0, 9.5, false);
        QCOMPARE(calls, 5);
    }

    // The player's sound follows its picture: decoded ahead while it plays, the clock stopped
    // when it pauses, and after a seek the samples due are those of the new place (the clip is
    // silent for its first second and a tone after).
    void the_players_sound_follows_the_picture() {
        const QString toned = dir.filePath("toned.mp4");
        devservice::ClipSpec spec{160, 90, 40, CLIP_FPS, 10};
        spec.tone_hz = 440;
        spec.tone_from = 1.0;
        const QString error = devservice::write_numbered_clip(toned, spec);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        VideoPlayer silent_file(clip, {}, [] {}, true);
        QVERIFY(QTest::qWaitFor([&] { return silent_file.state().loaded; }, velmor::testing::wait_ms(5000)));
        QVERIFY(!silent_file.state().has_audio);
        QVERIFY(!silent_file.audio_queue());
        VideoPlayer unasked(toned, {}, [] {}, false);
        QVERIFY(QTest::qWaitFor([&] { return unasked.state().loaded; }, velmor::testing::wait_ms(5000)));
        QVERIFY(!unasked.audio_queue());

        VideoPlayer player(toned, {}, [] {}, true);
        QVERIFY(QTest::qWaitFor([&] { return player.state().loaded; }, velmor::testing::wait_ms(5000)));
        QVERIFY(player.state().has_audio);
        const std::shared_ptr<VideoAudioQueue> queue = player.audio_queue();
        QVERIFY(queue);
        QVERIFY(!queue->clock().playing);

        // Paused in the silence; a seek into the tone, then play: the samples due are the tone's.
        player.seek_seconds(2.0, true);
        QVERIFY(QTest::qWaitFor([&] { return player.state().seeks_done == 1; }, velmor::testing::wait_ms(5000)));
        const long long epoch = queue->clock().epoch;
        player.play();
        QVERIFY(QTest::qWaitFor([&] { return queue->clock().playing; }, velmor::testing::wait_ms(5000)));
        QVERIFY(queue->clock().epoch > epoch);
        QVERIFY(std::abs(queue->clock().anchor_position - 2.0) < 0.11);
        // Decoded ahead of the picture.
        QVERIFY(QTest::qWaitFor([&] { return queue->end_position().value_or(0) >= 2.0 + VideoPlayer::AUDIO_LEAD; },
                                velmor::testing::wait_ms(5000)));
        QVERIFY(loudness_at(*queue, queue->clock().position_at(VideoAudioQueue::Clock::now())) > 3000);

        // A jump back into the silence while playing: a new epoch, and silence is due.
        const long long before_jump = queue->clock().epoch;
        player.seek_seconds(0.2, true);
        QVERIFY(QTest::qWaitFor([&] { return queue->clock().epoch > before_jump; }, velmor::testing::wait_ms(5000)));
        QVERIFY(QTest::qWaitFor([&] { return queue->end_position().value_or(0) >= 0.5; }, velmor::testing::wait_ms(5000)));
        QVERIFY(loudness_at(*queue, queue->clock().position_at(VideoAudioQueue::Clock::now())) < 50);

        // Paused: the clock stops where the picture stopped.
        player.pause();
        QVERIFY(QTest::qWaitFor([&] { return !queue->clock().playing; }, velmor::testing::wait_ms(5000)));
        QVERIFY(QTest::qWaitFor([&] { return !player.state().playing; }, velmor::testing::wait_ms(5000)));
        QVERIFY(std::abs(queue->clock().anchor_position - player.state().position) < 1e-9);
    }

    // A drag anywhere in the window (here a press and a release on the window itself, away from
    // the widget) holds the update of the decoder's output until the release, as a touch does; a
    // click that resized nothing changes nothing.
    void a_mouse_drag_holds_the_resize_until_the_release() {
        testing::FakeClock clock;
        QQuickWindow window;
        window.resize(640, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        CustomVideo video(window.contentItem());
        video.setSize({160, 90});
        video.set_source(clip);
        QVERIFY(wait_loaded(video));
        clock.advance(1.0);
        QVERIFY(QTest::qWaitFor([&] { return video.player()->current_picture().height() == 100; }, velmor::testing::wait_ms(5000)));

        QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(600, 380));
        QVERIFY(video.mouse_held());
        video.setSize({400, 120});
        clock.advance(2.0);
        QTest::qWait(100);
        QCOMPARE(video.player()->current_picture().height(), 100);
        QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(!video.mouse_held());
        clock.advance(0.5);
        QTest::qWait(100);
        QCOMPARE(video.player()->current_picture().height(), 100);
        clock.advance(0.3);
        QVERIFY(QTest::qWaitFor([&] { return video.player()->current_picture().height() == 120; }, velmor::testing::wait_ms(5000)));

        // A click alone arms nothing; a size change while no button is down follows as before.
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(600, 380));
        QCOMPARE(clock.pending(), 0);
        video.setSize({400, 140});
        QCOMPARE(clock.pending(), 1);
    }

    void sources_are_local_files_or_cameras_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("camera");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("the first camera") << "/dev/video0" << true << true;
        QTest::newRow("a path merely containing it") << "/x/dev/video0" << false << true;
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("a local path") << "/data/lap.mp4" << false << true;
        QTest::newRow("a relative path") << "videos/lap.mp4" << false << true;
        QTest::newRow("a file URL") << "file:///data/lap.mp4" << false << true;
        QTest::newRow("https") << "https://cdn.example.test/lap.mp4" << false << false;
        QTest::newRow("rtsp") << "rtsp://10.0.0.1/cam" << false << false;
        QTest::newRow("a remote file URL") << "file://server/share/lap.mp4" << false << false;
        QTest::newRow("FFmpeg's concat protocol") << "concat:/a.mp4|/b.mp4" << false << false;
        QTest::newRow("FFmpeg's pipe protocol") << "pipe:0" << false << false;
        QTest::newRow("a data URL") << "data:video/mp4;base64,AAAA" << false << false;
    }
    void sources_are_local_files_or_cameras() {
        QFETCH(QString, source);
        QFETCH(bool, camera);
        QFETCH(bool, accepted);
        QCOMPARE(is_camera_source(source), camera);
        QCOMPARE(video_source_refusal(source).isEmpty(), accepted);
    }

    void capture_and_output_sizes_follow_the_widget_data() {
        QTest::addColumn<QSizeF>("widget");
        QTest::addColumn<double>("aspect");
        QTest::addColumn<QSize>("capture");
        QTest::addColumn<QSize>("output");
        QTest::newRow("320 x 180 showing 16:9") << QSizeF(320, 180) << 16 / 9.0 << QSize(320, 180) << QSize(320, 180);
        QTest::newRow("600 x 600: the width limits") << QSizeF(600, 600) << 16 / 9.0 << QSize(640, 360)
                                                      << QSize(600, 338);
        QTest::newRow("equally far from 320 and 640 wide: the smaller") << QSizeF(480, 480) << 16 / 9.0
                                                                         << QSize(320, 180) << QSize(480, 270);
        QTest::newRow("50 high, limited by height: at least 100") << QSizeF(400, 50) << 16 / 9.0 << QSize(320, 180)
                                                                  << QSize(178, 100);
        QTest::newRow("no frame yet: square") << QSizeF(1000, 700) << 1.0 << QSize(1280, 720) << QSize(700, 700);
    }
    void capture_and_output_sizes_follow_the_widget() {
        QFETCH(QSizeF, widget);
        QFETCH(double, aspect);
        QFETCH(QSize, capture);
        QFETCH(QSize, output);
        const OutputLimit limit = output_limit(widget.width(), widget.height(), aspect);
        QCOMPARE(choose_camera_resolution(limit), capture);
        QCOMPARE(output_size(limit, aspect), output);
        QCOMPARE(output_limit(100, 0, aspect).dimension, 0);
    }

    void a_file_loads_paused_on_its_first_frame() {
        CustomVideo video;
        video.set_source(clip);
        QVERIFY(wait_loaded(video));
        QCOMPARE(video.state(), QStringLiteral("pause"));
        QCOMPARE(video.position(), 0.0);
        QCOMPARE(shown_frame(video), 0);
        QVERIFY(std::abs(video.duration() - 3.0) < 0.11);
        QVERIFY(video.frame_rendered().is_set());
        QVERIFY(!video.is_livestream());
        // Paused means no frame after the first.
        QTest::qWait(300);
        QCOMPARE(video.player()->state().pictures, 1);
        QCOMPARE(shown_frame(video), 0);
    }

    void a_step_shows_exactly_the_next_frame() {
        CustomVideo video;
        video.set_source(clip);
        QVERIFY(wait_loaded(video));
        // Twelve steps cross the key frame at frame 10.
        for (int expected = 1; expected <= 12; ++expected) {
            video.load_next_frame();
            QVERIFY(!video.frame_rendered().is_set());
            QCOMPARE(video.state(), QStringLiteral("play"));
            QVERIFY(QTest::qWaitFor([&] { return video.frame_rendered().is_set(); }, velmor::testing::wait_ms(5000)));
            QCOMPARE(video.state(), QStringLiteral("pause"));
            QCOMPARE(shown_frame(video), expected);
            QVERIFY2(std::abs(video.position() - expected / double(CLIP_FPS)) < 1e-6,
                     qPrintable(QString::number(video.position())));
        }
        QTest::qWait(200);
        QCOMPARE(shown_frame(video), 12);
    }

    void a_seek_by_fraction_lands_on_the_frame_of_that_time_data() {
        QTest::addColumn<double>("before");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<int>("frame");
        QTest::newRow("the middle") << -1.0 << 0.5 << 15;
        QTest::newRow("between two frames: the next") << -1.0 << 0.36 << 11;
        QTest::newRow("near the end, past two key frames") << -1.0 << 0.9 << 27;
        QTest::newRow("the end: the last frame") << -1.0 << 1.0 << 29;
        QTest::newRow("back over a key frame") << 0.9 << 0.2 << 6;
        QTest::newRow("a little ahead: decoded on") << 0.5 << 0.6 << 18;
        QTest::newRow("a little back") << 0.6 << 0.5 << 15;
        QTest::newRow("back to the start") << 0.7 << 0.0 << 0;
    }
    void a_seek_by_fraction_lands_on_the_frame_of_that_time() {
        QFETCH(double, before);
        QFETCH(double, fraction);
        QFETCH(int, frame);
        CustomVideo video;
        video.set_source(clip);
        QVERIFY(wait_loaded(video));
        long long seeks = 0;
        if (before >= 0) {
            video.seek(before);
            QVERIFY(wait_seeks(video, ++seeks));
        }
        video.seek(fraction);
        QVERIFY(wait_seeks(video, ++seeks));
        QCOMPARE(shown_frame(video), frame);
        QVERIFY2(std::abs(video.position() - frame / double(CLIP_FPS)) < 1e-6, qPrintable(QString::number(video.position())));
        QCOMPARE(video.state(), QStringLiteral("pause"));
    }

    void playing_runs_to_the_end_and_pauses() {
        CustomVideo video;
        video.set_source(clip);
        QVERIFY(wait_loaded(video));
        video.seek(0.8);
        QVERIFY(wait_seeks(video, 1));
        video.set_state("play");
        QVERIFY(QTest::qWaitFor([&] { return video.eos(); }, velmor::testing::wait_ms(5000)));
        QCOMPARE(video.state(), QStringLiteral("pause"));
        QCOMPARE(shown_frame(video), CLIP_FRAMES - 1);
    }

    void unloading_joins_the_decoder_and_shows_nothing() {
        QQuickWindow window;
        window.resize(320, 180);
        window.setColor(Qt::black);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        CustomVideo video(window.contentItem());
        video.setSize({320, 180});
        video.set_source(clip);
        QVERIFY(wait_loaded(video));
        QVERIFY(QTest::qWaitFor([&] { return video.pictures_drawn() == 1; }, velmor::testing::wait_ms(5000)));
        QCOMPARE(decoder_threads(), 1);
        // The clip's grey background, where the window is black (the software scene graph draws
        // no geometry nodes: there only the counts are checked).
        const bool gl = window.rendererInterface()->graphicsApi() != QSGRendererInterface::Software;
        if (gl) QVERIFY(qGray(window.grabWindow().pixel(300, 170)) > 10);

        video.set_state("play");
        QTest::qWait(50);
        video.unload();
        // Joined: the worker has ended (its OS thread goes a moment after).
        QTRY_COMPARE_WITH_TIMEOUT(decoder_threads(), 0, 500);
        QVERIFY(!video.loaded());
        QVERIFY(!video.player());
        const long long drawn = video.pictures_drawn();
        QTest::qWait(300);
        QCOMPARE(video.pictures_drawn(), drawn);
        if (gl) {
            const QImage after = window.grabWindow();
            QCOMPARE(after.pixelColor(300, 170), QColor(Qt::black));
            QCOMPARE(after.pixelColor(160, 90), QColor(Qt::black));
        }
        // Destroying a playing widget joins its decoder too.
        {
            CustomVideo other;
            other.set_source(clip);
            QVERIFY(wait_loaded(other));
            other.set_state("play");
        }
        QTRY_COMPARE_WITH_TIMEOUT(decoder_threads(), 0, 500);
    }

    void the_decoder_output_follows_the_size_after_it_settles() {
        testing::FakeClock clock;
        CustomVideo video;
        video.set_source(clip);
        QVERIFY(wait_loaded(video));
        video.setSize({400, 100});
        clock.advance(0.5);
        video.setSize({400, 120});
        clock.advance(0.5);
        QCOMPARE(video.player()->current_picture().size(), QSize(160, 90));
        clock.advance(0.3);
        // Limited by the height: 120 high at the clip's 16:9.
        QVERIFY(QTest::qWaitFor([&] { return video.player()->current_picture().height() == 120; }, velmor::testing::wait_ms(5000)));
        QCOMPARE(shown_frame(video), 0);
    }

    void broken_inputs_give_a_clear_message_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QFile f(clip);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray whole = f.readAll();
        QByteArray noise(4096, '\0');
        for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) & 0xff);
        QByteArray flipped = whole;
        for (qsizetype i = 64; i < flipped.size(); i += 97) flipped[i] = char(~flipped[i]);
        QTest::newRow("empty file") << QByteArray() << "Cannot open video";
        QTest::newRow("noise") << noise << "Cannot open video";
        QTest::newRow("text") << QByteArray("not a video at all\n") << "Cannot open video";
        QTest::newRow("the first 200 bytes") << whole.left(200) << "Cannot open video";
        QTest::newRow("truncated to a third") << whole.left(whole.size() / 3) << "Cannot open video";
        QTest::newRow("a playlist naming the network")
            << QByteArray("#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nhttp://127.0.0.1:1/x.ts\n#EXT-X-ENDLIST\n")
            << "Cannot open video";
        QTest::newRow("a concatenation list") << QByteArray("ffconcat version 1.0\nfile '/etc/passwd'\n")
                                              << "Cannot open video";
        QTest::newRow("bytes flipped throughout") << flipped << "";
    }
    void broken_inputs_give_a_clear_message() {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        testing::LogCapture log;
        const QString path = dir.filePath(QStringLiteral("broken_%1.mp4").arg(QTest::currentDataTag()).replace(' ', '_'));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
        out.close();
        CustomVideo video;
        video.set_source(path);
        QVERIFY(QTest::qWaitFor([&] { return video.loaded() || !video.error_message().isEmpty(); }, velmor::testing::wait_ms(5000)));
        if (message.isEmpty()) {
            // Damage inside the data: whatever decodes is shown, the rest is skipped.
            if (video.loaded()) {
                video.seek(0.7);
                video.set_state("play");
                QTest::qWait(200);
            }
            return;
        }
        QVERIFY(!video.loaded());
        QVERIFY2(video.error_message().startsWith(message), qPrintable(video.error_message()));
        QVERIFY(video.error_message().contains(QStringLiteral("broken_")));
        QVERIFY(!testing::LogCapture::matching("CustomVideo:").isEmpty());
    }

    void refused_and_missing_sources_say_why_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("message");
        QTest::newRow("the network") << "http://127.0.0.1:1/lap.mp4"
                                     << "Video address refused: only local files and cameras are played (http)";
        QTest::newRow("an FFmpeg protocol") << "concat:/a.mp4|/b.mp4"
                                            << "Video address refused: only local files and cameras are played (concat)";
        QTest::newRow("a missing file") << "/nonexistent/lap.mp4" << "Video file not found: /nonexistent/lap.mp4";
    }
    void refused_and_missing_sources_say_why() {
        QFETCH(QString, source);
        QFETCH(QString, message);
        testing::LogCapture log;
        CustomVideo video;
        video.set_source(source);
        QVERIFY(QTest::qWaitFor([&] { return !video.error_message().isEmpty(); }, velmor::testing::wait_ms(5000)));
        QCOMPARE(video.error_message(), message);
        QVERIFY(!video.loaded());
    }

    void a_camera_plays_live() {
        const QStringList cameras = QDir("/dev").entryList({"video*"}, QDir::System);
        if (cameras.isEmpty()) QSKIP("no camera device (/dev/video*) on this machine");
        CustomVideo video;
        video.setSize({600, 600});
        video.set_source("/dev/" + cameras.first());
        QVERIFY(video.is_livestream());
        QCOMPARE(video.state(), QStringLiteral("play"));
        if (!QTest::qWaitFor([&] { return video.loaded() || !video.error_message().isEmpty(); }, velmor::testing::wait_ms(5000)))
            QSKIP("the camera gave no picture");
        if (!video.loaded()) QSKIP(qPrintable("the camera did not open: " + video.error_message()));
        QCOMPARE(video.state(), QStringLiteral("play"));
        video.update_media_player();
        QCOMPARE(video.camera_resolution(), QSize(640, 360));
    }
};

VELMOR_TEST_MAIN(TestVideoWidget)
#include "tst_video_widget.moc"
