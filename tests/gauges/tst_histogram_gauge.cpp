// The histogram: bin edges and counts (values on edges, missing values, all equal); a live
// lap's samples counted one at a time in the bin they touch, a value outside the range widening
// it with every value counted once; the cursor's bar; the views of one and of several laps.
#include "gauges/charts/histogram_gauge.h"

#include "chart_test_kit.h"
#include "support/fake_clock.h"
#include "support/qtest_lean.h"
#include "support/test_main.h"

#include <QSGNode>
#include <cmath>
#include <numeric>

using namespace velmor;
using namespace velmor::gauges;
using velmor::testing::chart_channel;

namespace {

struct ViewRig {
    ChannelDataPtr data;
    HistogramView view;
    std::unique_ptr<QSGNode> root;

    explicit ViewRig(std::vector<double> values, int bins = 4) {
        data = chart_channel("Speed", SourceRef::live(7), std::move(values));
        view.channel_data = data;
        view.bins = bins;
        view.setSize({200, 100});
        view.build();
        frame();
    }
    void frame() { root.reset(view.update_nodes_for_test(root.release())); }
    void live(std::vector<double> appended, size_t removed = 0) {
        for (const double v : appended) data->values.push_back(v);
        for (size_t i = 0; i < removed; ++i) data->values.pop_front();
        view.update_data(appended.size(), removed);
    }
    QList<int> counts() const { return QList<int>(view.counts().begin(), view.counts().end()); }
    int total() const { return std::accumulate(view.counts().begin(), view.counts().end(), 0); }
};

}  // namespace

class TestHistogramGauge : public QObject {
    Q_OBJECT
private slots:
    void bins_data() {
        QTest::addColumn<std::vector<double>>("values");
        QTest::addColumn<QList<int>>("counts");  // empty: no bars
        QTest::addColumn<QList<double>>("uppers");
        QTest::newRow("a value on each edge goes up") << std::vector<double>{0, 1, 2, 3, 4} << QList<int>{1, 1, 1, 2}
                                                      << QList<double>{1, 2, 3, 4};
        QTest::newRow("just below an edge") << std::vector<double>{0, 0.999, 1.999, 4} << QList<int>{2, 1, 0, 1}
                                            << QList<double>{1, 2, 3, 4};
        QTest::newRow("missing values are not counted") << std::vector<double>{NAN, 0, 8, NAN} << QList<int>{1, 0, 0, 1}
                                                        << QList<double>{2, 4, 6, 8};
        QTest::newRow("all equal: the last bin") << std::vector<double>{5, 5, 5} << QList<int>{0, 0, 0, 3}
                                                 << QList<double>{5, 5, 5, 5};
        QTest::newRow("negative values") << std::vector<double>{-8, -6, -2, 0} << QList<int>{1, 1, 0, 2}
                                         << QList<double>{-6, -4, -2, 0};
        QTest::newRow("no samples") << std::vector<double>{} << QList<int>{} << QList<double>{};
        QTest::newRow("only missing samples") << std::vector<double>{NAN, NAN} << QList<int>{} << QList<double>{};
    }
    void bins() {
        QFETCH(std::vector<double>, values);
        QFETCH(QList<int>, counts);
        QFETCH(QList<double>, uppers);
        ViewRig rig(values);
        if (counts.isEmpty()) {
            QVERIFY(rig.view.empty());
            QCOMPARE(rig.view.last_written(), 0);
            return;
        }
        QCOMPARE(rig.counts(), counts);
        const auto& maxes = rig.view.histogram().bin_maxes();
        QCOMPARE(QList<double>(maxes.begin(), maxes.end()), uppers);
        QCOMPARE(rig.view.largest_count(), *std::max_element(counts.begin(), counts.end()));
    }

    // Samples 0..99 in the default 20 bins: 5 each, every bar at full height.
    void default_bins_full_height() {
        std::vector<double> v(100);
        std::iota(v.begin(), v.end(), 0.0);
        ViewRig rig(v, HistogramGauge::DEFAULT_BINS);
        QCOMPARE(rig.counts(), QList<int>(20, 5));
        QCOMPARE(rig.view.histogram().bin_maxes()[0], 4.95);
        QCOMPARE(rig.view.largest_count(), 5);
    }

    // A live sample inside the range is one bin's count and one bar; the front leaving takes
    // its values out; a value above or below the range widens it, every value counted once.
    void live_samples() {
        ViewRig rig({0, 1, 2, 3, 4});
        const int builds = rig.view.recounts();
        rig.live({1.5});
        QCOMPARE(rig.counts(), (QList<int>{1, 2, 1, 2}));
        rig.frame();
        QCOMPARE(rig.view.last_written(), 1);
        QCOMPARE(rig.view.recounts(), builds);
        // The live lap trimmed: sample 0 leaves bin 0, the new 3.5 goes to bin 3.
        rig.live({3.5}, 1);
        QCOMPARE(rig.counts(), (QList<int>{0, 2, 1, 3}));
        rig.frame();
        QCOMPARE(rig.view.last_written(), 2);
        // Above the range: counted once, in the last bin of the range it widened to (1..8, bins
        // of 1.75 over 1, 2, 3, 4, 1.5, 3.5, 8).
        rig.live({8});
        QCOMPARE(rig.view.recounts(), builds + 1);
        QCOMPARE(rig.view.histogram().max_value(), 8.0);
        QCOMPARE(rig.counts(), (QList<int>{3, 3, 0, 1}));
        QCOMPARE(rig.total(), int(rig.data->values.size()));
        // Below it, with a missing sample beside it.
        rig.live({-7, NAN});
        QCOMPARE(rig.view.histogram().min_value(), -7.0);
        QCOMPARE(rig.total(), int(rig.data->values.size()) - 1);
        QCOMPARE(rig.counts().back(), 1);  // 8 still once
        // Several samples, some outside, in one call: still each once.
        rig.live({9, 2, 10, -1}, 2);
        QCOMPARE(rig.total(), int(rig.data->values.size()) - 1);
    }

    // The cursor's bar turns white and the one before returns to the bar colour.
    void cursor_highlight() {
        std::vector<double> v(100);
        std::iota(v.begin(), v.end(), 0.0);
        ViewRig rig(v, 20);
        rig.view.color = {1, 0, 0, 1};
        rig.view.highlight_color = {1, 1, 1, 1};
        rig.view.build();
        rig.frame();
        QCOMPARE(rig.view.bar_color(0), (Rgba{1, 0, 0, 1}));  // none until a cursor move
        rig.view.update_data_index(17);  // bin 3
        QCOMPARE(rig.view.highlighted(), 3);
        rig.frame();
        QCOMPARE(rig.view.last_written(), 2);
        rig.view.update_data_index(37);  // bin 7
        QCOMPARE(rig.view.bar_color(3), (Rgba{1, 0, 0, 1}));
        QCOMPARE(rig.view.bar_color(7), (Rgba{1, 1, 1, 1}));
        rig.frame();
        QCOMPARE(rig.view.last_written(), 2);
        rig.view.update_data_index(100);  // past the lap: nothing
        QCOMPARE(rig.view.highlighted(), 7);
    }

    // One lap: the channel's colour, opaque; two laps: their lap colours at half alpha. A lap
    // without the channel is not shown. Every view has 20 bins, also from a stored configuration
    // that names a bin count.
    void views_of_the_laps() {
        velmor::testing::FakeClock clock;
        DashboardColorSequence colors;
        HistogramGauge gauge;
        GaugeContext c;
        c.color_sequence = &colors;
        gauge.set_context(c);
        gauge.setSize({300, 200});
        gauge.set_gauge_config(make_gauge_config(
            {{"Gauge Type", {{"gauge", "Histogram"}}}, {"Channel", {{"channel", "Speed"}}},
             {"Settings", {{"visual_settings", {{"bins", 10}}}}}}));
        const auto feed = [&](long long lap, bool with_channel) {
            GaugeResults r;
            if (with_channel) r.emplace_back("Speed", chart_channel("Speed", SourceRef(lap, 7), {1, 2, 3}));
            const std::vector<std::string> names{"Speed"};
            gauge.lap_event({.kind = LapEventKind::results_added, .lap = SourceRef(lap, 7), .channels = &names, .results = &r});
            clock.advance(0.3);
        };
        feed(1, true);
        QCOMPARE(gauge.views().size(), size_t(1));
        HistogramView* one = gauge.view_of(SourceRef(1, 7));
        QCOMPARE(one->bins, HistogramGauge::DEFAULT_BINS);  // a stored bin count is not one the chart takes
        QCOMPARE(one->bar_color(1), colors.get_color("Speed"));
        feed(2, false);
        QCOMPARE(gauge.views().size(), size_t(1));
        feed(3, true);
        QCOMPARE(gauge.views().size(), size_t(2));
        Rgba lap3 = colors.get_color(SourceRef(3, 7));
        lap3[3] = 0.5;
        QCOMPARE(gauge.view_of(SourceRef(3, 7))->bar_color(1), lap3);
        QCOMPARE(gauge.view_of(SourceRef(3, 7))->size(), QSizeF(300, 200));
    }
};

VELMOR_TEST_MAIN(TestHistogramGauge)
#include "tst_histogram_gauge.moc"
