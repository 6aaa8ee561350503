// A start on a full disk. The graphics driver (Mesa) maps its shader cache's index into memory,
// and on a full disk the first page it touches ends the process with SIGBUS at the first frame:
// the start turns that cache off when its folder cannot be written, and leaves it on everywhere
// else. The real program started with HOME and the XDG folders on a full disk reaches its login
// screen. The full disk is a small tmpfs, which needs root to mount (the cases that need it skip
// elsewhere); the real program's road draws with the GL renderer, so it runs under Xvfb only.
#include "app/environment.h"

#include "support/full_disk.h"
#include "support/log_capture.h"
#include "support/testkit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <optional>
#include "support/test_main.h"

using namespace velmor;
using velmor::testing::FullDisk;
using velmor::testing::ScopedEnv;
using velmor::testing::TempDir;

class TestFullDiskStart : public QObject {
    Q_OBJECT

private slots:
    void the_cache_is_turned_off_only_where_it_cannot_be_kept_data() {
        QTest::addColumn<QString>("variable");  // what points at the place: MESA_SHADER_CACHE_DIR, XDG_CACHE_HOME or HOME
        QTest::addColumn<QString>("place");     // writable, full, full with the cache folder there, blocked by a file
        QTest::addColumn<QString>("before");    // MESA_SHADER_CACHE_DISABLE before the check; "-": unset
        QTest::addColumn<QString>("after");     // and after it
        QTest::addColumn<QString>("reason");    // in the warning; empty: no warning
        QTest::newRow("writable cache home") << "XDG_CACHE_HOME" << "writable" << "-" << "-" << "";
        QTest::newRow("writable cache folder") << "MESA_SHADER_CACHE_DIR" << "writable" << "-" << "-" << "";
        QTest::newRow("cache home on a full disk") << "XDG_CACHE_HOME" << "full" << "-" << "true" << "No space left on device";
        QTest::newRow("cache folder on a full disk") << "MESA_SHADER_CACHE_DIR" << "full" << "-" << "true" << "No space left on device";
        QTest::newRow("cache folder already made on a full disk") << "XDG_CACHE_HOME" << "full, made" << "-" << "true" << "No space left on device";
        QTest::newRow("home on a full disk") << "HOME" << "full" << "-" << "true" << "No space left on device";
        QTest::newRow("cache home blocked by a file") << "XDG_CACHE_HOME" << "blocked" << "-" << "true" << "cannot be made";
        QTest::newRow("the user's own choice stays") << "XDG_CACHE_HOME" << "full" << "false" << "false" << "";
    }
    void the_cache_is_turned_off_only_where_it_cannot_be_kept() {
        QFETCH(QString, variable);
        QFETCH(QString, place);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, reason);
        TempDir tmp;
        std::optional<FullDisk> disk;
        QString root = tmp.path();
        if (place.startsWith("full")) {
            disk.emplace(tmp.path() + "/disk");
            if (!disk->mounted()) QSKIP("no tmpfs could be mounted here (not root)");
            root = disk->path();
        }
        // The place as each variable names it, and the cache folder there.
        const QString cache_home = variable == "HOME" ? root + "/.cache" : root + "/cache";
        const QString cache = variable == "MESA_SHADER_CACHE_DIR" ? root + "/shaders" : cache_home + "/mesa_shader_cache";
        if (place == "full, made") QVERIFY(QDir().mkpath(cache));
        if (place == "blocked") tmp.write("cache", "a file where the cache home should be");
        if (disk) disk->fill();

        const auto value = [](const QString& v) { return v == "-" ? std::nullopt : std::optional(v.toUtf8()); };
        ScopedEnv disable("MESA_SHADER_CACHE_DISABLE", value(before));
        ScopedEnv dir("MESA_SHADER_CACHE_DIR", variable == "MESA_SHADER_CACHE_DIR" ? std::optional(cache.toUtf8()) : std::nullopt);
        ScopedEnv xdg("XDG_CACHE_HOME", variable == "XDG_CACHE_HOME" ? std::optional(cache_home.toUtf8()) : std::nullopt);
        std::optional<ScopedEnv> home;
        if (variable == "HOME") home.emplace("HOME", root.toUtf8());
        QVERIFY(app::shader_cache_folders().contains(cache));

        testing::LogCapture log;
        QCOMPARE(app::turn_off_unwritable_shader_cache(), before == "-" && after == "true");
        QCOMPARE(qEnvironmentVariableIsSet("MESA_SHADER_CACHE_DISABLE") ? qEnvironmentVariable("MESA_SHADER_CACHE_DISABLE") : QString("-"),
                 after);
        const QStringList warnings = log.warnings();
        if (reason.isEmpty()) {
            QCOMPARE(warnings, QStringList{});
        } else {
            QCOMPARE(warnings.size(), 1);
            QVERIFY2(warnings[0].contains(cache) && warnings[0].contains(reason), qPrintable(warnings[0]));
        }
        // The check leaves nothing behind, and makes no cache folder where there was none.
        if (place != "blocked") {
            const QString checked = QFileInfo(cache).isDir() ? cache : QFileInfo(cache).path();
            QCOMPARE(QDir(checked).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter("velmor"),
                     QStringList{});
            QCOMPARE(QFileInfo::exists(cache), place == "full, made");
        }
    }

    // The real program, its HOME and XDG folders on a full disk (an earlier start's preferences
    // there, so it goes to the login): its first frame comes and it keeps drawing, its login
    // dialog open, until it is told to end.
    void a_start_on_a_full_disk_reaches_the_login_screen() {
        if (qgetenv("QT_QPA_PLATFORM") != "xcb" || qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("the GL renderer draws under a window system only (run under Xvfb)");
        TempDir tmp;
        const FullDisk disk(tmp.path() + "/home");
        if (!disk.mounted()) QSKIP("no tmpfs could be mounted here (not root)");
        const QString home = disk.path();
        QVERIFY(QDir().mkpath(home + "/.local/share/Velmor"));
        QFile prefs(home + "/.local/share/Velmor/prefs.json");
        QVERIFY(prefs.open(QIODevice::WriteOnly));
        prefs.write(R"({"general_prefs": {"setup": {"setup_enabled": "False"}}})");
        prefs.close();
        disk.fill();
        // Every address of the deployment on a closed port of this machine.
        const std::string app_id(64, 'a'), dev_id(64, '1'), nowhere = "http://127.0.0.1:9/";
        const std::string profile = "\"site_url\": \"" + nowhere + "\", \"telemetry_url\": \"ws://127.0.0.1:9/\", "
                                    "\"graphql_url\": \"" + nowhere + "graphql/\"";
        const QString deployment = tmp.write("deployment.json", QByteArray::fromStdString(
            "{\"production\": {\"app_id\": \"" + app_id + "\", " + profile + "}, \"development\": {\"app_id\": \"" +
            dev_id + "\", " + profile + "}}"));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_CACHE_HOME", home + "/.cache");
        env.insert("XDG_DATA_HOME", home + "/.local/share");
        env.insert("XDG_CONFIG_HOME", home + "/.config");
        env.insert("VELMOR_DEPLOYMENT_FILE", deployment);
        for (const char* name : {"MESA_SHADER_CACHE_DISABLE", "MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DISABLE"})
            env.remove(name);
        QProcess app;
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(velmor::testing::build_base_dir() + "/velmor", {});
        QVERIFY2(app.waitForStarted(velmor::testing::wait_ms(10000)), qPrintable(app.errorString()));
        QByteArray output;
        QElapsedTimer clock;
        clock.start();
        while (!output.contains("VelmorApp: first frame") && app.state() == QProcess::Running &&
               clock.elapsed() < velmor::testing::wait_ms(60000)) {
            app.waitForReadyRead(100);
            output += app.readAll();
        }
        // The login dialog slides in over the next frames.
        app.waitForFinished(3000);
        output += app.readAll();
        const bool running = app.state() == QProcess::Running;
        app.terminate();
        if (!app.waitForFinished(velmor::testing::wait_ms(10000))) {
            app.kill();
            app.waitForFinished();
        }
        output += app.readAll();
        QVERIFY2(running && output.contains("VelmorApp: first frame") && !output.contains("fatal signal"),
                 output.right(4000).constData());
        QVERIFY2(output.contains("shader cache is off for this run"), output.constData());
    }
};

VELMOR_TEST_GUILESS_MAIN(TestFullDiskStart)
#include "tst_full_disk_start.moc"
