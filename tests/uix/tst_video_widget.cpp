// The video widget over a clip the test writes itself (every frame carries its number as the
// grey level of its top-left block): a file opens paused on its first frame, a step shows
// exactly the next frame, a seek by fraction lands on the frame of that time, unloading joins
// the decoder, and broken files or refused addresses give a message, never a crash.
#include "uix/video/custom_video.h"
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
