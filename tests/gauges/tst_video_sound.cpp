// The video's sound, heard: a private PulseAudio server (started here, with its own runtime
// folder and a null sink) takes what the application plays, and parec records the sink's
// monitor. A clip with a tone is played through the video gauge (its mute and unmute are heard)
// and through the video widget (pause, seek and play keep the sound in step with the picture:
// the clip is silent for its first seconds and the tone comes only where the picture is past
// them). Skipped, saying why, where the server's tools are not installed.
#include "gauges/video/video_gauge.h"

#include "devservice/video_clip.h"
#include "support/channel_maker.h"
#include "support/test_main.h"
#include "support/testkit.h"
#include "uix/color/color_sequence.h"
#include "uix/video/video_audio_output.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>

using namespace velmor;
using namespace velmor::gauges;

namespace {

constexpr const char* SOUND_SINK = "velmor_sound_test";
constexpr int SOUND_FPS = 10;
// The tone plays at half of full scale: a level of about 0.35 where it is heard, and none where
// it is not.
constexpr double HEARD = 0.1;
constexpr double SILENT = 0.01;

// A PulseAudio server of the test's own and a recorder on its null sink's monitor.
class SoundServer {
public:
    ~SoundServer() { stop(); }

    // Empty when the server runs and records; else why not.
    QString start() {
        const QString daemon = QStandardPaths::findExecutable("pulseaudio");
        const QString recorder = QStandardPaths::findExecutable("parec");
        if (daemon.isEmpty() || recorder.isEmpty())
            return "the sound test needs pulseaudio and parec (Debian packages pulseaudio, pulseaudio-utils)";
        if (!dir_.isValid()) return "no temporary folder for the sound server";
        socket_ = dir_.filePath("native");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"})
            env.insert(name, dir_.path());
        env.remove("PULSE_SERVER");
        daemon_.setProcessEnvironment(env);
        daemon_.setProcessChannelMode(QProcess::MergedChannels);
        daemon_.start(daemon, {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--disable-shm=yes",
                               "--log-target=stderr", "-L",
                               QString("module-null-sink sink_name=%1 rate=48000 channels=2").arg(SOUND_SINK), "-L",
                               QString("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket_)});
        if (!daemon_.waitForStarted(5000)) return "pulseaudio did not start: " + daemon_.errorString();
        if (!QTest::qWaitFor([&] { return QFileInfo::exists(socket_) || daemon_.state() != QProcess::Running; },
                             testing::wait_ms(10000)) ||
            daemon_.state() != QProcess::Running)
            return "pulseaudio gave no server: " + QString::fromLocal8Bit(daemon_.readAll()).trimmed();
        env.insert("PULSE_SERVER", server());
        recorder_.setProcessEnvironment(env);
        recorder_.start(recorder, {"-d", QString("%1.monitor").arg(SOUND_SINK), "--raw", "--format=s16le",
                                   "--channels=2", "--rate=48000", "--latency-msec=20"});
        if (!recorder_.waitForStarted(5000)) return "parec did not start: " + recorder_.errorString();
        // The recorder runs once the monitor gives it sound (silence while nothing plays).
        if (!QTest::qWaitFor([&] { return recorder_.bytesAvailable() > 0 || recorder_.state() != QProcess::Running; },
                             testing::wait_ms(10000)) ||
            recorder_.state() != QProcess::Running)
            return "parec records nothing: " + QString::fromLocal8Bit(recorder_.readAllStandardError()).trimmed();
        return {};
    }

    QString server() const { return "unix:" + socket_; }

    // The level (root mean square, 1 = full scale) of what the sink played during ms, after a
    // settling time for the change just made to reach the sink.
    double level_over(int ms) {
        QTest::qWait(400);
        recorder_.readAll();
        QTest::qWait(ms);
        const QByteArray pcm = recorder_.readAll();
        const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
        const qsizetype n = pcm.size() / 2;
        if (n == 0) return -1;
        double sum = 0;
        for (qsizetype i = 0; i < n; ++i) sum += double(samples[i]) * samples[i];
        const double level = std::sqrt(sum / double(n)) / 32768.0;
        qInfo() << "sound level" << level << "over" << n / 2 << "frames";
        return level;
    }

    void stop() {
        for (QProcess* p : {&recorder_, &daemon_}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->terminate();
            if (!p->waitForFinished(3000)) {
                p->kill();
                p->waitForFinished(3000);
            }
        }
    }

private:
    QTemporaryDir dir_;
    QString socket_;
    QProcess daemon_;
    QProcess recorder_;
};

struct SoundSource : VideoDataSource {
    std::string url;
    VideoData get_video_data(const std::string&, const std::string&, double) override { return {url, 0.0}; }
};

}  // namespace

class TestVideoSound : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    SoundServer sound;
    QString skip_reason;
    QString toned;    // the tone throughout
    QString late;     // silent for 5 s, then the tone
    QString silent;   // no sound stream

    QString write_clip(const QString& name, int frames, double tone_hz, double tone_from) {
        const QString path = dir.filePath(name);
        devservice::ClipSpec spec{160, 90, frames, SOUND_FPS, 10};
        spec.tone_hz = tone_hz;
        spec.tone_from = tone_from;
        const QString error = devservice::write_numbered_clip(path, spec);
        return error.isEmpty() ? path : QString();
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        toned = write_clip("toned.mp4", 300, 440, 0);
        late = write_clip("late.mp4", 100, 440, 5.0);
        silent = write_clip("silent.mp4", 100, 0, 0);
        QVERIFY(!toned.isEmpty() && !late.isEmpty() && !silent.isEmpty());
        skip_reason = sound.start();
        if (!skip_reason.isEmpty()) return;
        // Before anything in this process looks for an audio output.
        qputenv("PULSE_SERVER", sound.server().toLocal8Bit());
        if (!uix::VideoAudioOutput::device_available())
            skip_reason = "the audio devices were looked up before the test's sound server ran (run this test alone)";
    }

    void init() {
        if (!skip_reason.isEmpty()) QSKIP(qPrintable(skip_reason));
    }

    void the_gauges_mute_and_unmute_are_heard() {
        SoundSource source;
        source.url = toned.toStdString();
        uix::ColorSequence colors;
        VideoGauge g;
        GaugeContext c;
        c.datastore_wrapper = &source;
        c.color_sequence = &colors;
        g.set_context(c);
        g.setSize({640, 360});
        // A lap of 25 s from the video's start.
        const SourceRef lap(1, 7);
        std::vector<double> elapsed, session;
        for (double t = 0; t <= 25 + 1e-9; t += 0.5) elapsed.push_back(t / 60), session.push_back(t / 60);
        g.add_results({"ElapsedTime", "SessionTime"}, {{"ElapsedTime", velmor::testing::test_channel("ElapsedTime", lap, elapsed)},
                                                       {"SessionTime", velmor::testing::test_channel("SessionTime", lap, session)}});
        VideoGaugeElement* e = g.element_of(lap);
        QVERIFY(e);
        QVERIFY(QTest::qWaitFor([&] { return e->loaded() && e->initialization_completed(); }, testing::wait_ms(5000)));
        QVERIFY(e->audio_output());
        const double loaded = sound.level_over(400);  // loaded and paused: nothing plays
        QVERIFY2(loaded < SILENT, qPrintable(QString::number(loaded)));

        g.set_state("play");
        QCOMPARE(e->state(), QStringLiteral("play"));
        const double playing = sound.level_over(800);
        QVERIFY2(playing > HEARD, qPrintable(QString::number(playing)));

        g.create_option_buttons()[0].on_press();
        QVERIFY(g.mute());
        QCOMPARE(e->state(), QStringLiteral("play"));
        const double muted = sound.level_over(800);
        QVERIFY2(muted < SILENT, qPrintable(QString::number(muted)));

        g.create_option_buttons()[0].on_press();
        QVERIFY(!g.mute());
        const double unmuted = sound.level_over(800);
        QVERIFY2(unmuted > HEARD, qPrintable(QString::number(unmuted)));

        g.set_state("pause");
        const double paused = sound.level_over(800);
        QVERIFY2(paused < SILENT, qPrintable(QString::number(paused)));

        // Muted while paused, then played (and seeked, which starts the sound anew): not heard.
        g.create_option_buttons()[0].on_press();
        QVERIFY(g.mute());
        g.set_state("play");
        const double started_muted = sound.level_over(800);
        QVERIFY2(started_muted < SILENT, qPrintable(QString::number(started_muted)));
        g.set_state("pause");
        g.destroy_gauge();
    }

    // The sound is the picture's: where the picture is still in the clip's silent first 5 s
    // nothing is heard, though the tone lies a few seconds ahead in the file.
    void pause_seek_and_play_keep_the_sound_in_step() {
        uix::CustomVideo video;
        video.set_source(late);
        QVERIFY(QTest::qWaitFor([&] { return video.loaded(); }, testing::wait_ms(5000)));
        QVERIFY(video.audio_output());
        QCOMPARE(video.volume(), 1.0);

        video.set_state("play");  // from 0 s
        double level = sound.level_over(800);
        QVERIFY2(level < SILENT, qPrintable(QString::number(level)));
        video.seek(0.7);  // 7 s, while playing
        level = sound.level_over(800);
        QVERIFY2(level > HEARD, qPrintable(QString::number(level)));
        video.set_state("pause");
        level = sound.level_over(600);
        QVERIFY2(level < SILENT, qPrintable(QString::number(level)));
        video.seek(0.1);  // 1 s, while paused
        video.set_state("play");
        level = sound.level_over(800);
        QVERIFY2(level < SILENT, qPrintable(QString::number(level)));
        video.seek(0.6);
        level = sound.level_over(800);
        QVERIFY2(level > HEARD, qPrintable(QString::number(level)));
        // The volume is the sound's.
        video.set_volume(0);
        level = sound.level_over(600);
        QVERIFY2(level < SILENT, qPrintable(QString::number(level)));
        video.unload();
        QVERIFY(!video.audio_output());
    }

    void a_file_without_sound_plays_as_before() {
        uix::CustomVideo video;
        video.set_source(silent);
        QVERIFY(QTest::qWaitFor([&] { return video.loaded(); }, testing::wait_ms(5000)));
        QVERIFY(!video.audio_output());
        video.set_state("play");
        QVERIFY(QTest::qWaitFor([&] { return video.position() > 0.5; }, testing::wait_ms(5000)));
        QCOMPARE(video.state(), QStringLiteral("play"));
        QVERIFY(!video.audio_output());
    }

    void cleanupTestCase() { sound.stop(); }
};

VELMOR_TEST_MAIN(TestVideoSound)
#include "tst_video_sound.moc"
