// Blocking HTTP against the devservice over real HTTP: answers of every status without throwing,
// failures reported as errors (time-out, refused, invalid address, TLS), redirects left alone
// unless asked, the streamed file PUT, and the rules about threads.
#include "support/net.h"
#include "support/canned_http_server.h"
#include "devservice/devservice.h"
#include "core/errors.h"
#include "service/api/registration.h"
#include "service/net/blocking_http.h"
#include "support/testkit.h"

#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include "support/test_main.h"
#include <atomic>
#include <future>
#include <thread>

using namespace velmor;
using velmor::testing::CannedHttpServer;
using velmor::testing::closed_port;
using velmor::dev::DevServiceThread;
using velmor::dev::StatusMode;

namespace {

QUrl at(const QUrl& base, const QString& path) {
    QUrl url = base;
    url.setPath(path);
    return url;
}

}  // namespace

// One devservice serves the whole class: initTestCase starts it, and init puts it back to a known
// state before each case. Qt Test calls the private slots by name, and a slot ending in _data
// fills the rows for the slot without that ending.
class TestBlockingHttp : public QObject {
    Q_OBJECT
private:
    // Created in initTestCase, and init, auth and the cases use it without a null check. That
    // holds because Qt Test runs no case when initTestCase fails.
    std::unique_ptr<DevServiceThread> dev_;
    QUrl base_;

    QUrl url(const QString& path) const { return at(base_, path); }
    // Asks the service for its token on each call, so the header matches what the service accepts
    // at that moment.
    Headers auth() const {
        return Json{{"Authorization", "Bearer " + dev_->service().valid_token().toStdString()}};
    }

private slots:
    // The order matters: the service must be running before its base URL can be read, and the
    // registration is built from that URL. The requests made with auth() depend on this
    // registration, since a token addressed to another origin ends as ForeignOrigin.
    void initTestCase() {
        dev_ = std::make_unique<DevServiceThread>();
        base_ = dev_->base_url();
        QVERIFY(base_.isValid());
        // The devservice is the service: the requests that carry its token go to it.
        register_velmor_application("app", "", base_.toString().toStdString() + "/", BACKEND_REST);
    }
    void cleanupTestCase() { unregister_velmor_application(); }

    // Qt Test runs this before every case and every data row. The cases lean on it and do not tidy
    // up: two of them leave a 5000 ms delay behind and one leaves the RestOnly mode, which would
    // break whatever ran next.
    void init() {
        dev_->service().set_delay_ms(0);
        dev_->service().set_status_mode(StatusMode::GraphqlLive);
        // Cases compare the exact number of recorded requests and index the record from 0, so it
        // has to start empty.
        dev_->service().clear_received();
    }

    void get_from_a_worker_thread() {
        // The launch policy is needed to get a second thread: without it the call could be
        // deferred and run on this thread inside result.get().
        auto result = std::async(std::launch::async, [this] {
            return BlockingHttp::get(url("/status.json"), Json{{"X-Probe", "1"}}, 5000);
        });
        // Waits for the worker and rethrows here anything it threw, so an exception in the
        // blocking call fails this case.
        const HttpResult answer = result.get();
        QVERIFY(answer.answered());
        QCOMPARE(answer.status, 200);
        // media_type() comes without the charset parameter, while header() returns the whole
        // value.
        QCOMPARE(answer.media_type(), std::string("application/json"));
        // The name is asked for in upper case to check that the lookup ignores case; a missing
        // header becomes an empty string and fails the comparison.
        QCOMPARE(answer.header("CONTENT-TYPE").value_or(""),
                 std::string("application/json; charset=utf-8"));
        // Compared as parsed JSON, so spacing and key order in the answer do not matter.
        const Json body = parse_json(answer.body.toStdString());
        QCOMPARE(body, (Json{{"service", "velmor-api"}, {"status", "live"}}));
        // The caller's headers went out as given.
        const Json received = dev_->service().received();
        // Exactly one: a silent retry or an extra probing request would show up here.
        QCOMPARE(received.size(), size_t(1));
        QCOMPARE(received[0]["headers"].value("X-Probe", ""), std::string("1"));
    }

    // A 404 and a 401 both count as answered(): the status is data for the caller, and error is
    // reserved for transfers that brought no answer.
    void error_statuses_are_answers() {
        dev_->service().set_status_mode(StatusMode::RestOnly);
        const HttpResult not_found = BlockingHttp::get(url("/status.json"));
        QVERIFY(not_found.answered());
        QCOMPARE(not_found.status, 404);
        QCOMPARE(not_found.media_type(), std::string("text/html"));
        QVERIFY(not_found.body.contains("Not Found"));

        // Sent without auth(), which is what earns the 401.
        const HttpResult unauthorised = BlockingHttp::get(url("/api/v1/account"));
        QVERIFY(unauthorised.answered());
        QCOMPARE(unauthorised.status, 401);
    }

    void post_and_put_send_their_bodies() {
        const HttpResult posted = BlockingHttp::post(url("/graphql/"), "{\"query\": \"{ a }\"}",
                                                     Json{{"Content-Type", "application/json"}});
        QVERIFY(posted.answered());
        const HttpResult put = BlockingHttp::put(url("/upload/one"), "plain body");
        QVERIFY(put.answered());
        const Json received = dev_->service().received();
        // Both calls block until answered, so the record holds the POST at index 0 and the PUT at
        // index 1.
        QCOMPARE(received.size(), size_t(2));
        QCOMPARE(received[0]["method"], Json("POST"));
        QCOMPARE(received[0]["body"], Json("{\"query\": \"{ a }\"}"));
        QCOMPARE(received[1]["method"], Json("PUT"));
        QCOMPARE(received[1]["body"], Json("plain body"));
    }

    void redirects_are_not_followed_unless_asked() {
        const Json form_headers = Json{{"Authorization", auth()["Authorization"]},
                                       {"Content-Type", "application/x-www-form-urlencoded"}};
        // A percent-encoded form: %5B and %5D are square brackets and %3A is a colon, so the first
        // field reads event[title]=Redirect and the times run from 09:00:00Z to 17:00:00Z.
        const QByteArray form =
            "event%5Btitle%5D=Redirect&event%5Bstart_time%5D=2024-05-01T09%3A00%3A00Z"
            "&event%5Bend_time%5D=2024-05-01T17%3A00%3A00Z";
        // Without a request to follow, the 302 itself comes back with its Location header
        // readable.
        const HttpResult created = BlockingHttp::post(url("/api/v1/events"), form, form_headers);
        QCOMPARE(created.status, 302);
        const std::string location = created.header("location").value_or("");
        // The comparison uses the full URL, so the service has to send an absolute Location on its
        // own origin; the next GET uses it unchanged.
        QVERIFY(QString::fromStdString(location).startsWith(url("/api/v1/events/").toString()));

        const HttpResult direct = BlockingHttp::get(QUrl(QString::fromStdString(location)), auth());
        QCOMPARE(direct.status, 200);

        // Posts the same form again, now through the request description, with following switched
        // on. The target lies on the service's own origin, so the token may go along, and the 200
        // with an "event" key is the answer of the second hop.
        HttpRequestSpec follow;
        follow.method = "POST";
        follow.url = url("/api/v1/events");
        follow.headers = form_headers;
        follow.body = form;
        follow.follow_redirects = true;
        const HttpResult followed = BlockingHttp::request(follow);
        QCOMPARE(followed.status, 200);
        QVERIFY(followed.body.contains("\"event\""));
    }

    void failures_without_an_answer_data() {
        QTest::addColumn<QUrl>("address");
        QTest::addColumn<int>("error");
        // The only row whose address is acceptable: the call gets as far as connecting and is
        // turned away there. The other rows are decided from the address alone.
        QTest::newRow("refused") << QUrl(QStringLiteral("http://127.0.0.1:%1/status.json").arg(closed_port()))
                                 << int(HttpError::ConnectionRefused);
        QTest::newRow("empty address") << QUrl() << int(HttpError::InvalidUrl);
        QTest::newRow("relative address") << QUrl(QStringLiteral("/status.json")) << int(HttpError::InvalidUrl);
        QTest::newRow("other scheme") << QUrl(QStringLiteral("ftp://127.0.0.1/status.json"))
                                      << int(HttpError::InvalidUrl);
        // Refused before any name lookup: a lookup would fail as HostNotFound.
        QTest::newRow("clear text to a remote host") << QUrl(QStringLiteral("http://velmor.example.com/status.json"))
                                                     << int(HttpError::Insecure);
    }
    // The contract for every row: no exception, answered() false, status 0, the specific error and
    // a non-empty text to show.
    void failures_without_an_answer() {
        QFETCH(QUrl, address);
        QFETCH(int, error);
        const HttpResult result = BlockingHttp::get(address, Json::object(), 5000);
        QVERIFY(!result.answered());
        QCOMPARE(int(result.error), error);
        QCOMPARE(result.status, 0);
        QVERIFY(!result.error_text.empty());
    }

    void stalled_answer_times_out_on_a_worker_thread() {
        // The service waits 25 times longer than the 200 ms the client allows, so the time-out
        // wins even on a slow machine.
        dev_->service().set_delay_ms(5000);
        auto result = std::async(std::launch::async, [this] {
            return BlockingHttp::get(url("/status.json"), Json::object(), 200);
        });
        const HttpResult answer = result.get();
        QCOMPARE(int(answer.error), int(HttpError::Timeout));
        QCOMPARE(answer.status, 0);
    }

    // The peer sends a status and fewer bytes than it promised, then closes or stalls: no
    // answer, whatever the status.
    void truncated_transfer_is_no_answer_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("stall");
        QTest::addColumn<int>("error");
        // A closed connection is noticed at once and ends as Other; a stalled one gives no sign,
        // so only the caller's time limit ends it, as Timeout.
        QTest::newRow("200, closed") << 200 << false << int(HttpError::Other);
        QTest::newRow("500, closed") << 500 << false << int(HttpError::Other);
        QTest::newRow("200, stalled") << 200 << true << int(HttpError::Timeout);
    }
    void truncated_transfer_is_no_answer() {
        QFETCH(int, status);
        QFETCH(bool, stall);
        QFETCH(int, error);
        // The body has 25 bytes against the 4096 passed next to it, so the transfer is cut short
        // although what did arrive is valid JSON.
        CannedHttpServer peer(CannedHttpServer::short_answer(status, R"({"service": "velmor-api"})", 4096), stall);
        const HttpResult result = BlockingHttp::get(
            QUrl(QStringLiteral("http://127.0.0.1:%1/status.json").arg(peer.port())), Json::object(), 300);
        QVERIFY(!result.answered());
        QCOMPARE(int(result.error), error);
        // The status line was received, yet status stays 0 and the partial body is dropped, so a
        // caller cannot mistake half an answer for a whole one.
        QCOMPARE(result.status, 0);
        QVERIFY(result.body.isEmpty());
    }

    // Every hop of a followed redirect obeys the rule of the first address, and the
    // credentials stay with their origin.
    void followed_redirects_obey_the_address_rules_data() {
        QTest::addColumn<QString>("location");  // {other}: the port of a second local server
        QTest::addColumn<bool>("with_token");
        QTest::addColumn<int>("error");         // None: followed and answered
        QTest::newRow("to clear text elsewhere") << "http://velmor.example.com/x" << false << int(HttpError::Insecure);
        QTest::newRow("the token to another origin") << "http://localhost:{other}/x" << true
                                                     << int(HttpError::ForeignOrigin);
        // The host name and the port both differ from those of the first address, so this is
        // another origin; without a token that is no obstacle.
        QTest::newRow("no token to another origin") << "http://localhost:{other}/x" << false << int(HttpError::None);
    }
    void followed_redirects_obey_the_address_rules() {
        QFETCH(QString, location);
        QFETCH(bool, with_token);
        QFETCH(int, error);
        // Has to exist before the redirecting server, because its port goes into that server's
        // Location header.
        CannedHttpServer target("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
        // Does nothing for the row without the placeholder; there the target must simply stay
        // unvisited.
        location.replace("{other}", QString::number(target.port()));
        CannedHttpServer redirecting("HTTP/1.1 302 Found\r\nLocation: " + location.toUtf8() +
                                     "\r\nContent-Length: 0\r\n\r\n");
        const Headers headers = with_token ? Json{{"Authorization", "Bearer t0ken"}} : Json::object();
        // The last argument asks for redirects to be followed.
        const HttpResult result = BlockingHttp::get(
            QUrl(QStringLiteral("http://127.0.0.1:%1/start").arg(redirecting.port())), headers, 5000, true);
        QCOMPARE(int(result.error), error);
        // Counted at the target itself: a refused hop must not even open a connection, where the
        // error code alone could not tell.
        QCOMPARE(target.connections(), error == int(HttpError::None) ? 1 : 0);
        if (error == int(HttpError::None)) QCOMPARE(result.body, QByteArray("ok"));
    }

    // Whoever builds a request, the token in it reaches only the service: a request with an
    // "Authorization" header to another origin (another port of this machine here) ends as
    // ForeignOrigin without a connection; the same request without it is answered.
    void credentials_go_to_the_service_only_data() {
        QTest::addColumn<bool>("credentials");
        QTest::newRow("with the token") << true;
        QTest::newRow("without") << false;
    }
    void credentials_go_to_the_service_only() {
        QFETCH(bool, credentials);
        // Listens on a port of its own, so its origin differs from the registered service by the
        // port alone.
        CannedHttpServer other("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
        const QUrl address(QStringLiteral("http://127.0.0.1:%1/normalize").arg(other.port()));
        const HttpResult result =
            BlockingHttp::post(address, "{}", credentials ? auth() : Json{{"Accept", "application/json"}});
        if (credentials) {
            QCOMPARE(int(result.error), int(HttpError::ForeignOrigin));
            QVERIFY2(result.error_text.starts_with("Refused to send the login credentials to http://127.0.0.1:"),
                     result.error_text.c_str());
            // The refusal comes before connecting, so the token never leaves the process.
            QCOMPARE(other.connections(), 0);
        } else {
            QCOMPARE(result.status, 200);
            QCOMPARE(result.body, QByteArray("ok"));
        }
    }

    // A service that compresses its answers is read: the body comes decoded whether the caller
    // asked for gzip itself or left it to the network layer; a compression bomb (100 MiB of
    // zeros in about 100 KB) stops short of its size without handing on a body.
    void compressed_answers_are_decoded_within_the_limit_data() {
        QTest::addColumn<bool>("caller_asks");
        QTest::addColumn<bool>("bomb");
        QTest::newRow("asked by the caller") << true << false;
        QTest::newRow("asked by the network layer") << false << false;
        QTest::newRow("a compression bomb") << true << true;
    }
    void compressed_answers_are_decoded_within_the_limit() {
        QFETCH(bool, caller_asks);
        QFETCH(bool, bomb);
        const QByteArray json = R"({"service": "velmor-api", "status": "live"})";
        // The bomb expands to 104857600 bytes, well over the 64 MiB that
        // oversized_answer_is_refused expects as the limit.
        const QByteArray body = velmor::testing::gzip_bytes(bomb ? QByteArray(100 * 1024 * 1024, '\0') : json);
        // Content-Length states the compressed size, so the bomb looks small on the wire and the
        // transfer completes normally; only the decoding can discover its real size.
        CannedHttpServer peer("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: gzip\r\n"
                              "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        const QUrl address(QStringLiteral("http://127.0.0.1:%1/status.json").arg(peer.port()));
        const HttpResult result =
            BlockingHttp::get(address, caller_asks ? Json{{"Accept-Encoding", "gzip"}} : Json::object(), 20000);
        if (bomb) {
            QVERIFY(!result.answered());
            // Two endings are accepted, a decoding failure or TooLarge; either way the answer must
            // be unanswered and its body empty.
            QVERIFY2(result.error_text.starts_with("The answer could not be read") || result.error == HttpError::TooLarge,
                     result.error_text.c_str());
            QVERIFY(result.body.isEmpty());
        } else {
            QCOMPARE(result.status, 200);
            QCOMPARE(result.body, json);
        }
    }

    void waiting_runs_no_event_loop_on_the_caller() {
        // A timer due at once on the calling thread must not run while the call waits: the
        // caller blocks on a future, it does not spin a nested event loop.
        bool fired = false;
        // Queued for the event loop of this thread, so it can run only when something here
        // processes events.
        QTimer::singleShot(0, this, [&] { fired = true; });
        dev_->service().set_delay_ms(5000);
        // Called directly on the test thread, unlike the worker cases: the 200 ms spent waiting
        // here give a nested loop ample time to fire the timer.
        const HttpResult answer = BlockingHttp::get(url("/status.json"), Json::object(), 200);
        QCOMPARE(int(answer.error), int(HttpError::Timeout));
        QVERIFY(!fired);
        // QTRY_VERIFY does process events, so the timer now runs. This proves it was pending all
        // along and that the check above did not pass for lack of a timer.
        QTRY_VERIFY(fired);
        // The client gave up before the service read the request; on a slow build the service
        // reads it only now. Let it land here, not in the next case's record of requests.
        (void)QTest::qWaitFor([this] { return !dev_->service().received().empty(); }, testing::wait_ms(2000));
    }

    void put_file_streams_the_body_with_progress() {
        testing::TempDir dir;
        QByteArray contents;
        // Adds numbered lines, the first being the 16 bytes "0,lap,telemetry\n", until at least
        // 3145728 bytes are reached. As each line carries its own number, a lost, repeated or
        // swapped block changes the content and is caught below.
        for (int i = 0; contents.size() < 3 * 1024 * 1024; ++i)
            contents += QByteArray::number(i) + ",lap,telemetry\n";
        const QString path = dir.write(QStringLiteral("log.csv"), contents);

        std::vector<std::pair<std::int64_t, std::int64_t>> progress;
        // The callback fills a plain vector from the network thread with no lock; the vector is
        // read only after put_file has returned.
        const HttpResult answer = BlockingHttp::put_file(
            url("/upload/slot"), path, Json{{"Content-Type", "text/csv"}}, 10000,
            [&](std::int64_t sent, std::int64_t total) { progress.emplace_back(sent, total); });
        QVERIFY(answer.answered());
        const Json received = dev_->service().received();
        QCOMPARE(received.size(), size_t(1));
        QCOMPARE(received[0]["method"], Json("PUT"));
        QCOMPARE(received[0]["body"].get<std::string>().size(), size_t(contents.size()));
        // A plain QVERIFY, so a mismatch does not print megabytes of text; the size check before
        // it reports the two numbers.
        QVERIFY(received[0]["body"].get<std::string>() == contents.toStdString());
        QVERIFY(!progress.empty());
        // The last report must be complete, with sent equal to total and both equal to the file
        // size.
        QCOMPARE(progress.back().first, std::int64_t(contents.size()));
        QCOMPARE(progress.back().second, std::int64_t(contents.size()));
        // Equal neighbours are allowed, a step backwards is not.
        for (size_t i = 1; i < progress.size(); ++i) QVERIFY(progress[i].first >= progress[i - 1].first);
    }

    // An unreadable file is reported through the result like a network failure, without throwing,
    // and the empty record shows that no request reached the service.
    void put_file_of_a_missing_file_is_an_io_error() {
        const HttpResult answer =
            BlockingHttp::put_file(url("/upload/slot"), QStringLiteral("/nonexistent/velmor/log.csv"));
        QCOMPARE(int(answer.error), int(HttpError::Io));
        QVERIFY(dev_->service().received().empty());
    }

    void a_call_on_the_network_thread_raises() {
        // The progress callback runs on the network thread: a blocking call there would wait
        // for itself, so it must raise instead.
        testing::TempDir dir;
        const QString path = dir.write(QStringLiteral("small.txt"), "abc");
        // Atomic because the callback writes these on the network thread while the test thread
        // reads them.
        std::atomic<int> raised{0};
        std::atomic<bool> on_network_thread{false};
        const HttpResult answer = BlockingHttp::put_file(
            url("/upload/slot"), path, Json::object(), 5000, [&](std::int64_t, std::int64_t) {
                on_network_thread = BlockingHttp::on_network_thread();
                try {
                    // The exception is caught inside the callback, so the outer upload carries on
                    // and is still answered.
                    BlockingHttp::get(url("/status.json"));
                } catch (const RuntimeError&) {
                    ++raised;
                }
            });
        QVERIFY(answer.answered());
        QVERIFY(on_network_thread);
        // Counts at least one, since the number of progress reports for an upload is not fixed.
        QVERIFY(raised > 0);
        QVERIFY(!BlockingHttp::on_network_thread());
    }

    void oversized_answer_is_refused_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<qint64>("stream_bytes");
        // Announces 268435456 bytes, which is 256 MiB or four times the limit, and streams none of
        // them: the header alone must be enough to refuse.
        QTest::newRow("by its Content-Length")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 268435456") << qint64(0);
        // 65 MiB and then silence: without the limit only the time-out would end it.
        QTest::newRow("as its bytes arrive")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked") << qint64(65) * 1024 * 1024;
    }
    void oversized_answer_is_refused() {
        QFETCH(QByteArray, head);
        QFETCH(qint64, stream_bytes);
        velmor::testing::RawHttpServer server(head, QByteArray(), stream_bytes);
        const QUrl address(server.url("/status.json"));
        // The future is declared after the server and so destroyed first. Its destructor waits for
        // the worker, which therefore never outlives the server, even when a check below returns
        // early.
        auto result = std::async(std::launch::async,
                                 [address] { return BlockingHttp::get(address, Json::object(), 20000); });
        // Polls without blocking while this thread keeps processing events. The 30 s here exceed
        // the 20 s of the call, so a call that runs out of time shows up as a wrong error below
        // and not as a hanging test.
        QTRY_VERIFY_WITH_TIMEOUT(result.wait_for(std::chrono::seconds(0)) == std::future_status::ready,
                                 30000);
        const HttpResult answer = result.get();
        QCOMPARE(int(answer.error), int(HttpError::TooLarge));
        QCOMPARE(answer.error_text, std::string("The answer is larger than 64 MiB"));
        QVERIFY(answer.body.isEmpty());
    }

    void tls_failure_is_reported() {
        if (!QSslSocket::supportsSsl()) QSKIP("no TLS backend");
        // A server on 127.0.0.1 that answers the TLS handshake with plain HTTP.
        QTcpServer server;
        // Port 0 lets the system pick a free one, read back through serverPort().
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        connect(&server, &QTcpServer::newConnection, this, [&server] {
            // One signal can stand for several waiting connections, so the queue is drained until
            // it returns null.
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                // Fires when the client's opening handshake bytes arrive. The reply is not a TLS
                // record, so the handshake fails on the client's side.
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
                    // Closes only after the pending bytes are written, so the client does get the
                    // plain-text reply.
                    socket->disconnectFromHost();
                });
            }
        });
        const QUrl address(QStringLiteral("https://127.0.0.1:%1/status.json").arg(server.serverPort()));
        // The call needs a worker because the server above lives on this thread: blocking here
        // would stop its signals, and the call would end as Timeout instead of Tls.
        auto result = std::async(std::launch::async,
                                 [address] { return BlockingHttp::get(address, Json::object(), 5000); });
        QTRY_VERIFY_WITH_TIMEOUT(result.wait_for(std::chrono::seconds(0)) == std::future_status::ready,
                                 10000);
        const HttpResult answer = result.get();
        QCOMPARE(int(answer.error), int(HttpError::Tls));
        // The 400 in the plain-text reply must not surface as a status, since it did not come over
        // an established TLS connection.
        QCOMPARE(answer.status, 0);
    }
};

// The class with Q_OBJECT is defined in a source file, so the moc output has to be included here,
// after the class.
VELMOR_TEST_GUILESS_MAIN(TestBlockingHttp)
#include "tst_blocking_http.moc"
