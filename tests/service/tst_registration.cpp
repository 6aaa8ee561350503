// Registration and backend choice against the devservice's status answer over real HTTP, the
// header builders of both backends, and the shared token holder.
#include "core/time_limits.h"
#include "devservice/devservice.h"
#include "service/api/api_errors.h"
#include "service/api/registration.h"
#include "service/api/token_holder.h"
#include "service/net/blocking_http.h"
#include "support/log_capture.h"
#include "support/testkit.h"

#include <QThread>
#include "support/test_main.h"
#include <thread>
#include <vector>

using namespace velmor;
using velmor::dev::DevServiceThread;
using velmor::dev::StatusMode;

// QVariant has to know StatusMode before a data table can carry it: addColumn<StatusMode> stores
// each row's value that way and QFETCH takes it out again. The macro specialises a Qt template, so
// it stands at global scope, ahead of the class that uses it.
Q_DECLARE_METATYPE(velmor::dev::StatusMode)

namespace {
// The fixed creation time is a known starting point: the concurrency test below adds one to it per
// update and checks the exact sum.
VelmorToken sample_token(const std::string& text) {
    VelmorToken token;
    token.token = text;
    token.token_type = "Bearer";
    token.created = 1700000000;
    return token;
}
}  // namespace

// QtTest runs the private slots as test functions, and a slot whose name ends in _data fills the
// table for the slot of the same name. The registration is global and the devservice is shared by
// the tests, so they depend on init() to separate them.
class TestRegistration : public QObject {
    Q_OBJECT
private:
    // One service thread serves the whole class. It is started once in initTestCase(), so modes,
    // delays and recorded requests last from one test to the next unless reset.
    std::unique_ptr<DevServiceThread> dev_;

    std::string base() const { return dev_->base_url().toString().toStdString(); }
    // Counts the requests since the last clear_received(), which init() calls. A test can
    // therefore compare it with an absolute number.
    size_t received() const { return dev_->service().received().size(); }

private slots:
    void initTestCase() { dev_ = std::make_unique<DevServiceThread>(); }

    // QtTest calls this before each test function and again before each data row, so every row
    // starts unregistered, with no delay, an empty request list and a service that offers REST
    // only.
    void init() {
        unregister_velmor_application();
        dev_->service().set_delay_ms(0);
        dev_->service().set_status_mode(StatusMode::RestOnly);
        dev_->service().clear_received();
    }

    // init() runs only ahead of a test, so whatever the last test registered is removed here.
    void cleanupTestCase() { unregister_velmor_application(); }

    void status_address_data() {
        QTest::addColumn<QString>("velmor_url");
        QTest::addColumn<QString>("status_url");
        QTest::newRow("host") << "https://host" << "https://host/status.json";
        QTest::newRow("host and slash") << "https://host/" << "https://host/status.json";
        QTest::newRow("many slashes") << "https://host///" << "https://host/status.json";
        QTest::newRow("path") << "https://host/api" << "https://host/api/status.json";
        QTest::newRow("empty") << "" << "/status.json";
    }
    void status_address() {
        QFETCH(QString, velmor_url);
        QFETCH(QString, status_url);
        QCOMPARE(site_status_url(velmor_url.toStdString()).toString(), status_url);
    }

    // Only a 200-style JSON answer with the expected content counts as live. The other rows each
    // spoil one thing: the content type, the HTTP status, the status text, the JSON shape, the
    // page's presence or the time taken.
    void probe_data() {
        QTest::addColumn<StatusMode>("mode");
        QTest::addColumn<int>("delay_ms");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("live");
        QTest::newRow("json live with charset") << StatusMode::GraphqlLive << 0 << "" << true;
        QTest::newRow("trailing slashes") << StatusMode::GraphqlLive << 0 << "//" << true;
        QTest::newRow("html content type") << StatusMode::HtmlLive << 0 << "" << false;
        QTest::newRow("503") << StatusMode::Unavailable << 0 << "" << false;
        QTest::newRow("other status") << StatusMode::OtherStatus << 0 << "" << false;
        QTest::newRow("json list") << StatusMode::JsonList << 0 << "" << false;
        QTest::newRow("404 page") << StatusMode::RestOnly << 0 << "" << false;
        // Half a second past the probe's limit (as long again as the build's factor makes it).
        QTest::newRow("answer after the limit")
            << StatusMode::GraphqlLive << scaled_limit_ms(SITE_STATUS_TIMEOUT_SECONDS * 1000) + 500 << "" << false;
    }
    void probe() {
        QFETCH(StatusMode, mode);
        QFETCH(int, delay_ms);
        QFETCH(QString, suffix);
        QFETCH(bool, live);
        dev_->service().set_status_mode(mode);
        dev_->service().set_delay_ms(delay_ms);
        const std::string url = base() + suffix.toStdString();
        QCOMPARE(is_graphql_site_live(url), live);
        QCOMPARE(resolve_backend(BACKEND_AUTO, url), std::string(live ? BACKEND_GRAPHQL : BACKEND_REST));
        const Json requests = dev_->service().received();
        // Both calls above probe for themselves and no result is kept between them, hence two
        // requests. This holds for the late answer too, so the service must have recorded a
        // request by the time the client gives up on it.
        QCOMPARE(requests.size(), size_t(2));
        QCOMPARE(requests[0]["method"], Json("GET"));
        // In the row with the suffix "//" this also shows that the slashes were removed before the
        // request went out; otherwise the path would begin with several.
        QCOMPARE(requests[0]["path"], Json("/status.json"));
    }

    void probe_sees_a_charset_parameter() {
        // The live answer's content type carries a parameter, which the probe must accept.
        dev_->service().set_status_mode(StatusMode::GraphqlLive);
        // Fetches the answer directly first, to prove that the header really has the parameter.
        // Without that, the check of the probe below could pass on a plain content type.
        const HttpResult answer = BlockingHttp::get(site_status_url(base()));
        QCOMPARE(answer.header("content-type").value_or(""),
                 std::string("application/json; charset=utf-8"));
        QCOMPARE(get_site_status(base()).value_or(Json()),
                 (Json{{"service", "velmor-api"}, {"status", "live"}}));
    }

    void probe_without_an_address() {
        dev_->service().set_status_mode(StatusMode::GraphqlLive);
        // With no address at all there is nothing to probe, so automatic choice falls back to REST
        // even though the service is in its live mode.
        QCOMPARE(resolve_backend(BACKEND_AUTO, std::nullopt), std::string(BACKEND_REST));
        // Empty text is an address: the probe runs, cannot be requested, and gives REST.
        QVERIFY(!get_site_status(""));
        QCOMPARE(resolve_backend(BACKEND_AUTO, std::string()), std::string(BACKEND_REST));
        // Zero covers all the calls above: the missing address starts no probe, and the empty one
        // leads to "/status.json", which has no host to send to.
        QCOMPARE(received(), size_t(0));
    }

    void probe_of_a_refused_address() {
        // A refused connection must come back as a plain false, not as an exception. Port 1 on the
        // loopback address is used because normally nothing listens there.
        QVERIFY(!is_graphql_site_live("http://127.0.0.1:1"));
    }

    // The rows with a fixed backend set the service to the opposite mode, so a probe made by
    // mistake would show in the result as well as in the request count. Unknown text such as
    // "soap" is stored as given, but only "graphql" turns the GraphQL backend on.
    void registration_resolves_the_backend_data() {
        QTest::addColumn<QString>("requested");
        QTest::addColumn<StatusMode>("mode");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("graphql");
        QTest::addColumn<bool>("probed");
        QTest::newRow("auto, live") << "auto" << StatusMode::GraphqlLive << "graphql" << true << true;
        QTest::newRow("auto, rest only") << "auto" << StatusMode::RestOnly << "rest" << false << true;
        QTest::newRow("rest without probe") << "rest" << StatusMode::GraphqlLive << "rest" << false << false;
        QTest::newRow("graphql without probe") << "graphql" << StatusMode::RestOnly << "graphql" << true << false;
        QTest::newRow("other text behaves as rest") << "soap" << StatusMode::GraphqlLive << "soap" << false << false;
    }
    void registration_resolves_the_backend() {
        QFETCH(QString, requested);
        QFETCH(StatusMode, mode);
        QFETCH(QString, stored);
        QFETCH(bool, graphql);
        QFETCH(bool, probed);
        dev_->service().set_status_mode(mode);
        QVERIFY(!VELMOR_APP());
        QVERIFY(!use_graphql_backend());
        register_velmor_application("app-1", "s3", base(), requested.toStdString());
        const auto app = VELMOR_APP();
        QVERIFY(app);
        QCOMPARE(app->app_id, std::string("app-1"));
        QCOMPARE(app->velmor_url, base());
        QCOMPARE(app->backend, stored.toStdString());
        QCOMPARE(use_graphql_backend(), graphql);
        // Registration probes once, and only for "auto"; reading the backend afterwards sends
        // nothing more.
        QCOMPARE(received(), size_t(probed ? 1 : 0));
        unregister_velmor_application();
        QVERIFY(!VELMOR_APP());
        QVERIFY(!use_graphql_backend());
    }

    // --- where requests and credentials may go ----------------------------------------------

    // The one rule of every connection: TLS anywhere, clear text only on this machine or to a
    // .local host.
    void secure_addresses_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("secure");
        QTest::newRow("https anywhere") << "https://velmor.example.com/api/v1/account" << true;
        QTest::newRow("wss anywhere") << "wss://live.example" << true;
        QTest::newRow("scheme in capitals") << "HTTPS://velmor.example.com/" << true;
        QTest::newRow("http to the loopback name") << "http://localhost:3000/" << true;
        QTest::newRow("http to 127.0.0.1") << "http://127.0.0.1:3000/" << true;
        QTest::newRow("http to 127.1.2.3") << "http://127.1.2.3/" << true;
        QTest::newRow("http to ::1") << "http://[::1]:3000/" << true;
        QTest::newRow("ws to an mdns host") << "ws://car17.local:5000" << true;
        QTest::newRow("mdns host with the root dot") << "http://car17.local./" << true;
        QTest::newRow("http to a lan address") << "http://192.168.1.20:3000/" << false;
        QTest::newRow("http to a remote host") << "http://velmor.example.com/" << false;
        QTest::newRow("ws to a remote host") << "ws://live.example" << false;
        // The suffix has to include the dot: "evil-local" ends in "local" but is not a name under
        // .local.
        QTest::newRow("a name that only ends like local") << "http://evil-local/" << false;
        QTest::newRow("localhost as a subdomain elsewhere") << "http://localhost.evil.example/" << false;
        QTest::newRow("loopback in the user part") << "http://127.0.0.1@velmor.example.com/" << false;
        QTest::newRow("the unspecified address") << "http://0.0.0.0:3000/" << false;
        QTest::newRow("other scheme") << "ftp://127.0.0.1/" << false;
        QTest::newRow("no host") << "/api/v1/account" << false;
    }
    void secure_addresses() {
        QFETCH(QString, address);
        QFETCH(bool, secure);
        QCOMPARE(is_secure_address(QUrl(address)), secure);
    }

    void origins_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("origin");
        QTest::newRow("default https port") << "https://Velmor.Example.com/api/v1?x=1" << "https://velmor.example.com:443";
        QTest::newRow("default http port") << "http://127.0.0.1/" << "http://127.0.0.1:80";
        QTest::newRow("port kept") << "http://127.0.0.1:3000/api" << "http://127.0.0.1:3000";
        QTest::newRow("ipv6") << "http://[::1]:3000/" << "http://[::1]:3000";
        QTest::newRow("user information left out") << "https://a:b@h.example/" << "https://h.example:443";
        QTest::newRow("no host") << "/api/v1/account" << "";
    }
    void origins() {
        QFETCH(QString, address);
        QFETCH(QString, origin);
        QCOMPARE(QString::fromStdString(origin_of(QUrl(address))), origin);
    }

    // The credentials go to the registered service's own origin only (GraphQL: its GraphQL
    // address too), whatever address an answer named.
    void service_addresses_data() {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("service");
        QTest::newRow("the service") << "rest" << "https://velmor.example.com/api/v1/users/1" << true;
        QTest::newRow("explicit default port") << "rest" << "https://velmor.example.com:443/oauth/token" << true;
        QTest::newRow("another port") << "rest" << "https://velmor.example.com:8443/api/v1/users/1" << false;
        QTest::newRow("another host") << "rest" << "https://cdn.example.com/api/v1/users/1" << false;
        QTest::newRow("a subdomain") << "rest" << "https://evil.velmor.example.com/api/v1/users/1" << false;
        QTest::newRow("clear text to the service's host") << "rest" << "http://velmor.example.com/api/v1/users/1"
                                                          << false;
        // This row and the next use the same address and differ only in the backend, so they show
        // that the GraphQL address counts only while that backend is chosen.
        QTest::newRow("graphql address on rest") << "rest" << "https://gql.example.com/graphql/" << false;
        QTest::newRow("graphql address on graphql") << "graphql" << "https://gql.example.com/graphql/" << true;
    }
    void service_addresses() {
        QFETCH(QString, backend);
        QFETCH(QString, address);
        QFETCH(bool, service);
        // The backend is named outright in every row, so registering sends no probe to these
        // example hosts.
        register_velmor_application("app", "", std::string("https://velmor.example.com/"), backend.toStdString(),
                                    std::string("https://gql.example.com/graphql/"));
        QCOMPARE(is_service_address(QUrl(address)), service);
        // A value here is a refusal and an empty result is permission, so it must be the exact
        // opposite of is_service_address().
        const auto refusal = refuse_credentials_to(QUrl(address));
        QCOMPARE(refusal.has_value(), !service);
        unregister_velmor_application();
        // With nothing registered no address is the service's, not even the one accepted a moment
        // ago.
        QVERIFY(!is_service_address(QUrl(address)));
    }

    // A service registered without TLS is named in the log; its probe sends nothing.
    void registration_in_clear_text_warns() {
        // Has to exist before the registration, since the warning is written during that call.
        testing::LogCapture log;
        register_velmor_application("app", "", std::string("http://velmor.example.com/"), BACKEND_AUTO);
        QVERIFY(log.warnings().contains(
            "VelmorAPI: http://velmor.example.com:80 has no TLS; every request to it will be refused"));
        QCOMPARE(VELMOR_APP()->backend, std::string(BACKEND_REST));
    }

    void headers_before_registration_raise() {
        // Both header builders read the registered application, so a valid token alone is not
        // enough for the first of them.
        TokenHolder token(sample_token("abc"));
        QVERIFY_THROWS_EXCEPTION(VelmorApplicationNotRegistered, get_json_header_token(token));
        QVERIFY_THROWS_EXCEPTION(VelmorApplicationNotRegistered, get_json_header());
    }

    // The backend decides two things: the content type, and whether the token type stands before
    // the token. REST sends "Bearer tok-123", GraphQL just "tok-123".
    void token_headers_data() {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("expected");
        QTest::newRow("rest") << "rest"
                              << R"({"Content-Type": "application/x-www-form-urlencoded",
                                     "Authorization": "Bearer tok-123", "Accept": "application/json"})";
        QTest::newRow("graphql") << "graphql"
                                 << R"({"Content-Type": "application/json",
                                        "Authorization": "tok-123", "Accept": "application/json"})";
    }
    void token_headers() {
        QFETCH(QString, backend);
        QFETCH(QString, expected);
        register_velmor_application("app-1", "s3", std::string(), backend.toStdString());
        TokenHolder token(sample_token("tok-123"));
        const Headers headers = get_json_header_token(token);
        // The expected text is parsed and dumped again, so the line breaks and indentation of the
        // raw strings play no part in the comparison.
        QCOMPARE(headers.dump(), parse_json(expected.toStdString()).dump());
        // A refreshed token reaches the next headers.
        token.update([](VelmorToken& t) { t.token = "tok-456"; });
        // Checking only the end suits both rows, "Bearer tok-456" and "tok-456". The name is given
        // in lower case although the header is "Authorization", so the lookup has to ignore case.
        QVERIFY(header_value(get_json_header_token(token), "authorization")->ends_with("tok-456"));
    }

    void application_header_is_plain_text() {
        // The secret holds a colon and an @ to show that it is joined to the id unchanged. The
        // content type stays form-encoded even with GraphQL registered, unlike in the token
        // headers.
        register_velmor_application("my-app", "p@ss:word", std::string(), BACKEND_GRAPHQL);
        const Headers headers = get_json_header();
        QCOMPARE(headers.dump(),
                 (Json{{"Content-Type", "application/x-www-form-urlencoded"},
                       {"Authorization", "Basic my-app:p@ss:word"},
                       {"Accept", "application/json"}})
                     .dump());
    }

    void token_holder_updates_are_atomic() {
        auto holder = TokenHolder::make(sample_token("t"));
        holder->set(sample_token("t"));  // unchanged: nothing to report
        int changes = 0;
        // Passing this as the context makes Qt run the lambda on the thread this object lives in.
        // That is why a plain int is enough for the counter, though the updates come from four
        // threads.
        connect(holder.get(), &TokenHolder::changed, this, [&] { ++changes; });
        std::vector<std::thread> threads;
        constexpr int kThreads = 4, kUpdates = 2000;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([holder] {
                for (int i = 0; i < kUpdates; ++i) {
                    holder->update([](VelmorToken& token) { ++token.created; });
                    const VelmorToken copy = holder->get();
                    // The text never changes in this test, so any other value would be a copy
                    // taken in the middle of a write. The check runs on a worker thread, where a
                    // QtTest macro would merely return from the lambda; aborting stops the whole
                    // run.
                    if (copy.token != "t") std::abort();
                }
            });
        }
        for (auto& thread : threads) thread.join();
        // 4 threads with 2000 updates each make 8000, so the result must be 1700008000. Two
        // updates that read the same old value would leave it lower.
        QCOMPARE(holder->get().created, 1700000000LL + kThreads * kUpdates);
        // Changes made on other threads are reported on this (the GUI) thread.
        QTRY_COMPARE(changes, kThreads * kUpdates);
    }

    void token_holder_reports_on_the_gui_thread() {
        auto holder = TokenHolder::make(sample_token("a"));
        QThread* reported_on = nullptr;
        int changes = 0;
        connect(holder.get(), &TokenHolder::changed, this, [&] {
            reported_on = QThread::currentThread();
            ++changes;
        });
        // Of the three steps on this thread only the first changes anything, "a" to "b", so one
        // report is expected. The join ends the thread before the checks begin.
        std::thread([holder] {
            holder->set(sample_token("b"));
            holder->set(sample_token("b"));  // same token: no report
            try {  // a failed update leaves the token as it was
                // The token is altered before the throw, so the holder must not keep a half-made
                // change: the text read at the end is "b", not "half". The catch around it is
                // needed because an exception that leaves a std::thread function ends the program.
                holder->update([](VelmorToken& t) {
                    t.token = "half";
                    throw std::runtime_error("refresh refused");
                });
            } catch (const std::runtime_error&) {
            }
        }).join();
        QTRY_COMPARE(changes, 1);
        // Compares with the thread running the test, not with the worker that called set().
        QCOMPARE(reported_on, QThread::currentThread());
        QCOMPARE(holder->token_text(), std::string("b"));
    }
};

// The .moc file is included after this because a class with Q_OBJECT is defined in this source
// file and not in a header, so the generated code has to be compiled here, where the class is
// visible.
VELMOR_TEST_GUILESS_MAIN(TestRegistration)
#include "tst_registration.moc"
