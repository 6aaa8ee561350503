// The application shell: profile choice and deployment values, environment defaults, window
// size, the start of VelmorApp against the devservice (steps in order, the backend chosen by the
// probe, the window with its tabs), and exceptions that escape a callback.
#include "uix/host/picture_network.h"
#include "app/app_kit.h"
#include "app/connection.h"
#include "app/crash_seam.h"
#include "app/environment.h"
#include "app/startup.h"
#include "app/velmor_app.h"
#include "app/velmor_application.h"
#include "app/version.h"
#include "core/clock.h"
#include "core/errors.h"
#include "gauges/digital/digital_gauge.h"
#include "core/log.h"
#include "core/prefs.h"
#include "core/resources.h"
#include "core/system_settings.h"
#include "core/threading.h"
#include "devservice/devservice.h"
#include "screens/app_main_frame.h"
#include "service/graphql/native_auth.h"
#include "uix/behaviors/hover_behavior.h"
#include "service/api/registration.h"
#include "service/api/types/records.h"
#include "uix/system/fullscreen.h"
#include "uix/tabs/fixed_md_tabs.h"
#include "support/testkit.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QProcess>
#include <sys/prctl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cstdlib>
#include <QQuickStyle>
#include <QRegularExpression>
#include <QQuickWindow>
#include <QTimer>
#include "support/test_main.h"

#include "app/app_plugins.h"

using namespace velmor;
using namespace velmor::app;
using velmor::testing::ScopedEnv;
using velmor::testing::TempDir;

namespace {

const std::string kProdId(64, 'a');
const std::string kDevId(64, '1');

// prod_extra: more members of the production section (", \"live_hosts\": [...]"); top_extra:
// more members of the file.
std::string deployment(const std::string& prod_site = "https://www.velmor.example/",
                       const std::string& app_id = kProdId,
                       const std::string& telemetry = "wss://telemetry.velmor.example/",
                       const std::string& prod_extra = "", const std::string& top_extra = "") {
    return "{\"production\": {\"app_id\": \"" + app_id + "\", \"site_url\": \"" + prod_site +
           "\", \"telemetry_url\": \"" + telemetry + "\", "
           "\"graphql_url\": \"https://api.velmor.example/graphql/\"" + prod_extra + "}, "
           "\"development\": {\"app_id\": \"" + kDevId + "\", \"site_url\": \"http://127.0.0.1:3000/\", "
           "\"telemetry_url\": \"ws://127.0.0.1:9090/\", \"graphql_url\": \"http://127.0.0.1:8000/graphql/\"}" +
           top_extra + "}";
}

}  // namespace

class TestAppShell : public QObject {
    Q_OBJECT

    // The application built with its setup done, over the data folder; null when it does not
    // build or has no window.
    static std::unique_ptr<VelmorApp> built_app(TempDir& data) {
        set_base_dir(velmor::testing::build_base_dir());
        if (!prepare(velmor::testing::build_base_dir()).ok) return nullptr;
        data.write("prefs.json", "{\"general_prefs\": {\"setup\": {\"setup_enabled\": \"False\"}}}");
        auto app = std::make_unique<VelmorApp>(profiles_from_deployment(deployment()).PRODUCTION,
                                               AppOptions{.user_data_dir = data.path()});
        if (!app->build() || !app->window()) return nullptr;
        return app;
    }

private slots:
    void initTestCase() { QQuickStyle::setStyle("Material"); }

    void backend_variable_chooses_the_profile_data() {
        QTest::addColumn<QVariant>("value");  // null: unset
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("backend");
        QTest::newRow("unset") << QVariant() << "PRODUCTION" << "auto";
        QTest::newRow("empty") << QVariant("") << "PRODUCTION" << "auto";
        QTest::newRow("GraphQL") << QVariant("GraphQL") << "PRODUCTION_GRAPHQL" << "graphql";
        QTest::newRow("graphql") << QVariant("graphql") << "PRODUCTION_GRAPHQL" << "graphql";
        QTest::newRow("REST") << QVariant("REST") << "PRODUCTION" << "rest";
        QTest::newRow("Legacy") << QVariant("Legacy") << "PRODUCTION" << "rest";
        QTest::newRow("other") << QVariant("foo") << "PRODUCTION" << "auto";
        QTest::newRow("auto") << QVariant("AUTO") << "PRODUCTION" << "auto";
    }
    void backend_variable_chooses_the_profile() {
        QFETCH(QVariant, value);
        QFETCH(QString, profile);
        QFETCH(QString, backend);
        const ConnectionProfiles profiles = profiles_from_deployment(deployment());
        ScopedEnv env("VELMOR_BACKEND", value.isNull() ? std::nullopt : std::optional(value.toString().toUtf8()));
        const ConnectionParams chosen = _select_velmor_connection(profiles);
        const ConnectionParams& expected = profile == "PRODUCTION" ? profiles.PRODUCTION : profiles.PRODUCTION_GRAPHQL;
        QCOMPARE(chosen.backend, backend.toStdString());
        QCOMPARE(_connection_with_backend(chosen, expected.backend), expected);  // same profile otherwise
        // The profiles are never changed by the choice.
        QCOMPARE(profiles.PRODUCTION.backend, std::string("auto"));
    }

    void deployment_values_make_the_four_profiles() {
        const ConnectionProfiles p = profiles_from_deployment(deployment());
        // The event bus is where the token goes besides the service: its host over TLS, its
        // origin on this machine.
        const auto with_hosts = [](ConnectionParams params, std::vector<std::string> hosts) {
            params.token_hosts = std::move(hosts);
            return params;
        };
        QCOMPARE(p.PRODUCTION, with_hosts(ConnectionParams(kProdId, "", "https://www.velmor.example/", "wss://telemetry.velmor.example/",
                                                           "https://api.velmor.example/graphql/", "auto"),
                                          {"telemetry.velmor.example"}));
        QCOMPARE(p.PRODUCTION_GRAPHQL, with_hosts(ConnectionParams("", "", "", "", "https://api.velmor.example/graphql/", "graphql"),
                                                  {"telemetry.velmor.example"}));
        QCOMPARE(p.DEVELOPMENT1, with_hosts(ConnectionParams(kDevId, "", "http://127.0.0.1:3000/", "ws://127.0.0.1:9090/",
                                                             std::nullopt, "auto"),
                                            {"ws://127.0.0.1:9090"}));
        QCOMPARE(p.DEVELOPMENT_GRAPHQL, with_hosts(ConnectionParams("", "", "", "", "http://127.0.0.1:8000/graphql/", "graphql"),
                                                   {"ws://127.0.0.1:9090"}));
        QCOMPARE(p.LEGACY_CONNECTION(), p.PRODUCTION);
        QCOMPARE(p.GRAPHQL_CONNECTION(), p.PRODUCTION_GRAPHQL);
    }

    void shipped_deployment_file_loads() {
        set_base_dir(velmor::testing::build_base_dir());
        ScopedEnv env("VELMOR_DEPLOYMENT_FILE", std::nullopt);
        const ConnectionProfiles p = load_deployment();
        QVERIFY(p.DEVELOPMENT1.api_uri.find("127.0.0.1") != std::string::npos);
        QCOMPARE(p.PRODUCTION.app_id.size(), size_t(64));
    }

    void bad_deployment_values_are_refused_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not json") << "{" << "ValueError";
        QTest::newRow("no development") << "{\"production\": {}}" << "production.app_id";
        QTest::newRow("short id") << QString::fromStdString(deployment("https://x.example/", "abc")) << "64 lower-case";
        QTest::newRow("upper-case id") << QString::fromStdString(deployment("https://x.example/", std::string(64, 'A'))) << "64 lower-case";
        QTest::newRow("not an address") << QString::fromStdString(deployment("www.velmor.example")) << "site_url";
        QTest::newRow("websocket as site") << QString::fromStdString(deployment("ws://x.example/")) << "site_url";
        // The hosts the login token would go to: TLS on the service's domain, clear text only
        // to this machine.
        const std::string site = "https://www.velmor.example/";
        QTest::newRow("event bus off the domain") << QString::fromStdString(deployment(site, kProdId, "wss://bus.other.example/"))
                                                  << "production.telemetry_url is not on the service's domain";
        QTest::newRow("event bus in clear text") << QString::fromStdString(deployment(site, kProdId, "ws://telemetry.velmor.example/"))
                                                 << "production.telemetry_url must use TLS";
        QTest::newRow("live host off the domain")
            << QString::fromStdString(deployment(site, kProdId, "wss://telemetry.velmor.example/", ", \"live_hosts\": [\"live.other.example\"]"))
            << "production.live_hosts names a host off the service's domain: live.other.example";
        QTest::newRow("live wildcard of another domain")
            << QString::fromStdString(deployment(site, kProdId, "wss://telemetry.velmor.example/", ", \"live_hosts\": [\"*.example\"]"))
            << "off the service's domain";
        QTest::newRow("live host that is no name")
            << QString::fromStdString(deployment(site, kProdId, "wss://telemetry.velmor.example/", ", \"live_hosts\": [\"a/b\"]"))
            << "production.live_hosts holds no host name";
        QTest::newRow("live address in clear text elsewhere")
            << QString::fromStdString(deployment(site, kProdId, "wss://telemetry.velmor.example/", ", \"live_hosts\": [\"http://car.local:5000\"]"))
            << "production.live_hosts must use TLS";
        QTest::newRow("normaliser off the domain")
            << QString::fromStdString(deployment(site, kProdId, "wss://telemetry.velmor.example/", "",
                                                 ", \"telemetry_normalizer_url\": \"https://attacker.example/normalize\""))
            << "telemetry_normalizer_url is not on the service's domain";
    }
    void bad_deployment_values_are_refused() {
        QFETCH(QString, text);
        QFETCH(QString, reason);
        try {
            profiles_from_deployment(text.toStdString());
            QFAIL("accepted");
        } catch (const ValueError& e) {
            QVERIFY2(QString(e.what()).contains(reason) || reason == "ValueError", e.what());
        }
    }

    void named_live_and_normaliser_hosts_may_carry_the_token() {
        const ConnectionProfiles p = profiles_from_deployment(
            deployment("https://www.velmor.example/", kProdId, "wss://telemetry.velmor.example/",
                       ", \"live_hosts\": [\"*.live.velmor.example\", \"http://127.0.0.1:5000\"]",
                       ", \"telemetry_normalizer_url\": \"https://normalizer.velmor.example/normalize\""));
        const std::vector<std::string> hosts{"telemetry.velmor.example", "*.live.velmor.example",
                                             "http://127.0.0.1:5000", "normalizer.velmor.example"};
        QCOMPARE(p.PRODUCTION.token_hosts, hosts);
        QCOMPARE(p.PRODUCTION_GRAPHQL.token_hosts, hosts);
    }

    void missing_deployment_file_is_an_io_error() {
        ScopedEnv env("VELMOR_DEPLOYMENT_FILE", QByteArray("/nonexistent/deployment.json"));
        QVERIFY_THROWS_EXCEPTION(IOError, load_deployment());
    }

    void environment_defaults_fill_only_unset_variables() {
        ScopedEnv a("VELMOR_NATIVE_AUTH_APP_ID", std::nullopt);
        ScopedEnv b("VELMOR_NATIVE_AUTH_APP_VERSION", QByteArray("9.9"));
        apply_environment_defaults("0.8.1");
        QCOMPARE(qgetenv("VELMOR_NATIVE_AUTH_APP_ID"), QByteArray("velmor_app"));
        QCOMPARE(qgetenv("VELMOR_NATIVE_AUTH_APP_VERSION"), QByteArray("9.9"));
    }

    // A large block freed does not send the next ones into the heaps: each stays mapped on its
    // own and is given back when freed, as the page flips' geometry must be.
    void large_blocks_stay_mapped_after_a_larger_one_is_freed() {
#ifdef __GLIBC__
        {
            ScopedEnv own("MALLOC_MMAP_THRESHOLD_", QByteArray("1048576"));
            QVERIFY(!keep_large_blocks_mapped());  // the user's own threshold stays
        }
        if (!keep_large_blocks_mapped()) QSKIP("this allocator takes no threshold (a sanitizer's)");
        static void* volatile held = nullptr;
        const auto mapped_blocks = [] { return mallinfo2().hblks; };
        held = std::malloc(8 << 20);
        std::free(held);
        const size_t before = mapped_blocks();
        held = std::malloc(1 << 20);
        QCOMPARE(mapped_blocks(), before + 1);
        std::free(held);
        QCOMPARE(mapped_blocks(), before);
#else
        QSKIP("glibc's allocator only");
#endif
    }

    // After the start-up's first step a crash leaves no core file to hold the token.
    void the_process_is_not_dumpable() {
        apply_environment_defaults("0.8.1");
        QCOMPARE(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
    }

    // The attestation secret moves from the environment into the process: the variable set
    // wins over the deployment's, empty counts as unset, and afterwards neither the
    // environment nor a child process holds it.
    void attestation_secret_leaves_the_environment_data() {
        QTest::addColumn<QVariant>("native");  // null: unset
        QTest::addColumn<QVariant>("deployment");
        QTest::addColumn<QString>("secret");   // "<none>": no secret
        QTest::newRow("the variable wins") << QVariant("kept-5ecret") << QVariant("other-5ecret") << "kept-5ecret";
        QTest::newRow("the deployment's stands in") << QVariant() << QVariant("other-5ecret") << "other-5ecret";
        QTest::newRow("empty counts as unset") << QVariant("") << QVariant("other-5ecret") << "other-5ecret";
        QTest::newRow("trimmed") << QVariant("  trim-5ecret \n") << QVariant() << "trim-5ecret";
        QTest::newRow("blank is none") << QVariant("   ") << QVariant() << "<none>";
    }
    void attestation_secret_leaves_the_environment() {
        QFETCH(QVariant, native);
        QFETCH(QVariant, deployment);
        QFETCH(QString, secret);
        auto value = [](const QVariant& v) { return v.isNull() ? std::nullopt : std::optional(v.toByteArray()); };
        ScopedEnv a("VELMOR_NATIVE_AUTH_SECRET", value(native));
        ScopedEnv b("VELMOR_APP_VELMOR_NATIVE_AUTH_SECRET", value(deployment));
        apply_environment_defaults("0.8.1");
        QCOMPARE(native_auth_secret(),
                 secret == "<none>" ? std::nullopt : std::optional<std::string>(secret.toStdString()));
        QVERIFY(!qEnvironmentVariableIsSet("VELMOR_NATIVE_AUTH_SECRET"));
        QVERIFY(!qEnvironmentVariableIsSet("VELMOR_APP_VELMOR_NATIVE_AUTH_SECRET"));

        QProcess child;
        child.start(QStringLiteral("/usr/bin/env"), {});
        QVERIFY(child.waitForFinished(velmor::testing::wait_ms(10000)));
        const QByteArray inherited = child.readAllStandardOutput();
        QVERIFY(inherited.contains("VELMOR_NATIVE_AUTH_APP_ID="));  // the child did get an environment
        QVERIFY(!inherited.contains("NATIVE_AUTH_SECRET"));
        if (secret != "<none>") QVERIFY(!inherited.contains(secret.toUtf8()));

        // A later start-up step finds nothing to take and keeps the secret.
        apply_environment_defaults("0.8.1");
        QCOMPARE(native_auth_secret().has_value(), secret != "<none>");
    }

    void window_size_and_drawing_area() {
        {
            ScopedEnv phone("phone", std::nullopt);
            QCOMPARE(initial_window_size(), QSize(1200, 675));
        }
        {
            ScopedEnv phone("phone", QByteArray(""));  // present, empty
            QCOMPARE(initial_window_size(), QSize(500, 888));
        }
        // The first window opens whole on a small screen; a large one takes the size as it is.
        QCOMPARE(fitted_window_size({1200, 675}, {400, 800}), QSize(400, 675));
        QCOMPARE(fitted_window_size({500, 888}, {400, 770}), QSize(400, 770));
        QCOMPARE(fitted_window_size({1200, 675}, {1920, 1080}), QSize(1200, 675));
        QCOMPARE(fitted_window_size({1200, 675}, {}), QSize(1200, 675));
        QCOMPARE(rendering_coords({1200, 675}, {0, 0, 0, 0}), (RenderingCoords{0, 0, 1200, 675}));
        QCOMPARE(rendering_coords({500, 888}, {10, 40, 20, 30}), (RenderingCoords{10, 30, 470, 818}));
    }

    // Full screen on this platform: on, the window fills its screen; off, it goes back to what
    // the "graphics" section's "fullscreen" names ("fake" a borderless window, "auto" and "1"
    // full screen, anything else or nothing a framed window), read from the application's own
    // preference store.
    void full_screen_follows_the_graphics_setting_data() {
        QTest::addColumn<QString>("stored");  // "-": no graphics section
        QTest::addColumn<bool>("full");
        QTest::addColumn<bool>("frameless");
        QTest::newRow("no section") << "-" << false << false;
        QTest::newRow("0") << "0" << false << false;
        QTest::newRow("1") << "1" << true << false;
        QTest::newRow("auto") << "auto" << true << false;
        QTest::newRow("fake") << "fake" << false << true;
        QTest::newRow("other text") << "yes" << false << false;
    }
    void full_screen_follows_the_graphics_setting() {
        QFETCH(QString, stored);
        QFETCH(bool, full);
        QFETCH(bool, frameless);
        TempDir data;
        const std::unique_ptr<VelmorApp> built = built_app(data);
        QVERIFY(built);
        VelmorApp& app = *built;
        QQuickWindow* window = app.window();
        UserPrefs* prefs = app.settings()->user_prefs();
        prefs->wait_loaded();
        if (stored != "-") {
            prefs->init_pref_section("graphics");
            prefs->set_pref("graphics", "fullscreen", stored.toStdString());
        }
        const auto is_full = [&] { return window->windowStates().testFlag(Qt::WindowFullScreen); };
        const auto is_frameless = [&] { return window->flags().testFlag(Qt::FramelessWindowHint); };
        QVERIFY(!is_full());
        // In and out twice: the second round from where the first left the window is the same.
        for (int round = 0; round < 2; ++round) {
            uix::enable_full_screen_mode(true, window);
            QVERIFY(is_full());
            QVERIFY(!is_frameless());
            uix::enable_full_screen_mode(false, window);
            QCOMPARE(is_full(), full);
            QCOMPARE(is_frameless(), frameless);
        }
    }

    // The window carries the shipped icon, at its full size.
    void the_window_has_the_application_icon() {
        TempDir data;
        const std::unique_ptr<VelmorApp> built = built_app(data);
        QVERIFY(built);
        VelmorApp& app = *built;
        QQuickWindow* window = app.window();
        const QIcon icon = window->icon();
        QVERIFY(!icon.isNull());
        QVERIFY(icon.availableSizes().contains(QSize(256, 256)));
        const QImage picture = icon.pixmap(QSize(256, 256)).toImage();
        QCOMPARE(picture.size(), QSize(256, 256));
        QVERIFY(picture.hasAlphaChannel());
    }

    void version_code() {
        QCOMPARE(get_version_code(3), std::string("900080103"));
        QCOMPARE(get_version_code(0, "1.2.3"), std::string("901020300"));
    }

    // An exception escaping a callback is logged in full and reported, and the loop goes on.
    void escaping_exceptions_are_reported_and_the_loop_goes_on() {
        QStringList reports;
        install_crash_reporting({.report = [&](const std::string& d) { reports << QString::fromStdString(d); }});
        register_crash_handler();
        // Logged in full, with where it was caught.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("CrashHandler: unhandled exception RuntimeError: timer boom"));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(": unhandled exception ValueError: clock boom"));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("CrashHandler: unhandled exception RuntimeError: again"));
        bool later_ran = false;
        // A plain Qt callback (no guard of ours): caught where the event is delivered.
        QTimer::singleShot(0, qApp, [] { throw RuntimeError("timer boom"); });
        // A clock callback: guarded.
        Clock::instance().next_frame(qApp, [] { throw ValueError("clock boom"); });
        QTimer::singleShot(0, qApp, [&] { later_ran = true; });
        QTRY_VERIFY(later_ran);
        QCOMPARE(reports.size(), 2);
        QVERIFY(reports.filter("RuntimeError: timer boom").size() == 1);
        QVERIFY(reports.filter("ValueError: clock boom").size() == 1);
        // A digital gauge's tile failure goes the same way.
        gauges::gauge_issue_reporter()("DigitalGauge: DigitalGaugeElement issue, dict: {}");
        QCOMPARE(reports.size(), 3);
        QCOMPARE(reports.back(), QString("DigitalGauge: DigitalGaugeElement issue, dict: {}"));
        reports.removeLast();
        // Not configured: logged, the loop still goes on.
        install_crash_reporting({});
        later_ran = false;
        QTimer::singleShot(0, qApp, [] { throw RuntimeError("again"); });
        QTimer::singleShot(0, qApp, [&] { later_ran = true; });
        QTRY_VERIFY(later_ran);
        QCOMPARE(reports.size(), 2);
        set_crash_hook({});
    }

    // The application's start against the devservice: constructor, build, on_start in that
    // order; the backend chosen by the probe; the window with the fixed tabs.
    void application_starts_against_the_devservice_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("backend");
        QTest::newRow("rest service") << int(dev::StatusMode::RestOnly) << "rest";
        QTest::newRow("graphql service") << int(dev::StatusMode::GraphqlLive) << "graphql";
    }
    void application_starts_against_the_devservice() {
        QFETCH(int, status);
        QFETCH(QString, backend);
        set_base_dir(velmor::testing::build_base_dir());
        QVERIFY(prepare(velmor::testing::build_base_dir()).ok);
        dev::DevServiceThread service;
        service.service().set_status_mode(dev::StatusMode(status));
        const std::string site = service.base_url().toString().toStdString() + "/";
        const ConnectionParams profile = profiles_from_deployment(deployment(site)).PRODUCTION;
        unregister_velmor_application();
        TempDir data;
        data.write("prefs.json", "{\"general_prefs\": {\"setup\": {\"setup_enabled\": \"False\"}}}");

        VelmorApp app(profile, {.user_data_dir = data.path()});
        QVERIFY(app.settings());
        QVERIFY(app.settings()->user_prefs()->config().has_section("setup"));
        QVERIFY(!VELMOR_APP());  // nothing registered before on_start

        screens::AppMainFrame* frame = app.build();
        QVERIFY(frame);
        // Pictures of records load under the connection rule (uix/host/picture_network.h).
        QVERIFY(dynamic_cast<velmor::uix::PictureNetworkFactory*>(app.engine().networkAccessManagerFactory()));
        // 1200 x 675, as far as the screen it opens on holds it.
        const QSize opened = fitted_window_size({1200, 675}, QGuiApplication::primaryScreen()->availableSize());
        QCOMPARE(app.window()->size(), opened);
        QCOMPARE(frame->size(), QSizeF(opened));
        QCOMPARE(frame->tab_panel()->label_texts(), QStringList({"", "Events", "Tracks"}));
        QVERIFY(!VELMOR_APP());

        app.on_start();
        QVERIFY(app.start_ready());
        QVERIFY(VELMOR_APP());
        QCOMPARE(QString::fromStdString(VELMOR_APP()->backend), backend);
        QCOMPARE(app.hover_manager()->window(), app.window());
        QCOMPARE(app.get_app_rendering_coords(), (RenderingCoords{0, 0, double(opened.width()), double(opened.height())}));
        app.on_stop();
        QVERIFY(!app.hover_manager()->window());
        unregister_velmor_application();
    }
};

VELMOR_APP_TEST_MAIN(TestAppShell)
#include "tst_app_shell.moc"
