// Crash reporting against the devservice's crash-report endpoint over real HTTP: the DSN, the
// envelope on the wire, the one-report-a-second limit (on the fake clock), what a report must
// never carry, delivery failures, and a missing or broken sentry.cfg.
#include "support/net.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/threading.h"
#include "devservice/devservice.h"
#include "service/net/crash_reporter.h"
#include "support/fake_clock.h"
#include "support/testkit.h"

#include <QDir>
#include "support/test_main.h"
#include <thread>

using namespace velmor;
using velmor::dev::DevServiceThread;
using velmor::testing::FakeClock;
using velmor::testing::TempDir;

namespace {

constexpr const char* kKey = "0123456789abcdef0123456789abcdef";
constexpr const char* kSecretKey = "5ecre7dsnpart";

bool logged(const std::string& needle) {
    for (const auto& record : LogBuffer::instance().records())
        if (record.text.find(needle) != std::string::npos) return true;
    return false;
}

std::string last_reference() {
    const std::string marker = "Reference is ";
    std::string id;
    for (const auto& record : LogBuffer::instance().records()) {
        const size_t at = record.text.find(marker);
        if (at != std::string::npos) id = record.text.substr(at + marker.size());
    }
    return id;
}

void throw_in_callback(const std::string& text) {
    guarded([&] { throw ValueError(text); }, "TestScreen");
}

}  // namespace

class TestCrashReporter : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<DevServiceThread> dev_;
    TempDir dir_;

    QString dsn(const QString& extra = {}) const {
        return QStringLiteral("http://%1%2@127.0.0.1:%3/42").arg(kKey, extra).arg(dev_->base_url().port());
    }
    QString config(const QByteArray& contents) const { return dir_.write(QStringLiteral("sentry.cfg"), contents); }
    Json envelopes() const { return dev_->service().received_envelopes(); }

private slots:
    void initTestCase() {
        install_log_handler();
        dev_ = std::make_unique<DevServiceThread>();
    }

    void init() {
        dev_->service().clear_received_envelopes();
        LogBuffer::instance().clear();
    }

    void cleanup() { sentry_shutdown(); }

    void dsn_parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("envelope_url");  // empty: invalid
        QTest::newRow("https, default port") << "https://abc123@o1.ingest.example.com/42"
                                             << "https://o1.ingest.example.com/api/42/envelope/";
        QTest::newRow("port, path prefix, old secret key") << "http://pub:sec@127.0.0.1:9000/relay/sentry/7"
                                                           << "http://127.0.0.1:9000/relay/sentry/api/7/envelope/";
        QTest::newRow("trailing slash") << "https://k@h.example/5/" << "https://h.example/api/5/envelope/";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("no address") << "not a dsn" << "";
        QTest::newRow("other scheme") << "ftp://k@h.example/1" << "";
        QTest::newRow("no public key") << "https://h.example/1" << "";
        QTest::newRow("no project") << "https://k@h.example/" << "";
        QTest::newRow("project not a number") << "https://k@h.example/abc" << "";
        QTest::newRow("line break inside") << "https://k@h.example/1\nhttps://x@y/2" << "";
        QTest::newRow("space inside") << "https://k@h.example/1 2" << "";
        QTest::newRow("clear text to a remote host") << "http://k@sentry.example.com/1" << "";
        QTest::newRow("clear text to a .local host") << "http://k@relay.local:9000/3"
                                                      << "http://relay.local:9000/api/3/envelope/";
    }
    void dsn_parse() {
        QFETCH(QString, text);
        QFETCH(QString, envelope_url);
        if (envelope_url.isEmpty()) {
            try {
                SentryDsn::parse(text);
                QFAIL("an invalid DSN was accepted");
            } catch (const ValueError& e) {
                QVERIFY(std::string(e.what()).starts_with("Invalid crash-report DSN: "));
                if (!text.isEmpty()) QVERIFY(!QString::fromUtf8(e.what()).contains(text));
            }
            return;
        }
        const SentryDsn parsed = SentryDsn::parse(text);
        QCOMPARE(parsed.envelope_url().toString(), envelope_url);
        QVERIFY(parsed.auth_header().startsWith("Sentry sentry_version=7, sentry_client="));
        QVERIFY(parsed.auth_header().endsWith(", sentry_key=" + parsed.public_key.toUtf8()));
        QVERIFY(!parsed.auth_header().contains("sec,") && !parsed.auth_header().contains("sentry_secret"));
    }

    // One exception caught by guarded() becomes one envelope of one event item, whose id is the
    // logged reference.
    void envelope_form() {
        FakeClock clock;
        QVERIFY(sentry_init("1.2.3", config(dsn().toUtf8())));
        clock.advance(1.5);
        throw_in_callback("Track file is damaged");
        QVERIFY(sentry_flush(5000));

        const Json all = envelopes();
        QCOMPARE(all.size(), size_t(1));
        const Json& env = all[0];
        QCOMPARE(env["project"], "42");
        QCOMPARE(env["content_type"], "application/x-sentry-envelope");
        const std::string auth = env["auth"];
        QVERIFY(auth.starts_with("Sentry sentry_version=7, "));
        QVERIFY(auth.ends_with(std::string("sentry_key=") + kKey));

        const std::string id = last_reference();
        QCOMPARE(id.size(), size_t(32));
        QVERIFY(logged("CrashHandler: crash caught: Reference is " + id));
        QCOMPARE(env["header"]["event_id"], id);
        QVERIFY(env["header"].contains("sent_at"));

        QCOMPARE(env["items"].size(), size_t(1));
        const Json& item = env["items"][0];
        QCOMPARE(item["header"]["type"], "event");
        const Json& event = item["payload"];
        QVERIFY(event.is_object());
        QCOMPARE(item["header"]["length"].get<size_t>(), to_compact_json(event).size());
        QCOMPARE(event["event_id"], id);
        QCOMPARE(event["release"], "1.2.3");
        QCOMPARE(event["level"], "error");
        QVERIFY(QDateTime::fromString(QString::fromStdString(event["timestamp"]), Qt::ISODateWithMs).isValid());
        const Json& exception = event["exception"]["values"][0];
        QCOMPARE(exception["type"], "ValueError");
        QCOMPARE(exception["value"], "Track file is damaged");
        QCOMPARE(exception["mechanism"]["handled"], false);
    }

    // The limit counts from start-up; "more than a second" is strict; a rate-limited attempt does
    // not move the window.
    void rate_limit() {
        FakeClock clock;
        QVERIFY(sentry_init("1.0", config(dsn().toUtf8())));
        struct Step { double advance; bool sent; };
        const Step steps[] = {
            {0.2, false},  // first second of the run
            {0.8, false},  // exactly 1.0 s after start: not more than the limit
            {0.5, true},   // 1.5 s
            {0.5, false},  // 0.5 s after the last report
            {0.7, true},   // 1.2 s after the last report
        };
        int expected = 0;
        for (const Step& step : steps) {
            clock.advance(step.advance);
            LogBuffer::instance().clear();
            throw_in_callback("step");
            QCOMPARE(logged("Rate limiting last sentry exception..."), !step.sent);
            QCOMPARE(logged("CrashHandler: crash caught: Reference is "), step.sent);
            expected += step.sent ? 1 : 0;
        }
        QVERIFY(sentry_flush(5000));
        QCOMPARE(envelopes().size(), size_t(expected));
    }

    // Exceptions from worker threads reach the reporter through the same hook.
    void report_from_worker_thread() {
        FakeClock clock;
        QVERIFY(sentry_init("1.0", config(dsn().toUtf8())));
        clock.advance(2.0);
        std::thread worker([] { guarded([] { throw std::runtime_error("worker failed"); }, "Worker"); });
        worker.join();
        QVERIFY(sentry_flush(5000));
        const Json all = envelopes();
        QCOMPARE(all.size(), size_t(1));
        const Json& exception = all[0]["items"][0]["payload"]["exception"]["values"][0];
        QCOMPARE(exception["type"], "std::runtime_error");
        QCOMPARE(exception["value"], "worker failed");
    }

    // A report holds the exception and nothing of the request, the user or the machine; secrets
    // in the message are masked; the DSN's secret part never leaves.
    void no_secrets_in_report_data() {
        QTest::addColumn<bool>("as_message");
        QTest::newRow("exception") << false;
        QTest::newRow("message with prefix") << true;
    }
    void no_secrets_in_report() {
        QFETCH(bool, as_message);
        FakeClock clock;
        QVERIFY(sentry_init("1.0", config(dsn(QStringLiteral(":") + kSecretKey).toUtf8())));
        clock.advance(2.0);
        const std::string text =
            "Request failed: Authorization: Bearer eyJhbGciOi.sig3 body username=demo&password=hunter2x "
            "url http://127.0.0.1/api?access_token=tok3n999";
        if (as_message) {
            try {
                throw RuntimeError(text);
            } catch (...) {
                QVERIFY(sentry_handle_exception("Upload worker", std::current_exception()));
            }
        } else {
            throw_in_callback(text);
        }
        QVERIFY(sentry_flush(5000));
        const Json all = envelopes();
        QCOMPARE(all.size(), size_t(1));
        const std::string raw = all[0]["raw"];
        for (const char* secret : {"eyJhbGciOi", "hunter2x", "tok3n999", kSecretKey})
            QVERIFY2(raw.find(secret) == std::string::npos, secret);
        QVERIFY(all[0]["auth"].get<std::string>().find(kSecretKey) == std::string::npos);
        const Json& event = all[0]["items"][0]["payload"];
        for (const char* key : {"request", "user", "extra", "server_name", "breadcrumbs", "contexts", "modules", "tags"})
            QVERIFY2(!event.contains(key), key);
        if (as_message) {
            const std::string formatted = event["message"]["formatted"];
            QVERIFY(formatted.starts_with("Upload worker: RuntimeError: Request failed: "));
            QVERIFY(logged("CrashHandler: crash caught message: Upload worker; Reference is " + event["event_id"].get<std::string>()));
            QVERIFY(!event.contains("exception"));
        } else {
            const Json& exception = event["exception"]["values"][0];
            QVERIFY(exception["value"].get<std::string>().starts_with("Request failed: "));
            QVERIFY(!exception.contains("stacktrace"));
        }
    }

    // What a report may carry of a text: no secret, no home folder, no e-mail address, and a
    // bounded length.
    void report_text_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("home folder") << "Cannot read /home/alice/Documents/vexacord/lap 3.csv"
                                     << "Cannot read ~/Documents/vexacord/lap 3.csv";
        QTest::newRow("home folder, native separators") << "Cannot read \\home\\alice\\prefs.json"
                                                        << "Cannot read ~\\prefs.json";
        QTest::newRow("the home folder itself, twice") << "/home/alice and /home/alice/x" << "~ and ~/x";
        QTest::newRow("a longer name is not home") << "/home/alicea/x and /home/alice.bak" << "/home/alicea/x and /home/alice.bak";
        QTest::newRow("e-mail addresses") << "No account for jo.marsh+laps@mail.example.org (ann@b.co)"
                                          << "No account for ***@*** (***@***)";
        QTest::newRow("secrets") << "login failed password=hunter2 for ann@b.co" << "login failed password=*** for ***@***";
        QTest::newRow("ordinary text stays") << "Track file is damaged at row 12" << "Track file is damaged at row 12";
        QTest::newRow("removable media of the user") << "Cannot read /media/alice/USB/lap.csv and /run/media/alice/SD/x"
                                                     << "Cannot read /media/***/USB/lap.csv and /run/media/***/SD/x";
        QTest::newRow("the user's runtime folder") << "socket /run/user/1000/velmor.sock gone" << "socket /run/user/***/velmor.sock gone";
        QTest::newRow("repeated separators") << "Cannot read //home//alice/x or \\\\home\\alice\\y"
                                             << "Cannot read ~/x or ~\\y";
        QTest::newRow("a quoted local part") << "No account for \"alice\"@example.com" << "No account for ***@***";
        QTest::newRow("the user's name in free text") << "Profile of alice (Alice) not loaded; alicea and alice.bak stay."
                                                      << "Profile of *** (***) not loaded; alicea and alice.bak stay.";
        QTest::newRow("user at a host without a domain") << "ssh alice@localhost and bo@her-laptop failed"
                                                         << "ssh ***@*** and ***@*** failed";
    }
    void report_text() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(velmor::report_text(text.toStdString(), QStringLiteral("/home/alice"))), expected);
    }

    void report_text_is_capped() {
        const std::string long_text(5000, 'x');
        const std::string capped = velmor::report_text(long_text, QString());
        QCOMPARE(qsizetype(capped.size()), REPORT_TEXT_LIMIT);
        QVERIFY(capped.ends_with("..."));
        // A character outside the basic plane is never cut in half.
        QString emoji;
        for (int i = 0; i < 600; ++i) emoji += QString::fromUtf8("\xF0\x9F\x8F\x81");  // two UTF-16 units each
        const std::string cut = velmor::report_text(emoji.toStdString(), QString());
        QVERIFY(cut.ends_with("..."));
        QVERIFY(QString::fromStdString(cut).size() <= REPORT_TEXT_LIMIT);
        QVERIFY(cut.find("\xEF\xBF\xBD") == std::string::npos);  // no replacement character
    }

    // The report on the wire: the user's home folder and address do not leave the machine.
    void report_carries_no_home_or_address() {
        const std::string home = QDir::homePath().toStdString();
        if (home.size() <= 1) QSKIP("the home folder is the root here");
        FakeClock clock;
        QVERIFY(sentry_init("1.0", config(dsn().toUtf8())));
        clock.advance(2.0);
        throw_in_callback("Cannot open " + home + "/Documents/vexacord/session.csv for ann.other@mail.example.org");
        QVERIFY(sentry_flush(5000));
        const Json all = envelopes();
        QCOMPARE(all.size(), size_t(1));
        const std::string raw = all[0]["raw"];
        QVERIFY(raw.find("ann.other@mail.example.org") == std::string::npos);
        QVERIFY(raw.find(home + "/Documents") == std::string::npos);
        QCOMPARE(all[0]["items"][0]["payload"]["exception"]["values"][0]["value"],
                 Json("Cannot open ~/Documents/vexacord/session.csv for ***@***"));
    }

    // A service that refuses or cannot be reached costs a warning, never an exception, and the
    // caller does not wait for it.
    void delivery_failure_is_quiet_data() {
        QTest::addColumn<bool>("refused_port");
        QTest::addColumn<QString>("warning");
        QTest::newRow("server error") << false << "CrashHandler: crash report refused with HTTP status 500";
        QTest::newRow("nothing listens") << true << "CrashHandler: crash report not delivered: ";
    }
    void delivery_failure_is_quiet() {
        QFETCH(bool, refused_port);
        QFETCH(QString, warning);
        FakeClock clock;
        const quint16 port = refused_port ? velmor::testing::closed_port() : dev_->base_url().port();
        if (!refused_port) dev_->service().force_error(QStringLiteral("/api/42/envelope"), 500, Json{{"error", "boom"}});
        QVERIFY(sentry_init("1.0", config(QStringLiteral("http://%1@127.0.0.1:%2/42").arg(kKey).arg(port).toUtf8())));
        clock.advance(2.0);
        throw_in_callback("lost");
        QVERIFY(sentry_flush(5000));
        QVERIFY(logged(warning.toStdString()));
        QCOMPARE(envelopes().size(), size_t(0));
    }

    // sentry.cfg decides whether reporting is on; a broken one leaves it off with a warning that
    // does not repeat the file's content; without reporting exceptions are only logged.
    void config_file_data() {
        QTest::addColumn<QByteArray>("contents");  // "<none>": no file, "<dir>": a folder of that name
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("warning");
        QTest::newRow("missing") << QByteArray("<none>") << false << QString();
        QTest::newRow("DSN and line break") << QByteArray("<dsn>\n") << true << QString();
        QTest::newRow("DSN and CRLF, spaces") << QByteArray("<dsn>  \r\n\r\n") << true << QString();
        QTest::newRow("empty") << QByteArray("") << false << "CrashHandler: Invalid crash-report DSN: empty";
        QTest::newRow("garbage") << QByteArray("\xff\xfe garbage-with-key-" + QByteArray(kKey)) << false
                                 << "CrashHandler: Invalid crash-report DSN: ";
        QTest::newRow("two lines") << QByteArray("<dsn>\n<dsn>\n") << false << "CrashHandler: Invalid crash-report DSN: ";
        QTest::newRow("folder") << QByteArray("<dir>") << false << "CrashHandler: cannot read ";
    }
    void config_file() {
        QFETCH(QByteArray, contents);
        QFETCH(bool, enabled);
        QFETCH(QString, warning);
        FakeClock clock;
        TempDir base;
        if (contents == "<dir>")
            QVERIFY(QDir(base.path()).mkdir(QStringLiteral("sentry.cfg")));
        else if (contents != "<none>")
            base.write(QStringLiteral("sentry.cfg"), QByteArray(contents).replace("<dsn>", dsn().toUtf8()));

        const bool on = sentry_init("1.0", find_sentry_config(base.path(), QString()));

        QCOMPARE(on, enabled);
        QCOMPARE(sentry_client() != nullptr, enabled);
        if (!warning.isEmpty()) QVERIFY(logged(warning.toStdString()));
        QVERIFY(!logged(kKey));
        if (enabled) QCOMPARE(sentry_client()->dsn().public_key, QString::fromLatin1(kKey));

        clock.advance(2.0);
        throw_in_callback("after start");
        QVERIFY(logged("TestScreen: unhandled exception ValueError: after start"));
        // An exception escaping the run: reported when configured, raised again otherwise.
        clock.advance(2.0);
        bool handled = false;
        try {
            throw RuntimeError("escaped the run");
        } catch (...) {
            handled = sentry_handle();
        }
        QCOMPARE(handled, enabled);
        QVERIFY(sentry_flush(5000));
        QCOMPARE(envelopes().size(), size_t(enabled ? 2 : 0));
    }

    // The base folder's file (the deployment's) comes first, then the configuration folder's;
    // one in the working directory is never read, whoever put it there.
    void config_file_location_data() {
        QTest::addColumn<QString>("in");        // the folders that hold a sentry.cfg: b(ase), c(onfig), w(orking)
        QTest::addColumn<QString>("used_key");  // "": reporting off
        QTest::newRow("base folder") << "b" << "basekey";
        QTest::newRow("config folder") << "c" << "configkey";
        QTest::newRow("base before config") << "bc" << "basekey";
        QTest::newRow("working directory only") << "w" << "";
        QTest::newRow("working directory and config") << "wc" << "configkey";
    }
    void config_file_location() {
        QFETCH(QString, in);
        QFETCH(QString, used_key);
        TempDir base, config, cwd;
        auto dsn_of = [this](const char* key) {
            return QStringLiteral("http://%1@127.0.0.1:%2/42").arg(QLatin1String(key)).arg(dev_->base_url().port()).toUtf8();
        };
        if (in.contains('b')) base.write(QStringLiteral("sentry.cfg"), dsn_of("basekey"));
        if (in.contains('c')) config.write(QStringLiteral("sentry.cfg"), dsn_of("configkey"));
        if (in.contains('w')) cwd.write(QStringLiteral("sentry.cfg"), dsn_of("cwdkey"));
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(cwd.path()));
        const bool on = sentry_init("1.0", find_sentry_config(base.path(), config.path()));
        // A relative path would mean the working directory: refused, even when the file is there.
        const bool relative_on = sentry_init("1.0", QStringLiteral("sentry.cfg"));
        // An empty folder name is not the working directory either.
        const QString from_no_folders = find_sentry_config(QString(), QString());
        QVERIFY(QDir::setCurrent(previous));
        QCOMPARE(from_no_folders, QString());
        QVERIFY(!relative_on);
        QVERIFY(logged("CrashHandler: sentry.cfg is not read from the working directory; crash reporting is off"));
        QCOMPARE(on, !used_key.isEmpty());
        if (on) {
            QVERIFY(sentry_init("1.0", find_sentry_config(base.path(), config.path())));
            QCOMPARE(sentry_client()->dsn().public_key, used_key);
        }
    }

    // Reporting switched off by a later start-up without the file: the hook goes too.
    void reinit_without_file_turns_reporting_off() {
        FakeClock clock;
        QVERIFY(sentry_init("1.0", config(dsn().toUtf8())));
        QVERIFY(!sentry_init("1.0", dir_.file(QStringLiteral("absent.cfg"))));
        clock.advance(2.0);
        throw_in_callback("nobody listens");
        QVERIFY(!sentry_handle_description("ValueError: direct"));
        QVERIFY(sentry_flush(5000));
        QCOMPARE(envelopes().size(), size_t(0));
    }
};

VELMOR_TEST_GUILESS_MAIN(TestCrashReporter)
#include "tst_crash_reporter.moc"
