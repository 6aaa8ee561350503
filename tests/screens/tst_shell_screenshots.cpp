// Screenshots of the root frame in its Material window: the fixed tabs at start (with the login
// placeholder), all six tabs, the dashboard's tab, the setup placeholder and the phone size.
// Runs only when VELMOR_SHOTS_DIR names a folder for the PNGs, under a real OpenGL platform:
// xvfb-run -a env VELMOR_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb <this test>.
#include "screens/app_main_frame.h"
#include "screens/dashboard_screen_container.h"
#include "screens/seams/alert_rules.h"
#include "service/presets/preset_manager.h"
#include "service/tracks/track_manager.h"
#include "screens/login_flow.h"
#include "core/channels.h"
#include "core/resources.h"
#include "core/system_settings.h"
#include "uix/tabs/fixed_md_tabs.h"
#include "support/animation_driver.h"
#include "support/look_window.h"
#include "support/shots.h"
#include "support/testkit.h"

#include <QDir>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QQuickWindow>
#include "support/test_main.h"
#include <memory>

#include "screens/screens_plugins.h"

using namespace velmor;
using namespace velmor::screens;
using velmor::testing::ManualAnimationDriver;

// Each test builds a fresh Shell, lets the frame settle through shot() and saves numbered-free PNG
// names into dir_, which initTestCase fills before any test runs.
class TestShellScreenshots : public QObject {
    Q_OBJECT

    QString dir_;

    // Owns all that the frame is given as raw pointers, so a test keeps it alive while it uses the
    // frame. Members are destroyed in reverse order: the temporary folder outlives the settings
    // and managers built on its path.
    struct Shell {
        std::unique_ptr<velmor::testing::LookWindow> window;
        AppMainFrame* frame = nullptr;
        velmor::testing::TempDir data;
        std::unique_ptr<SystemSettings> settings;
        std::unique_ptr<TrackManager> tracks;
        std::unique_ptr<PresetManager> presets;
    };

    // Not a slot, so QtTest doesn't run it; the test slot of the same name takes no arguments.
    // Empty prefs mean no prefs.json is written at all.
    std::unique_ptr<Shell> shell(QSize size, const QByteArray& prefs) {
        auto s = std::make_unique<Shell>();
        s->window = velmor::testing::LookWindow::material(
            size, "    AppMainFrame { objectName: 'main_frame'; anchors.fill: parent }", "import Velmor.Screens");
        // Leaves frame null when the QML gave no window, which is why callers check s->frame
        // before using it.
        if (!s->window->get()) return s;
        // The name must match the objectName in the QML text above.
        s->frame = s->window->get()->findChild<AppMainFrame*>("main_frame");
        if (!prefs.isEmpty()) s->data.write("prefs.json", prefs);
        s->settings = std::make_unique<SystemSettings>(s->data.path(), velmor::testing::build_base_dir(),
                                                      VelmorUserPrefs::factory(std::make_shared<RawAlertRuleCodec>()));
        // Preferences have to be loaded before init() hands the settings to the frame.
        s->settings->user_prefs()->wait_loaded();
        s->tracks = std::make_unique<TrackManager>(s->data.path(), "");
        s->presets = std::make_unique<PresetManager>(s->data.path(), "");
        FrameParams p;
        p.settings = s->settings.get();
        p.track_manager = s->tracks.get();
        p.preset_manager = s->presets.get();
        s->frame->init(p);
        return s;
    }

    // Three rounds move the animations on by 3 x 200 = 600 in the driver's steps. Each round
    // delivers pending events first and ends with a discarded grab, which forces a render, so
    // changes made by one round can settle in the next before the real shot.
    void shot(QQuickWindow* w, ManualAnimationDriver& driver, const QString& name) {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            driver.step(200);
            (void)w->grabWindow();
        }
        QVERIFY(velmor::testing::save_shot(w, dir_, name));
    }

private slots:
    void initTestCase() {
        dir_ = velmor::testing::shots_dir();
        // A skip here skips every test in the class, so ordinary runs without the variable don't
        // fail.
        if (dir_.isEmpty()) QSKIP("VELMOR_SHOTS_DIR is not set");
        // Qt Quick Controls takes its style only before the first QML that imports it is loaded.
        QQuickStyle::setStyle("Material");
        set_base_dir(velmor::testing::build_base_dir());
    }

    // QtTest pairs this with shell() by name and runs that test once per row.
    void shell_data() { velmor::testing::shot_sizes(QSize(500, 888)); }
    void shell() {
        QFETCH(QSize, size);
        QFETCH(QString, suffix);
        // Rows share one process, so the channels are reset before a new frame is built.
        SystemChannels::reset_instance();
        ManualAnimationDriver driver;
        // Setup is switched off here to reach the tabs; setup_placeholder() passes no preferences
        // and gets the setup view instead.
        auto s = shell(size, R"({"general_prefs": {"setup": {"setup_enabled": "False"}}})");
        QVERIFY(s->frame);
        QVERIFY(s->window->exposed());
        shot(s->window->get(), driver, "shell_start-" + suffix);  // the login placeholder over the tabs

        QTest::keyClick(s->window->get(), Qt::Key_Escape);  // closes the dialog
        VelmorEventDevice car;
        car.uri = "/api/v1/eventdevices/3";
        // Calls the frame's handler directly with a row that has only its uri set, so no list has
        // to be loaded or clicked.
        s->frame->_eventdevice_selected(QVariant::fromValue(EventDeviceRow(car)));
        shot(s->window->get(), driver, "shell_dashboard-" + suffix);
        s->frame->_user_selected("/api/v1/users/2");
        s->frame->_event_selected("/api/v1/events/1");
        shot(s->window->get(), driver, "shell_six_tabs-" + suffix);
        // Checked after the shot, so the PNG is there to look at even when the count is wrong.
        QCOMPARE(s->frame->tab_panel()->labels().size(), size_t(6));
    }

    void setup_placeholder() {
        SystemChannels::reset_instance();
        ManualAnimationDriver driver;
        auto s = shell({1200, 675}, {});
        QVERIFY(s->frame);
        QVERIFY(s->window->exposed());
        shot(s->window->get(), driver, "shell_setup-desktop");
        QVERIFY(s->frame->setup_view());
    }
};

VELMOR_TEST_MAIN(TestShellScreenshots)
#include "tst_shell_screenshots.moc"
