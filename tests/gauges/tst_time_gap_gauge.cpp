// The time gap chart driven as its host drives it: the first lap with elapsed time is the flat
// reference, the others draw their smoothed gap on one shared range; removing the reference
// promotes the next lap; the cursor reports each lap's last sample before it, shows the exact
// gap there (none beyond a lap's end) and follows outside moves of the reference lap only; a
// live lap keeps its scale and the box follows it; the box keeps off the labels, over the plot.
#include "gauges/charts/time_gap_gauge.h"

#include "chart_test_kit.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/look_window.h"
#include "support/qtest_lean.h"
#include "support/test_main.h"

#include <cmath>

using namespace velmor;
using namespace velmor::gauges;
using velmor::testing::ChartLap;
using velmor::testing::chart_feed;
using velmor::testing::chart_lap;
using velmor::testing::Shown;
using velmor::testing::LogCapture;

namespace {

struct TimeGapRig {
    velmor::testing::FakeClock clock;
    DashboardColorSequence colors;
    std::unique_ptr<velmor::testing::LookWindow> window;
    std::unique_ptr<TimeGapGauge> bare;
    TimeGapGauge& gauge;
    std::vector<std::vector<MarkerEvent>> reports;

    explicit TimeGapRig(Shown shown = Shown::bare)
        : window(shown == Shown::in_a_window ? std::make_unique<velmor::testing::LookWindow>(QSize{400, 200}) : nullptr),
          bare(window ? nullptr : std::make_unique<TimeGapGauge>()),
          gauge(window ? *window->add<TimeGapGauge>(QStringLiteral("Velmor.Gauges"), QStringLiteral("TimeGapGauge"))
                       : *bare) {
        GaugeContext c;
        c.color_sequence = &colors;
        c.data_index_callback = [this](BaseGauge*, const std::vector<MarkerEvent>& m) { reports.push_back(m); };
        gauge.set_context(c);
        gauge.setSize({400, 200});
        gauge.set_gauge_config(make_gauge_config({{"Gauge Type", {{"gauge", "Time Gap"}}}}));
    }
    QString value_of(int row) { return gauge.marker_rows()->rows().at(size_t(row)).value.trimmed(); }
};

// A lap of 2 km at km_per_min, sampled every 0.01 min, its distance starting at start_km.
ChartLap tg_lap(long long number, double km_per_min, double start_km = 0) {
    const auto n = size_t(std::lround(2.0 / km_per_min / 0.01)) + 1;
    ChartLap lap = chart_lap(SourceRef(number, 7), n, 0.01, km_per_min, {}, [](size_t) { return 0.0; });
    auto& d = lap.channel("Distance")->values;
    for (size_t i = 0; i < d.size(); ++i) d[i] += start_km;
    return lap;
}

double tg_last(const LinePlot* p) { return (*p->samples().y)[p->samples().size() - 1]; }

}  // namespace

class TestTimeGapGauge : public QObject {
    Q_OBJECT
private slots:
    void reference_and_gaps() {
        TimeGapRig rig;
        chart_feed(rig.gauge, tg_lap(1, 2.0));
        QCOMPARE(rig.gauge.states().size(), size_t(1));
        const LinePlot* ref_plot = rig.gauge.states()[0].plot;
        QVERIFY(ref_plot);
        QCOMPARE(tg_last(ref_plot), 0.0);  // the reference: a flat line at 0
        // One lap: the allocator's colour of elapsed time.
        QCOMPARE(ref_plot->color(), rig.colors.get_color("ElapsedTime"));
        // A lap starting 1.2 km into its distance counts from its own start; 1.6 km/min is
        // 15 s behind at 2 km (smoothed it has not caught up fully).
        chart_feed(rig.gauge, tg_lap(2, 1.6, 1.2));
        const TimeGapChannelState& slow = rig.gauge.states()[1];
        QCOMPARE(slow.gap.distances.front(), 0.0);
        QVERIFY(std::abs(slow.gap.raw.back() - 15.0) < 1e-6);
        QVERIFY(tg_last(slow.plot) > 10 && tg_last(slow.plot) < 15);
        // One range for both curves, from 0 to the largest smoothed gap (with a little room).
        QCOMPARE(rig.gauge.common_ymin(), 0.0);
        QCOMPARE(rig.gauge.common_ymax(), slow.gap.ymax);
        QCOMPARE(ref_plot->ymin(), slow.plot->ymin());
        QCOMPARE(ref_plot->ymax(), slow.plot->ymax());
        QVERIFY(ref_plot->ymin() < 0 && ref_plot->ymax() > slow.gap.ymax);
        // Laps in their lap colours now; the window over the distances.
        QCOMPARE(slow.plot->color(), rig.colors.get_color(SourceRef(2, 7)));
        QCOMPARE(rig.gauge.x_window().left, 0.0);
        QVERIFY(std::abs(rig.gauge.x_window().right - 2.0) < 1e-9);

        // The reference leaving: the next lap becomes it and draws the flat line.
        rig.gauge.lap_event({.kind = LapEventKind::channel_removed, .lap = SourceRef(1, 7), .channel = "ElapsedTime"});
        rig.gauge.lap_event({.kind = LapEventKind::channel_removed, .lap = SourceRef(1, 7), .channel = "Distance"});
        QCOMPARE(rig.gauge.states().size(), size_t(1));
        QCOMPARE(rig.gauge.reference()->sourceref, SourceRef(2, 7));
        QCOMPARE(tg_last(rig.gauge.states()[0].plot), 0.0);
        QCOMPARE(rig.gauge.graph()->plot_count(), 1);
        QCOMPARE(rig.gauge.marker_rows()->rowCount(), 1);
    }

    // The value box through the lap states: a value for every label of a lap, or the lap's raw
    // gap at an index clamped into its gaps; a lap without gaps keeps its text.
    void diff_rows_show_values_and_gaps() {
        TimeGapRig rig;
        chart_feed(rig.gauge, tg_lap(1, 2.0));
        chart_feed(rig.gauge, tg_lap(2, 1.6));
        TimeDiffMarkerValueView rows = rig.gauge.diff_rows();
        const auto text_of = [&](const SourceRef& lap) {
            for (const auto& r : rig.gauge.marker_rows()->rows())
                if (r.lap == lap) return r.value;
            return QString();
        };
        rows.update_value(SourceRef(2, 7), 3.14159);
        QCOMPARE(text_of(SourceRef(2, 7)), QString(" 3.14 "));
        const auto& raw = rig.gauge.states()[1].gap.raw;
        rows.update_data_index(SourceRef(2, 7), 1'000'000);  // past the end: the last gap
        QCOMPARE(text_of(SourceRef(2, 7)), QString::asprintf(" %.2f ", raw.back()));
        rows.update_data_index(SourceRef(2, 7), -5);
        QCOMPARE(text_of(SourceRef(2, 7)), QString::asprintf(" %.2f ", raw.front()));
        rows.update_value(SourceRef(3, 7), 1);  // no such lap: nothing
        QCOMPARE(text_of(SourceRef(2, 7)), QString::asprintf(" %.2f ", raw.front()));
    }

    void lap_without_distance_is_ignored() {
        TimeGapRig rig;
        LogCapture log;
        ChartLap lap = tg_lap(1, 2.0);
        lap.results.erase(lap.results.begin() + 1);
        chart_feed(rig.gauge, lap);
        QVERIFY(rig.gauge.states().empty());
        QVERIFY(LogCapture::warnings().join('\n').contains("Distance data is required to calculate time gaps."));
    }

    // The cursor reports each lap's last sample not beyond its distance (clamped), and shows the
    // gap at that distance, not the smoothed one.
    void cursor_reports_and_shows_the_gap_data() {
        QTest::addColumn<double>("pointer_x");
        QTest::addColumn<long long>("ref_index");
        QTest::addColumn<long long>("slow_index");
        QTest::addColumn<QString>("gap");
        // 1 km: the reference's sample 50, the slow lap's 62 (62.5 samples in); 7.5 s behind.
        QTest::newRow("half way") << 200.0 << 50LL << 62LL << "7.50";
        QTest::newRow("the start") << 0.0 << 0LL << 0LL << "0.00";
        QTest::newRow("the end") << 400.0 << 100LL << 125LL << "15.00";
    }
    void cursor_reports_and_shows_the_gap() {
        QFETCH(double, pointer_x);
        QFETCH(long long, ref_index);
        QFETCH(long long, slow_index);
        QFETCH(QString, gap);
        TimeGapRig rig;
        chart_feed(rig.gauge, tg_lap(1, 2.0));
        chart_feed(rig.gauge, tg_lap(2, 1.6));
        rig.gauge.pointer_at({pointer_x, 100});
        QCOMPARE(rig.reports.size(), size_t(1));
        QCOMPARE(rig.reports[0][0].data_index.value_or(-1), ref_index);
        QCOMPARE(rig.reports[0][1].data_index.value_or(-1), slow_index);
        QCOMPARE(rig.value_of(0), QString("0.00"));
        QCOMPARE(rig.value_of(1), gap);
    }

    // A lap that stops at about 1 km: its gap shows while the cursor is within its distance and
    // none beyond it (the time at its end against the reference further on is no gap); its
    // report stays its last sample.
    void gap_of_a_lap_that_stops_early() {
        TimeGapRig rig;
        chart_feed(rig.gauge, tg_lap(1, 2.0));
        ChartLap short_lap = chart_lap(SourceRef(2, 7), 63, 0.01, 1.6, {}, [](size_t) { return 0.0; });
        chart_feed(rig.gauge, short_lap);
        rig.gauge.pointer_at({100, 100});  // 0.5 km: 0.3125 min against 0.25
        QCOMPARE(rig.value_of(1), QString("3.75"));
        rig.gauge.pointer_at({300, 100});  // 1.5 km
        QCOMPARE(rig.value_of(0), QString("0.00"));
        QCOMPARE(rig.value_of(1), QString("----.--"));
        QCOMPARE(rig.reports.back()[1].data_index.value_or(-1), 62LL);
    }

    void outside_moves_follow_the_reference() {
        TimeGapRig rig;
        chart_feed(rig.gauge, tg_lap(1, 2.0));
        chart_feed(rig.gauge, tg_lap(2, 1.6));
        rig.gauge.lap_event({.kind = LapEventKind::index_moved, .lap = SourceRef(2, 7), .index = 10});
        QVERIFY(std::isnan(rig.gauge.cursor_x()));
        rig.gauge.lap_event({.kind = LapEventKind::index_moved, .lap = SourceRef(1, 7), .index = 50});
        QVERIFY(std::abs(rig.gauge.cursor_x() - 1.0) < 1e-9);
        QCOMPARE(rig.value_of(1), QString("7.50"));
        rig.gauge.lap_event({.kind = LapEventKind::index_moved, .lap = SourceRef(1, 7), .index = 500});
        QVERIFY(std::abs(rig.gauge.cursor_x() - 1.0) < 1e-9);  // past the lap: ignored
        QVERIFY(rig.reports.empty());
    }

    // A live lap: its samples are counted from the first it showed, so a trimmed front keeps the
    // gap; a restart counts from the new first sample. On its own the gauge redraws at once; in a
    // shown window on the next frame.
    void live_lap_data() {
        QTest::addColumn<Shown>("shown");
        QTest::newRow("on its own") << Shown::bare;
        QTest::newRow("in a window") << Shown::in_a_window;
    }
    void live_lap() {
        QFETCH(Shown, shown);
        TimeGapRig rig(shown);
        if (rig.window) QVERIFY(rig.window->exposed());
        chart_feed(rig.gauge, tg_lap(1, 2.0));
        ChartLap live = chart_lap(SourceRef::live(7), 20, 0.01, 1.6, {}, [](size_t) { return 0.0; });
        auto& d = live.channel("Distance")->values;
        for (size_t i = 0; i < d.size(); ++i) d[i] += 3.0;
        chart_feed(rig.gauge, live);
        // The cursor at 1 km, beyond the live lap so far: no gap yet.
        // (In the window, the pointer itself: the window moves the cursor to it at every frame.)
        if (rig.window) QTest::mouseMove(rig.window->get(), {200, 100});
        else rig.gauge.pointer_at({200, 100});
        QCOMPARE(rig.value_of(1), QString("----.--"));
        for (int i = 20; i < 80; ++i) {
            const size_t dropped = live.append(i * 0.01, 3.0 + i * 0.016, 0, 50);
            rig.gauge.lap_event({.kind = LapEventKind::data_appended, .lap = live.ref, .appended = 1, .dropped = dropped});
            // A frame now and then: more than one sample may come between two.
            if (rig.window && i % 7 == 0) QTRY_VERIFY(!rig.gauge.state_of(live.ref)->dirty);
        }
        const TimeGapChannelState* s = rig.gauge.state_of(live.ref);
        QVERIFY(s);
        QTRY_VERIFY(!s->dirty);
        QCOMPARE(s->relative_values.size(), size_t(50));
        // The newest sample: 0.79 min, 1.264 km from the lap's start; the reference took 0.632.
        QVERIFY(std::abs(s->gap.distances.back() - 1.264) < 1e-9);
        QVERIFY(std::abs(s->gap.raw.back() - (0.79 - 0.632) * 60) < 1e-6);
        QVERIFY(std::abs(rig.gauge.x_window().right - 2.0) < 1e-9);
        // The box followed the lap past the cursor: 0.625 min at 1 km against 0.5.
        QCOMPARE(rig.value_of(1), QString("7.50"));
        // A restart counts from the new first sample.
        for (auto& [n, d] : live.results) d->values.assign(std::vector<double>{n == "Distance" ? 9.0 : 5.0});
        rig.gauge.lap_event({.kind = LapEventKind::data_cleared, .lap = live.ref});
        QTRY_COMPARE(rig.gauge.state_of(live.ref)->gap.distances, std::vector<double>{0.0});
    }

    // With its tick labels on, a wide box left of the cursor stops at the plot's left edge: it
    // does not cover the y labels.
    void box_keeps_off_the_y_labels() {
        TimeGapRig rig;
        rig.gauge.set_axis_labels(true);
        chart_feed(rig.gauge, tg_lap(1, 2.0));
        chart_feed(rig.gauge, tg_lap(2, 1.6));
        delete rig.gauge.graph()->update_nodes_for_test(nullptr);
        const double left = rig.gauge.plot_left();
        QVERIFY(left > 10);
        rig.gauge.setProperty("box_width", 250.0);
        rig.gauge.setProperty("box_height", 60.0);
        rig.gauge.pointer_at({240, 20});
        QVERIFY(!rig.gauge.right_side());
        QCOMPARE(rig.gauge.box_x(), left);
    }

    // With its labels on, the box stays over the plot, wherever the pointer is: off the top y
    // label, the x labels and the title under the plot; a box higher than the plot keeps to the
    // gauge.
    void box_stays_over_the_plot_data() {
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<double>("box_height");
        QTest::addColumn<bool>("inside");
        QTest::newRow("at the top, left half") << QPointF(60, 2) << 60.0 << true;
        QTest::newRow("at the top, right half") << QPointF(300, 2) << 60.0 << true;
        QTest::newRow("at the bottom, left half") << QPointF(60, 198) << 60.0 << true;
        QTest::newRow("at the bottom, right half") << QPointF(300, 198) << 60.0 << true;
        QTest::newRow("higher than the plot: in the gauge") << QPointF(100, 198) << 190.0 << false;
    }
    void box_stays_over_the_plot() {
        QFETCH(QPointF, pointer);
        QFETCH(double, box_height);
        QFETCH(bool, inside);
        TimeGapRig rig;
        rig.gauge.set_axis_labels(true);
        chart_feed(rig.gauge, tg_lap(1, 2.0));
        chart_feed(rig.gauge, tg_lap(2, 1.6));
        delete rig.gauge.graph()->update_nodes_for_test(nullptr);
        const QRectF plot = rig.gauge.graph()->laid_out_area();
        QVERIFY(plot.top() > 5 && plot.bottom() < 185);
        rig.gauge.setProperty("box_width", 120.0);
        rig.gauge.setProperty("box_height", box_height);
        rig.gauge.pointer_at(pointer);
        const QRectF box(rig.gauge.box_x(), rig.gauge.box_y(), 120, box_height);
        const QRectF room = inside ? plot : QRectF(0, 0, 400, 200);
        QVERIFY2(room.adjusted(-0.5, -0.5, 0.5, 0.5).contains(box),
                 qPrintable(QString("box at %1,%2").arg(box.x()).arg(box.y())));
    }

    // The live lap shown first (empty, as it starts) is not the reference once a recorded lap
    // is there: the recorded lap draws the flat line and the live lap's gap is against it.
    void live_lap_first_is_not_the_reference() {
        TimeGapRig rig;
        ChartLap live = chart_lap(SourceRef::live(7), 0, 0.01, 1.6, {}, [](size_t) { return 0.0; });
        chart_feed(rig.gauge, live);
        QCOMPARE(rig.gauge.reference()->sourceref, live.ref);  // the only lap so far
        chart_feed(rig.gauge, tg_lap(1, 2.0));
        QCOMPARE(rig.gauge.reference()->sourceref, SourceRef(1, 7));
        QCOMPARE(tg_last(rig.gauge.state_of(SourceRef(1, 7))->plot), 0.0);
        for (int i = 0; i < 51; ++i) {
            live.append(i * 0.01, i * 0.016, 0, 6000);
            rig.gauge.lap_event({.kind = LapEventKind::data_appended, .lap = live.ref, .appended = 1, .dropped = 0});
        }
        QCOMPARE(rig.gauge.reference()->sourceref, SourceRef(1, 7));
        // 0.8 km: 0.5 min against the reference's 0.4.
        QVERIFY(std::abs(rig.gauge.state_of(live.ref)->gap.raw.back() - 6.0) < 1e-6);
    }
};

VELMOR_TEST_MAIN(TestTimeGapGauge)
#include "tst_time_gap_gauge.moc"
