// The line chart driven as its host drives it: series read the lap store's own samples (or a
// cleaned copy when they cannot be drawn as they stand); the cursor reports every lap's sample
// and takes the host's moves; colours by lap count; the window, the wheel and a drag; live
// samples appended to the kept geometry, several of them one update; the x axis toggle and its
// fallback; channels leaving.
#include "gauges/charts/line_chart_gauge.h"

#include "chart_test_kit.h"
#include "support/fake_clock.h"
#include "uix/color/qt_color.h"
#include "support/log_capture.h"
#include "support/qtest_lean.h"
#include "support/test_main.h"

#include <QSignalSpy>
#include <cmath>

using namespace velmor;
using namespace velmor::gauges;
using velmor::testing::ChartFrames;
using velmor::testing::ChartLap;
using velmor::testing::chart_feed;
using velmor::testing::chart_lap;

namespace {

// A chart of 400 x 200 over a colour allocator, recording its cursor reports.
struct LineChartRig {
    velmor::testing::FakeClock clock;
    DashboardColorSequence colors;
    LineChartGauge gauge;
    std::vector<std::vector<MarkerEvent>> reports;

    explicit LineChartRig(const Json& settings = Json::object()) {
        GaugeContext c;
        c.color_sequence = &colors;
        c.data_index_callback = [this](BaseGauge*, const std::vector<MarkerEvent>& m) { reports.push_back(m); };
        gauge.set_context(c);
        gauge.setSize({400, 200});
        Json config = {{"Gauge Type", {{"gauge", "Line Chart"}}}, {"Channel", {{"channel", {"Speed"}}}}};
        if (!settings.empty()) config["Settings"] = {{"visual_settings", settings}};
        gauge.set_gauge_config(make_gauge_config(config));
    }
    QString value_of(int row) { return gauge.marker_rows()->rows().at(size_t(row)).value.trimmed(); }
};

// 1 minute at 0.01 min spacing, 2 km/min; Speed = 100 + i.
ChartLap lc_lap(long long number, size_t n = 101) {
    return chart_lap(SourceRef(number, 7), n, 0.01, 2.0, {"Speed"}, [](size_t i) { return 100.0 + double(i); });
}

}  // namespace

class TestLineChartGauge : public QObject {
    Q_OBJECT
private slots:
    void series_read_the_shared_samples() {
        LineChartRig rig;
        const ChartLap lap = lc_lap(1);
        chart_feed(rig.gauge, lap);
        QCOMPARE(rig.gauge.channel_plots().size(), size_t(1));  // time and distance are not drawn
        const ChannelPlot& p = rig.gauge.channel_plots().front();
        QVERIFY(p.plain);
        QCOMPARE(p.plot->samples().y.get(), &lap.channel("Speed")->values);
        QCOMPARE(p.plot->samples().x.get(), &lap.channel("ElapsedTime")->values);
        // Its own range: the channel's.
        QCOMPARE(p.plot->ymin(), 0.0);
        QCOMPARE(p.plot->ymax(), 300.0);
        // The window: 0 to the lap's end; time has one grid line, at the left edge.
        QCOMPARE(rig.gauge.x_window(), (XWindow{0, 1.0, 1.0}));
        QCOMPARE(rig.gauge.graph()->grid_x(), std::vector<double>{0.0});

        // Time that goes back: the chart draws a copy without that sample; the lap keeps its own.
        LineChartRig again;
        ChartLap glitch = lc_lap(2, 5);
        glitch.channel("ElapsedTime")->values.assign(std::vector<double>{0.0, 0.1, 0.2, 0.15, 0.3});
        chart_feed(again.gauge, glitch);
        const ChannelPlot& q = again.gauge.channel_plots().front();
        QVERIFY(!q.plain);
        QCOMPARE(q.plot->samples().x->size(), size_t(4));
        QCOMPARE((*q.plot->samples().y)[3], 104.0);
        QCOMPARE(glitch.channel("ElapsedTime")->values[3], 0.15);

        // A channel with 3 samples against 6 times: drawn at times 0, 2 and 4, then the warning.
        LineChartRig half;
        ChartLap slow = lc_lap(3, 6);
        slow.channel("Speed")->values.assign(std::vector<double>{10, 20, 30});
        velmor::testing::LogCapture log;
        chart_feed(half.gauge, slow);
        const ChannelPlot& h = half.gauge.channel_plots().front();
        QCOMPARE(h.plot->samples().x->size(), size_t(3));
        QCOMPARE((*h.plot->samples().x)[2], 0.04);
        QCOMPARE(log.matching("LineChartGauge: sample index exceeds available values: 3 3").size(), 1);
    }

    // The cursor under the pointer reports the sample after it in every lap, none beyond a
    // lap's end, and the box shows the values there.
    void cursor_reports_every_lap() {
        LineChartRig rig;
        chart_feed(rig.gauge, lc_lap(1));
        chart_feed(rig.gauge, lc_lap(2, 51));  // half as long
        rig.gauge.pointer_at({110, 50});  // 0.275 min
        QCOMPARE(rig.reports.size(), size_t(1));
        const auto& m = rig.reports.back();
        QCOMPARE(m.size(), size_t(2));
        QCOMPARE(m[0].sourceref, SourceRef(1, 7));
        QCOMPARE(m[0].data_index.value_or(-1), 28LL);
        QCOMPARE(m[1].data_index.value_or(-1), 28LL);
        QCOMPARE(rig.value_of(0), QString("128.0"));
        QCOMPARE(rig.gauge.x_value_text(), QString("0:16.50"));
        QVERIFY(rig.gauge.box_visible());
        QVERIFY(rig.gauge.right_side());
        rig.gauge.pointer_at({310, 50});  // 0.775 min: past the short lap
        QCOMPARE(rig.reports.back()[0].data_index.value_or(-1), 78LL);
        QVERIFY(!rig.reports.back()[1].data_index);
        QCOMPARE(rig.value_of(1), QString("----.--"));
        QVERIFY(!rig.gauge.right_side());
        // Outside the gauge nothing moves.
        rig.gauge.pointer_at({500, 50});
        QCOMPARE(rig.reports.size(), size_t(2));
    }

    void host_moves_the_cursor_data() {
        QTest::addColumn<long long>("lap");
        QTest::addColumn<long long>("index");
        QTest::addColumn<double>("cursor");  // NaN: unmoved
        QTest::newRow("a sample") << 1LL << 40LL << 0.4;
        QTest::newRow("the last sample") << 1LL << 100LL << 1.0;
        QTest::newRow("past the end") << 1LL << 101LL << double(NAN);
        QTest::newRow("a lap it does not show") << 3LL << 5LL << double(NAN);
    }
    void host_moves_the_cursor() {
        QFETCH(long long, lap);
        QFETCH(long long, index);
        QFETCH(double, cursor);
        LineChartRig rig;
        chart_feed(rig.gauge, lc_lap(1));
        rig.gauge.lap_event({.kind = LapEventKind::index_moved, .lap = SourceRef(lap, 7), .index = index});
        if (std::isnan(cursor)) {
            QVERIFY(std::isnan(rig.gauge.cursor_x()));
        } else {
            QVERIFY(std::abs(rig.gauge.cursor_x() - cursor) < 1e-9);
            QCOMPARE(rig.value_of(0), QString::number(100 + index) + ".0");
            QVERIFY(std::abs(rig.gauge.graph()->marker_x() - cursor) < 1e-9);
        }
        QVERIFY(rig.reports.empty());  // a move from outside is not reported back
    }

    // One lap: every channel in its own colour; a second lap: each lap in its lap colour.
    void colours_by_lap_count() {
        LineChartRig rig;
        chart_feed(rig.gauge, lc_lap(1));
        const Rgba channel_colour = rig.colors.get_color("Speed");
        QCOMPARE(rig.gauge.channel_plots()[0].plot->color(), channel_colour);
        chart_feed(rig.gauge, lc_lap(2));
        QCOMPARE(rig.gauge.channel_plots()[0].plot->color(), rig.colors.get_color(SourceRef(1, 7)));
        QCOMPARE(rig.gauge.channel_plots()[1].plot->color(), rig.colors.get_color(SourceRef(2, 7)));
        QVERIFY(!(rig.gauge.channel_plots()[0].plot->color() == rig.gauge.channel_plots()[1].plot->color()));
        QCOMPARE(rig.gauge.marker_rows()->rows()[1].color, uix::to_qcolor(rig.colors.get_color(SourceRef(2, 7))));
        // The second lap leaving turns the first back to its channel's colour.
        rig.gauge.lap_event({.kind = LapEventKind::channel_removed, .lap = SourceRef(2, 7), .channel = "Speed"});
        rig.gauge.lap_event({.kind = LapEventKind::channel_removed, .lap = SourceRef(2, 7), .channel = "ElapsedTime"});
        QCOMPARE(rig.gauge.channel_plots().size(), size_t(1));
        QCOMPARE(rig.gauge.marker_rows()->rowCount(), 1);
        QCOMPARE(rig.gauge.marker_events().size(), size_t(1));
        QCOMPARE(rig.gauge.channel_plots()[0].plot->color(), channel_colour);
    }

    // The wheel narrows the window around the pointer, a drag pans it inside the extent, and the
    // graph shows the new window with its kept columns.
    void zoom_and_pan() {
        LineChartRig rig;
        chart_feed(rig.gauge, lc_lap(1));
        ChartFrames frames(rig.gauge.graph());
        frames.frame();
        rig.gauge.wheel_notch(100, true);  // f = 0.25
        const XWindow z = rig.gauge.x_window();
        QVERIFY(std::abs(z.left - 0.01 / 0.75) < 1e-12 && std::abs(z.right - (1 - 0.01 / 0.25)) < 1e-12);
        QCOMPARE(rig.gauge.graph()->xmin(), z.left);
        for (int i = 0; i < 20; ++i) rig.gauge.wheel_notch(200, true);
        const XWindow narrow = rig.gauge.x_window();
        QVERIFY(std::abs(narrow.left - (z.left + 0.4)) < 1e-9 && std::abs(narrow.right - (z.right - 0.4)) < 1e-9);
        frames.frame();
        // Dragging left by a tenth of the plot shows later data: a tenth of the window.
        rig.gauge.drag_to(200, true);
        rig.gauge.drag_to(200 - 39.8, false);
        const XWindow panned = rig.gauge.x_window();
        QVERIFY(std::abs(panned.left - (narrow.left + narrow.width() / 10)) < 1e-9);
        uix::PlotNode* node = frames.frame();
        // Only the columns that came into view were decimated.
        long long decimated = 0;
        for (const auto& [a, b] : node->series_node(0)->last_runs()) decimated += b - a + 1;
        QVERIFY2(decimated > 0 && decimated < 60, qPrintable(QString::number(decimated)));
        // Past the end: the window stays.
        rig.gauge.drag_to(0, true);
        rig.gauge.drag_to(-4000, false);
        QCOMPARE(rig.gauge.x_window(), panned);
    }

    // A live lap: each sample appends to the series the chart already has; several samples
    // before a frame are one update of the end columns; the window widens once the lap passes
    // the suggested length; a user's zoom stays.
    void live_samples_append() {
        LineChartRig rig;
        rig.gauge.toggle_mode();
        QCOMPARE(rig.gauge.mode(), LineChartMode::DISTANCE);
        ChartLap live = chart_lap(SourceRef::live(7), 100, 0.01, 2.0, {"Speed"}, [](size_t i) { return double(i); });
        for (const auto& [n, d] : live.results) d->env = {{"track_length", 5.0}};
        chart_feed(rig.gauge, live);
        live.append(0.995, 1.99, 50.0, 101);
        rig.gauge.lap_event({.kind = LapEventKind::data_appended, .lap = live.ref, .appended = 1});
        // The suggestion: 0 .. 5 km while the lap is shorter.
        QCOMPARE(rig.gauge.x_window().right, 5.0);
        ChartFrames frames(rig.gauge.graph());
        uix::PlotNode* node = frames.frame();
        const LinePlot* plot = rig.gauge.channel_plots()[0].plot;
        const auto* shared = plot->samples().y.get();
        const int before = node->series_node(0)->updates_with_work();
        for (int i = 0; i < 3; ++i) {
            const size_t dropped = live.append(1.0 + 0.01 * i, 2.0 + 0.02 * i, 50.0, 101);
            QCOMPARE(dropped, size_t(1));
            rig.gauge.lap_event({.kind = LapEventKind::data_appended, .lap = live.ref, .appended = 1, .dropped = dropped});
        }
        node = frames.frame();
        QCOMPARE(node->series_node(0)->updates_with_work(), before + 1);
        long long decimated = 0;
        for (const auto& [a, b] : node->series_node(0)->last_runs()) decimated += b - a + 1;
        QVERIFY2(decimated < 20, qPrintable(QString::number(decimated)));
        QCOMPARE(rig.gauge.channel_plots()[0].plot->samples().y.get(), shared);  // never rebuilt
        QCOMPARE(rig.gauge.x_window().right, 5.0);
        // Past 5 km the window follows the lap, a tenth ahead of it, so that the next samples
        // draw into the same columns.
        live.append(1.1, 5.5, 1.0, 101);
        rig.gauge.lap_event({.kind = LapEventKind::data_appended, .lap = live.ref, .appended = 1, .dropped = 1});
        QCOMPARE(rig.gauge.x_window().right, 6.0);
        live.append(1.11, 5.52, 1.0, 101);
        rig.gauge.lap_event({.kind = LapEventKind::data_appended, .lap = live.ref, .appended = 1, .dropped = 1});
        QCOMPARE(rig.gauge.x_window().right, 6.0);
        // Zoomed in, a live sample keeps the window and widens the extent.
        rig.gauge.wheel_notch(200, true);
        const XWindow zoomed = rig.gauge.x_window();
        live.append(1.2, 6.3, 1.0, 101);
        rig.gauge.lap_event({.kind = LapEventKind::data_appended, .lap = live.ref, .appended = 1, .dropped = 1});
        QCOMPARE(rig.gauge.x_window().left, zoomed.left);
        QCOMPARE(rig.gauge.x_window().right, zoomed.right);
        QCOMPARE(rig.gauge.x_window().max_x, 6.3);
        // A restarted live lap empties its line.
        for (const auto& [n, d] : live.results) d->values.clear();
        rig.gauge.lap_event({.kind = LapEventKind::data_cleared, .lap = live.ref});
        QCOMPARE(rig.gauge.channel_plots()[0].plot->samples().size(), size_t(0));
    }

    // A live lap whose x is not drawable as it stands (its distance went back once, its first
    // distance is missing) keeps a cleaned copy and appends to it: the same line as a copy made
    // afresh, without a new copy or a full redraw per sample.
    void live_lap_that_goes_back_follows_its_cleaned_copy_data() {
        QTest::addColumn<bool>("missing_first");
        QTest::newRow("the distance goes back once") << false;
        QTest::newRow("the first distance is missing") << true;
    }
    void live_lap_that_goes_back_follows_its_cleaned_copy() {
        QFETCH(bool, missing_first);
        LineChartRig rig;
        rig.gauge.toggle_mode();  // by distance
        ChartLap live = chart_lap(SourceRef::live(7), 100, 0.01, 2.0, {"Speed"}, [](size_t i) { return double(i); });
        for (const auto& [n, d] : live.results) d->env = {{"track_length", 5.0}};
        if (missing_first) live.channel("Distance")->values[0] = NAN;
        chart_feed(rig.gauge, live);
        // Back to 1.5 km after 1.98 km: left out, and the line is a copy from here on.
        live.append(0.995, 1.5, -1.0, 101);
        rig.gauge.lap_event({.kind = LapEventKind::data_appended, .lap = live.ref, .appended = 1});
        ChartFrames frames(rig.gauge.graph());
        uix::PlotNode* node = frames.frame();
        const LinePlot* plot = rig.gauge.channel_plots()[0].plot;
        const auto* xs = plot->samples().x.get();
        const auto* ys = plot->samples().y.get();
        QVERIFY(ys != &live.channel("Speed")->values);
        const int before = node->series_node(0)->updates_with_work();
        for (int i = 0; i < 6; ++i) {
            // The window of 101 samples slides; the fourth goes back again and is left out.
            const double distance = i == 3 ? 1.0 : 2.0 + 0.02 * i;
            const size_t dropped = live.append(1.0 + 0.01 * i, distance, 200.0 + i, 101);
            QCOMPARE(dropped, size_t(1));
            rig.gauge.lap_event({.kind = LapEventKind::data_appended, .lap = live.ref, .appended = 1, .dropped = dropped});
        }
        node = frames.frame();
        QCOMPARE(node->series_node(0)->updates_with_work(), before + 1);
        QCOMPARE(plot->samples().x.get(), xs);  // never copied again
        QCOMPARE(plot->samples().y.get(), ys);
        const BuiltSeries fresh = build_series(live.channel("Distance")->values, live.channel("Speed")->values);
        QCOMPARE(plot->samples().size(), fresh.x.size());
        for (size_t i = 0; i < fresh.x.size(); ++i) {
            QCOMPARE(plot->samples().x_at(i), fresh.x[i]);
            QCOMPARE(plot->samples().y_at(i), fresh.y[i]);
        }
        // The cursor reports the samples' own indices in the slid window.
        const XWindow w = rig.gauge.x_window();
        rig.reports.clear();
        rig.gauge.pointer_at({400.0 * (2.05 - w.left) / w.width(), 50});
        QVERIFY(!rig.reports.empty());
        const auto after = std::upper_bound(fresh.x.begin(), fresh.x.end(), 2.05);
        QVERIFY(after != fresh.x.end());
        QCOMPARE(rig.reports.back().front().data_index.value_or(-1), fresh.index[size_t(after - fresh.x.begin())]);
    }

    // Every chart starts by time, also from a stored configuration that names another axis
    // (the axis is not stored). The toggle asks the host to reload in the other mode; a lap
    // without distance warns once right after the user chose distance, then switches the chart
    // back to time.
    void x_axis_toggle_and_fallback() {
        LineChartRig stored(Json{{"x_axis", "distance"}});
        QCOMPARE(stored.gauge.mode(), LineChartMode::TIME);
        ChartLap no_distance = lc_lap(1);
        no_distance.results.erase(no_distance.results.begin() + 1);
        chart_feed(stored.gauge, no_distance);
        QCOMPARE(stored.gauge.channel_plots().size(), size_t(1));  // drawn against time

        // A live lap with no samples yet leaves a distance chart as it is.
        LineChartRig live_rig;
        live_rig.gauge.toggle_mode();
        ChartLap empty = chart_lap(SourceRef::live(7), 0, 0.01, 2.0, {"Speed"}, [](size_t) { return 0.0; });
        chart_feed(live_rig.gauge, empty);
        QCOMPARE(live_rig.gauge.mode(), LineChartMode::DISTANCE);

        LineChartRig user;
        QSignalSpy reload(&user.gauge, &BaseGauge::on_reload_data);
        user.gauge.toggle_mode();
        QCOMPARE(reload.count(), 1);
        QCOMPARE(user.gauge.mode(), LineChartMode::DISTANCE);
        QCOMPARE(user.gauge.mode_icon(), QString("right-long"));
        chart_feed(user.gauge, no_distance);
        QCOMPARE(user.gauge.mode(), LineChartMode::DISTANCE);  // warned once, kept
        QVERIFY(user.gauge.channel_plots().empty());
        chart_feed(user.gauge, no_distance);
        QCOMPARE(user.gauge.mode(), LineChartMode::TIME);
    }
};

VELMOR_TEST_MAIN(TestLineChartGauge)
#include "tst_line_chart_gauge.moc"
