// The video gauge over a clip the test writes: where a lap lies in its video (start and end
// fractions, where there is picture), the element seeking to its lap's start once loaded and
// following the cursor there (paused, and as the playback bar moves it at 1x, 2x and 3x), laps
// coming and going with their colour strips, mute, and the answers of the data source.
#include "gauges/video/video_gauge.h"

#include "core/input_limits.h"
#include "core/system_settings.h"
#include "devservice/video_clip.h"
#include "support/channel_maker.h"
#include "support/log_capture.h"
#include "support/testkit.h"
#include "support/test_main.h"
#include "uix/color/color_sequence.h"
#include "uix/color/qt_color.h"
#include "uix/video/video_decoder.h"

#include <QElapsedTimer>
#include <algorithm>
#include <QSignalSpy>

#include <QTemporaryDir>
#include <mutex>

using namespace velmor;
using namespace velmor::gauges;

namespace {

constexpr int VG_FPS = 10;
constexpr int VG_FRAMES = 200;  // a 20 s video

// Answers every session with one video, unless told otherwise.
struct VgSource : VideoDataSource {
    std::map<std::string, VideoData> by_session;
    std::vector<std::string> asked;
    VideoData get_video_data(const std::string& session, const std::string& cam_id, double) override {
        asked.push_back(session + "/" + cam_id);
        const auto it = by_session.find(session);
        return it == by_session.end() ? VideoData{} : it->second;
    }
};

ChannelDataPtr vg_channel(const std::string& name, const SourceRef& lap, std::vector<double> values) {
    return velmor::testing::test_channel(name, lap, std::move(values));
}

// A lap of samples every half second for seconds, its session clock starting at session_start
// minutes.
GaugeResults vg_lap(const SourceRef& lap, double session_start, double seconds) {
    std::vector<double> elapsed, session;
    for (double t = 0; t <= seconds + 1e-9; t += 0.5) {
        elapsed.push_back(t / 60);
        session.push_back(session_start + t / 60);
    }
    return {{"ElapsedTime", vg_channel("ElapsedTime", lap, elapsed)},
            {"SessionTime", vg_channel("SessionTime", lap, session)}};
}

const std::vector<std::string> VG_NAMES{"ElapsedTime", "SessionTime"};

}  // namespace

class TestVideoGauge : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString clip;
    VgSource source;
    uix::ColorSequence colors;
    std::vector<std::string> playback;

    std::unique_ptr<VideoGauge> make_gauge() {
        auto g = std::make_unique<VideoGauge>();
        GaugeContext c;
        c.datastore_wrapper = &source;
        c.color_sequence = &colors;
        c.update_playback_state_cb = [this](const std::string& s) { playback.push_back(s); };
        g->set_context(c);
        g->setSize({640, 360});
        return g;
    }
    static bool wait_ready(VideoGaugeElement* e) {
        return QTest::qWaitFor([&] { return e->loaded() && e->initialization_completed(); }, velmor::testing::wait_ms(5000));
    }
    // Waits until the element shows the picture at seconds of its video.
    static bool wait_position(VideoGaugeElement* e, double seconds) {
        return QTest::qWaitFor([&] { return std::abs(e->position() - seconds) < 0.5 / VG_FPS; }, velmor::testing::wait_ms(5000));
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        clip = dir.filePath("session.mp4");
        const QString error = devservice::write_numbered_clip(clip, {160, 90, VG_FRAMES, VG_FPS, 10});
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    void init() {
        source.by_session.clear();
        source.asked.clear();
        playback.clear();
    }

    void where_a_lap_lies_in_its_video_data() {
        QTest::addColumn<double>("duration");
        QTest::addColumn<double>("start");   // session start + offset, minutes
        QTest::addColumn<double>("elapsed"); // the cursor, minutes
        QTest::addColumn<double>("seek");
        QTest::addColumn<bool>("available");
        QTest::newRow("10 min into a 60 min video") << 3600.0 << 10.0 << 0.0 << 1 / 6.0 << true;
        QTest::newRow("1.5 min further") << 3600.0 << 10.0 << 1.5 << 1 / 6.0 + 1.5 / 60 << true;
        QTest::newRow("video begins 0.5 min after the lap: before it") << 3600.0 << -0.5 << 0.4 << -0.1 / 60 << false;
        QTest::newRow("video begins 0.5 min after the lap: past it") << 3600.0 << -0.5 << 0.6 << 0.1 / 60 << true;
        QTest::newRow("the video's last two seconds") << 600.0 << 9.0 << 59.0 / 60 << 1.0 - 1 / 600.0 << false;
        QTest::newRow("the lap starts after the video") << 600.0 << 11.0 << 0.0 << 1.1 << false;
        QTest::newRow("a video shorter than a second counts as one") << 0.0 << 0.0 << 0.0 << 0.0 << false;
    }
    void where_a_lap_lies_in_its_video() {
        QFETCH(double, duration);
        QFETCH(double, start);
        QFETCH(double, elapsed);
        QFETCH(double, seek);
        QFETCH(bool, available);
        const VideoSeekPlan p{duration, start, 0, 2.0};
        QVERIFY2(std::abs(p.seek_at(elapsed) - seek) < 1e-12, qPrintable(QString::number(p.seek_at(elapsed))));
        QCOMPARE(p.available_at(elapsed * 60), available);
        QVERIFY(std::abs(p.max_seek() - (p.min_seek() + 2.0 / p.d())) < 1e-12);
        QCOMPARE(p.start_beyond_video(), start * 60 > duration);
    }

    void an_element_finds_its_lap_start_and_follows_the_paused_cursor() {
        source.by_session["7"] = {clip.toStdString(), 0.0};
        auto g = make_gauge();
        const SourceRef lap(3, 7);
        // The session clock reads 0.05 min (3 s) at the lap's start.
        g->add_results(VG_NAMES, vg_lap(lap, 0.05, 12));
        VideoGaugeElement* e = g->element_of(lap);
        QVERIFY(e);
        QCOMPARE(e->source(), clip);
        QVERIFY(wait_ready(e));
        QVERIFY(wait_position(e, 3.0));
        QVERIFY(e->video_available());
        QCOMPARE(e->state(), QStringLiteral("pause"));
        QCOMPARE(playback.back(), std::string("reset"));

        // Index 9 is 4.5 s into the lap: 7.5 s of video.
        g->update_data_index(lap, 9);
        QVERIFY(wait_position(e, 7.5));
        const int seeks = e->seeks_asked();
        g->update_data_index(lap, 9);
        QCOMPARE(e->seeks_asked(), seeks);
        // Back to the lap's start, and an index past the samples changes nothing.
        g->update_data_index(lap, 0);
        QVERIFY(wait_position(e, 3.0));
        g->update_data_index(lap, 25);
        QCOMPARE(e->seeks_asked(), seeks + 1);
        QCOMPARE(e->state(), QStringLiteral("pause"));
    }

    void a_cursor_move_before_the_start_is_found_is_kept() {
        source.by_session["7"] = {clip.toStdString(), 0.0};
        auto g = make_gauge();
        const SourceRef lap(3, 7);
        g->add_results(VG_NAMES, vg_lap(lap, 0.05, 12));
        VideoGaugeElement* e = g->element_of(lap);
        QTRY_VERIFY_WITH_TIMEOUT(e->loaded(), velmor::testing::wait_ms(5000));
        g->update_data_index(lap, 4);
        QVERIFY(wait_ready(e));
        QVERIFY(wait_position(e, 5.0));
    }

    void the_element_keeps_up_with_the_playback_bar_data() {
        QTest::addColumn<int>("speed");
        QTest::newRow("1x") << 1;
        QTest::newRow("2x") << 2;
        QTest::newRow("3x") << 3;
    }
    void the_element_keeps_up_with_the_playback_bar() {
        QFETCH(int, speed);
        source.by_session["7"] = {clip.toStdString(), 0.0};
        auto g = make_gauge();
        const SourceRef lap(3, 7);
        // A lap sampled at 60 Hz, as the bar's ticks move its cursor one sample per tick at 1x.
        std::vector<double> elapsed, session;
        for (int i = 0; i <= 60 * 15; ++i) {
            elapsed.push_back(i / 60.0 / 60);
            session.push_back(0.05 + i / 60.0 / 60);
        }
        g->add_results(VG_NAMES, {{"ElapsedTime", vg_channel("ElapsedTime", lap, elapsed)},
                                  {"SessionTime", vg_channel("SessionTime", lap, session)}});
        VideoGaugeElement* e = g->element_of(lap);
        QVERIFY(wait_ready(e));
        // Three seconds of lap time at the speed, one tick per sixtieth of a second.
        QElapsedTimer t;
        t.start();
        long long index = 0;
        double worst_lag = 0;
        while (index < 180) {
            index = std::min<long long>(180, t.elapsed() * 60 * speed / 1000);
            g->update_data_index(lap, index);
            QTest::qWait(16);
            worst_lag = std::max(worst_lag, (3.0 + index / 60.0) - e->position());
        }
        QVERIFY(wait_position(e, 6.0));
        // Never more than a few frames behind the cursor.
        QVERIFY2(worst_lag < 0.5, qPrintable(QString::number(worst_lag)));
    }

    // With the dashboard playing, the video plays through its lap (a 2 s lap from 3 s of video)
    // and holds at the lap's end.
    void a_playing_element_runs_to_its_lap_end_and_holds() {
        source.by_session["7"] = {clip.toStdString(), 0.0};
        auto g = make_gauge();
        const SourceRef lap(3, 7);
        g->add_results(VG_NAMES, vg_lap(lap, 0.05, 2));
        VideoGaugeElement* e = g->element_of(lap);
        QVERIFY(wait_ready(e));
        QVERIFY(wait_position(e, 3.0));
        std::vector<double> played;
        connect(e, &uix::CustomVideo::positionChanged, this, [&] {
            if (e->state() == QStringLiteral("play")) played.push_back(e->position());
        });
        g->set_state(QStringLiteral("play"));
        QCOMPARE(e->state(), QStringLiteral("play"));
        QTRY_COMPARE_WITH_TIMEOUT(e->state(), QStringLiteral("pause"), velmor::testing::wait_ms(8000));
        QVERIFY(wait_position(e, 5.0));
        // It played the lap's middle on the way.
        QVERIFY(std::any_of(played.begin(), played.end(), [](double s) { return s > 3.5 && s < 4.5; }));
    }

    void laps_come_and_go_with_their_strips() {
        source.by_session["7"] = {clip.toStdString(), 0.0};
        source.by_session["8"] = {clip.toStdString(), -0.02};
        auto g = make_gauge();
        QVERIFY(g->empty());
        const SourceRef a(1, 7), b(2, 8), none(3, 9);
        g->add_results(VG_NAMES, vg_lap(a, 0.05, 5));
        QCOMPARE(g->element_of(a)->lap_color().alpha(), 0);
        g->add_results(VG_NAMES, vg_lap(b, 0.05, 5));
        QCOMPARE(g->element_of(a)->lap_color(), uix::to_qcolor(colors.get_color(a)));
        QCOMPARE(g->element_of(b)->lap_color(), uix::to_qcolor(colors.get_color(b)));
        QCOMPARE(g->element_of(b)->video_time_offset(), -0.02);
        // Side by side, each half the gauge.
        QCOMPARE(g->element_of(b)->x(), 320.0);
        QCOMPARE(g->element_of(b)->width(), 320.0);
        // A session without video gets no element.
        g->add_results(VG_NAMES, vg_lap(none, 0.05, 5));
        QVERIFY(!g->element_of(none));
        QCOMPARE(g->selected_laps().size(), size_t(3));

        QVERIFY(wait_ready(g->element_of(b)));
        playback.clear();
        QPointer<VideoGaugeElement> gone = g->element_of(b);
        g->remove_channel("ElapsedTime", b);
        QVERIFY(!g->element_of(b));
        QVERIFY(!gone->loaded());
        QVERIFY(!gone->player());
        QCOMPARE(playback, std::vector<std::string>{"reset"});
        QCOMPARE(g->element_of(a)->lap_color().alpha(), 0);
        QCOMPARE(g->element_of(a)->width(), 640.0);
    }

    void mute_sets_every_volume() {
        source.by_session["7"] = {clip.toStdString(), 0.0};
        auto g = make_gauge();
        const SourceRef a(1, 7), b(2, 7);
        g->add_results(VG_NAMES, vg_lap(a, 0.05, 5));
        g->add_results(VG_NAMES, vg_lap(b, 0.1, 5));
        QVERIFY(wait_ready(g->element_of(a)) && wait_ready(g->element_of(b)));
        QCOMPARE(g->element_of(a)->volume(), 1.0);
        auto buttons = g->create_option_buttons();
        QCOMPARE(buttons.size(), size_t(1));
        QCOMPARE(buttons[0].icon, QStringLiteral("volume-high"));
        QSignalSpy changed(g.get(), &BaseGauge::option_buttons_changed);
        buttons[0].on_press();
        QVERIFY(g->mute());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(g->create_option_buttons()[0].icon, QStringLiteral("volume-xmark"));
        for (VideoGaugeElement* e : g->elements()) QCOMPARE(e->volume(), 0.0);
        g->set_mute(false);
        for (VideoGaugeElement* e : g->elements()) QCOMPARE(e->volume(), 1.0);
    }

    void a_video_that_begins_after_the_lap_shows_no_video_until_it_does() {
        // The video's clock is 0.05 min behind the session's: it begins 3 s into the lap.
        source.by_session["7"] = {clip.toStdString(), -0.1};
        auto g = make_gauge();
        const SourceRef lap(1, 7);
        g->add_results(VG_NAMES, vg_lap(lap, 0.05, 10));
        VideoGaugeElement* e = g->element_of(lap);
        QVERIFY(wait_ready(e));
        QVERIFY(!e->video_available());
        g->update_data_index(lap, 4);  // 2 s
        QVERIFY(!e->video_available());
        g->update_data_index(lap, 8);  // 4 s: 1 s of video
        QVERIFY(e->video_available());
        QVERIFY(wait_position(e, 1.0));
    }

    void refused_and_broken_videos_show_why() {
        const QString broken = dir.filePath("broken.mp4");
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a video");
        f.close();
        source.by_session["1"] = {"https://videos.example.test/session1.mp4", 0.0};
        source.by_session["2"] = {broken.toStdString(), 0.0};
        auto g = make_gauge();
        g->add_results(VG_NAMES, vg_lap(SourceRef(1, 1), 0.0, 5));
        g->add_results(VG_NAMES, vg_lap(SourceRef(1, 2), 0.0, 5));
        VideoGaugeElement* refused = g->element_of(SourceRef(1, 1));
        VideoGaugeElement* bad = g->element_of(SourceRef(1, 2));
        QVERIFY(refused && bad);
        QVERIFY(refused->error_message().startsWith("Video address refused"));
        QTRY_VERIFY_WITH_TIMEOUT(bad->error_message().startsWith("Cannot open video broken.mp4"), velmor::testing::wait_ms(5000));
        for (VideoGaugeElement* e : {refused, bad}) {
            QVERIFY(!e->video_available());
            QVERIFY(!e->loaded());
        }
        g->update_data_index(SourceRef(1, 1), 3);
        g->refresh_view();
        QVERIFY(!refused->loaded());
    }

    // The dashboard camera of the live stream is entry "0" of the preference store's camera
    // addresses: a JSON object written with single quotes, which become double quotes before the
    // text is read as every stored text is (parse_json, with its depth limit); only a camera
    // device is taken, and a text that does not read is refused with a log line.
    void the_dashboard_camera_comes_from_the_preferences_data() {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("camera");
        QTest::addColumn<bool>("logged");
        const QString deep = QString("[").repeated(MAX_JSON_DEPTH + 1) + QString("]").repeated(MAX_JSON_DEPTH + 1);
        QTest::newRow("a camera, in single quotes") << true << "{'0': '/dev/video0'}" << "/dev/video0" << false;
        QTest::newRow("a camera, in double quotes") << true << R"({"0": "/dev/video2"})" << "/dev/video2" << false;
        QTest::newRow("two cameras: the first") << true << "{'1': '/dev/video1', '0': '/dev/video3'}" << "/dev/video3"
                                               << false;
        QTest::newRow("nothing stored") << false << "" << "" << false;
        QTest::newRow("no entry 0") << true << "{'1': '/dev/video1'}" << "" << false;
        QTest::newRow("not a camera") << true << "{'0': 'https://cams.example/0'}" << "" << true;
        QTest::newRow("a file, not a camera") << true << "{'0': '/data/lap.mp4'}" << "" << true;
        QTest::newRow("not JSON") << true << "{'0': '/dev/video0'" << "" << true;
        QTest::newRow("an apostrophe in the address") << true << "{'0': '/dev/video0'x'}" << "" << true;
        QTest::newRow("not an object") << true << "['/dev/video0']" << "" << true;
        QTest::newRow("entry 0 not a text") << true << "{'0': 0}" << "" << true;
        QTest::newRow("empty text") << true << "" << "" << true;
        QTest::newRow("nested past the depth limit") << true << "{'0': '/dev/video0', 'x': " + deep + "}" << "" << true;
    }
    void the_dashboard_camera_comes_from_the_preferences() {
        QFETCH(bool, stored);
        QFETCH(QString, text);
        QFETCH(QString, camera);
        QFETCH(bool, logged);
        testing::LogCapture log;
        velmor::testing::TempDir data;
        SystemSettings settings(data.path(), velmor::testing::build_base_dir());
        settings.userPrefs->wait_loaded();
        if (stored) {
            settings.userPrefs->init_pref_section("dashboard_preferences");
            settings.userPrefs->set_pref("dashboard_preferences", "camera_urls", text.toStdString());
        }
        QCOMPARE(QString::fromStdString(settings.userPrefs->get_dashboard_camera_urls()), stored ? text : "{}");
        VideoGauge g;
        GaugeContext c;
        c.settings = &settings;
        c.livestream_mode = true;
        g.set_context(c);
        QCOMPARE(QString::fromStdString(g.get_video_data("0", "", 400).url), camera);
        QCOMPARE(!testing::LogCapture::matching("VideoGauge: the dashboard camera").isEmpty(), logged);
    }

    // The live camera through the capture path, from a recorded camera: the preference names
    // "/dev/video5", the capture input is pointed at a clip for that device, and the gauge's live
    // element runs in the widget's camera mode (playing from the start, silent, reopened at the
    // capture size nearest its size).
    void the_live_camera_plays_from_the_preferences_address() {
        // The devices the capture path opened (on the players' workers).
        std::mutex opened_mutex;
        QStringList opened_devices;
        const auto opened = [&] {
            std::lock_guard lock(opened_mutex);
            return opened_devices;
        };
        uix::CameraInput fake;
        fake.format = "mp4";
        fake.map = [&, path = clip](const QString& device) {
            std::lock_guard lock(opened_mutex);
            opened_devices << device;
            return path;
        };
        uix::set_camera_input(fake);
        struct Restore {
            ~Restore() { uix::set_camera_input({}); }
        } restore;

        velmor::testing::TempDir data;
        SystemSettings settings(data.path(), velmor::testing::build_base_dir());
        settings.userPrefs->wait_loaded();
        settings.userPrefs->init_pref_section("dashboard_preferences");
        settings.userPrefs->set_pref("dashboard_preferences", "camera_urls", std::string("{'0': '/dev/video5'}"));
        VideoGauge g;
        GaugeContext c;
        c.settings = &settings;
        c.livestream_mode = true;
        c.datastore_wrapper = &source;
        g.set_context(c);
        g.setSize({600, 600});
        g.set_livestream(true);
        VideoGaugeElement* live = g.live_element();
        QVERIFY(live);
        QCOMPARE(live->source(), QStringLiteral("/dev/video5"));
        QVERIFY(live->is_livestream());
        QCOMPARE(live->state(), QStringLiteral("play"));
        QCOMPARE(g.state(), QStringLiteral("play"));
        QVERIFY(QTest::qWaitFor([&] { return live->loaded(); }, velmor::testing::wait_ms(5000)));
        QVERIFY(live->player()->state().pictures > 0);
        QVERIFY(live->video_available());
        QVERIFY(!live->audio_output());
        QCOMPARE(opened().value(0), QStringLiteral("/dev/video5"));
        // The data source is never asked for the live camera.
        QVERIFY(source.asked.empty());
        // The element fills the 600 x 600 gauge: limited by the width, the nearest capture width
        // is 640, and the camera is reopened once at 640 x 360 (by the resize update, or here).
        live->update_media_player();
        QCOMPARE(live->camera_resolution(), QSize(640, 360));
        QVERIFY(QTest::qWaitFor([&] { return live->loaded() && opened().size() == 2; }, velmor::testing::wait_ms(5000)));
        QCOMPARE(live->state(), QStringLiteral("play"));
        live->update_media_player();
        QTest::qWait(200);
        QCOMPARE(opened(), QStringList({"/dev/video5", "/dev/video5"}));
    }

    void the_camera_choice_asks_for_the_other_camera() {
        source.by_session["7"] = {clip.toStdString(), 0.0};
        auto g = make_gauge();
        auto config = std::make_shared<Json>(Json::parse(
            R"({"Gauge Type": {"gauge": "Video"}, "Settings": {"video": {"video_prefs": {"current camera": "Camera 2", "zoom_to_fill": "1"}}}})"));
        g->set_gauge_config(config);
        g->add_results(VG_NAMES, vg_lap(SourceRef(1, 7), 0.0, 5));
        VideoGaugeElement* e = g->element_of(SourceRef(1, 7));
        QCOMPARE(e->fit_mode(), QStringLiteral("cover"));
        QCOMPARE(e->current_camera(), QStringLiteral("Camera 2"));
        // The lap's element is found with camera 0, then follows the gauge's choice.
        QCOMPARE(source.asked.front(), std::string("7/0"));
        QCOMPARE(source.asked.back(), std::string("7/1"));
    }
};

VELMOR_TEST_MAIN(TestVideoGauge)
#include "tst_video_gauge.moc"
