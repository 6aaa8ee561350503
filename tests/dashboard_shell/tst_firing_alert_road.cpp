// The road of a popup alert rule saved while it fires, in the application's window on the live
// dashboard of the demo car: the car's samples come in all along (every 20 ms), with a rule
// "RPM >= threshold -> Shift up!" whose threshold the car crosses on every straight. Round after
// round, while the popup is raised and taken down: Customize Gauge EDIT on the RPM gauge, the
// channel's cog, the rule written or its threshold moved, the alert dialog's SAVE (which ends the
// running rule and starts the new one), Customize Gauge SAVE (which replaces the gauge), the lock
// and Escape, each by mouse or key on the rendered window and each after a different wait, so
// that a popup is built or torn down at every point of a dialog's or a gauge's replacement.
// Afterwards the saved rule still raises its popup and takes it down.
//
// No pictures: it runs wherever the window system draws (offscreen too). Under Xvfb on the
// threaded render loop, as a desktop draws it:
//   xvfb-run -a env QT_QPA_PLATFORM=xcb QSG_RENDER_LOOP=threaded build/bin/tests_dashboard_shell tst_firing_alert_road
// VELMOR_ALERT_ROAD_ROUNDS sets the rounds of each case (default 8), for long runs by hand.
#include "devservice/live_replay.h"
#include "dashboard/alerts/alertview.h"
#include "dashboard/editors/channel_customize_dialog.h"
#include "dashboard/host/channel_analysis_widget.h"
#include "gauges/customization/gauge_customization_view.h"
#include "gauges/editor/gauge_editor_view.h"
#include "uix/popup/popup_cache.h"
#include "uix/popup/responsive_dialog.h"

#include "dashboard_shell/demo_dashboard_kit.h"
#include "support/dialog_kit.h"
#include "support/test_main.h"

#include <QElapsedTimer>
#include <QQuickStyle>
#include <QTimer>
#include <algorithm>
#include <cmath>

using namespace velmor;
using namespace velmor::screens;
using velmor::testing::ManualAnimationDriver;

namespace {

constexpr const char* kShiftUp = "Shift up!";

Json alert_road_message(const Json& id, const Json& sample, std::optional<double> rpm = std::nullopt) {
    Json values = Json::array();
    for (const auto& [name, value] : sample.items())
        values.push_back({{"name", name}, {"value", name == "RPM" && rpm ? Json(*rpm) : value}});
    return Json{{"eventDeviceId", id}, {"values", values}};
}

// A threshold the lap's RPM crosses on every straight: its upper quartile, to 50 rpm.
double alert_road_threshold(const dev::RecordedLap& lap) {
    std::vector<double> rpm;
    for (const Json& s : lap.samples)
        if (s.contains("RPM") && s["RPM"].is_number()) rpm.push_back(s["RPM"].get<double>());
    if (rpm.empty()) return 0;
    std::sort(rpm.begin(), rpm.end());
    return std::round(rpm[rpm.size() * 3 / 4] / 50.0) * 50.0;
}

// How often the lap's RPM goes from below the threshold to at or above it.
int alert_road_crossings(const dev::RecordedLap& lap, double threshold) {
    int n = 0;
    bool above = false;
    for (const Json& s : lap.samples) {
        if (!s.contains("RPM") || !s["RPM"].is_number()) continue;
        const bool now = s["RPM"].get<double>() >= threshold;
        n += now && !above ? 1 : 0;
        above = now;
    }
    return n;
}

bool alert_bar_shows(dashboard::PopupAlertView* bar, const QString& message) {
    for (dashboard::AlertScreen* s : bar->get_active_alerts())
        if (s->message() == message) return true;
    return false;
}

}  // namespace

class TestFiringAlertRoad : public QObject, public velmor::testing::DemoDashboardTest {
    Q_OBJECT

    static dashboard::ChannelAnalysisWidget* rpm_host(DashboardShell* shell) {
        for (auto* host : shell->current_screen()->findChildren<dashboard::ChannelAnalysisWidget*>()) {
            if (!host->gauge()) continue;
            for (const std::string& ch : gauges::gauge_channels(*host->gauge_config()))
                if (ch == "RPM") return host;
        }
        return nullptr;
    }

    // The page with a gauge on RPM; null when none has one.
    static dashboard::ChannelAnalysisWidget* go_to_rpm_gauge(DashboardShell* shell) {
        for (size_t turn = 0; turn <= shell->page_collection().screens().size(); ++turn) {
            if (auto* host = rpm_host(shell)) return host;
            shell->next_page();
            if (shell->carousel()) shell->carousel()->finish_slide();
            QTest::qWait(300);
        }
        return nullptr;
    }

    // The gauge editor's channel picker, on whichever tab holds it.
    gauges::BaseChannelGaugeCustomizationView* channel_picker(gauges::GaugeEditorView* editor) {
        for (int i = 0; i < int(editor->tab_titles().size()); ++i) {
            editor->set_current_index(i);
            pump(50);
            for (auto* picker : editor->findChildren<gauges::BaseChannelGaugeCustomizationView*>())
                if (picker->row_count() > 0 && picker->isVisible()) return picker;
        }
        return nullptr;
    }

    static int rpm_row(gauges::BaseChannelGaugeCustomizationView* picker) {
        for (const QVariant& row : picker->rows()) {
            const QVariantMap m = row.toMap();
            if (m.value("channel").toString() == "RPM") return m.value("index").toInt();
        }
        return -1;
    }

private slots:
    void initTestCase() {
        QQuickStyle::setStyle("Material");
        velmor::set_base_dir(velmor::testing::build_base_dir());
        start_service();
    }
    void init() { prepare_service(); }
    void cleanupTestCase() { stop_service(); }

    void saves_while_the_rule_fires_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("graphql");
        QTest::addColumn<bool>("with_colour");  // the rule also colours the RPM gauges
        QTest::newRow("desktop, REST, popup") << QSize(1280, 800) << false << false;
        QTest::newRow("desktop, REST, popup and colour") << QSize(1280, 800) << false << true;
        QTest::newRow("phone, GraphQL, popup") << QSize(400, 800) << true << false;
    }
    void saves_while_the_rule_fires() {
        QFETCH(QSize, size);
        QFETCH(bool, graphql);
        QFETCH(bool, with_colour);
        const int round_count = qEnvironmentVariableIsSet("VELMOR_ALERT_ROAD_ROUNDS")
                                    ? std::max(1, qEnvironmentVariableIntValue("VELMOR_ALERT_ROAD_ROUNDS"))
                                    : 8;

        velmor::testing::DemoDashboard demo;
        open_demo_dashboard(demo, size, graphql);
        if (QTest::currentTestFailed()) return;
        DashboardShell* shell = demo.shell;
        window_ = demo.window->get();
        driver_ = &demo.driver;
        const auto forget = qScopeGuard([this] {
            window_ = nullptr;
            driver_ = nullptr;
            uix::PopupCache::instance().remove(dashboard::ChannelAlertsPopup::CACHE_KEY);
        });
        dashboard::PopupAlertView* bar = shell->alert_bar();
        QVERIFY(bar);

        const dev::RecordedLap lap = dev::demo_recorded_lap();
        QVERIFY(!lap.samples.empty());
        const double threshold = alert_road_threshold(lap);
        QVERIFY2(alert_road_crossings(lap, threshold) >= 3, "the demo car should cross the threshold on its straights");

        // Live: the car's samples every 20 ms from here on, the lap over and over.
        const Json id = demo.ed.eventdevice_id;
        shell->data().on_telemetry_stream_started(demo.ed.eventdevice_id, demo.ed.device_id);
        QTRY_VERIFY_WITH_TIMEOUT(shell->live_indicator_active(), velmor::testing::wait_ms(15000));
        shell->laps_panel()->hide(true);
        size_t next = 0;
        QTimer feeder;
        feeder.setInterval(20);
        // Three samples a tick: the lap in about 6 s, so that the rule starts and ends every few
        // seconds.
        connect(&feeder, &QTimer::timeout, this, [&] {
            for (int i = 0; i < 3; ++i) {
                shell->data().on_sensor_data(alert_road_message(id, lap.samples[next]));
                next = (next + 1) % lap.samples.size();
            }
        });
        feeder.start();
        // How often the popup came up during the road.
        int raised = 0;
        bool was_shown = false;
        QTimer watch;
        watch.setInterval(10);
        connect(&watch, &QTimer::timeout, this, [&] {
            const bool shown = alert_bar_shows(bar, kShiftUp);
            raised += shown && !was_shown ? 1 : 0;
            was_shown = shown;
        });
        watch.start();

        dashboard::ChannelAnalysisWidget* host = go_to_rpm_gauge(shell);
        QVERIFY2(host, "a page with a gauge on RPM");
        pump(500);

        // The waits between the steps, one per round in turn: at once, a frame, an animation's
        // middle, after it.
        const int waits[] = {0, 16, 60, 150, 400};
        for (int round = 0; round < round_count; ++round) {
            const int wait = waits[round % int(std::size(waits))];
            host = rpm_host(shell);  // the gauge SAVE replaced the gauge, not its host
            QVERIFY(host);

            // Customize Gauge EDIT: the host's cog.
            host->show_customize_dialog();
            QVERIFY(pump_until([&] { return host->customize_dialog() != nullptr; }));
            uix::ResponsiveDialog* gauge_dialog = host->customize_dialog();
            auto* editor = gauge_dialog->findChild<gauges::GaugeEditorView*>();
            QVERIFY(editor);
            QTRY_VERIFY(editor->tab_titles().size() > 0);
            pump(wait);
            gauges::BaseChannelGaugeCustomizationView* picker = channel_picker(editor);
            QVERIFY2(picker, "the gauge editor's channel picker");
            const int row = rpm_row(picker);
            QVERIFY(row >= 0);
            QVERIFY(picker->row_selected(row));
            picker->channel_customize(row);  // the selected row's cog
            auto* popup = uix::PopupCache::instance().get<dashboard::ChannelAlertsPopup>(
                dashboard::ChannelAlertsPopup::CACHE_KEY);
            QVERIFY(popup && popup->dialog && popup->alerts);
            QVERIFY(pump_until([&] { return popup->dialog->is_open(); }));
            pump(wait);

            // The Alerts tab: the rule written the first time, its threshold moved later, so that
            // every SAVE replaces the running rule.
            popup->content->set_current_index(1);
            pump(wait);
            dashboard::AlertRulesView* rules = popup->alerts;
            const double low = threshold + (round % 2 ? 50.0 : 0.0);
            if (rules->rule_count() == 0) {
                rules->add_rule();
                dashboard::AlertRuleForm* form = rules->rule_form();
                form->set_range_type(QString::fromLatin1(dashboard::AlertRule::RANGE_GREATHER_THAN_EQUAL));
                QVERIFY(form->set_low_text(QString::number(low)));
                QVERIFY(form->add_action_of_kind(QString::fromLatin1(dashboard::PopupAlertAction::kind)));
                rules->action_form()->set_popup_message(QString::fromLatin1(kShiftUp));
                if (with_colour) {
                    rules->close_action();
                    QVERIFY(form->add_action_of_kind(QString::fromLatin1(dashboard::ColorAlertAction::kind)));
                    QVERIFY(rules->action_form()->set_color_text(QStringLiteral("#0000FF")));
                }
            } else {
                QCOMPARE(rules->rule_count(), 1);
                rules->select_rule(0);
                pump(wait);
                QVERIFY(rules->rule_form()->set_low_text(QString::number(low)));
            }
            // Half the rounds go back to the list first, half SAVE from inside the rule.
            if (round % 2) {
                rules->close_action();
                rules->close_rule();
            }
            pump(wait);
            // The alert dialog's SAVE, by mouse.
            QVERIFY2(click(popup->dialog->button(QStringLiteral("SAVE"))), "the alert dialog's SAVE");
            QVERIFY2(pump_until([&] { return !popup->dialog->is_open(); }), "the alert dialog closes on SAVE");
            QVERIFY(prefs_rule_low(demo, low));
            pump(wait);

            // Customize Gauge SAVE, by mouse: the gauge is replaced while the rule fires.
            if (host->customize_dialog()) {
                QVERIFY2(click(host->customize_dialog()->button(QStringLiteral("SAVE"))),
                         "the gauge editor's SAVE");
            }
            pump(wait);
            // The lock, by mouse, and Escape, by key (a closing dialog may still be there).
            QVERIFY2(click(velmor::testing::find_named(window_->contentItem(), QStringLiteral("preferences_lock"))),
                     "the lock");
            pump(wait);
            QTest::keyClick(window_, Qt::Key_Escape);
            pump(wait);
            QVERIFY2(pump_until([&] { return !host->customize_dialog(); }), "the gauge editor closes on SAVE");
            // Unlocked again for the next round's EDIT.
            click(velmor::testing::find_named(window_->contentItem(), QStringLiteral("preferences_lock")));
            pump(300 + wait);
        }
        feeder.stop();
        pump(300);
        qInfo("rounds: %d, popup raised %d times, threshold %.0f crossed %d times a lap", round_count, raised, threshold,
              alert_road_crossings(lap, threshold));
        QVERIFY2(raised > 0, "the popup should come up while the road is taken");

        // The saved rule still runs: two samples above raise the popup, two below take it down.
        const double low = threshold + ((round_count - 1) % 2 ? 50.0 : 0.0);
        for (int i = 0; i < 3; ++i) {
            shell->data().on_sensor_data(alert_road_message(id, lap.samples[next], low + 100));
            pump(50);
        }
        QVERIFY2(pump_until([&] { return alert_bar_shows(bar, kShiftUp); }), "the saved rule raises its popup");
        for (int i = 0; i < 3; ++i) {
            shell->data().on_sensor_data(alert_road_message(id, lap.samples[next], low - 1000));
            pump(50);
        }
        QVERIFY2(pump_until([&] { return !alert_bar_shows(bar, kShiftUp); }), "and takes it down");
    }

private:
    // The stored RPM rule starts at low.
    static bool prefs_rule_low(velmor::testing::DemoDashboard& demo, double low) {
        auto* prefs = dynamic_cast<VelmorUserPrefs*>(demo.settings->user_prefs());
        if (!prefs) return false;
        const auto it = prefs->alert_rules().find("RPM");
        if (it == prefs->alert_rules().end()) return false;
        const auto* rules = dynamic_cast<const dashboard::AlertRuleCollection*>(it->second.get());
        return rules && rules->alert_rules.size() == 1 && rules->alert_rules[0]->low_threshold == low;
    }
};

VELMOR_TEST_MAIN(TestFiringAlertRoad)
#include "tst_firing_alert_road.moc"
