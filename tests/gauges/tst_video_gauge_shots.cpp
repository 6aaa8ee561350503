// Pictures of the video gauge with its looks, written to VELMOR_SHOTS_DIR: two laps side by side
// on a desktop window (one lap inside its video, one whose video begins later, so "No video"),
// and one lap on a phone-sized window with a refused address beside it.
//   xvfb-run -a env VELMOR_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb build/bin/tests_gauges tst_video_gauge_shots
#include "gauges/framework/dashboard_state.h"
#include "gauges/framework/gauge_factory.h"
#include "gauges/gauges_plugins.h"
#include "gauges/video/video_gauge.h"

#include "devservice/video_clip.h"
#include "support/channel_maker.h"
#include "support/look_window.h"
#include "support/shots.h"
#include "support/test_main.h"

#include <QTemporaryDir>

using namespace velmor;
using namespace velmor::gauges;
using velmor::testing::LookWindow;

namespace {

// Answers by session alone and ignores the other two arguments; a session missing from the map
// gets a default-made VideoData, not an error.
struct ShotsVideoSource : VideoDataSource {
    std::map<std::string, VideoData> by_session;
    VideoData get_video_data(const std::string& session, const std::string&, double) override {
        const auto it = by_session.find(session);
        return it == by_session.end() ? VideoData{} : it->second;
    }
};

// Both channels hold 41 samples, 0.25 s apart and given in minutes, so the lap lasts 10 s.
// SessionTime runs ahead of ElapsedTime by session_start, which is in minutes too.
GaugeResults shots_video_lap(const SourceRef& lap, double session_start) {
    std::vector<double> elapsed, session;
    for (int i = 0; i <= 40; ++i) {
        elapsed.push_back(i * 0.25 / 60);
        session.push_back(session_start + i * 0.25 / 60);
    }
    auto channel = [&](const std::string& name, std::vector<double> v) {
        return velmor::testing::test_channel(name, lap, std::move(v));
    };
    return {{"ElapsedTime", channel("ElapsedTime", elapsed)}, {"SessionTime", channel("SessionTime", session)}};
}

}  // namespace

class TestVideoGaugeShots : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString clip;

    bool shoot(LookWindow& w, const QString& name) {
        // An unexposed window fails the shot instead of saving an empty picture; the wait after it
        // leaves the scene time to draw.
        if (!w.exposed()) return false;
        QTest::qWait(velmor::testing::wait_ms(300));
        return velmor::testing::save_shot(w.get(), velmor::testing::shots_dir(), name);
    }

private slots:
    void initTestCase() {
        // Skipping here skips the picture rows as well, and no clip is written.
        if (velmor::testing::shots_dir().isEmpty()) QSKIP("no VELMOR_SHOTS_DIR");
        clip = dir.filePath("session.mp4");
        // 300 frames at 30 a second make 10 s of video, enough for the 6 s position awaited below.
        const QString error = devservice::write_numbered_clip(clip, {640, 360, 300, 30, 30});
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void gauge_pictures_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("name");
        QTest::newRow("desktop") << QSize(1280, 720) << "video_gauge_desktop";
        QTest::newRow("phone") << QSize(390, 700) << "video_gauge_phone";
    }
    void gauge_pictures() {
        QFETCH(QSize, window);
        QFETCH(QString, name);
        auto w = LookWindow::material(window);
        DashboardColorSequence colors;
        ShotsVideoSource source;
        source.by_session["1"] = {clip.toStdString(), 0.0};
        // The offset is in minutes and is added to the session time: -0.1 puts this video's start
        // 6 s into the session. At sample 8 the session stands at 3 + 2 = 5 s, one second too
        // early.
        source.by_session["2"] = {clip.toStdString(), -0.1};
        source.by_session["3"] = {"https://videos.example.test/session3.mp4", 0.0};
        BaseGauge* g = gauge_factory_create(
            "Video", {.engine = &w->engine, .color_sequence = &colors, .datastore_wrapper = &source}, w->content());
        QVERIFY(g);
        auto* video = qobject_cast<VideoGauge*>(g);
        QVERIFY(video);
        const bool phone = window.width() < 600;
        g->setPosition({10, 10});
        g->setSize({window.width() - 20.0, phone ? 440.0 : window.height() - 20.0});
        // The second number picks the entry in by_session, so the phone row gets the web address
        // and the desktop row the late video.
        const SourceRef a(4, 1), b(5, phone ? 3 : 2);
        g->add_results({"ElapsedTime", "SessionTime"}, shots_video_lap(a, 0.05));
        g->add_results({"ElapsedTime", "SessionTime"}, shots_video_lap(b, 0.05));
        QVERIFY(QTest::qWaitFor([&] { return video->element_of(a)->initialization_completed(); }, velmor::testing::wait_ms(5000)));
        g->update_data_index(a, 12);
        g->update_data_index(b, 8);  // 2 s into the lap: before its video begins
        // Sample 12 is 3 s into the lap, and the lap starts 3 s into the session: with no offset
        // that is 6 s in the clip. The tolerance of 0.02 s is less than one frame (1/30 s), so a
        // neighbouring frame does not pass.
        QVERIFY(QTest::qWaitFor([&] { return std::abs(video->element_of(a)->position() - 6.0) < 0.02; }, velmor::testing::wait_ms(5000)));
        QVERIFY(shoot(*w, name));
    }
};

VELMOR_TEST_MAIN(TestVideoGaugeShots)
#include "tst_video_gauge_shots.moc"
