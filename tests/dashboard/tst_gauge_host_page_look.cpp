// Pictures of a page of gauge hosts (an analog gauge with a lap, a cell whose stored type is
// unknown, a gauge type not built yet) and of the gauge editor opened on the analog host: its
// "Gauge Type" tab and its "Channel" picker. Written to VELMOR_SHOTS_DIR (skipped without it);
// run under a real OpenGL platform (a host at a fixed place, pressed, runs without it):
//   xvfb-run -a env VELMOR_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb build/bin/tests_dashboard tst_gauge_host_page_look
#include "core/channels.h"
#include "dashboard/dashboard_plugins.h"
#include "dashboard/data/shown_laps.h"
#include "dashboard/host/analysis_page.h"
#include "gauges/editor/gauge_editor_view.h"
#include "gauges/framework/dashboard_state.h"

#include "support/fake_clock.h"
#include "support/look_window.h"
#include "support/shots.h"
#include "support/test_main.h"
#include <QQuickItem>
#include <cmath>

using namespace velmor;
using namespace velmor::dashboard;
using velmor::testing::FakeClock;
using velmor::testing::LookWindow;

namespace {

// One recorded lap of RPM and Speed, answered at once.
class LookPageStore : public AnalysisDataStore {
public:
    void get_channel_data(const SourceRef& lap, const std::vector<std::string>& channels, ChannelDataCallback cb) override {
        gauges::GaugeResults out;
        for (const std::string& ch : channels) {
            if (ch != "RPM" && ch != "Speed") continue;
            auto d = std::make_shared<ChannelData>();
            d->channel = ch;
            d->source = lap;
            d->min = 0;
            d->max = ch == "RPM" ? 9000 : 300;
            for (int i = 0; i < 200; ++i) d->values.push_back(d->max * (0.5 + 0.4 * std::sin(i / 20.0)));
            out.emplace_back(ch, d);
        }
        cb(out);
    }
    std::vector<ChannelMeta> get_channel_list(const std::string&) override {
        std::vector<ChannelMeta> list;
        for (const char* n : {"RPM", "Speed", "Brake", "Throttle", "Gear", "EngineTemp", "Latitude", "Longitude", "LapTime"})
            list.push_back(ChannelMeta{.name = n});
        return list;
    }
    bool is_open() const override { return true; }
};

}  // namespace

class TestGaugeHostPageLook : public QObject {
    Q_OBJECT
private slots:
    void host_page_and_editor() {
        const QString dir = velmor::testing::shots_dir();
        if (dir.isEmpty()) QSKIP("VELMOR_SHOTS_DIR is not set");
        gauges::GaugeSelectionView::hidden_gauges = {QStringLiteral("Video")};
        auto w = LookWindow::material({1200, 700});
        QVERIFY(w->get());
        FakeClock clock;
        LookPageStore store;
        gauges::DashboardColorSequence colors;
        gauges::DashboardState state;
        PageContext context;
        context.gauges.engine = &w->engine;
        context.gauges.catalogue = SystemChannels::get_instance();
        context.gauges.dashboard_state = &state;
        context.gauges.color_sequence = &colors;
        context.datastore = &store;
        ShownLaps shown;
        shown.add(SourceRef(1, 7), nullptr);
        context.gauges.cursors = &shown;
        auto* page = new BaseConfigurableAnalysisPage(std::move(context), w->content());
        page->add_lap(SourceRef(1, 7));
        ChannelAnalysisWidget* analog =
            page->add_gauge_from_config({{"Gauge Type", {{"gauge", "Analog"}}}, {"Channel", {{"channel", "RPM"}}}});
        page->add_gauge_from_config({{"Gauge Type", {{"gauge", "Speedometer 3000"}}}});
        page->add_gauge_from_config({{"Gauge Type", {{"gauge", "Histogram"}}}, {"Channel", {{"channel", "Speed"}}}});
        QCOMPARE(page->hosts().size(), size_t(3));
        clock.advance(0.6);
        page->update_index_mark(SourceRef(1, 7), 40);
        clock.advance(1.5);
        page->update_index_mark(SourceRef(1, 7), 40);
        analog->touch_down();
        QVERIFY(analog->has_current_gauge());
        QVERIFY(w->exposed());
        QTest::qWait(100);
        QVERIFY(velmor::testing::save_shot(w->get(), dir, "gauge_host_page"));

        analog->show_customize_dialog();
        QVERIFY(analog->customize_dialog());
        auto* editor = analog->customize_dialog()->findChild<gauges::GaugeEditorView*>();
        QVERIFY(editor);
        clock.advance_frame();
        QCOMPARE(editor->tab_titles(), (QStringList{"Gauge Type", "Channel", "Settings"}));
        QTest::qWait(700);
        QVERIFY(velmor::testing::save_shot(w->get(), dir, "gauge_editor_type"));
        editor->set_current_index(1);
        clock.advance_frame();
        QTest::qWait(100);
        QVERIFY(velmor::testing::save_shot(w->get(), dir, "gauge_editor_channel"));
        gauges::GaugeSelectionView::hidden_gauges.clear();
    }

    // A host at a fixed place, pressed in the window: its editor opens without the gauge type
    // tab (the place keeps its type); on a locked page a press opens nothing.
    void static_host_press_opens_its_editor() {
        auto w = LookWindow::material({800, 500});
        QVERIFY(w->get());
        FakeClock clock;
        LookPageStore store;
        gauges::DashboardColorSequence colors;
        PageContext context;
        context.gauges.engine = &w->engine;
        context.gauges.catalogue = SystemChannels::get_instance();
        context.gauges.color_sequence = &colors;
        context.datastore = &store;
        auto* page = new BaseConfigurableAnalysisPage(std::move(context), w->content());
        page->setSize({800, 500});
        StaticChannelAnalysisWidget* fixed = page->create_static_analysis_widget();
        page->place_analysis_widget(fixed);
        QVERIFY(fixed->update_gauge(Json{{"Gauge Type", {{"gauge", "Analog"}}}, {"Channel", {{"channel", "RPM"}}}}));
        QVERIFY(w->exposed());
        const QPoint centre = fixed->mapToScene(QPointF(fixed->width() / 2, fixed->height() / 2)).toPoint();
        page->set_locked(true);
        QTest::mouseClick(w->get(), Qt::LeftButton, {}, centre);
        QVERIFY(!fixed->customize_dialog());
        page->set_locked(false);
        QTest::mouseClick(w->get(), Qt::LeftButton, {}, centre);
        QTRY_VERIFY(fixed->customize_dialog());
        auto* editor = fixed->customize_dialog()->findChild<gauges::GaugeEditorView*>();
        QVERIFY(editor);
        clock.advance_frame();
        QCOMPARE(editor->tab_titles(), (QStringList{"Channel", "Settings"}));
        QVERIFY(!fixed->panel_visible());
        fixed->customize_dialog()->dismiss();
    }
};

VELMOR_TEST_MAIN(TestGaugeHostPageLook)
#include "tst_gauge_host_page_look.moc"
