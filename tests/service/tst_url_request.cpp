// The blocking fetch against a small local HTTP server of its own (answers of any content type,
// encoding, status, delay and redirect): decoding by media type, gzip, redirects (the caller's
// Authorization kept on the same origin only), every failure as one FetchError text, and
// velmor:// addresses on either backend.
#include "core/errors.h"
#include "core/text.h"
#include "service/api/registration.h"
#include "service/util/url_request.h"
#include "support/testkit.h"

#include <QCoreApplication>
#include "support/test_main.h"
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

using namespace velmor;

namespace {

// Filled by position in initTestCase(), so the order of the fields matters. Trailing fields may be
// left out and then keep their defaults, as hold mostly is.
struct CannedAnswer {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Slept on the server's single thread, so a later connection waits in the listen queue until
    // the delay is over.
    int delay_ms = 0;
    // Held answers wait for release_held() (or the server's end): before anything is sent, or
    // after the headers and half the body.
    enum Hold { NoHold, HoldHeaders, HoldBody } hold = NoHold;
};

// HTTP/1.1 on 127.0.0.1 from a thread of its own, one connection at a time, closed after each
// answer. An unknown path gets 404; "/echo" answers the request's headers as JSON.
class TinyHttpServer {
public:
    // The zeroed address leaves the port at 0, which lets the system pick a free one, and
    // getsockname() then reads it back. The thread starts last, once the socket listens and port_
    // is set, so url() works as soon as the constructor returns.
    TinyHttpServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 16);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // The order matters. stop_ is set first so that a held answer, woken by release_held(), finds
    // its wait over. Shutting down and closing the socket then makes accept() fail, serve()
    // returns, and the join can finish.
    ~TinyHttpServer() {
        stop_ = true;
        release_held();
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // Replaces an earlier answer for the same path. The lock is needed because serve() looks
    // answers up from its own thread.
    void answer(const std::string& path, CannedAnswer a) {
        std::lock_guard lock(mutex_);
        answers_[path] = std::move(a);
    }
    // A path not asked for yet gives 0. A request is counted before its answer is delayed or held,
    // so a test can use the count to see that the server has reached the hold.
    int hits(const std::string& path) {
        std::lock_guard lock(mutex_);
        return hits_[path];
    }
    // Lets every answer held so far go on (an answer to a later request is held again).
    void release_held() {
        {
            std::lock_guard lock(mutex_);
            // A counter instead of a flag: a request that arrived at 2 waits for a change to 3,
            // and one arriving afterwards notes 3 and waits again. A flag would let later requests
            // straight through.
            ++releases_;
        }
        held_.notify_all();
    }

private:
    void serve() {
        while (!stop_) {
            const int client = ::accept(fd_, nullptr, nullptr);
            // This is how the thread ends when the destructor closes the socket.
            if (client < 0) return;
            std::string request;
            char buf[4096];
            // The head may come in several pieces. Searching the whole text collected so far also
            // finds an end mark split between two reads.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(client, buf, sizeof buf, 0);
                if (n <= 0) break;
                request.append(buf, size_t(n));
            }
            const size_t sp = request.find(' ');
            // For "GET /lines HTTP/1.1" the spaces are at 3 and 10, so 6 characters from position
            // 4 give "/lines". A query would stay part of the path and of the lookup key.
            const std::string path = request.substr(sp + 1, request.find(' ', sp + 1) - sp - 1);
            CannedAnswer a;
            int releases_seen = 0;
            {
                std::lock_guard lock(mutex_);
                // Read under the same lock that counts the hit. A test that has seen the hit and
                // then calls release_held() therefore surely changes the number this answer waits
                // on.
                releases_seen = releases_;
                ++hits_[path];
                const auto it = answers_.find(path);
                // Copied, so the mutex is free during the delay, the hold and the sending.
                if (it != answers_.end()) a = it->second;
                else a.status = 404;
            }
            if (path == "/echo") {
                Json headers = Json::object();
                // Skips the request line, which has no header in it. The loop below ends at the
                // empty line that closes the head.
                size_t at = request.find("\r\n") + 2;
                while (at < request.size()) {
                    const size_t end = request.find("\r\n", at);
                    if (end == at || end == std::string::npos) break;
                    const std::string line = request.substr(at, end - at);
                    const size_t colon = line.find(':');
                    headers[QString::fromStdString(line.substr(0, colon)).toLower().toStdString()] =
                        std::string(trim(line.substr(colon + 1)));
                    at = end + 2;
                }
                // Replaces the 404 set above, since "/echo" has no entry in answers_.
                a = {200, {{"Content-Type", "application/json"}}, to_compact_json(headers), 0};
            }
            if (a.delay_ms) std::this_thread::sleep_for(std::chrono::milliseconds(a.delay_ms));
            auto wait_for_release = [this, releases_seen] {
                std::unique_lock lock(mutex_);
                // The predicate is checked before sleeping, so a release that came between the hit
                // and this wait is not lost.
                held_.wait(lock, [this, releases_seen] { return stop_ || releases_ != releases_seen; });
            };
            if (a.hold == CannedAnswer::HoldHeaders) wait_for_release();
            std::string out = "HTTP/1.1 " + std::to_string(a.status) + " X\r\n";
            for (const auto& [k, v] : a.headers) out += k + ": " + v + "\r\n";
            // The length announced is that of the full body even when half of it is held back, so
            // the client knows that more is to come and keeps waiting.
            out += "Content-Length: " + std::to_string(a.body.size()) + "\r\nConnection: close\r\n\r\n";
            // Must be computed before the body is appended, while out holds just the head. The 18
            // bytes of "/held-body" are split 9 and 9. Without HoldBody the first part is
            // everything and the second send has nothing left.
            size_t first_part = out.size() + (a.hold == CannedAnswer::HoldBody ? a.body.size() / 2 : a.body.size());
            out += a.body;
            ::send(client, out.data(), first_part, MSG_NOSIGNAL);
            // By the time the hold ends the client may have given up and closed. MSG_NOSIGNAL
            // turns the write into an error instead of a SIGPIPE that would end the test program.
            if (a.hold == CannedAnswer::HoldBody) wait_for_release();
            ::send(client, out.data() + first_part, out.size() - first_part, MSG_NOSIGNAL);
            ::close(client);
        }
    }

    int fd_ = -1;
    quint16 port_ = 0;
    // Atomic because the accept loop reads it without the mutex.
    std::atomic<bool> stop_{false};
    std::thread thread_;
    // Guards answers_, hits_ and releases_, which the test threads and the server thread share.
    std::mutex mutex_;
    std::map<std::string, CannedAnswer> answers_;
    std::map<std::string, int> hits_;
    std::condition_variable held_;
    int releases_ = 0;
};

// Compresses in a single deflate() call, which needs room for the whole result up front:
// deflateBound() gives the limit, and total_out then cuts the string to the bytes written. Adding
// 16 to the window bits of 15 selects the gzip wrapper instead of the zlib one.
std::string gzip_of(const std::string& data) {
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, data.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Gives the text of the FetchError, or an empty string when the fetch succeeds, so a check on the
// text also fails if no error came. Exceptions of another type pass through.
QString fetch_error(const std::string& url, const Json& headers = nullptr, double timeout = DEFAULT_TIMEOUT,
                    const std::optional<QString>& ca_file = std::nullopt) {
    try {
        synchronous_url_request(url, headers, timeout, ca_file);
    } catch (const FetchError& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Raises the abort and joins the calling thread however the test leaves (a failed check
// included), so a stuck fetch never outlives its test.
struct UrlRequestCallerJoin {
    // A reference, so the guard has to be destroyed before the thread object. Destroying a
    // std::thread that is still joinable would end the program.
    std::thread& caller;
    std::shared_ptr<std::atomic<bool>> abort;
    ~UrlRequestCallerJoin() {
        // Raised before the join, which could otherwise last until the fetch times out. If the
        // test has already joined, the join is skipped and the flag changes nothing.
        abort->store(true);
        if (caller.joinable()) caller.join();
    }
};

}  // namespace

// Both servers start once and serve the whole run, so their hit counts add up across tests and
// rows. Tests therefore compare with a count taken beforehand, not with a fixed number.
class TestUrlRequest : public QObject {
    Q_OBJECT
    std::unique_ptr<TinyHttpServer> server_;
    std::unique_ptr<TinyHttpServer> other_;  // another origin (another port)

private slots:
    void initTestCase() {
        server_ = std::make_unique<TinyHttpServer>();
        // Has to run before "/to-other" is set up, because that redirect contains this server's
        // port.
        other_ = std::make_unique<TinyHttpServer>();
        const std::string lines = "{\"a\":1}\n{\"b\":2}\n\n";
        server_->answer("/lines", {200, {{"Content-Type", "application/x-json-stream"}}, lines, 0});
        server_->answer("/json", {200, {{"Content-Type", "application/json"}}, R"({"z":1,"a":[true]})", 0});
        server_->answer("/json-bad", {200, {{"Content-Type", "application/json; charset=utf-8"}}, "not {json", 0});
        // The length is given because the last byte is a NUL, at which a plain C string would end
        // after three bytes.
        server_->answer("/jpeg", {200, {{"Content-Type", "image/jpeg"}}, std::string("\xff\xd8\xff\x00", 4), 0});
        server_->answer("/untyped", {200, {}, "{\"a\":1}", 0});
        server_->answer("/json-upper", {200, {{"Content-Type", "Application/JSON"}}, "{\"a\":1}", 0});
        server_->answer("/gzip", {200, {{"Content-Type", "application/x-json-stream"}, {"Content-Encoding", "gzip"}},
                                  gzip_of(lines), 0});
        // The byte e4 opens a three-byte UTF-8 sequence, but a quote follows it, so the body is
        // not valid UTF-8.
        server_->answer("/latin1", {200, {{"Content-Type", "application/x-json-stream"}}, "{\"n\":\"\xe4\"}\n", 0});
        server_->answer("/json-latin1", {200, {{"Content-Type", "application/json"}}, "\"\xe4\"", 0});
        server_->answer("/gone", {404, {{"Content-Type", "application/json"}}, "{}", 0});
        server_->answer("/broken", {500, {}, "", 0});
        server_->answer("/slow", {200, {{"Content-Type", "application/json"}}, "{}", 1500});
        server_->answer("/to-echo", {302, {{"Location", "/echo"}}, "", 0});
        server_->answer("/to-other", {302, {{"Location", other_->url("/echo")}}, "", 0});
        // A relative target without a leading slash: resolved against "/to-lines" it becomes
        // "/lines".
        server_->answer("/to-lines", {301, {{"Location", "lines"}}, "", 0});
        server_->answer("/loop", {302, {{"Location", "/loop"}}, "", 0});
        server_->answer("/held-headers", {200, {{"Content-Type", "application/json"}}, "{}", 0, CannedAnswer::HoldHeaders});
        server_->answer("/held-body", {200, {{"Content-Type", "application/json"}}, R"({"a":"0123456789"})", 0,
                                       CannedAnswer::HoldBody});
        server_->answer("/to-held", {302, {{"Location", "/held-headers"}}, "", 0});
        server_->answer("/graphql-held", {200, {{"Content-Type", "application/json"}}, R"({"data":{}})", 0,
                                          CannedAnswer::HoldHeaders});
    }
    void cleanupTestCase() {
        server_.reset();
        other_.reset();
    }
    // Runs after each row, because the executor and the registration outlast a test. The executor
    // set in velmor_addresses_on_graphql() also refers to a local variable of that test and must
    // not stay in place.
    void cleanup() {
        set_compat_sync_executor({});
        unregister_velmor_application();
    }

    void decoded_by_media_type_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("kind");  // index into UrlContent
        QTest::addColumn<QString>("content");
        QTest::newRow("json stream: the lines with content") << "/lines" << 1 << R"({"a":1}|{"b":2})";
        QTest::newRow("json, order kept") << "/json" << 0 << R"({"z":1,"a":[true]})";
        // The fetch does not fail here: the body comes back as a JSON string, hence the quotes in
        // the expected text.
        QTest::newRow("json with a charset that does not parse: the text") << "/json-bad" << 0 << "\"not {json\"";
        QTest::newRow("jpeg: the bytes") << "/jpeg" << 2 << "ffd8ff00";
        // The hex of the 7 bytes {"a":1}, returned undecoded although they would parse as JSON.
        QTest::newRow("no content type: the bytes") << "/untyped" << 2 << "7b2261223a317d";
        QTest::newRow("a media type in other case is not json") << "/json-upper" << 2 << "7b2261223a317d";
        QTest::newRow("gzip undone") << "/gzip" << 1 << R"({"a":1}|{"b":2})";
        QTest::newRow("a redirect followed") << "/to-lines" << 1 << R"({"a":1}|{"b":2})";
    }
    void decoded_by_media_type() {
        QFETCH(QString, path);
        QFETCH(int, kind);
        QFETCH(QString, content);
        // The lap-data caller asks for gzip itself.
        const UrlContent got = synchronous_url_request(server_->url(path.toStdString()), Json{{"Accept-Encoding", "gzip"}});
        // Checked before the std::get calls below, which would throw on another alternative.
        QCOMPARE(int(got.index()), kind);
        QString text;
        if (kind == 0) text = QString::fromStdString(to_compact_json(std::get<Json>(got)));
        if (kind == 1) {
            QStringList lines;
            for (const auto& l : std::get<JsonLines>(got)) lines << QString::fromUtf8(l.data(), qsizetype(l.size()));
            text = lines.join('|');
        }
        if (kind == 2) text = QString::fromLatin1(std::get<QByteArray>(got).toHex());
        QCOMPARE(text, content);
    }

    void failures_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<double>("timeout");
        QTest::addColumn<QString>("cause");
        QTest::newRow("404") << QString::fromStdString(server_->url("/gone")) << 10.0 << "HTTP status 404";
        QTest::newRow("500") << QString::fromStdString(server_->url("/broken")) << 10.0 << "HTTP status 500";
        // The server stays silent for 1.5 s against a limit of 0.3 s. The cause is left empty, and
        // as contains("") is true, this row checks just the opening of the text.
        QTest::newRow("silent past the time-out") << QString::fromStdString(server_->url("/slow")) << 0.3 << "";
        QTest::newRow("redirect loop") << QString::fromStdString(server_->url("/loop")) << 10.0 << "too many redirects";
        QTest::newRow("json stream that is not UTF-8") << QString::fromStdString(server_->url("/latin1")) << 10.0
                                                       << "not UTF-8";
        QTest::newRow("json that is not UTF-8") << QString::fromStdString(server_->url("/json-latin1")) << 10.0
                                                << "not UTF-8";
        // No application is registered in this test, so the address does not go to the GraphQL
        // layer.
        QTest::newRow("velmor address on REST") << "velmor://laps/1/data" << 10.0 << "Cannot request the address";
        QTest::newRow("no address") << "" << 10.0 << "Cannot request the address";
    }
    // Every failure is "Error fetching URL {url}: {cause}".
    void failures() {
        QFETCH(QString, url);
        QFETCH(double, timeout);
        QFETCH(QString, cause);
        const QString error = fetch_error(url.toStdString(), nullptr, timeout);
        QVERIFY2(error.startsWith("Error fetching URL " + url + ": "), qPrintable(error));
        QVERIFY2(error.contains(cause), qPrintable(error));
    }

    void a_ca_bundle_that_cannot_be_read_fails() {
        // The cause is checked because a failed connection to this port would end in a FetchError
        // as well.
        const QString error = fetch_error("https://127.0.0.1:1/x", nullptr, 10, QStringLiteral("/nonexistent/ca.pem"));
        QVERIFY2(error.contains("Cannot read the CA bundle"), qPrintable(error));
    }

    void redirects_keep_authorization_on_the_same_origin_only_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("kept");
        QTest::newRow("same origin") << "/to-echo" << true;
        QTest::newRow("another origin") << "/to-other" << false;
    }
    void redirects_keep_authorization_on_the_same_origin_only() {
        QFETCH(QString, path);
        QFETCH(bool, kept);
        // X-Trace is the control: it must arrive in both rows, which shows that a redirect to
        // another origin drops Authorization and not the headers as a whole.
        const Json headers{{"Authorization", "Bearer secret"}, {"X-Trace", "7"}};
        register_velmor_application("app", "", server_->url("/"), BACKEND_REST);
        const Json echo = std::get<Json>(synchronous_url_request(server_->url(path.toStdString()), headers));
        QCOMPARE(echo.contains("authorization"), kept);
        QCOMPARE(echo.value("x-trace", ""), std::string("7"));
    }

    // A raised abort token ends the fetch without the server: before it starts nothing is sent,
    // a held answer (its headers, its body, a redirect hop, the GraphQL exchange of a velmor://
    // address) is given up with "aborted", and a fetch that has returned keeps its content. The
    // held answers are released only after the call has returned, so without the abort the call
    // would end by its time-out (20 s of silence) with another cause.
    void abort_ends_the_fetch_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("when");  // "before", "during" the held answer, "after" the return
        QTest::addColumn<bool>("graphql");
        QTest::addColumn<QString>("content");  // the compact JSON returned; empty: FetchError "aborted"
        QTest::newRow("before the request") << "/json" << "before" << false << "";
        QTest::newRow("waiting for the headers") << "/held-headers" << "during" << false << "";
        QTest::newRow("waiting for the body") << "/held-body" << "during" << false << "";
        QTest::newRow("after a redirect") << "/to-held" << "during" << false << "";
        QTest::newRow("graphql exchange") << "velmor://laps/1/data" << "during" << true << "";
        QTest::newRow("after completion") << "/json" << "after" << false << R"({"z":1,"a":[true]})";
    }
    void abort_ends_the_fetch() {
        QFETCH(QString, path);
        QFETCH(QString, when);
        QFETCH(bool, graphql);
        QFETCH(QString, content);
        if (graphql) register_velmor_application("app", "", std::nullopt, BACKEND_GRAPHQL, server_->url("/graphql-held"));
        const std::string url = graphql ? path.toStdString() : server_->url(path.toStdString());
        // The path whose answer is held. For "/to-held" that is the redirect's target, so the
        // abort comes during the second hop and not during the first.
        const std::string held = graphql ? "/graphql-held" : path == "/to-held" ? "/held-headers" : path.toStdString();
        const int hits_before = server_->hits(held);
        auto abort = std::make_shared<std::atomic<bool>>(when == "before");

        // The calling thread writes got and error, and they are read after the join, so they need
        // no lock.
        std::optional<UrlContent> got;
        QString error;
        std::thread caller([&] {
            try {
                got = synchronous_url_request(url, nullptr, 20, std::nullopt, abort);
            } catch (const FetchError& e) {
                error = QString::fromUtf8(e.what());
            }
        });
        {
            const UrlRequestCallerJoin join{caller, abort};
            if (when == "during") {
                // Waits until the server has counted the request, which proves the fetch is under
                // way. If the count never comes the macro leaves the function, and the guard then
                // aborts and joins.
                QTRY_COMPARE(server_->hits(held), hits_before + 1);
                abort->store(true);
            }
            caller.join();
        }
        if (when == "after") abort->store(true);
        // Frees the server's single thread, which would otherwise stay in the hold and leave the
        // next row's request unanswered. In rows that hold nothing it just raises the counter.
        server_->release_held();

        if (content.isEmpty()) {
            // The whole text is compared. For "/to-held" it must name the address asked for, not
            // the redirect's target.
            QCOMPARE(error, QString::fromStdString("Error fetching URL " + url + ": aborted"));
            QVERIFY(!got);
        } else {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QVERIFY(got && std::holds_alternative<Json>(*got));
            QCOMPARE(QString::fromStdString(to_compact_json(std::get<Json>(*got))), content);
        }
        if (when == "before") QCOMPARE(server_->hits(held), hits_before);
    }

    // On the GraphQL backend a velmor:// address goes to the GraphQL layer with the caller's
    // Authorization value, its result comes back unchanged and its failure as a FetchError;
    // other addresses still go over HTTP.
    void velmor_addresses_on_graphql() {
        register_velmor_application("app", "", std::nullopt, BACKEND_GRAPHQL);
        QVERIFY(use_graphql_backend());
        // An empty executor stands for a missing GraphQL layer, which must be reported as a
        // FetchError like other failures.
        set_compat_sync_executor({});
        QVERIFY(fetch_error("velmor://venues/1").contains("GraphQL layer is not available"));

        std::optional<std::string> token;
        set_compat_sync_executor([&token](const std::string& url, const std::optional<std::string>& t, const AbortToken&) -> CompatSyncContent {
            token = t;
            if (url == "velmor://venues/bad") throw ValueError("lap number 4 not found");
            return Json{{"venue", Json{{"id", "1"}}}};
        });
        const UrlContent got = synchronous_url_request("velmor://venues/1", Json{{"Authorization", "Bearer abc"}});
        QCOMPARE(std::get<Json>(got), (Json{{"venue", Json{{"id", "1"}}}}));
        QCOMPARE(token.value_or(""), std::string("Bearer abc"));
        // Called without headers after a call that had a token: the executor must now receive no
        // value, so the earlier token is not carried over.
        synchronous_url_request("velmor://venues/1");
        QVERIFY(!token.has_value());
        QCOMPARE(fetch_error("velmor://venues/bad"),
                 QString("Error fetching URL velmor://venues/bad: lap number 4 not found"));

        // The executor is still set here. A result of JsonLines and one more hit on the server
        // show that the http address went past it.
        const int before = server_->hits("/lines");
        QVERIFY(std::holds_alternative<JsonLines>(synchronous_url_request(server_->url("/lines"))));
        QCOMPARE(server_->hits("/lines"), before + 1);
    }
};

VELMOR_TEST_GUILESS_MAIN(TestUrlRequest)
#include "tst_url_request.moc"
