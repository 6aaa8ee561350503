// The dashboard's one cursor on the user's road, in the application's window on the demo car's
// dashboard with two recorded laps ticked and the playback paused, on both forms of the service: a
// click into the Analysis page's line chart moves the chart's cursor and the playback bar; then a
// flip to the Driver page by the arrow key shows that page's values at the cursor, a gauge added
// there shows them as it appears, and a later seek puts the chart's cursor where the same time puts
// it without the click (the pointer resting on the chart claims nothing).
#include "devservice/live_replay.h"
#include "dashboard/host/analysis_page.h"
#include "dashboard/host/channel_analysis_widget.h"
#include "gauges/charts/chart_gauge.h"
#include "gauges/charts/line_chart_gauge.h"
#include "gauges/digital/digital_gauge.h"

#include "dashboard_shell/demo_dashboard_kit.h"
#include "support/dialog_kit.h"
#include "support/shots.h"
#include "support/test_main.h"
#include "dashboard/data/lap_selection.h"

#include <QElapsedTimer>
#include <QQuickStyle>
#include <cmath>

using namespace velmor;
using namespace velmor::screens;

namespace {

template <typename G>
G* gauge_on(dashboard::AnalysisPage* page) {
    for (auto* host : page->findChildren<dashboard::ChannelAnalysisWidget*>())
        if (auto* g = qobject_cast<G*>(host->gauge())) return g;
    return nullptr;
}

}  // namespace

class TestShownCursorRoad : public QObject, public velmor::testing::DemoDashboardTest {
    Q_OBJECT

    // Two recorded laps ticked, left paused at 0:00, the laps panel out of the way.
    bool tick_two_laps(velmor::testing::DemoDashboard& d) {
        DashboardShell* shell = d.shell;
        shell->laps_list()->set_lap_ticked(d.lap_rows[0], true);
        shell->laps_list()->set_lap_ticked(d.lap_rows[1], true);
        auto recorded = [shell] {
            int n = 0;
            for (const SourceRef& lap : shell->data().selected_laps()) n += lap.is_live() ? 0 : 1;
            return n;
        };
        if (!pump_until([&] { return recorded() == 2 && shell->playback_bar()->laps_elapsed_times().size() == 2; }, 20000))
            return false;
        shell->laps_panel()->hide(true);
        return pump_until([&] { return shell->playback_bar()->ready(); }, 20000);
    }

    // The line chart of the Analysis page once it draws both laps.
    static gauges::LineChartGauge* analysis_chart(DashboardShell* shell) {
        auto* chart = gauge_on<gauges::LineChartGauge>(shell->current_screen());
        if (!chart) return nullptr;
        int indexed = 0;
        for (const MarkerEvent& m : chart->marker_events()) indexed += m.sourceref.is_live() ? 0 : 1;
        return indexed == 2 ? chart : nullptr;
    }

    // A click at a share of the chart's width, half way down, through the window.
    void click_chart(QQuickWindow* window, gauges::LineChartGauge* chart, double share) {
        velmor::testing::render_frame(window);
        const QPointF at = chart->mapToScene({chart->width() * share, chart->height() / 2});
        // The pointer goes there, as a mouse does, and clicks.
        QTest::mouseMove(window, at.toPoint() - QPoint(4, 0));
        QTest::mouseMove(window, at.toPoint());
        QTest::mouseClick(window, Qt::LeftButton, {}, at.toPoint());
    }

    // Arrow-key flips until the page of that name is shown.
    void flip_to(QQuickWindow* window, DashboardShell* shell, const QString& name, Qt::Key key) {
        for (int turn = 0; turn < 12 && shell->current_screen()->property("dash_name").toString() != name; ++turn) {
            QTest::keyClick(window, key);
            if (shell->carousel()) shell->carousel()->finish_slide();
            pump(50);
        }
    }

    // Each recorded lap's Speed as the digital gauge shows it.
    static std::vector<std::pair<SourceRef, double>> shown_speeds(gauges::DigitalGauge* digital) {
        std::vector<std::pair<SourceRef, double>> out;
        for (const auto* tile : digital->tile_list())
            if (tile->channel_values && !tile->channel_values->source.is_live())
                out.emplace_back(tile->channel_values->source, tile->current_channel_value);
        return out;
    }

    // The laps whose shown Speed is not the Speed at the clicked cursor, in words.
    QStringList speeds_off_the_cursor(DashboardShell* shell, gauges::DigitalGauge* digital) const {
        QStringList faults;
        for (const auto& [lap, value] : shown_speeds(digital)) {
            long long index = -1;
            for (const auto& [l, i] : clicked_)
                if (l == lap) index = i;
            const double want = value_at(shell, lap, "Speed", index);
            if (!qFuzzyCompare(value, want))
                faults << QString("%1: %2 shown, %3 at the cursor").arg(QString::fromStdString(lap.text())).arg(value).arg(want);
        }
        return faults;
    }

    // The demo dashboard, two laps ticked and paused, the cursor where a seek to the middle puts
    // it noted (seek_x_), then a click at 60 % of the Analysis chart's width (clicked_).
    void open_and_click(velmor::testing::DemoDashboard& demo, bool graphql, QSize size = QSize(1280, 800)) {
        open_demo_dashboard(demo, size, graphql);
        if (QTest::currentTestFailed()) return;
        driver_ = &demo.driver;
        DashboardShell* shell = demo.shell;
        QVERIFY(tick_two_laps(demo));
        QCOMPARE(shell->current_screen()->property("dash_name").toString(), QStringLiteral("Analysis"));
        QVERIFY(pump_until([&] { return (chart_ = analysis_chart(shell)) != nullptr; }));
        pump(1200);
        shell->playback_bar()->seek_progress(0.5);
        pump(100);
        seek_x_ = chart_->cursor_x();
        QVERIFY(std::isfinite(seek_x_));
        shell->playback_bar()->seek_progress(0);
        pump(1200);

        click_chart(demo.window->get(), chart_, 0.6);
        pump(100);
        clicked_.clear();
        for (const MarkerEvent& m : chart_->marker_events())
            if (m.data_index) clicked_.emplace_back(m.sourceref, *m.data_index);
        QCOMPARE(int(clicked_.size()), 2);
        for (const auto& [lap, index] : clicked_) QVERIFY2(index > 0, qPrintable(QString::fromStdString(lap.text())));
        QVERIFY(shell->playback_bar()->elapsed_time_display() != QStringLiteral("0:00.00"));
        QCOMPARE(shell->playback_bar()->state(), QStringLiteral("pause"));
    }

    gauges::LineChartGauge* chart_ = nullptr;
    double seek_x_ = 0;
    std::vector<std::pair<SourceRef, long long>> clicked_;

    static std::string eventdevice_key_of(const VelmorEventDevice& ed) { return dashboard::eventdevice_key(ed); }

    // The value of the lap's channel at the sample index.
    static double value_at(DashboardShell* shell, const SourceRef& lap, const std::string& channel, long long index) {
        const auto data = shell->data().get_selected_lap_data(lap);
        const ChannelDataPtr c = data ? data->channel(channel) : nullptr;
        return c && index >= 0 && size_t(index) < c->values.size() ? c->values[size_t(index)] : std::nan("");
    }

private slots:
    void initTestCase() {
        QQuickStyle::setStyle("Material");
        velmor::set_base_dir(velmor::testing::build_base_dir());
        start_service();
    }
    void init() { prepare_service(); }
    void cleanup() {
        driver_ = nullptr;
        chart_ = nullptr;
    }
    void cleanupTestCase() { stop_service(); }

    void the_clicked_cursor_on_another_page_data() {
        QTest::addColumn<bool>("graphql");
        QTest::addColumn<bool>("add_gauge");  // a gauge added on the page after the flip
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("REST, flip") << false << false << QSize(1280, 800) << "desktop";
        QTest::newRow("REST, flip, phone") << false << false << QSize(400, 800) << "phone";
        QTest::newRow("GraphQL, flip") << true << false << QSize(1280, 800) << "desktop-graphql";
        QTest::newRow("REST, gauge added") << false << true << QSize(1280, 800) << "desktop-added";
    }
    void the_clicked_cursor_on_another_page() {
        QFETCH(bool, graphql);
        QFETCH(bool, add_gauge);
        QFETCH(QSize, size);
        QFETCH(QString, suffix);
        velmor::testing::DemoDashboard demo;
        open_and_click(demo, graphql, size);
        if (QTest::currentTestFailed()) return;
        DashboardShell* shell = demo.shell;
        flip_to(demo.window->get(), shell, QStringLiteral("Driver"), Qt::Key_Right);
        QCOMPARE(shell->current_screen()->property("dash_name").toString(), QStringLiteral("Driver"));
        auto* page = qobject_cast<dashboard::BaseConfigurableAnalysisPage*>(shell->current_screen());
        QVERIFY(page);
        gauges::DigitalGauge* digital = gauge_on<gauges::DigitalGauge>(page);
        if (add_gauge) {
            // Once the page is shown and the cursor has settled, a new gauge of its own.
            pump(1500);
            auto* host = page->add_gauge_from_config(
                Json{{"Gauge Type", {{"gauge", "Digital"}}}, {"Channel", {{"channel", "Speed"}}}});
            QVERIFY(host);
            digital = qobject_cast<gauges::DigitalGauge*>(host->gauge());
        }
        QVERIFY(digital);
        QVERIFY(pump_until([&] { return shown_speeds(digital).size() == 2; }));
        pump(300);
        // The page as the user sees it (VELMOR_SHOTS_DIR, when set).
        if (const QString dir = velmor::testing::shots_dir(); !dir.isEmpty())
            QVERIFY(velmor::testing::save_shot(demo.window->get(), dir, "driver_after_chart_click-" + suffix));
        const QStringList faults = speeds_off_the_cursor(shell, digital);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
    }

    void a_later_seek_moves_the_clicked_chart_data() {
        QTest::addColumn<bool>("graphql");
        QTest::newRow("REST") << false;
        QTest::newRow("GraphQL") << true;
    }
    void a_later_seek_moves_the_clicked_chart() {
        QFETCH(bool, graphql);
        velmor::testing::DemoDashboard demo;
        open_and_click(demo, graphql);
        if (QTest::currentTestFailed()) return;
        DashboardShell* shell = demo.shell;
        // The pointer stays on the chart; the user seeks with the bar a while later, and once more
        // after a flip away and back.
        pump(1500);
        shell->playback_bar()->seek_progress(0.5);
        pump(100);
        QCOMPARE(chart_->cursor_x(), seek_x_);
        shell->playback_bar()->seek_progress(0);
        flip_to(demo.window->get(), shell, QStringLiteral("Charts"), Qt::Key_Right);
        flip_to(demo.window->get(), shell, QStringLiteral("Analysis"), Qt::Key_Left);
        QCOMPARE(gauge_on<gauges::LineChartGauge>(shell->current_screen()), chart_);
        pump(1500);
        shell->playback_bar()->seek_progress(0.5);
        pump(100);
        QCOMPARE(chart_->cursor_x(), seek_x_);
    }

    // The laps panel's handle over the page's charts: a click on it toggles the panel and
    // leaves every chart's cursor where the playback put it, as the panel slides either way.
    void the_laps_handle_takes_its_click_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("desktop") << QSize(1280, 800);
        QTest::newRow("phone") << QSize(400, 800);
    }
    void the_laps_handle_takes_its_click() {
        QFETCH(QSize, size);
        velmor::testing::DemoDashboard demo;
        open_demo_dashboard(demo, size, false);
        if (QTest::currentTestFailed()) return;
        driver_ = &demo.driver;
        DashboardShell* shell = demo.shell;
        QQuickWindow* window = demo.window->get();
        QVERIFY(tick_two_laps(demo));
        QVERIFY(pump_until([&] { return analysis_chart(shell) != nullptr; }));
        pump(1200);
        shell->playback_bar()->seek_progress(0.5);
        pump(100);
        const auto charts = shell->current_screen()->findChildren<gauges::ChartGauge*>();
        QVERIFY(!charts.isEmpty());
        const auto cursors = [&] {
            std::vector<double> out;
            for (auto* c : charts) out.push_back(c->cursor_x());
            return out;
        };
        const std::vector<double> before = cursors();
        QQuickItem* handle = velmor::testing::find_named(window->contentItem(), QStringLiteral("laps_handle"));
        QVERIFY(handle);
        for (bool shown : {true, false}) {
            if (shown) {
                shell->laps_panel()->show();
                QVERIFY(pump_until([&] { return !shell->laps_panel()->is_hidden(); }));
                pump(600);
            }
            velmor::testing::render_frame(window);
            const QPoint at = velmor::testing::centre_of(handle);
            QTest::mouseMove(window, at - QPoint(0, 6));
            QTest::mouseMove(window, at);
            QTest::mouseClick(window, Qt::LeftButton, {}, at);
            QVERIFY(pump_until([&] { return shell->laps_panel()->is_hidden() == shown; }));
            pump(1200);
            if (const QString dir = velmor::testing::shots_dir(); !dir.isEmpty())
                QVERIFY(velmor::testing::save_shot(window, dir, QString("laps_handle_clicked_%1-%2")
                                                                    .arg(shown ? "hiding" : "showing")
                                                                    .arg(QTest::currentDataTag())));
            QCOMPARE(cursors(), before);
            QTest::mouseMove(window, QPoint(2, 2));
        }
    }

    // Two recorded laps and the car's live lap shown (on the GraphQL form the live lap is shown
    // first, as the car is known to stream at once): the charts' cursor follows the live lap's
    // newest sample, also on a page that comes into view.
    void the_live_cursor_follows_the_live_lap_data() {
        QTest::addColumn<bool>("graphql");
        QTest::newRow("REST") << false;
        QTest::newRow("GraphQL") << true;
    }
    void the_live_cursor_follows_the_live_lap() {
        QFETCH(bool, graphql);
        velmor::testing::DemoDashboard demo;
        open_demo_dashboard(demo, QSize(1280, 800), graphql);
        if (QTest::currentTestFailed()) return;
        driver_ = &demo.driver;
        DashboardShell* shell = demo.shell;
        QQuickWindow* window = demo.window->get();
        QVERIFY(tick_two_laps(demo));
        shell->data().on_telemetry_stream_started(demo.ed.eventdevice_id, demo.ed.device_id);
        QVERIFY(pump_until([&] { return shell->playback_bar()->blocked(); }));
        shell->laps_panel()->hide(true);
        pump(1500);
        const SourceRef live = SourceRef::live(eventdevice_key_of(demo.ed));
        const dev::RecordedLap lap = dev::demo_recorded_lap();
        const auto feed = [&](size_t from, size_t to) {
            for (size_t i = from; i < to && i < lap.samples.size(); ++i) {
                Json values = Json::array();
                for (const auto& [name, value] : lap.samples[i].items()) values.push_back({{"name", name}, {"value", value}});
                shell->data().on_sensor_data(Json{{"eventDeviceId", demo.ed.eventdevice_id}, {"values", values}});
                pump(10);
            }
        };
        // Where the live lap's newest sample lies on a chart's axis (time or distance).
        const auto live_x = [&] {
            const auto data = shell->data().get_selected_lap_data(live);
            auto* shown = gauge_on<gauges::LineChartGauge>(shell->current_screen());
            const char* axis = shown && shown->mode() == gauges::LineChartMode::DISTANCE ? "Distance" : "ElapsedTime";
            const ChannelDataPtr d = data ? data->channel(axis) : nullptr;
            return d && !d->values.empty() ? d->values.back() : std::nan("");
        };
        // By distance, where a recorded lap at the live lap's index lies elsewhere (by time the
        // laps' samples lie alike).
        auto* chart = gauge_on<gauges::LineChartGauge>(shell->current_screen());
        QVERIFY(chart);
        if (chart->mode() != gauges::LineChartMode::DISTANCE) chart->toggle_mode();
        QCOMPARE(chart->mode(), gauges::LineChartMode::DISTANCE);
        feed(0, 200);
        pump(1500);
        QCOMPARE(int(chart->marker_events().size()), 3);
        QCOMPARE(chart->cursor_x(), live_x());
        // Away and back, then on with the samples.
        flip_to(window, shell, QStringLiteral("Charts"), Qt::Key_Right);
        flip_to(window, shell, QStringLiteral("Analysis"), Qt::Key_Left);
        pump(300);
        QCOMPARE(chart->cursor_x(), live_x());
        pump(1200);
        feed(200, 260);
        QCOMPARE(chart->cursor_x(), live_x());
    }
};

VELMOR_TEST_MAIN(TestShownCursorRoad)
#include "tst_shown_cursor_road.moc"
