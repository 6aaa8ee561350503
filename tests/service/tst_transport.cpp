// The request transport: form encoding and list parameters byte for byte, and the callback
// contract over real HTTP against the devservice (one final callback per request, on the GUI
// thread, whatever the answer).
#include "support/net.h"
#include "support/canned_http_server.h"
#include "support/log_capture.h"
#include "core/errors.h"
#include "core/text.h"
#include "service/api/registration.h"
#include "service/api/token_holder.h"
#include "service/api/transport.h"
#include "service/api/types/records.h"
#include "support/service/service_test.h"
#include "support/testkit.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QTcpServer>
#include <QThreadPool>
#include <QThread>
#include <QTimer>
#include "support/test_main.h"
#include <thread>

using namespace velmor;
using velmor::testing::CannedHttpServer;
using velmor::testing::closed_port;
using velmor::testing::LogCapture;

namespace {

// Everything the callbacks of one request saw.
struct Outcome {
    // One object records one request; reusing it for a second would add both outcomes into the
    // same counts.
    int successes = 0;
    std::vector<std::string> failure_types;
    std::vector<VelmorRedirect> redirects;
    int plain_redirects = 0;
    int progress_calls = 0;
    // Holds the JSON of the last success or failure callback. The redirect callbacks leave it
    // null, so tests of redirects must look at the redirects themselves.
    Json result;
    bool all_on_gui_thread = true;
    // Taken when the object is built, so an Outcome must be constructed on the GUI thread, even
    // when the request itself is sent from a worker.
    QThread* gui = QThread::currentThread();

    // Adds up the four ways a request can end: success, failure or error, create redirect and
    // plain redirect. Progress calls are left out because a request may have many of them.
    int finals() const {
        return successes + int(failure_types.size()) + int(redirects.size()) + plain_redirects;
    }
    // The flag only ever goes from true to false, so one callback on a wrong thread is still
    // visible after later ones on the right thread.
    void note_thread() {
        if (QThread::currentThread() != gui) all_on_gui_thread = false;
    }

    // The four callback makers return lambdas that hold a pointer to this object. The Outcome must
    // therefore stay in place, neither moved nor destroyed, until the request has made its final
    // callback. Tests keep it as a local variable and wait before returning.
    FailureCallback failure() {
        return [this](const std::string& type, const Json& result_, RequestData&) {
            note_thread();
            failure_types.push_back(type);
            result = result_;
        };
    }
    SuccessCallback success() {
        return [this](const Json& result_, RequestData&) {
            note_thread();
            ++successes;
            result = result_;
        };
    }
    CreateRedirectCallback redirect() {
        return [this](const VelmorRedirect& redirect) {
            note_thread();
            redirects.push_back(redirect);
        };
    }
    // Counted apart from the final callbacks; tests only ask whether there was any progress, since
    // the number of calls depends on how the bytes arrive.
    ProgressCallback progress() {
        return [this](qint64, qint64, RequestData&) {
            note_thread();
            ++progress_calls;
        };
    }
};

// Lets queued events run so that a stray second callback would show.
void settle() {
    // One pass may run a handler that posts a further event, so several passes give such a
    // follow-up the chance to run before the counts are compared.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// A macro rather than a function, because the Qt Test checks return from the function they stand
// in: inside a helper, a failed check would end the helper and the test would go on. The wait is
// for at least one outcome and the comparison for exactly one, so a request that ends twice is
// reported as 2 instead of waiting for the time-out.
#define WAIT_FOR_ONE_OUTCOME(outcome)                                  \
    do {                                                             \
        QTRY_VERIFY_WITH_TIMEOUT((outcome).finals() >= 1, velmor::testing::wait_ms(15000));    \
        settle();                                                    \
        QCOMPARE((outcome).finals(), 1);                             \
        QVERIFY((outcome).all_on_gui_thread);                        \
    } while (0)

// An account answer of some MiB, which the transport parses on a pool thread.
QByteArray large_answer_body() {
    // Written without spaces, an entry with a five-digit id such as {"id":12345,"name":"Lap
    // 12345"} takes 32 bytes with its comma, and 30,000 of the 40,000 entries are of that size.
    // The whole body comes to about 1.26 million bytes, above the 1 MiB that
    // large_answer_is_parsed_off_the_gui_thread demands. Lowering the count can take the tests
    // that need pool parsing below that size.
    Json laps = Json::array();
    for (int i = 0; i < 40000; ++i) laps.push_back(Json{{"id", i}, {"name", "Lap " + std::to_string(i)}});
    return QByteArray::fromStdString(to_compact_json(Json{{"account", Json{{"id", 1}, {"laps", laps}}}}));
}

// The title mixes spaces, brackets and a non-ASCII letter, and the times contain colons, so one
// form covers several escapes. create_answered_by_a_redirect compares the encoded body as one
// string: a changed value or order here must be changed there too.
const Json kEventForm = {{"event[title]", "Track day [1] at Zürich"},
                         {"event[start_time]", "2024-05-01T09:00:00Z"},
                         {"event[end_time]", "2024-05-01T17:00:00Z"}};

}  // namespace

// Qt Test calls the private slots itself, in the order of their declaration. A slot whose name
// ends in _data fills a table, and the slot of the same name without the suffix then runs once for
// each row, with init called again before each run. State that a row changes on the service or the
// transport is therefore reset between rows as far as init resets it.
class TestTransport : public QObject, public velmor::testing::ServiceTest {
    Q_OBJECT
private slots:
    // The devservice is started once and shared by the slots, so tests must not depend on what an
    // earlier one left in it.
    void initTestCase() { start_service(); }

    void init() {
        prepare_service();
        // Some tests lower the time-out to 300 ms. Setting it back here, rather than at the end of
        // those tests, works even when one of them returns early on a failed check.
        set_transfer_timeout_ms(30000);
    }

    void cleanupTestCase() { stop_service(); }

    // --- encoding ------------------------------------------------------------------------

    void form_encoding_data() {
        // The fields are given as JSON text and go through parse_json, so a row can tell 12.0 from
        // 12, null from an empty string, and one key order from another.
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("space as plus") << R"({"q": "lap one"})" << "q=lap+one";
        QTest::newRow("brackets") << R"({"device[name]": "Logger 2"})" << "device%5Bname%5D=Logger+2";
        // Escapes are made per UTF-8 byte, not per character: ü is the two bytes C3 BC and ß is C3
        // 9F, so each letter becomes two escapes.
        QTest::newRow("utf-8") << R"({"t": "Zürich ß"})" << "t=Z%C3%BCrich+%C3%9F";
        // A literal plus must become %2B, because a bare plus stands for a space in this encoding.
        // The percent sign is escaped for a like reason: left alone, it would read as the start of
        // an escape.
        QTest::newRow("reserved characters") << R"({"t": "a&b=c/d?e+f%"})" << "t=a%26b%3Dc%2Fd%3Fe%2Bf%25";
        QTest::newRow("unreserved stay") << R"({"s": "AZaz09_.-~"})" << "s=AZaz09_.-~";
        // Booleans are written with a capital first letter, unlike their JSON spelling; the query
        // tests below expect the same form.
        QTest::newRow("booleans") << R"({"expand": true, "quiet": false})" << "expand=True&quiet=False";
        QTest::newRow("whole numbers") << R"({"start": 0, "per_page": 25, "n": -3})"
                                       << "start=0&per_page=25&n=-3";
        // A double keeps its fraction even when it is whole, so 12.0 does not shrink to 12, and a
        // small number keeps the two-digit exponent.
        QTest::newRow("doubles") << R"({"x": 2.5, "y": 12.0, "z": 1e-05})" << "x=2.5&y=12.0&z=1e-05";
        // Null and the empty string mean different things: a null field is left out altogether,
        // while an empty one, as in the next row, is sent with nothing after the equals sign.
        QTest::newRow("null skipped") << R"({"a": null, "b": "1"})" << "b=1";
        QTest::newRow("empty text kept") << R"({"event[venue_id]": ""})" << "event%5Bvenue_id%5D=";
        QTest::newRow("insertion order") << R"({"z": "1", "a": "2", "m": "3"})" << "z=1&a=2&m=3";
        // A list of pairs can repeat a name with another field in between, which a JSON object
        // cannot. The pairs must come out in the given order and must not be grouped by name.
        QTest::newRow("repeated pairs") << R"([["user[links][]", "a"], ["user[name]", "N"], ["user[links][]", "b"]])"
                                        << "user%5Blinks%5D%5B%5D=a&user%5Bname%5D=N&user%5Blinks%5D%5B%5D=b";
        QTest::newRow("list value repeats") << R"({"ids[]": [1, 2]})" << "ids%5B%5D=1&ids%5B%5D=2";
        QTest::newRow("empty object") << "{}" << "";
        QTest::newRow("null") << "null" << "";
    }
    void form_encoding() {
        QFETCH(QString, fields);
        QFETCH(QString, encoded);
        QCOMPARE(QString::fromStdString(form_encode(parse_json(fields.toStdString()))), encoded);
    }

    void form_encoding_rejects_other_shapes() {
        // Two shapes that hold no name and value: a bare string, and a pair with its second half
        // missing. Both must raise instead of giving an empty or partial body.
        QVERIFY_THROWS_EXCEPTION(ValueError, form_encode(Json("text")));
        QVERIFY_THROWS_EXCEPTION(ValueError, form_encode(Json::array({Json::array({"only-name"})})));
    }

    void list_parameters_data() {
        QTest::addColumn<QVariant>("expand");
        QTest::addColumn<QVariant>("quiet");
        QTest::addColumn<QVariant>("start");
        QTest::addColumn<QVariant>("per_page");
        QTest::addColumn<QString>("query");
        // An invalid QVariant marks an argument that is not given. It differs from QVariant(0) and
        // QVariant(false), which are values that must reach the query.
        const QVariant none;
        QTest::newRow("default expand") << QVariant(true) << none << none << none << "?expand=True";
        // Page sizes above 100 are cut to 100, so 250 gives 100. The rows for 100 and 99 check
        // both sides of that edge, and the row for 0 checks that zero is sent and not taken as
        // missing.
        QTest::newRow("per_page capped") << none << none << none << QVariant(250) << "?per_page=100";
        QTest::newRow("per_page 100") << none << none << none << QVariant(100) << "?per_page=100";
        QTest::newRow("per_page 99") << none << none << none << QVariant(99) << "?per_page=99";
        QTest::newRow("per_page 0") << none << none << none << QVariant(0) << "?per_page=0";
        QTest::newRow("start 0") << none << none << QVariant(0) << none << "?start=0";
        QTest::newRow("all in order") << QVariant(false) << QVariant(true) << QVariant(20) << QVariant(30)
                                      << "?expand=False&quiet=True&start=20&per_page=30";
        QTest::newRow("nothing") << none << none << none << none << "";
    }
    void list_parameters() {
        QFETCH(QVariant, expand);
        QFETCH(QVariant, quiet);
        QFETCH(QVariant, start);
        QFETCH(QVariant, per_page);
        QFETCH(QString, query);
        // Turns a table cell into the optional that list_params takes. Calling toBool on an
        // invalid variant would give false and send a parameter nobody asked for.
        auto flag = [](const QVariant& v) { return v.isValid() ? std::optional<bool>(v.toBool()) : std::nullopt; };
        auto number = [](const QVariant& v) {
            return v.isValid() ? std::optional<long long>(v.toLongLong()) : std::nullopt;
        };
        const Json params = list_params(flag(expand), flag(quiet), number(start), number(per_page));
        // The parameters are checked through the finished URL, which also fixes their order and
        // shows that no question mark is added when there are none.
        QCOMPARE(QString::fromStdString(append_query("https://h/api/v1/events", params)),
                 "https://h/api/v1/events" + query);
    }

    void record_parameters() {
        // The dumps are compared as text, so an option that is not given must leave no key at all;
        // a key holding null would make the text differ.
        QCOMPARE(record_params(true).dump(), Json({{"expand", true}}).dump());
        QCOMPARE(record_params(std::nullopt, false).dump(), Json({{"quiet", false}}).dump());
        QCOMPARE(record_params(std::nullopt).dump(), Json::object().dump());
    }

    void query_joining_data() {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("params");
        QTest::addColumn<QString>("url");
        QTest::newRow("question mark") << "https://h/x" << R"({"a": "1"})" << "https://h/x?a=1";
        // An endpoint that already has a query is extended with an ampersand. This is the form of
        // a paging address, where start and per_page are present and expand is added.
        QTest::newRow("ampersand after a query") << "https://h/x?start=20&per_page=20" << R"({"expand": true})"
                                                 << "https://h/x?start=20&per_page=20&expand=True";
        QTest::newRow("empty params") << "https://h/x" << "{}" << "https://h/x";
        QTest::newRow("null params") << "https://h/x?p=1" << "null" << "https://h/x?p=1";
        // The object is not empty, but its encoding is. The decision to add a question mark must
        // follow the encoded text, or the URL would end in a bare one.
        QTest::newRow("only nulls") << "https://h/x" << R"({"a": null})" << "https://h/x";
    }
    void query_joining() {
        QFETCH(QString, endpoint);
        QFETCH(QString, params);
        QFETCH(QString, url);
        QCOMPARE(QString::fromStdString(append_query(endpoint.toStdString(), parse_json(params.toStdString()))),
                 url);
    }

    // --- the callback contract over HTTP ---------------------------------------------------

    void get_builds_a_record_through_the_success_handler() {
        // The custom handler gets the raw JSON and turns it into a record before it passes the
        // delivery on. Success is counted by hand inside the delivery, because the recorder from
        // out.success() expects the JSON and not the record.
        Outcome out;
        std::optional<VelmorAccount> account;
        RequestOptions options;
        options.failure_callback = out.failure();
        options.progress_callback = out.progress();
        options.header = get_json_header_token(*token_);
        options.params = Json{{"expand", false}};
        const RequestPtr request = make_request_custom_success(
            url("/api/v1/account"),
            [&](Request&, const Json& result, RequestData& data) {
                // Built outside deliver on purpose: if the answer is malformed, the exception
                // comes before anything is delivered and the request can still end as a failure.
                // The same exception after a delivery would have no outcome left to report.
                VelmorAccount built = get_account_from_json(result.at("account"));
                data.deliver([&] {
                    out.note_thread();
                    ++out.successes;
                    account = built;
                });
            },
            options);
        // Checked before waiting, since the parameters are already part of the URL when the call
        // returns.
        QCOMPARE(request->url(), url("/api/v1/account?expand=False"));
        WAIT_FOR_ONE_OUTCOME(out);
        QCOMPARE(out.successes, 1);
        QVERIFY(account);
        QCOMPARE(account->username.value_or(""), std::string(dev::DEMO_USERNAME));
        // The request object held by the test still answers for status and completion after the
        // final callback has run.
        QCOMPARE(request->status(), 200);
        QVERIFY(request->is_finished());
        QVERIFY(out.progress_calls > 0);
        // Looks at the request from the receiving side, which shows that the query and the token
        // really left the client and were not just stored in the request.
        const Json sent = last_received();
        QCOMPARE(sent["query"], Json("expand=False"));
        QCOMPARE(sent["headers"]["Authorization"], Json("Bearer " + token_->token_text()));
    }

    void create_answered_by_a_redirect() {
        // A create succeeds through the redirect: the 302 is handed to the caller as a
        // VelmorRedirect and is not followed. The last request the service saw is therefore still
        // the POST, which the checks at the end rely on.
        Outcome out;
        const RequestPtr request =
            make_create_request(url("/api/v1/events"), "event", kEventForm, get_json_header_token(*token_),
                                out.redirect(), out.failure());
        WAIT_FOR_ONE_OUTCOME(out);
        QCOMPARE(out.redirects.size(), size_t(1));
        QCOMPARE(request->status(), 302);
        const std::string location = header_value(request->response_headers(), "location").value_or("");
        // Only the beginning is compared, because the id of the new event is chosen by the
        // service.
        QVERIFY(location.starts_with(url("/api/v1/events/")));
        QCOMPARE(out.redirects[0].location, location);
        QCOMPARE(out.redirects[0].object_type, std::string("event"));
        const Json sent = last_received();
        QCOMPARE(sent["method"], Json("POST"));
        QCOMPARE(sent["body"],
                 Json("event%5Btitle%5D=Track+day+%5B1%5D+at+Z%C3%BCrich"
                      "&event%5Bstart_time%5D=2024-05-01T09%3A00%3A00Z"
                      "&event%5Bend_time%5D=2024-05-01T17%3A00%3A00Z"));
        QCOMPARE(sent["headers"]["Content-Type"], Json("application/x-www-form-urlencoded"));
    }

    void redirect_of_another_request_reaches_the_plain_callback() {
        // The same form is posted here through the general call. Without the create wrapper the
        // redirect callback gets the response headers as they are, not a VelmorRedirect.
        Outcome out;
        Headers seen;
        RequestOptions options;
        options.method = "POST";
        options.body = kEventForm;
        options.header = get_json_header_token(*token_);
        options.failure_callback = out.failure();
        options.redirect_callback = [&](Request&, const Headers& headers, RequestData&) {
            out.note_thread();
            ++out.plain_redirects;
            // Kept by copy so that the check after the wait does not depend on the lifetime of the
            // callback's argument.
            seen = headers;
        };
        make_request_default(url("/api/v1/events"), options);
        WAIT_FOR_ONE_OUTCOME(out);
        QCOMPARE(out.plain_redirects, 1);
        QVERIFY(header_value(seen, "Location"));
    }

    // A redirect nobody takes is followed under the rules of any request, or ends as one
    // failure: never a request without an outcome.
    void unhandled_redirect_ends_once_data() {
        // No redirect callback is set in these rows, so the transport decides alone. The rows
        // cover a hop that may be followed, an answer with nowhere to go, and hops that break the
        // rules for addresses and tokens.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("location");  // {service}, {other}: the servers' origins; "-": none
        QTest::addColumn<QString>("outcome");   // "success", "failure" or the kind of the "error"
        QTest::newRow("to the service itself") << 302 << "{service}/api/v1/account" << "success";
        QTest::newRow("a relative location") << 301 << "/api/v1/account" << "success";
        // This row sends a POST, and the service must then receive a GET. The other rows start
        // with a GET.
        QTest::newRow("303 read as a GET") << 303 << "/api/v1/account" << "success";
        QTest::newRow("no location") << 302 << "-" << "failure";
        // The target differs from the service only by its port, which is enough to make it another
        // origin. The request carries the token, so the hop must end as an error before a
        // connection is opened.
        QTest::newRow("the token to another origin") << 307 << "{other}/x" << "foreign_origin";
        QTest::newRow("clear text elsewhere") << 302 << "http://velmor.example.com/x" << "insecure";
    }
    void unhandled_redirect_ends_once() {
        QFETCH(int, status);
        QFETCH(QString, location);
        QFETCH(QString, outcome);
        CannedHttpServer other("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
        // The ports are known only once the servers run, so the table holds placeholders that are
        // filled in here.
        location.replace("{service}", QString::fromStdString(base()))
            .replace("{other}", QStringLiteral("http://127.0.0.1:%1").arg(other.port()));
        // Without a Location there is nothing to follow, so the service sends the redirect status
        // with a JSON body. That body must reach the failure callback, which shows the answer is
        // treated like any other unsuccessful one.
        if (location == "-")
            service().force_error(QStringLiteral("/api/v1/account"), status, Json{{"moved", true}});
        else
            service().force_redirect(QStringLiteral("/api/v1/account"), status, location);
        Outcome out;
        RequestOptions options;
        options.method = status == 303 ? "POST" : "GET";
        options.success_callback = out.success();
        options.failure_callback = out.failure();
        options.header = get_json_header_token(*token_);
        make_request_default(url("/api/v1/account"), options);
        WAIT_FOR_ONE_OUTCOME(out);
        if (outcome == "success") {
            QCOMPARE(out.successes, 1);
            QVERIFY(out.result.contains("account"));
            // The last request received is the followed hop, not the first one. It must be a GET
            // and still carry the token, because the target is the service's own origin.
            const Json sent = last_received();
            QCOMPARE(sent["method"], Json("GET"));
            QCOMPARE(sent["headers"]["Authorization"], Json("Bearer " + token_->token_text()));
        } else if (outcome == "failure") {
            QCOMPARE(out.failure_types, std::vector<std::string>{"failure"});
            QCOMPARE(out.result, Json({{"moved", true}}));
        } else {
            QCOMPARE(out.failure_types, std::vector<std::string>{"error"});
            QCOMPARE(out.result["kind"], Json(outcome.toStdString()));
        }
        // Holds for the whole table: the other server is the target of one row only, and even
        // there the refusal must come before connecting.
        QCOMPARE(other.connections(), 0);
    }

    // A peer that redirects to itself for ever: the hops are counted and the request fails once.
    void redirect_loop_ends_as_one_failure() {
        // The relative location leads back to this same server, which gives the same answer to any
        // path. The zero content length ends each answer at once, so only the hop counter can stop
        // the chain.
        CannedHttpServer loop("HTTP/1.1 302 Found\r\nLocation: /again\r\nContent-Length: 0\r\n\r\n");
        Outcome out;
        RequestOptions options;
        options.success_callback = out.success();
        options.failure_callback = out.failure();
        make_request_default(format("http://127.0.0.1:{}/start", loop.port()), options);
        WAIT_FOR_ONE_OUTCOME(out);
        QCOMPARE(out.failure_types, std::vector<std::string>{"failure"});
        // The first request is not a followed hop, hence the one on top. With a limit of 5, for
        // example, the server would see 6 connections.
        QCOMPARE(loop.connections(), MAX_FOLLOWED_REDIRECTS + 1);
    }

    void failure_statuses_give_the_decoded_body_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("good_token");
        QTest::addColumn<QString>("body");
        // An empty body column marks the 404 row, whose answer is not JSON and is only searched
        // for a phrase.
        QTest::newRow("401 json") << "/api/v1/account" << false << R"({"errors": [{"message": "Not authenticated"}]})";
        QTest::newRow("404 html as text") << "/status.json" << true << "";
    }
    void failure_statuses_give_the_decoded_body() {
        QFETCH(QString, path);
        QFETCH(bool, good_token);
        QFETCH(QString, body);
        // Built in both rows but used only when good_token is false. Its text is unknown to the
        // service, which then answers 401.
        TokenHolder bad(VelmorToken{"not-the-token", "Bearer", 0, std::nullopt, std::nullopt});
        Outcome out;
        RequestOptions options;
        options.success_callback = out.success();
        options.failure_callback = out.failure();
        options.header = get_json_header_token(good_token ? *token_ : bad);
        const RequestPtr request = make_request_default(url(path.toStdString()), options);
        WAIT_FOR_ONE_OUTCOME(out);
        QCOMPARE(out.failure_types, std::vector<std::string>{"failure"});
        if (!body.isEmpty()) {
            QCOMPARE(out.result, parse_json(body.toStdString()));
            QCOMPARE(request->status(), 401);
        } else {
            // A body that is not JSON reaches the callback as a JSON string holding the text, so
            // the caller gets some content for this status as well.
            QVERIFY(out.result.is_string());
            QVERIFY(out.result.get<std::string>().find("Not Found") != std::string::npos);
            QCOMPARE(request->status(), 404);
        }
    }

    void refused_connection_is_an_error() {
        Outcome out;
        RequestOptions options;
        options.success_callback = out.success();
        options.failure_callback = out.failure();
        // Nothing listens on the port, so no HTTP status ever exists. That makes the type "error",
        // with a kind and a code, and not "failure", which stands for an answer that did arrive.
        make_request_default(format("http://127.0.0.1:{}/api/v1/account", closed_port()), options);
        WAIT_FOR_ONE_OUTCOME(out);
        QCOMPARE(out.failure_types, std::vector<std::string>{"error"});
        QCOMPARE(out.result["kind"], Json("connection_refused"));
        QCOMPARE(out.result["code"], Json(1));  // QNetworkReply::ConnectionRefusedError
        QVERIFY(!out.result["error"].get<std::string>().empty());
    }

    void stalled_request_times_out() {
        // The order of size matters: 300 ms must run out well before the service's delay of 10
        // seconds, and also before the 15 seconds the wait allows.
        set_transfer_timeout_ms(300);
        service().set_delay_ms(10000);
        Outcome out;
        RequestOptions options;
        options.success_callback = out.success();
        options.failure_callback = out.failure();
        options.header = get_json_header_token(*token_);
        make_request_default(url("/api/v1/account"), options);
        WAIT_FOR_ONE_OUTCOME(out);
        QCOMPARE(out.failure_types, std::vector<std::string>{"error"});
        QCOMPARE(out.result["kind"], Json("timeout"));
    }

    // The application's quit ends a request still in flight with its one final callback, an
    // "error", on the GUI thread; the transport sends again afterwards.
    void quit_ends_requests_in_flight_once() {
        // The delay only has to outlast the steps up to the quit, so that the request has no
        // answer yet when the event loop ends.
        service().set_delay_ms(velmor::testing::wait_ms(10000));
        Outcome out;
        RequestOptions options;
        options.success_callback = out.success();
        options.failure_callback = out.failure();
        options.header = get_json_header_token(*token_);
        make_request_default(url("/api/v1/account"), options);
        // Waits until the request is counted as in flight; quitting earlier could test a request
        // that had not started.
        QTRY_COMPARE(requests_in_flight(), std::size_t(1));
        // A quit called before exec has no effect in Qt, so it is put on a zero timer that fires
        // once the loop is running.
        QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::quit(); });
        QCoreApplication::exec();
        // These checks follow exec directly, with no events run in between: the final callback
        // must have been made before the loop returned.
        QCOMPARE(requests_in_flight(), std::size_t(0));
        QCOMPARE(out.failure_types, std::vector<std::string>{"error"});
        QCOMPARE(out.result["kind"], Json("network"));
        settle();
        QCOMPARE(out.finals(), 1);
        QVERIFY(out.all_on_gui_thread);

        // Without this the second request would wait for the long delay too. The options are
        // reused with new callbacks, so it differs from the first only in its timing.
        service().set_delay_ms(0);
        Outcome after;
        options.success_callback = after.success();
        options.failure_callback = after.failure();
        make_request_default(url("/api/v1/account"), options);
        WAIT_FOR_ONE_OUTCOME(after);
        QCOMPARE(after.successes, 1);
    }

    // The quit also ends the requests that are not on the wire, each with its one final
    // callback: one refused before sending whose error is still posted, and one whose large
    // answer is still being parsed on a pool thread (every pool thread kept busy here, so that
    // the parse waits over the quit); a parsed answer that comes later is dropped.
    // A service that compresses its JSON is read, though the caller asked for gzip itself; a
    // compression bomb ends as an error without a success.
    void compressed_answers_are_decoded_data() {
        QTest::addColumn<bool>("bomb");
        QTest::newRow("gzip asked for") << false;
        QTest::newRow("a compression bomb") << true;
    }
    void compressed_answers_are_decoded() {
        QFETCH(bool, bomb);
        const QByteArray json = R"({"id": 7, "name": "Ada"})";
        // 100 MiB of spaces shrink to roughly 100 KB under gzip, so neither the Content-Length nor
        // the bytes received come near the 64 MiB limit seen in
        // refused_answers_end_in_one_failure. Only a check on the decompressed size can stop this
        // answer.
        const QByteArray body = velmor::testing::gzip_bytes(bomb ? QByteArray(100 * 1024 * 1024, ' ') : json);
        velmor::testing::RawHttpServer server("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                              "Content-Encoding: gzip\r\nContent-Length: " +
                                                  QByteArray::number(body.size()),
                                              body);
        Outcome out;
        RequestOptions options;
        options.success_callback = out.success();
        options.failure_callback = out.failure();
        // Qt stops decompressing by itself once the caller sets Accept-Encoding. The decoded
        // result therefore shows that the transport handles this case too, and does not pass
        // compressed bytes to the JSON parser.
        options.header = Json{{"Accept-Encoding", "gzip"}};
        make_request_default(server.url("/api/v1/account").toStdString(), options);
        QTRY_COMPARE_WITH_TIMEOUT(out.finals(), 1, velmor::testing::wait_ms(15000));
        if (bomb) {
            QCOMPARE(out.failure_types, std::vector<std::string>{"error"});
        } else {
            QCOMPARE(out.successes, 1);
            QCOMPARE(out.result, Json::parse(json.toStdString()));
        }
    }

    void quit_ends_requests_off_the_wire_once_data() {
        QTest::addColumn<bool>("parsing");
        QTest::addColumn<QString>("kind");
        // The refusal was settled before the quit and must keep its own kind. Only the request
        // that the quit really cuts off, in the next row, is reported as "network".
        QTest::newRow("refused before sending") << false << "insecure";
        QTest::newRow("answer being parsed") << true << "network";
    }
    void quit_ends_requests_off_the_wire_once() {
        QFETCH(bool, parsing);
        QFETCH(QString, kind);
        const QByteArray body = large_answer_body();
        velmor::testing::RawHttpServer server(
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()), body);
        QThreadPool* pool = QThreadPool::globalInstance();
        // The pool tasks use this semaphore by reference, so it must outlive them. It is declared
        // before the guard, and locals are destroyed in reverse order: on an early return the
        // guard releases the tasks and waits for them before the semaphore goes.
        QSemaphore pool_released;
        const int pool_threads = parsing ? pool->maxThreadCount() : 0;
        // One blocking task for each pool thread: with 8 threads, 8 tasks hold them all and the
        // parse has to queue behind them. In the refusal row the count is 0 and the pool is left
        // alone.
        for (int i = 0; i < pool_threads; ++i) pool->start([&pool_released] { pool_released.acquire(); });
        // A failed check returns from the test at once. Without the guard the blocked tasks would
        // stay in the global pool and hold up whatever uses it later.
        auto release_pool = qScopeGuard([&] {
            pool_released.release(pool_threads);
            pool->waitForDone();
        });
        // Must exist before the request is sent, since the parsing row waits for a line the
        // transport logs on the way.
        LogCapture log;
        Outcome out;
        RequestOptions options;
        options.success_callback = out.success();
        options.failure_callback = out.failure();
        if (parsing) {
            make_request_default(server.url("/api/v1/account").toStdString(), options);
            // The line must appear while the pool is still blocked. It marks the moment when the
            // answer is complete and its parse has been handed over, which is when the quit is to
            // come.
            QTRY_COMPARE_WITH_TIMEOUT(LogCapture::captured().filter("parsed off the GUI thread").size(), 1,
                                      velmor::testing::wait_ms(15000));
            // The transfer is over, yet the request still counts as in flight, because it has not
            // made its final callback.
            QCOMPARE(requests_in_flight(), std::size_t(1));
            QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::quit(); });
        } else {
            // Asked for in the event pass that quits: the refusal's posted error would come only
            // after the event loop has ended.
            QTimer::singleShot(0, QCoreApplication::instance(), [&] {
                QCoreApplication::quit();
                make_request_default("http://velmor.example.com/api/v1/account", options);
            });
        }
        QCoreApplication::exec();
        // Compared straight after exec, like in quit_ends_requests_in_flight_once: a callback that
        // needs another event pass would come too late.
        QCOMPARE(out.failure_types, std::vector<std::string>{"error"});
        QCOMPARE(out.result["kind"], Json(kind.toStdString()));
        QCOMPARE(requests_in_flight(), std::size_t(0));
        // From here the release is done by hand, so that the wait for the pool has a limit and its
        // result can be checked. The delayed parse now finishes, and settle gives its result the
        // chance to arrive; the count must still be 1.
        release_pool.dismiss();
        pool_released.release(pool_threads);
        QVERIFY(pool->waitForDone(velmor::testing::wait_ms(15000)));
        settle();
        QCOMPARE(out.finals(), 1);
        QVERIFY(out.all_on_gui_thread);
    }

    void create_without_usable_redirect_fails_once_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // A create has no success handler: a 2xx answer must still end the request.
        QTest::newRow("2xx answer") << 201 << QByteArray(R"({"event": {"id": 7}})");
        // A redirect status whose headers hold no location cannot become a VelmorRedirect.
        QTest::newRow("redirect without location") << 303 << QByteArray(R"({"moved": true})");
    }
    void create_without_usable_redirect_fails_once() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        const Json answer = parse_json(body.toStdString());
        // Despite its name the call serves any status, so the 201 of the first row can be set up
        // the same way as the 303.
        service().force_error(QStringLiteral("/api/v1/events"), status, answer);
        Outcome out;
        make_create_request(url("/api/v1/events"), "event", kEventForm, get_json_header_token(*token_),
                            out.redirect(), out.failure());
        WAIT_FOR_ONE_OUTCOME(out);
        QCOMPARE(out.failure_types, std::vector<std::string>{"failure"});
        // The caller gets the whole answer body, not a message in its place, and so can still see
        // what the service said.
        QCOMPARE(out.result, answer);
    }

    // A success handler that throws ends the request once: as a failure with the answer body
    // when it threw before delivering, as the success alone when it threw after.
    void throwing_success_handler_ends_once_data() {
        QTest::addColumn<bool>("delivers_first");
        QTest::addColumn<int>("successes");
        QTest::addColumn<std::vector<std::string>>("failures");
        QTest::newRow("throws before delivering") << false << 0 << std::vector<std::string>{"failure"};
        QTest::newRow("delivers, then throws") << true << 1 << std::vector<std::string>{};
    }
    void throwing_success_handler_ends_once() {
        QFETCH(bool, delivers_first);
        QFETCH(int, successes);
        QFETCH(std::vector<std::string>, failures);
        Outcome out;
        RequestOptions options;
        options.success_callback = out.success();
        options.failure_callback = out.failure();
        options.header = get_json_header_token(*token_);
        make_request_custom_success(
            url("/api/v1/account"),
            [delivers_first](Request&, const Json& result, RequestData& data) {
                // In the second row this makes the success final. The exception that follows must
                // then change nothing, which the table states as one success and no failures.
                if (delivers_first) data.deliver([&] { data.success_callback(result, data); });
                // Throws in both rows, because the account answer has no such key, so the delivery
                // below is never reached. In the first row nothing has been delivered yet, and the
                // request ends as a failure.
                const Json missing = result.at("no_such_key");  // a malformed answer
                data.deliver([&] { data.success_callback(result, data); });
            },
            options);
        WAIT_FOR_ONE_OUTCOME(out);
        QCOMPARE(out.successes, successes);
        QCOMPARE(out.failure_types, failures);
        // Holds for both rows: the failure after a throw carries the service's answer, just as the
        // success does.
        QVERIFY(out.result.contains("account"));
    }

    void throwing_caller_callback_is_not_a_second_outcome() {
        Outcome out;
        RequestOptions options;
        // Counts first and throws afterwards, so the success is on record when the exception
        // leaves the callback. The transport must contain it without calling the failure callback,
        // which would bring the count of finals to 2.
        options.success_callback = [&](const Json&, RequestData&) {
            ++out.successes;
            throw std::runtime_error("screen bug");
        };
        options.failure_callback = out.failure();
        options.header = get_json_header_token(*token_);
        make_request_default(url("/api/v1/account"), options);
        WAIT_FOR_ONE_OUTCOME(out);
        QCOMPARE(out.successes, 1);
    }

    void requests_from_a_worker_call_back_on_the_gui_thread() {
        // Built here and not in the worker, so that the thread remembered for the comparison is
        // the GUI thread.
        Outcome ok, failed;
        const Headers headers = get_json_header_token(*token_);
        // The options are local to the worker and gone when it ends, while the callbacks run
        // later, so the transport has to keep what it needs from them.
        std::thread worker([&] {
            RequestOptions good;
            good.success_callback = ok.success();
            good.failure_callback = ok.failure();
            good.progress_callback = ok.progress();
            good.header = headers;
            make_request_default(url("/api/v1/account"), good);
            RequestOptions refused;
            refused.success_callback = failed.success();
            refused.failure_callback = failed.failure();
            make_request_default(format("http://127.0.0.1:{}/x", closed_port()), refused);
        });
        // The GUI thread runs no events while it is blocked here, so the final callbacks can come
        // only in the waits below. It also means that sending from a worker must not wait for the
        // GUI thread, or this join would never return.
        worker.join();
        WAIT_FOR_ONE_OUTCOME(ok);
        WAIT_FOR_ONE_OUTCOME(failed);
        QCOMPARE(ok.successes, 1);
        QVERIFY(ok.progress_calls > 0);
        QCOMPARE(failed.failure_types, std::vector<std::string>{"error"});
    }

    // --- where a request may go ------------------------------------------------------------

    // Clear text only to this machine or a .local host; the token only to the registered
    // service's own origin. A refused request sends nothing (no name lookup either) and ends as
    // one "error" after make_request has returned.
    void refused_addresses_end_as_errors_data() {
        QTest::addColumn<QString>("address");  // {service}: the devservice's port, {other}: another server's
        QTest::addColumn<bool>("with_token");
        QTest::addColumn<QString>("kind");     // "": sent and answered
        QTest::newRow("clear text to a remote host") << "http://velmor.example.com/api/v1/account" << false << "insecure";
        QTest::newRow("the token in clear text") << "http://velmor.example.com/api/v1/account" << true << "insecure";
        // The host name resolves to the same machine and the port is the same, but origins are
        // compared by name: localhost is not 127.0.0.1.
        QTest::newRow("the token to another name of the service")
            << "http://localhost:{service}/api/v1/account" << true << "foreign_origin";
        QTest::newRow("the token to another port") << "http://127.0.0.1:{other}/api/v1/account" << true
                                                   << "foreign_origin";
        // Encryption alone is not enough for the token. This address would pass the clear-text
        // rule and is refused for its origin.
        QTest::newRow("the token to https elsewhere") << "https://elsewhere.example/api/v1/account" << true
                                                      << "foreign_origin";
        // The counterpart to the refusals: the same kind of address is allowed once no token goes
        // with it, so the origin rule applies only to requests that carry one.
        QTest::newRow("no token: another local server is fine") << "http://127.0.0.1:{other}/x" << false << "";
    }
    void refused_addresses_end_as_errors() {
        QFETCH(QString, address);
        QFETCH(bool, with_token);
        QFETCH(QString, kind);
        CannedHttpServer other("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
        address.replace("{service}", QString::number(dev_->base_url().port()))
            .replace("{other}", QString::number(other.port()));
        Outcome out;
        bool returned = false;
        // Becomes true if the failure callback runs before make_request_default has returned. A
        // caller may still be storing the returned request at that point, so an error found at
        // once has to be posted and not called directly.
        bool early = false;
        RequestOptions options;
        options.success_callback = out.success();
        // Wraps the usual recorder, which is moved into the lambda as its own capture, so the
        // order is noted without losing the count and the thread check.
        options.failure_callback = [&, failure = out.failure()](const std::string& type, const Json& result,
                                                                 RequestData& data) {
            early = early || !returned;
            failure(type, result, data);
        };
        if (with_token) options.header = get_json_header_token(*token_);
        make_request_default(address.toStdString(), options);
        returned = true;
        WAIT_FOR_ONE_OUTCOME(out);
        QVERIFY(!early);
        if (kind.isEmpty()) {
            QCOMPARE(out.successes, 1);
            QCOMPARE(other.connections(), 1);
            return;
        }
        QCOMPARE(out.failure_types, std::vector<std::string>{"error"});
        QCOMPARE(out.result["kind"], Json(kind.toStdString()));
        const std::string text = out.result["error"];
        // The message must name the refused host, so that a user can tell which address was meant.
        QVERIFY2(text.find(QUrl(address).host().toStdString()) != std::string::npos, text.c_str());
        // The two checks together cover both local servers: neither was contacted, so the refusal
        // came before sending and not from an answer.
        QCOMPARE(other.connections(), 0);
        QVERIFY(service().received().empty());
    }

    // A transfer that breaks off after its status is no answer, even when what did arrive
    // parses: the peer promises more bytes than it sends, then closes (or stalls).
    void truncated_transfer_is_an_error_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("stall");
        QTest::addColumn<QString>("kind");
        QTest::newRow("200, closed") << 200 << false << "network";
        QTest::newRow("404, closed") << 404 << false << "network";
        QTest::newRow("200, stalled") << 200 << true << "timeout";
    }
    void truncated_transfer_is_an_error() {
        QFETCH(int, status);
        QFETCH(bool, stall);
        QFETCH(QString, kind);
        // Only the stalled row needs the short time-out. In the others the peer closes the
        // connection, which ends the transfer by itself.
        if (stall) set_transfer_timeout_ms(300);
        // The part that is sent is complete JSON with an account in it. A transport that looked
        // only at the status and the parse would report a success in the rows with status 200.
        CannedHttpServer peer(CannedHttpServer::short_answer(status, R"({"account": {"id": 1}})", 4096), stall);
        Outcome out;
        RequestOptions options;
        options.success_callback = out.success();
        options.failure_callback = out.failure();
        make_request_default(format("http://127.0.0.1:{}/api/v1/account", peer.port()), options);
        WAIT_FOR_ONE_OUTCOME(out);
        QCOMPARE(out.failure_types, std::vector<std::string>{"error"});
        // In the 404 row the status is known but the transfer broke off, and the broken transfer
        // decides: the type is "error", not the "failure" that a complete 404 gives.
        QCOMPARE(out.result["kind"], Json(kind.toStdString()));
    }

    void refused_answers_end_in_one_failure_data() {
        using velmor::testing::nested_json;
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("stream_bytes");
        QTest::addColumn<QString>("failure_type");
        QTest::addColumn<QString>("error");
        const QByteArray deep = nested_json(200000);  // 400 KB: copies of the value overflow the stack
        const QByteArray length = "\r\nContent-Length: " + QByteArray::number(deep.size());
        // Here the answer arrives whole and is refused for its content, so the type is "failure".
        // The size rows below stop the transfer itself and therefore end as "error". The next row
        // repeats the nesting with status 422, since the body of an unsuccessful answer is decoded
        // as well.
        QTest::newRow("success nested 200 000 deep")
            << "HTTP/1.1 200 OK\r\nContent-Type: application/json" + length << deep << qint64(0)
            << "failure" << "The answer is refused: JSON nested deeper than 128 levels";
        QTest::newRow("failure status nested deep")
            << "HTTP/1.1 422 Unprocessable Entity\r\nContent-Type: application/json" + length << deep << qint64(0)
            << "failure" << "The answer is refused: JSON nested deeper than 128 levels";
        // The header announces 268,435,456 bytes, which is 256 MiB and four times the limit, while
        // a single byte is sent. The refusal has to come from the announced length, long before so
        // much data could arrive.
        QTest::newRow("Content-Length past the limit")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 268435456")
            << QByteArray("[") << qint64(0) << "error" << "The answer is larger than 64 MiB";
        // Without a limit as the bytes arrive, only the transfer time-out would end this one.
        QTest::newRow("65 MiB without a length, then no end")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked")
            << QByteArray() << qint64(65) * 1024 * 1024 << "error" << "The answer is larger than 64 MiB";
    }
    void refused_answers_end_in_one_failure() {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, body);
        QFETCH(qint64, stream_bytes);
        QFETCH(QString, failure_type);
        QFETCH(QString, error);
        // A stream_bytes of 0 sends the fixed body. In the last row it is 65 x 1024 x 1024 =
        // 68,157,440 bytes, 1 MiB more than the limit of 67,108,864, so counting the bytes
        // received must trip the limit.
        velmor::testing::RawHttpServer server(head, body, stream_bytes);
        Outcome out;
        RequestOptions options;
        options.success_callback = out.success();
        options.failure_callback = out.failure();
        options.progress_callback = out.progress();
        make_request_default(server.url("/api/v1/account").toStdString(), options);
        WAIT_FOR_ONE_OUTCOME(out);
        QCOMPARE(out.failure_types, std::vector<std::string>{failure_type.toStdString()});
        // The full text is compared, so a change to either limit or to its wording must be made in
        // the table as well.
        QCOMPARE(out.result["error"].get<std::string>(), error.toStdString());
        if (failure_type == QLatin1String("error")) QCOMPARE(out.result["kind"], Json("too_large"));
    }

    // An answer of some MiB is parsed on a pool thread while the GUI thread goes on; its
    // handlers still run on the GUI thread with the whole answer, exactly once.
    void large_answer_is_parsed_off_the_gui_thread() {
        const QByteArray body = large_answer_body();
        const Json sent = parse_json(body.toStdString());
        // Guards the premise of the test: a smaller body might be parsed directly, and the test
        // would then no longer cover the pool.
        QVERIFY(body.size() > 1024 * 1024);
        velmor::testing::RawHttpServer server(
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()), body);
        LogCapture log;
        Outcome out;
        RequestOptions options;
        options.success_callback = out.success();
        options.failure_callback = out.failure();
        make_request_default(server.url("/api/v1/account").toStdString(), options);
        WAIT_FOR_ONE_OUTCOME(out);
        QCOMPARE(out.successes, 1);
        QVERIFY(out.all_on_gui_thread);
        QCOMPARE(out.result, sent);
        // The result alone would look the same if the GUI thread had done the parsing. The log
        // line, found exactly once, shows which path was taken.
        QCOMPARE(LogCapture::captured().filter("parsed off the GUI thread").size(), 1);
    }

    void graphql_without_a_route_raises_before_sending() {
        register_velmor_application("app", "", std::string(), BACKEND_GRAPHQL);
        Outcome out;
        RequestOptions options;
        options.success_callback = out.success();
        options.failure_callback = out.failure();
        // Written out instead of using the throwing macro, because the text of the exception is
        // compared too: it must name the method and the full URL. The exception comes straight out
        // of the call, on the caller's own stack.
        try {
            make_request_default(url("/api/v1/telemetry_exports"), options);
            QFAIL("no error raised");
        } catch (const NotImplementedError& e) {
            QCOMPARE(std::string(e.what()),
                     "No GraphQL compatibility route for GET " + url("/api/v1/telemetry_exports"));
        }
        // A second method, and a path without a host, must be turned down in the same way.
        options.method = "DELETE";
        QVERIFY_THROWS_EXCEPTION(NotImplementedError, make_request_default("/api/v1/logfiles/3", options));
        settle();
        // The exception is the only report: no callback may follow it, not even after the posted
        // events have run, and nothing may have reached the service.
        QCOMPARE(out.finals(), 0);
        QVERIFY(service().received().empty());
    }
};

// The class with Q_OBJECT is defined in a source file, so the moc output has to be included below
// it, after the full definition.
VELMOR_TEST_GUILESS_MAIN(TestTransport)
#include "tst_transport.moc"
