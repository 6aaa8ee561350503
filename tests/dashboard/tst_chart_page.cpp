// A page with a line chart and an analog gauge over one lap: the cursor moved on the chart moves
// the dial, and a cursor move from outside (the playback bar) moves the chart's cursor.
#include "dashboard/data/shown_laps.h"
#include "dashboard/host/analysis_page.h"
#include "dashboard/host/channel_analysis_widget.h"
#include "gauges/analog/analog_gauge.h"
#include "gauges/charts/line_chart_gauge.h"
#include "gauges/framework/dashboard_state.h"
#include "support/channel_maker.h"
#include "support/fake_clock.h"
#include "support/test_main.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <cmath>

using namespace velmor;
using namespace velmor::dashboard;

namespace {

// The dashboard as the store of one lap: answers every request at once with the channels it has.
class ChartPageStore : public AnalysisDataStore {
public:
    std::map<std::string, ChannelDataPtr> channels;
    void get_channel_data(const SourceRef&, const std::vector<std::string>& names, ChannelDataCallback cb) override {
        gauges::GaugeResults out;
        for (const auto& n : names)
            if (const auto it = channels.find(n); it != channels.end()) out.emplace_back(n, it->second);
        cb(out);
    }
    std::vector<ChannelMeta> get_channel_list(const std::string&) override { return {}; }
    bool is_open() const override { return true; }
};

ChannelDataPtr chart_page_channel(const std::string& name, const SourceRef& lap, std::vector<double> values) {
    return velmor::testing::test_channel(name, lap, std::move(values), {.max = 300});
}

}  // namespace

class TestChartPage : public QObject {
    Q_OBJECT
private slots:
    void cursor_moves_both_ways() {
        velmor::testing::FakeClock clock;
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        gauges::DashboardColorSequence colors;
        ChartPageStore store;
        const SourceRef lap(3, 7);
        std::vector<double> time, distance, speed;
        for (int i = 0; i <= 100; ++i) {
            time.push_back(i * 0.01);
            distance.push_back(i * 0.02);
            speed.push_back(100 + i);
        }
        store.channels = {{"ElapsedTime", chart_page_channel("ElapsedTime", lap, time)},
                          {"Distance", chart_page_channel("Distance", lap, distance)},
                          {"Speed", chart_page_channel("Speed", lap, speed)}};

        QQuickItem root;
        root.setSize({800, 400});
        PageContext context;
        context.gauges.engine = &engine;
        context.gauges.color_sequence = &colors;
        context.datastore = &store;
        ShownLaps shown;
        context.gauges.cursors = &shown;
        BaseConfigurableAnalysisPage page(std::move(context));
        page.setParentItem(&root);
        ChannelAnalysisWidget* chart_host =
            page.add_gauge_from_config({{"Gauge Type", {{"gauge", "Line Chart"}}}, {"Channel", {{"channel", {"Speed"}}}}});
        ChannelAnalysisWidget* dial_host =
            page.add_gauge_from_config({{"Gauge Type", {{"gauge", "Analog"}}}, {"Channel", {{"channel", "Speed"}}}});
        QVERIFY(chart_host && dial_host);
        auto* chart = qobject_cast<gauges::LineChartGauge*>(chart_host->gauge());
        auto* dial = qobject_cast<gauges::AnalogGauge*>(dial_host->gauge());
        QVERIFY(chart && dial);
        chart->setSize({400, 200});
        shown.add(lap, nullptr);
        page.add_lap(lap);
        clock.advance(1.0);  // the hosts ask for their channels after half a second
        QCOMPARE(chart->channel_plots().size(), size_t(1));
        QCOMPARE(dial->laps().size(), size_t(1));

        // The pointer on the chart at 0.555 min: the sample after it, 56, on the dial.
        chart->pointer_at({222, 100});
        QCOMPARE(dial->laps()[0].value, 156.0);

        // From outside, once the page stops ignoring outside moves: the chart's cursor follows.
        clock.advance(1.5);
        page.update_index_mark(lap, 20);
        QVERIFY2(std::abs(chart->cursor_x() - 0.2) < 1e-9, qPrintable(QString::number(chart->cursor_x())));
        QCOMPARE(dial->laps()[0].value, 120.0);
        QCOMPARE(chart->marker_rows()->rows()[0].value.trimmed(), QString("120.0"));
    }
};

VELMOR_TEST_MAIN(TestChartPage)
#include "tst_chart_page.moc"
