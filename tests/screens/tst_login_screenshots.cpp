// Screenshots of the login dialog, the upgrade dialog and pages of the setup wizard at a desktop
// and a phone size. Runs only when VELMOR_SHOTS_DIR names a folder for the PNGs, under a real
// OpenGL platform: xvfb-run -a env VELMOR_SHOTS_DIR=/tmp/velmor-shots QT_QPA_PLATFORM=xcb <this test>.
#include "support/dialog_kit.h"

#include "core/system_settings.h"
#include "platform/fake_keystore.h"
#include "screens/login/login_dialog.h"
#include "screens/setup/info_view.h"
#include "screens/setup/velmor_login_setup_view.h"
#include "screens/setup/setup_view.h"
#include "support/fake_clock.h"
#include "support/shots.h"
#include "support/testkit.h"
#include "uix/fonts/fonts.h"

#include <QDir>
#include <QQmlComponent>
#include "support/test_main.h"

#include "screens/screens_plugins.h"

using namespace velmor;
using namespace velmor::screens;
using velmor::testing::FakeClock;
using velmor::testing::ManualAnimationDriver;
using velmor::testing::settle;

class TestLoginScreenshots : public QObject {
    Q_OBJECT

    QString dir_;

    void shot(QQuickWindow* w, FakeClock& clock, ManualAnimationDriver& driver, const QString& name) {
        clock.advance_frame();
        settle(driver, 600);
        velmor::testing::render_frame(w);
        settle(driver, 600);
        QVERIFY(velmor::testing::save_shot(w, dir_, name));
    }

private slots:
    void initTestCase() {
        dir_ = velmor::testing::shots_dir();
        if (dir_.isEmpty()) QSKIP("VELMOR_SHOTS_DIR is not set");
        velmor::testing::use_material_style();
        uix::load_app_fonts();
    }

    void shots_data() { velmor::testing::shot_sizes(); }
    void shots() {
        QFETCH(QSize, size);
        QFETCH(QString, suffix);
        FakeClock clock;
        ManualAnimationDriver driver;
        FakeKeyStore keystore;
        ScopedKeyStore scoped(keystore);
        velmor::testing::TempDir data;
        SystemSettings settings(data.path(), velmor::testing::build_base_dir());
        settings.user_prefs()->wait_loaded();
        settings.user_prefs()->init_pref_section("setup");
        settings.user_prefs()->init_pref_section("user_prefs");
        auto window = velmor::testing::LookWindow::material(size);
        QQuickWindow* w = window->get();
        QVERIFY(w && window->exposed());

        // The login dialog after a rejected password, with the e-mail field left empty.
        QPointer<LoginDialog> login = show_login({}, {}, w);
        QVERIFY(login);
        shot(w, clock, driver, "login_dialog-" + suffix);
        QTest::keyClick(w, Qt::Key_Tab);
        login->password()->setProperty("text", "secret");
        // A failure status as a rejected login leaves it (no service here).
        login->do_login();
        shot(w, clock, driver, "login_dialog_failed-" + suffix);
        if (login) login->cancel();
        settle(driver);

        QPointer<uix::ResponsiveDialog> upgrade = show_velmor_upgrade_dialog(
            QStringLiteral("Live streaming to your crew is part of the paid plans."), w);
        QVERIFY(upgrade);
        shot(w, clock, driver, "upgrade_dialog-" + suffix);
        upgrade->dismiss();
        settle(driver);

        // The wizard: a plain page, the login page after a login whose token was not kept, the
        // preferences and the last page.
        auto* wizard = qobject_cast<SetupView*>(uix::create_in_window(w, "SetupView", nullptr, "Velmor.Screens"));
        QVERIFY(wizard);
        wizard->setSize(w->contentItem()->size());
        wizard->settings = &settings;
        Json steps = Json::array();
        for (const char* key : {"for_pit_crew", "velmor_login", "preferences", "finish"})
            steps.push_back(Json{{"key", key}, {"complete", false}});
        wizard->set_setup_config(Json{{"steps", steps}});
        wizard->init_view();
        shot(w, clock, driver, "setup_pit_crew-" + suffix);
        wizard->enter_pressed();
        auto* page = qobject_cast<VelmorLoginSetupView*>(wizard->current_page());
        QVERIFY(page);
        page->username()->setProperty("text", "demo@velmor.test");
        page->password()->setProperty("text", "secret");
        page->do_login();  // no registered application: "Login Failed"
        shot(w, clock, driver, "setup_login-" + suffix);
        page->password()->setFocus(false);
        wizard->enter_pressed();
        shot(w, clock, driver, "setup_preferences-" + suffix);
        wizard->enter_pressed();
        shot(w, clock, driver, "setup_finish-" + suffix);
        delete wizard;
        settle(driver);
    }
};

VELMOR_TEST_MAIN(TestLoginScreenshots)
#include "tst_login_screenshots.moc"
