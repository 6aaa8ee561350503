// The heat chart and its legend: the legend's colour mapping (ends, outside the range, a
// reversed range, what cannot be computed); a band's picture (stride, columns, the gap of a lap
// that starts late, black past a short lap's end); the host's cursor finding every index's drawn
// sample however long the lap; the bands of the configured channels and laps in order; the
// toggle; no zoom; a live sample rewriting only the columns it changed.
#include "gauges/charts/heat_chart_gauge.h"
#include "gauges/charts/heat_legend.h"

#include "chart_test_kit.h"
#include "support/fake_clock.h"
#include "support/look_window.h"
#include "support/qtest_lean.h"
#include "support/test_main.h"

#include <QSGNode>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWheelEvent>
#include <cmath>

using namespace velmor;
using namespace velmor::gauges;
using velmor::testing::ChartLap;
using velmor::testing::chart_feed;
using velmor::testing::chart_lap;
using velmor::testing::Shown;

namespace {

using Bytes = std::array<int, 3>;

struct HeatRig {
    velmor::testing::FakeClock clock;
    DashboardColorSequence colors;
    std::unique_ptr<velmor::testing::LookWindow> window;
    std::unique_ptr<HeatChartGauge> bare;
    HeatChartGauge& gauge;
    std::vector<std::vector<MarkerEvent>> reports;

    explicit HeatRig(std::vector<std::string> channels = {"Speed"}, const Json& settings = Json::object(),
                     Shown shown = Shown::bare)
        : window(shown == Shown::in_a_window ? std::make_unique<velmor::testing::LookWindow>(QSize{400, 260}) : nullptr),
          bare(window ? nullptr : std::make_unique<HeatChartGauge>()),
          gauge(window ? *window->add<HeatChartGauge>(QStringLiteral("Velmor.Gauges"), QStringLiteral("HeatChartGauge"))
                       : *bare) {
        GaugeContext c;
        c.color_sequence = &colors;
        c.data_index_callback = [this](BaseGauge*, const std::vector<MarkerEvent>& m) { reports.push_back(m); };
        gauge.set_context(c);
        gauge.setSize({400, 200});
        Json config = {{"Gauge Type", {{"gauge", "Heat Chart"}}}, {"Channel", {{"channel", channels}}}};
        if (!settings.empty()) config["Settings"] = {{"visual_settings", settings}};
        gauge.set_gauge_config(make_gauge_config(config));
    }
    void feed(const ChartLap& lap) {
        chart_feed(gauge, lap);
        clock.advance(0.3);  // the folded refresh
    }
};

// n samples 0.01 min apart at 2 km/min; channels from 0 to 300 with values f(i).
template <typename F>
ChartLap hc_lap(long long number, size_t n, std::vector<std::string> channels, F f) {
    return chart_lap(SourceRef(number, 7), n, 0.01, 2.0, channels, f);
}

SampleBuffer<double> hc_buffer(std::vector<double> v) {
    SampleBuffer<double> b;
    b.assign(std::move(v));
    return b;
}

}  // namespace

class TestHeatChartGauge : public QObject {
    Q_OBJECT
private slots:
    void legend_colour_mapping_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<Bytes>("bytes");
        QTest::newRow("the minimum") << 0.0 << 0.0 << 100.0 << Bytes{0, 0, 255};
        QTest::newRow("the middle") << 50.0 << 0.0 << 100.0 << Bytes{127, 255, 0};
        QTest::newRow("the maximum") << 100.0 << 0.0 << 100.0 << Bytes{255, 0, 0};
        QTest::newRow("below the range") << -40.0 << 0.0 << 100.0 << Bytes{0, 0, 255};
        QTest::newRow("above the range") << 1e9 << 0.0 << 100.0 << Bytes{255, 0, 0};
        QTest::newRow("a third: green") << 10.0 << 0.0 << 30.0 << Bytes{0, 255, 0};
        QTest::newRow("reversed: its minimum") << 100.0 << 100.0 << 0.0 << Bytes{0, 0, 255};
        QTest::newRow("reversed: its maximum") << 0.0 << 100.0 << 0.0 << Bytes{255, 0, 0};
        QTest::newRow("reversed: beyond its maximum") << -5.0 << 100.0 << 0.0 << Bytes{255, 0, 0};
        QTest::newRow("reversed: the middle") << 50.0 << 100.0 << 0.0 << Bytes{127, 255, 0};
        QTest::newRow("an equal minimum and maximum") << 7.0 << 7.0 << 7.0 << Bytes{0, 0, 255};
        QTest::newRow("a missing sample") << double(NAN) << 0.0 << 100.0 << Bytes{0, 0, 255};
        QTest::newRow("an infinite range") << 5.0 << -double(INFINITY) << 100.0 << Bytes{0, 0, 255};
    }
    void legend_colour_mapping() {
        QFETCH(double, value);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(Bytes, bytes);
        QCOMPARE(HeatLegend::bytes_of(value, min, max), bytes);
        const Rgba c = HeatLegend::color_of(value, min, max);
        QCOMPARE(Bytes({int(c[0] * 255), int(c[1] * 255), int(c[2] * 255)}), bytes);
        QCOMPARE(c[3], 1.0);
    }

    void legend_texts() {
        HeatLegend legend;
        legend.set_min_value(0);
        legend.set_max_value(12.5);
        QCOMPARE(legend.max_text(), QString("12.5"));
        QCOMPARE(legend.min_text(), QString("0"));
        legend.set_max_value(12.0);
        QCOMPARE(legend.max_text(), QString("12"));
        // On its own range.
        legend.set_max_value(100);
        QCOMPARE(legend.color_of(100.0), (Rgba{1, 0, 0, 1}));
        // The strip: blue at the bottom, red at the top.
        QCOMPARE(HeatLegend::strip_color(0.0), QColor::fromRgbF(0, 0, 1, 1));
        const QColor top = HeatLegend::strip_color(99.0 / 100);
        QVERIFY(top.red() == 255 && top.green() <= 8 && top.blue() == 0);
    }

    // A band's picture: every stride-th sample, its colour over the x from the previous sample
    // to its own, black past its end on a longer scale, a gap before a late start.
    void band_picture() {
        // 5000 samples: stride 2.
        std::vector<double> x(5000), v(5000);
        for (size_t i = 0; i < x.size(); ++i) x[i] = double(i), v[i] = i < 2500 ? 0 : 100;
        const HeatBandPicture p = build_heat_band(hc_buffer(x), hc_buffer(v), 0, 100, 1.0, 0);
        QCOMPARE(p.stride, 2);
        QCOMPARE(p.xs.size(), size_t(2500));
        QCOMPARE(p.indexes[1], 2LL);
        QCOMPARE(p.columns.size(), size_t(2000));
        QCOMPARE(p.columns.front(), (HeatRgb{0, 0, 255}));
        QCOMPARE(p.columns.back(), (HeatRgb{255, 0, 0}));
        QCOMPARE(p.columns[999], (HeatRgb{0, 0, 255}));
        QCOMPARE(p.columns[1001], (HeatRgb{255, 0, 0}));

        // A lap from x = 10 to 50 on a scale to 100: the picture starts a tenth in and spans the
        // remaining 90, black past 50 (four ninths of it).
        const HeatBandPicture late = build_heat_band(hc_buffer({10, 20, 30, 40, 50}), hc_buffer({50, 50, 50, 50, 50}), 0,
                                                     100, 1.0, 100);
        QCOMPARE(late.lead, 0.1);
        QCOMPARE(late.overall_max_x, 100.0);
        QCOMPARE(late.min_x_value, 10.0);
        const size_t n = late.columns.size();
        QVERIFY2(n >= 1999 && n <= 2000, qPrintable(QString::number(n)));
        QCOMPARE(late.columns[n / 4], (HeatRgb{127, 255, 0}));
        QCOMPARE(late.columns[n - 1], (HeatRgb{0, 0, 0}));
        QCOMPARE(late.columns[n * 44 / 100], (HeatRgb{127, 255, 0}));
        QCOMPARE(late.columns[n * 45 / 100], (HeatRgb{0, 0, 0}));

        // A lap that spans no x draws nothing.
        QVERIFY(build_heat_band(hc_buffer({0}), hc_buffer({1}), 0, 100, 0, 0).columns.empty());
        QVERIFY(build_heat_band(hc_buffer({}), hc_buffer({}), 0, 100, 1.0, 0).columns.empty());
    }

    // The host's cursor: an index between drawn samples, or past them, takes the x of the drawn
    // one before it up to 10 back, or however far back the stride puts it (a long lap's stride is
    // above 10).
    void host_index_finds_its_sample_data() {
        QTest::addColumn<int>("samples");
        QTest::addColumn<long long>("index");
        QTest::addColumn<double>("x");  // NaN: none
        QTest::newRow("stride 1") << 100 << 7LL << 7.0;
        QTest::newRow("stride 1, 10 past the drawn ones") << 100 << 109LL << 99.0;
        QTest::newRow("stride 1, 11 past the drawn ones") << 100 << 110LL << double(NAN);
        QTest::newRow("stride 3, between") << 6000 << 7LL << 6.0;
        QTest::newRow("stride 3, on a drawn one") << 6000 << 9LL << 9.0;
        QTest::newRow("stride 3, 10 past the drawn ones") << 6000 << 6007LL << 5997.0;
        QTest::newRow("stride 3, 11 past the drawn ones") << 6000 << 6008LL << double(NAN);
        QTest::newRow("stride 25, 24 back") << 50000 << 49LL << 25.0;
        QTest::newRow("stride 25, the last index") << 50000 << 49999LL << 49975.0;
        QTest::newRow("stride 25, a stride past the drawn ones") << 50000 << 50000LL << 49975.0;
        QTest::newRow("stride 25, beyond a stride past") << 50000 << 50001LL << double(NAN);
        QTest::newRow("negative") << 6000 << -1LL << double(NAN);
    }
    void host_index_finds_its_sample() {
        QFETCH(int, samples);
        QFETCH(long long, index);
        QFETCH(double, x);
        std::vector<double> xs(size_t(samples), 0), vs(size_t(samples), 1);
        for (size_t i = 0; i < xs.size(); ++i) xs[i] = double(i);
        const HeatBandPicture p = build_heat_band(hc_buffer(xs), hc_buffer(vs), 0, 100, 1.0, 0);
        const std::optional<double> got = p.x_at(index);
        if (std::isnan(x)) QVERIFY(!got);
        else QCOMPARE(got.value_or(-1), x);
    }

    // The same through the gauge: a lap of 30000 samples (stride 15) follows every host move.
    void host_moves_the_cursor_on_a_long_lap() {
        HeatRig rig;
        rig.feed(hc_lap(1, 30000, {"Speed"}, [](size_t i) { return double(i % 300); }));
        QCOMPARE(rig.gauge.bands().size(), size_t(1));
        QCOMPARE(rig.gauge.bands()[0]->picture().stride, 15);
        for (const long long index : {0LL, 14LL, 29LL, 12345LL, 29999LL}) {
            rig.gauge.lap_event({.kind = LapEventKind::index_moved, .lap = SourceRef(1, 7), .index = index});
            const double expected = double(index - index % 15) * 0.01;
            QVERIFY2(std::abs(rig.gauge.cursor_x() - expected) < 1e-9, qPrintable(QString::number(index)));
            QCOMPARE(rig.gauge.marker_rows()->rows()[0].value.trimmed(), QString::number(index % 300) + ".0");
        }
        QVERIFY(rig.reports.empty());  // not reported back
    }

    // Two channels and two laps give four bands, channel by channel, each lap in its order;
    // the user's cursor reports every band's sample after it.
    void bands_in_order_and_the_cursor() {
        HeatRig rig({"Speed", "RPM"});
        const auto f = [](size_t i) { return double(i); };
        rig.feed(hc_lap(1, 101, {"Speed", "RPM"}, f));
        rig.feed(hc_lap(2, 51, {"Speed", "RPM"}, f));
        const auto& b = rig.gauge.bands();
        QCOMPARE(b.size(), size_t(4));
        QCOMPARE(rig.gauge.band_names(), (QStringList{"Speed", "Speed", "RPM", "RPM"}));
        QCOMPARE(b[0]->value_channel_data->source, SourceRef(1, 7));
        QCOMPARE(b[1]->value_channel_data->source, SourceRef(2, 7));
        QCOMPARE(b[2]->channel, std::string("RPM"));
        QCOMPARE(b[3]->value_channel_data->source, SourceRef(2, 7));
        // Stacked from the top, equal heights; the shared scale is the longest lap.
        QCOMPARE(b[3]->y(), 150.0);
        QCOMPARE(b[3]->height(), 50.0);
        QCOMPARE(rig.gauge.max_x(), 1.0);
        QCOMPARE(b[1]->picture().overall_max_x, 1.0);
        // The cursor at 0.275 min: index 28 in both laps; at 0.775 none in the short lap.
        rig.gauge.pointer_at({110, 20});
        QCOMPARE(rig.reports.size(), size_t(1));
        QCOMPARE(rig.reports.back().size(), size_t(4));
        QCOMPARE(rig.reports.back()[1].data_index.value_or(-1), 28LL);
        rig.gauge.pointer_at({310, 20});
        QCOMPARE(rig.reports.back()[0].data_index.value_or(-1), 78LL);
        QVERIFY(!rig.reports.back()[1].data_index);
        QVERIFY(!rig.reports.back()[3].data_index);
    }

    // Every chart starts by time, also from a stored configuration that names another axis (the
    // axis is not stored). Toggling to distance rebuilds at once without asking the host; a lap
    // without distance has no band there. Neither the wheel nor a drag move the window.
    void toggle_and_no_zoom() {
        HeatRig rig({"Speed"}, Json{{"x_axis", "distance"}});
        QCOMPARE(rig.gauge.mode(), HeatChartMode::TIME);
        QSignalSpy reload(&rig.gauge, &BaseGauge::on_reload_data);
        rig.feed(hc_lap(1, 101, {"Speed"}, [](size_t i) { return double(i); }));
        ChartLap no_distance = hc_lap(2, 101, {"Speed"}, [](size_t i) { return double(i); });
        no_distance.results.erase(no_distance.results.begin() + 1);  // Distance
        rig.feed(no_distance);
        QCOMPARE(rig.gauge.bands().size(), size_t(2));
        rig.gauge.toggle_mode();
        QCOMPARE(rig.gauge.mode(), HeatChartMode::DISTANCE);
        QCOMPARE(reload.count(), 0);
        QCOMPARE(rig.gauge.bands().size(), size_t(1));
        QCOMPARE(rig.gauge.max_x(), 2.0);
        QWheelEvent wheel({100, 50}, {100, 50}, {}, {0, 120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&rig.gauge, &wheel);
        QCOMPARE(rig.gauge.x_window(), (XWindow{0, 2.0, 2.0}));
        // A left-button drag moves the cursor instead of panning.
        QMouseEvent press(QEvent::MouseButtonPress, {50, 50}, {50, 50}, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&rig.gauge, &press);
        QMouseEvent move(QEvent::MouseMove, {10, 50}, {10, 50}, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&rig.gauge, &move);
        QCOMPARE(rig.gauge.x_window(), (XWindow{0, 2.0, 2.0}));
        QCOMPARE(rig.gauge.cursor_x(), 10.0 / 400 * 2.0);
    }

    // A live lap on a scale longer than itself: a sample rewrites only the columns from its
    // previous sample's x to its own; the scale widens once the lap passes it.
    void live_sample_rewrites_what_it_touches() {
        HeatRig rig({"Speed"});
        ChartLap live = chart_lap(SourceRef::live(7), 100, 0.01, 2.0, {"Speed"}, [](size_t) { return 0.0; });
        for (const auto& [n, d] : live.results) d->env = {{"track_length", 4.0}};
        rig.feed(live);
        rig.gauge.toggle_mode();  // to distance, with the lap's suggestion of 4 km
        HeatChartBand* band = rig.gauge.bands().at(0);
        QCOMPARE(band->picture().overall_max_x, 4.0);
        std::unique_ptr<QSGNode> root(band->update_nodes_for_test(nullptr));
        QCOMPARE(band->last_written(), int(band->picture().columns.size()));
        // One sample of another colour, 0.02 km on: a hundredth of the 2000 columns.
        live.append(1.0, 2.0, 300.0);
        rig.gauge.lap_event({.kind = LapEventKind::data_appended, .lap = live.ref, .appended = 1});
        band = rig.gauge.bands().at(0);
        root.reset(band->update_nodes_for_test(root.release()));
        QVERIFY2(band->last_written() >= 9 && band->last_written() <= 11, qPrintable(QString::number(band->last_written())));
        QCOMPARE(band->picture().columns[995], (HeatRgb{255, 0, 0}));
        QCOMPARE(band->picture().columns[1010], (HeatRgb{0, 0, 0}));
        // Past 4 km the scale follows the lap.
        for (int i = 0; i < 120; ++i) live.append(1.0 + 0.01 * (i + 1), 2.0 + 0.02 * (i + 1), 300.0);
        rig.gauge.lap_event({.kind = LapEventKind::data_appended, .lap = live.ref, .appended = 120});
        QCOMPARE(rig.gauge.max_x(), 4.4);
        QCOMPARE(rig.gauge.x_window().right, 4.4);
    }

    // A live lap in a shown window: each sample the host moves the cursor to shows in the value
    // box and moves the cursor line at once, though its band is built again only on the next
    // frame; after it the band reaches the sample.
    void live_lap_in_a_window_follows_each_sample() {
        HeatRig rig({"Speed"}, Json::object(), Shown::in_a_window);
        QVERIFY(rig.window->exposed());
        QTest::mouseMove(rig.window->get(), {200, 240});  // the pointer below the gauge
        ChartLap live = chart_lap(SourceRef::live(7), 50, 0.01, 2.0, {"Speed"}, [](size_t i) { return double(i); });
        rig.feed(live);
        QCOMPARE(rig.gauge.bands().size(), size_t(1));
        for (int i = 50; i < 56; ++i) {
            live.append(0.01 * i, 0.02 * i, 100.0 + i);
            rig.gauge.lap_event({.kind = LapEventKind::data_appended, .lap = live.ref, .appended = 1});
            rig.gauge.lap_event({.kind = LapEventKind::index_moved, .lap = live.ref, .index = i});
            QCOMPARE(rig.gauge.marker_rows()->rows()[0].value.trimmed(), QString::number(100 + i) + ".0");
            // Until the frame the cursor stands at the last drawn sample, one before the newest.
            const double drawn = rig.gauge.bands()[0]->picture().xs.back();
            QVERIFY2(drawn >= 0.01 * (i - 1) - 1e-9, qPrintable(QString::number(i)));
            QCOMPARE(rig.gauge.cursor_x(), drawn);
            QCOMPARE(rig.gauge.graph()->marker_x(), drawn);  // the cursor line
            QTRY_COMPARE(rig.gauge.bands()[0]->picture().indexes.back(), (long long)i);
        }
        QVERIFY(rig.reports.empty());  // the host's moves are not reported back
    }
};

VELMOR_TEST_MAIN(TestHeatChartGauge)
#include "tst_heat_chart_gauge.moc"
