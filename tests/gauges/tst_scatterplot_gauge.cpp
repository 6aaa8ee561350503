// The scatter plot: the stride; the axis ranges, the plus-minus square and its grid, the
// captions; where a dot lies; which laps and channels are drawn and the note of missing ones;
// the cursor dot; a live lap after a redraw with a stride above 1 keeping a dot for every new
// sample and dropping exactly the dots whose samples left.
#include "gauges/charts/scatterplot_gauge.h"

#include "chart_test_kit.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/qtest_lean.h"
#include "support/test_main.h"

#include <QSGNode>
#include <cmath>

using namespace velmor;
using namespace velmor::gauges;
using velmor::testing::chart_channel;

namespace {

struct ScatterRig {
    velmor::testing::FakeClock clock;
    DashboardColorSequence colors;
    ScatterplotGauge gauge;

    explicit ScatterRig(const std::string& x = "LatG", const std::string& y = "LongG", const std::string& heat = "",
                        QSizeF size = {300, 200}) {
        GaugeContext c;
        c.color_sequence = &colors;
        gauge.set_context(c);
        gauge.setSize(size);
        Json config = {{"Gauge Type", {{"gauge", "Scatter Plot"}}}, {"X Axis", {{"channel", x}}}, {"Y Axis", {{"channel", y}}}};
        if (!heat.empty()) config["Heat"] = {{"channel", heat}};
        gauge.set_gauge_config(make_gauge_config(config));
    }
    // One lap's channels: (name, values, min, max).
    struct Ch {
        std::string name;
        std::vector<double> values;
        double min, max;
    };
    // requested: channels asked for beyond those delivered.
    GaugeResults feed(const SourceRef& lap, const std::vector<Ch>& channels, std::vector<std::string> requested = {}) {
        const int precision = 1;
        GaugeResults r;
        std::vector<std::string> names = std::move(requested);
        for (const Ch& c : channels) {
            auto d = chart_channel(c.name, lap, c.values, c.min, c.max);
            d->precision = precision;
            r.emplace_back(c.name, d);
            names.push_back(c.name);
        }
        gauge.lap_event({.kind = LapEventKind::results_added, .lap = lap, .channels = &names, .results = &r});
        clock.advance(0.25);  // the folded redraw
        return r;
    }
    QPointF centre(const SourceRef& lap, size_t dot) const {
        const ScatterLapDots* d = gauge.dots_of(lap);
        return d->corners.at(dot) + QPointF(gauge.dot_size() / 2, gauge.dot_size() / 2);
    }
};

std::vector<double> sc_ramp(size_t n, double step = 1) {
    std::vector<double> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = double(i) * step;
    return v;
}

}  // namespace

class TestScatterplotGauge : public QObject {
    Q_OBJECT
private slots:
    void stride_data() {
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("stride");
        QTest::newRow("none") << 0 << 1;
        QTest::newRow("1500: a half rounds to even, 0, at least 1") << 1500 << 1;
        QTest::newRow("4499") << 4499 << 1;
        QTest::newRow("4500: a half rounds to even") << 4500 << 2;
        QTest::newRow("6000") << 6000 << 2;
        QTest::newRow("7500: a half rounds to even") << 7500 << 2;
        QTest::newRow("7501") << 7501 << 3;
        QTest::newRow("720000") << 720000 << 240;
    }
    void stride() {
        QFETCH(int, samples);
        QFETCH(int, stride);
        QCOMPARE(scatter_stride(size_t(samples)), stride);
    }

    // The axis ranges: both around zero make a centred square with a target grid; any other
    // pair the full gauge with a plain grid. The captions show each range with its decimals.
    void axis_ranges_data() {
        QTest::addColumn<double>("xmin");
        QTest::addColumn<double>("xmax");
        QTest::addColumn<double>("ymin");
        QTest::addColumn<double>("ymax");
        QTest::addColumn<bool>("plus_minus");
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<QString>("x_caption");
        QTest::newRow("both around zero") << -2.0 << 2.0 << -2.0 << 2.0 << true << QRectF(50, 0, 200, 200)
                                          << "-2.0    LatG    2.0";
        QTest::newRow("unequal ranges around zero") << -1.5 << 3.0 << -0.5 << 0.5 << true << QRectF(50, 0, 200, 200)
                                                    << "-1.5    LatG    3.0";
        QTest::newRow("only x around zero") << -2.0 << 2.0 << 0.0 << 100.0 << false << QRectF(0, 0, 300, 200)
                                            << "-2.0    LatG    2.0";
        QTest::newRow("zero at an end") << 0.0 << 2.0 << -2.0 << 0.0 << false << QRectF(0, 0, 300, 200)
                                        << "0.0    LatG    2.0";
        QTest::newRow("both positive") << 500.0 << 7500.0 << 0.0 << 300.0 << false << QRectF(0, 0, 300, 200)
                                       << "500.0    LatG    7500.0";
    }
    void axis_ranges() {
        QFETCH(double, xmin);
        QFETCH(double, xmax);
        QFETCH(double, ymin);
        QFETCH(double, ymax);
        QFETCH(bool, plus_minus);
        QFETCH(QRectF, area);
        QFETCH(QString, x_caption);
        ScatterRig rig;
        rig.feed(SourceRef(1, 7), {{"LatG", {0, 1}, xmin, xmax}, {"LongG", {0, 1}, ymin, ymax}});
        QCOMPARE(rig.gauge.plus_minus_chart(), plus_minus);
        QCOMPARE(rig.gauge.plot_area(), area);
        QCOMPARE(rig.gauge.x_axis_label(), x_caption);
        QCOMPARE(rig.gauge.dot_size(), std::min(area.width(), area.height()) * 0.01);
        const ScatterGrid grid = scatter_grid(area.width(), area.height(), plus_minus);
        QCOMPARE(grid.rings.size(), size_t(plus_minus ? 4 : 0));
    }

    // The grids: a plain one every tenth from the top left; the target one every tenth out from
    // the middle both ways, and circles of a quarter, a half, three quarters and the whole.
    void grids() {
        const ScatterGrid plain = scatter_grid(300, 200, false);
        QCOMPARE(plain.lines.size(), size_t(20));
        QCOMPARE(plain.lines[1], QLineF(0, 20, 300, 20));
        QCOMPARE(plain.lines[10], QLineF(0, 0, 0, 200));
        const ScatterGrid target = scatter_grid(200, 200, true);
        QCOMPARE(target.lines.size(), size_t(18));  // 100, then 120..180 and 80..20 each way
        QCOMPARE(target.lines[0], QLineF(0, 100, 200, 100));
        QCOMPARE(target.lines[2], QLineF(0, 80, 200, 80));
        QCOMPARE(target.rings[0].rect, QRectF(75, 75, 50, 50));
        QCOMPARE(target.rings[1].width, 2.0);
        QCOMPARE(target.rings[3].rect, QRectF(0, 0, 200, 200));
        QVERIFY(scatter_grid(0, 100, true).lines.empty());
    }

    // A dot's centre: the middle of 0..100 in the middle of the width; the minimum on the edge.
    void dots_on_their_ranges() {
        ScatterRig rig;
        rig.feed(SourceRef(1, 7), {{"LatG", {50, 500}, 0, 100}, {"LongG", {0, 300}, 0, 300}});
        QCOMPARE(rig.centre(SourceRef(1, 7), 0), QPointF(150, 200));
        QCOMPARE(rig.centre(SourceRef(1, 7), 1), QPointF(1500, 0));  // outside: clipped by the box
        ScatterRig wide;
        wide.feed(SourceRef(1, 7), {{"LatG", {500}, 500, 7500}, {"LongG", {150}, 0, 300}});
        QCOMPARE(wide.centre(SourceRef(1, 7), 0), QPointF(0, 100));
        // One lap: the colour of the channel pair, at half alpha.
        Rgba pair = rig.colors.get_color("LatG,LongG");
        pair[3] = 0.5;
        QCOMPARE(rig.gauge.dots_of(SourceRef(1, 7))->colors[0], pair);
    }

    // What is drawn: nothing with the same channel on both axes; a lap without the heat channel
    // stays out; missing samples are skipped and named in the note.
    void laps_and_channels() {
        ScatterRig same("LatG", "LatG");
        same.feed(SourceRef(1, 7), {{"LatG", {1, 2}, 0, 10}});
        QCOMPARE(same.gauge.redraws(), 0);
        QVERIFY(same.gauge.laps().empty());

        ScatterRig heat("LatG", "LongG", "Speed");
        heat.feed(SourceRef(1, 7), {{"LatG", {1, NAN, 3}, 0, 10}, {"LongG", {1, 2, 3}, 0, 10}, {"Speed", {0, 50, 100}, 0, 100}});
        heat.feed(SourceRef(2, 7), {{"LatG", {1, 2}, 0, 10}, {"LongG", {1, 2}, 0, 10}}, {"Speed"});
        QCOMPARE(heat.gauge.laps().size(), size_t(1));
        const ScatterLapDots* d = heat.gauge.dots_of(SourceRef(1, 7));
        QCOMPARE(d->corners.size(), size_t(2));  // the missing x is skipped
        QCOMPARE(d->colors[1], (Rgba{1, 0, 0, 0.5}));
        QVERIFY(heat.gauge.heat_visible());
        QCOMPARE(heat.gauge.heat_title(), QString("Speed"));
        QCOMPARE(heat.gauge.heat_max(), 100.0);

        ScatterRig empty;
        empty.feed(SourceRef(1, 7), {{"LatG", {}, 0, 10}, {"LongG", {1}, 0, 10}});
        QCOMPARE(empty.gauge.gauge_note(), QString("No data for LatG"));
        ScatterRig starts_missing;
        starts_missing.feed(SourceRef(1, 7), {{"LatG", {NAN, 1}, 0, 10}, {"LongG", {NAN}, 0, 10}});
        QCOMPARE(starts_missing.gauge.gauge_note(), QString("No data for LatG,LongG"));
        // A live lap that has no samples yet lacks none.
        ScatterRig live;
        live.feed(SourceRef::live(7), {{"LatG", {}, 0, 10}, {"LongG", {}, 0, 10}});
        QCOMPARE(live.gauge.gauge_note(), QString());
    }

    // The cursor dot: the dot of the sample at or before the index, the last past them all;
    // each lap's turns visible with its own move.
    void cursor_dot() {
        ScatterRig rig;
        rig.feed(SourceRef(1, 7), {{"LatG", sc_ramp(4500, 0.01), 0, 45}, {"LongG", sc_ramp(4500, 0.01), 0, 45}});
        rig.feed(SourceRef(2, 7), {{"LatG", sc_ramp(10, 1), 0, 45}, {"LongG", sc_ramp(10, 1), 0, 45}});
        const ScatterLapDots* one = rig.gauge.dots_of(SourceRef(1, 7));
        const ScatterLapDots* two = rig.gauge.dots_of(SourceRef(2, 7));
        QCOMPARE(one->stride, 2);
        QCOMPARE(one->corners.size(), size_t(2250));
        QCOMPARE(two->cursor_color[3], 0.0);
        const double off = rig.gauge.cursor_dot_size() * 0.25;
        rig.gauge.lap_event({.kind = LapEventKind::index_moved, .lap = SourceRef(1, 7), .index = 7});
        QCOMPARE(one->cursor_corner, one->corners[3] - QPointF(off, off));
        QCOMPARE(one->cursor_color, ScatterplotGauge::HIGHLIGHT_COLOR);
        QCOMPARE(two->cursor_color[3], 0.0);
        rig.gauge.lap_event({.kind = LapEventKind::index_moved, .lap = SourceRef(1, 7), .index = 99999});
        QCOMPARE(one->cursor_corner, one->corners.back() - QPointF(off, off));
        rig.gauge.lap_event({.kind = LapEventKind::index_moved, .lap = SourceRef(2, 7), .index = 4});
        QCOMPARE(two->cursor_color, ScatterplotGauge::HIGHLIGHT_COLOR);
    }

    // A live lap redrawn with stride 2: every new sample becomes a dot, a trimmed front drops
    // only the dots of the samples that left, and the cursor finds each sample's own dot. The
    // frames write only the dots that changed.
    void live_after_a_strided_redraw() {
        ScatterRig rig;
        const SourceRef live = SourceRef::live(7);
        GaugeResults r = rig.feed(live, {{"LatG", sc_ramp(6000, 0.01), 0, 100}, {"LongG", sc_ramp(6000, 0.01), 0, 100}});
        const ScatterLapDots* d = rig.gauge.dots_of(live);
        QCOMPARE(d->stride, 2);
        QCOMPARE(d->corners.size(), size_t(3000));
        std::unique_ptr<QSGNode> root(rig.gauge.dots_item()->update_nodes_for_test(nullptr));
        // Ten samples in, ten out of the front (samples 0..9, five of which had dots).
        for (int k = 0; k < 10; ++k) {
            for (const auto& [n, data] : r) {
                data->values.push_back(60.0 + k * 0.01);
                data->values.pop_front();
            }
            rig.gauge.lap_event({.kind = LapEventKind::data_appended, .lap = live, .appended = 1, .dropped = 1});
        }
        QCOMPARE(d->corners.size(), size_t(3000 - 5 + 10));
        QCOMPARE(d->samples.front(), 10LL);
        root.reset(rig.gauge.dots_item()->update_nodes_for_test(root.release()));
        // The cursor on the newest sample marks its dot; on a sample between two old dots, the
        // one before it.
        const double off = rig.gauge.cursor_dot_size() * 0.25;
        rig.gauge.lap_event({.kind = LapEventKind::index_moved, .lap = live, .index = 5999});
        const QPointF newest = scatter_corner(60.09, 60.09, d->x_overrides, d->y_overrides, 300, 200, rig.gauge.dot_size() / 2);
        QCOMPARE(d->cursor_corner, newest - QPointF(off, off));
        rig.gauge.lap_event({.kind = LapEventKind::index_moved, .lap = live, .index = 1});  // sample 11
        QCOMPARE(d->cursor_corner, d->corners[0] - QPointF(off, off));  // sample 10's dot
        rig.gauge.lap_event({.kind = LapEventKind::index_moved, .lap = live, .index = 2});  // sample 12
        QCOMPARE(d->samples[1], 12LL);
        QCOMPARE(d->cursor_corner, d->corners[1] - QPointF(off, off));
    }
};

VELMOR_TEST_MAIN(TestScatterplotGauge)
#include "tst_scatterplot_gauge.moc"
