// The demo page of analog gauges: recorded laps fetched from the devservice and its live replay
// fed through one live lap to gauges showing 1 to 4 laps, in the legacy style and in a style of
// their own, with and without a colour alert. Writes the page's pictures to VELMOR_SHOTS_DIR
// (skipped without it); run under a real OpenGL platform:
//   xvfb-run -a env VELMOR_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb build/bin/tests_dashboard tst_analog_demo_page
#include "core/channels.h"
#include "dashboard/dashboard_plugins.h"
#include "dashboard/lapdata/lap_data.h"
#include "devservice/live_replay.h"
#include "gauges/analog/analog_gauge.h"
#include "gauges/analog/analog_style.h"
#include "gauges/framework/dashboard_state.h"
#include "gauges/framework/gauge_factory.h"

#include "support/fake_clock.h"
#include "support/look_window.h"
#include "support/service/service_test.h"
#include "support/shots.h"
#include "support/test_main.h"
#include <QQuickItem>
#include <memory>

using namespace velmor;
using namespace velmor::gauges;
using namespace velmor::dashboard;
using velmor::testing::FakeClock;
using velmor::testing::LookWindow;

namespace {

// The live replay's sample (channel name to value) as a live message's entries.
Json demo_live_entries(const Json& sample) {
    // Starting from an explicit array makes an empty sample give an empty list rather than a null
    // value.
    Json values = Json::array();
    for (const auto& [name, value] : sample.items()) values.push_back({{"name", name}, {"value", value}});
    // Latitude and Longitude also stay in the list as plain entries; the combined entry is added
    // only when both exist, because it reads both from the sample.
    if (sample.contains("Latitude") && sample.contains("Longitude"))
        values.push_back({{"name", "Position"}, {"latitude", sample["Latitude"]}, {"longitude", sample["Longitude"]}});
    return values;
}

// The callers vary only the element that takes the alert colour and the glow of the sweep line;
// the scale, from -135 to 135, and the other colours are the same for each styled gauge.
AnalogStyle demo_style(const std::string& alert_element, bool glow) {
    AnalogStyle s;
    s.angle_start = -135;
    s.angle_end = 135;
    s.major_ticks_value_interval = 1000;
    s.channel_value_multiplier = 1000;
    s.background_color = {0.12, 0.13, 0.15, 1};
    s.label_markers_color = {0.9, 0.9, 0.9, 1};
    s.major_ticks_color = {0.95, 0.95, 0.95, 1};
    s.minor_ticks_color = {0.6, 0.6, 0.6, 1};
    s.central_markers_color = {Rgba{1, 1, 1, 1}, Rgba{0.7, 0.7, 0.7, 1}};
    s.sweep_line_properties = {{1, 1, 1, 0.08}, {0.35, 0.7, 1, 1}, glow, 0.06, 0.02};
    s.channel_alert_element = alert_element;
    return s;
}

}  // namespace

class TestAnalogDemoPage : public QObject, public velmor::testing::ServiceTest {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the first test and cleanupTestCase once after the last, while
    // init runs before each test function, so the service is started once but prepared afresh each
    // time.
    void initTestCase() { start_service(); }
    void init() { prepare_service(); }
    void cleanupTestCase() { stop_service(); }

    void demo_page() {
        const QString dir = velmor::testing::shots_dir();
        if (dir.isEmpty()) QSKIP("VELMOR_SHOTS_DIR is not set");
        const auto catalogue = SystemChannels::get_instance();
        ChannelMetaMap meta;
        meta.insert_or_assign("RPM", catalogue->find_channel_meta("RPM"));

        // Three recorded laps over HTTP, as the lap-selection worker fetches them.
        std::vector<std::unique_ptr<LapData>> recorded;
        // The id goes into both the source reference and the URL, so id 2 is SourceRef(2, 1) read
        // from /api/v1/laps/2/data.
        for (int id = 1; id <= 3; ++id)
            recorded.push_back(LapData::fetch(meta, SourceRef(id, 1), url("/api/v1/laps/" + std::to_string(id) + "/data"),
                                              "Demo car", token_->token_text(), catalogue));
        // A lap without RPM values stops the test here, before a picture could be saved with that
        // lap missing.
        for (const auto& lap : recorded) QVERIFY(!lap->channel("RPM")->values.empty());
        LapData live(meta, SourceRef::live(1), "", catalogue);

        auto w = LookWindow::material({1280, 720});
        QVERIFY(w->get());
        DashboardColorSequence colors;
        DashboardState calm, alerting;
        alerting.set_channel_color("RPM", std::make_shared<gauges::ColorAlertAction>(Rgba{0.95, 0.2, 0.15, 1}));

        // Filled row by row, so a gauge's index is row * 4 + laps - 1: index 0 is the unstyled
        // one-lap gauge and index 7 the styled four-lap one.
        std::vector<BaseGauge*> gauges;
        const double cell = 300;
        for (int row = 0; row < 2; ++row)
            for (int laps = 1; laps <= 4; ++laps) {
                Json config{{"Gauge Type", {{"gauge", "Analog"}}}, {"Channel", {{"channel", "RPM"}}}};
                // Gauges with 2 and 4 laps get the alerting state. In the styled row that puts the
                // alert on the sweep for 2 laps and on the needle for 4, while the glow appears on
                // the 3-lap gauge, which has no alert.
                const bool alert = laps % 2 == 0;
                // The first row gets no Settings entry at all, which is what leaves it in the
                // legacy mode checked at the end.
                if (row == 1)
                    config["Settings"] = {{"visual_settings", demo_style(laps == 4 ? "needle" : "sweep", laps == 3).to_stored_json()}};
                BaseGauge* g = gauge_factory_create("Analog",
                                                    {.engine = &w->engine,
                                                     .catalogue = catalogue,
                                                     .dashboard_state = alert ? &alerting : &calm,
                                                     .color_sequence = &colors},
                                                    w->content());
                QVERIFY(g);
                // The last gauge, at row 1 with 4 laps, lands at x 965 and y 360 and ends at 1265
                // by 660, inside the 1280 by 720 window.
                g->setPosition({20 + (laps - 1) * (cell + 15), 20 + row * (cell + 40)});
                g->setSize({cell, cell});
                g->set_gauge_config(make_gauge_config(config));
                // The live lap first, then the recorded ones.
                g->add_results({"RPM"}, {{"RPM", live.channel("RPM")}});
                // Adds laps - 1 recorded laps: none for a one-lap gauge, all three for a four-lap
                // one.
                for (int k = 0; k + 1 < laps; ++k) g->add_results({"RPM"}, {{"RPM", recorded[size_t(k)]->channel("RPM")}});
                gauges.push_back(g);
            }

        // The devservice's live replay, one message at a time through the one live lap.
        FakeClock clock;
        dev::LapReplay replay(dev::demo_recorded_lap(), &clock);
        int samples = 0;
        // Each message is appended to the live lap once, before the loop, and then every gauge is
        // told of that same result; appending inside the loop would add the sample eight times.
        replay.on_sample = [&](const Json& sample) {
            const LapData::Appended a = live.append_lapdata(demo_live_entries(sample));
            ++samples;
            for (BaseGauge* g : gauges) {
                g->update_data(live.source_ref(), 1, a.dropped);
                // The index of the last sample is one less than the length, so a length of 1 gives
                // 0; the signed cast comes first so that a length of 0 gives -1 instead of
                // wrapping.
                const long long newest = (long long)a.longest - 1;
                g->update_data_index(live.source_ref(), newest);
                // Recorded laps are moved to the live lap's index, so that the laps are compared
                // at the same sample position. Gauges are told of all three, even those that were
                // given fewer.
                for (const auto& lap : recorded) g->update_data_index(lap->source_ref(), newest);
            }
        };
        replay.start();
        // The samples arrive while the fake clock is moved on, with no real waiting, so the count
        // can be checked straight afterwards.
        clock.advance(23.0);
        replay.stop();
        QVERIFY(samples > 100);

        QVERIFY(w->exposed());
        // Runs the event loop for a moment so that the last updates can be drawn before the window
        // is captured.
        QTest::qWait(100);
        QVERIFY(velmor::testing::save_shot(w->get(), dir, "analog_demo_page"));
        auto* one = qobject_cast<AnalogGauge*>(gauges[0]);
        QVERIFY(one && one->legacy_mode());
        // Still one lap, although this gauge was also sent index updates for the three recorded
        // laps.
        QCOMPARE(one->laps_count(), 1);
        QCOMPARE(qobject_cast<AnalogGauge*>(gauges[7])->laps_count(), 4);
    }
};

VELMOR_TEST_MAIN(TestAnalogDemoPage)
#include "tst_analog_demo_page.moc"
