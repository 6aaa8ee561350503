// The devservice over real HTTP on 127.0.0.1: status modes, login, token checks, record forms,
// paging, create/update/delete, forced errors, the request log, the delay knob and the
// executable.
#include "core/fileio.h"
#include "core/json.h"
#include "devservice/devservice.h"
#include "devservice/http.h"
#include "devservice/normalizer.h"
#include "devservice/store.h"
#include "service/util/fileutil.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include "support/test_main.h"
#include "support/testkit.h"
#include <QUrlQuery>
#include <memory>
#include <set>

using namespace velmor;
using namespace velmor::dev;

namespace {

// A copy of what a finished reply carried, so that send() can delete the reply before it returns.
// The defaults matter: a request that ends without an HTTP status line leaves status at 0 and
// error set to something other than NoError.
struct Answer {
    bool finished = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray content_type;
    QByteArray location;
    QByteArray body;

    // Parses the body anew on each call, so a test that reads several fields keeps the result in a
    // local. References into it live only as long as that local.
    Json json() const { return parse_json(body.toStdString()); }
};

using Fields = QList<QPair<QString, QString>>;

// The form encoding of the client: a space is "+", letters, digits and "-._~" stay, every other
// byte is percent-encoded.
QByteArray form(const Fields& fields) {
    // With a field named "event[title]" and the value "Log me" the result is
    // event%5Btitle%5D=Log+me. Pairs keep their order and a name may occur more than once, which
    // is how a list such as user[links][] is sent.
    QByteArrayList parts;
    for (const auto& [name, value] : fields) {
        // A literal plus sign in the value has already become %2B when the spaces are replaced, so
        // the two cannot be confused. A literal percent sign becomes %25, so text that reads "%20"
        // goes out as %2520 and is not touched.
        auto enc = [](const QString& s) { return QUrl::toPercentEncoding(s).replace("%20", "+"); };
        parts << enc(name) + '=' + enc(value);
    }
    return parts.join('&');
}

// Any value that is not a string, null included, gives an empty QString instead of throwing. A
// comparison with the expected text then fails with a readable message, and isEmpty() covers null
// as well.
QString str(const Json& v) { return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString(); }

// A value that is not a string, or not an ISO date, gives an invalid QDateTime. Callers that
// compare times check isValid() first where that matters.
QDateTime time_of(const Json& v) { return QDateTime::fromString(str(v), Qt::ISODate); }

}  // namespace

// Every data row runs between its own init() and cleanup(), so it has a freshly seeded server and
// a new client. Rows may therefore change or delete records freely, and the fixed ids they use
// (event 1, device 2 and so on) are those of the "demo" seed.
class TestDevService : public QObject {
    Q_OBJECT

    std::unique_ptr<DevServiceThread> dev_;
    // Declared after dev_, so it is also destroyed before it, the same order that cleanup()
    // follows.
    std::unique_ptr<QNetworkAccessManager> nam_;

    // Usable only while dev_ holds a server, that is from init() on. The _data functions run
    // before init(), so they must not call this, bearer() or url().
    DevService& service() { return dev_->service(); }
    // Carries the port of the running server and no slash at the end. The tests append paths that
    // begin with "/" and compare whole addresses with the result.
    QString base() const { return dev_->base_url().toString(); }
    // The path is parsed as part of a URL, so it may carry a query, and special characters in it
    // must already be percent-encoded.
    QUrl url(const QString& path) const { return QUrl(base() + path); }
    // Asks the service for its token on each call instead of keeping a copy, as every row has a
    // new server.
    QByteArray bearer() { return "Bearer " + service().valid_token().toLatin1(); }

    // Sends one request and blocks until it ends, running the event loop meanwhile, then copies
    // the outcome into an Answer. It checks nothing itself: a failed or timed-out request comes
    // back as a value for the test to judge. No token is added here; that is the work of api().
    // With timeout_ms at 0 no transfer timeout is set.
    Answer send(const QByteArray& method, const QUrl& url, const QByteArray& body = {},
                QList<QPair<QByteArray, QByteArray>> headers = {}, int timeout_ms = 0) {
        QNetworkRequest request(url);
        // A successful create answers 302 with a Location. If Qt followed it, the caller would see
        // the record behind it with status 200, and the tests could check neither the 302 nor the
        // address.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        for (const auto& [name, value] : headers)
            request.setRawHeader(name, value);
        // Applies to requests with a body whose caller gave no type of its own. received_log()
        // checks that this very value reaches the server.
        if (!body.isEmpty() && request.rawHeader("Content-Type").isEmpty())
            request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
        if (timeout_ms > 0)
            request.setTransferTimeout(timeout_ms);
        // One call serves all methods, PATCH among them, for which the manager has no function of
        // its own.
        QNetworkReply* reply = nam_->sendCustomRequest(request, method, body);
        // The spy is connected after the request was started. Nothing is lost by that: a reply
        // that is already finished is caught by isFinished() below, and any other one signals from
        // the event loop that wait() runs.
        QSignalSpy done(reply, &QNetworkReply::finished);
        Answer a;
        a.finished = reply->isFinished() || done.wait(velmor::testing::wait_ms(10000));
        a.error = reply->error();
        // Without an HTTP answer the attribute is an invalid QVariant and toInt() gives 0. The
        // delay test relies on that to tell that no status arrived.
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.content_type = reply->rawHeader("Content-Type");
        a.location = reply->rawHeader("Location");
        // An aborted reply, such as one that ran into the transfer timeout, is closed, and reading
        // from a closed device only produces a warning. The body then stays empty.
        if (reply->isOpen())
            a.body = reply->readAll();
        // Deleting directly is fine here, because wait() has returned and no slot of the reply is
        // on the stack. Everything needed was copied before.
        delete reply;
        return a;
    }
    // An authorised request of the demo user.
    Answer api(const QByteArray& method, const QUrl& url, const QByteArray& body = {}) {
        // The token is the one header passed on. A test that needs other headers, or a request
        // without a token, calls send() itself.
        return send(method, url, body, {{"Authorization", bearer()}});
    }
    // Takes a path or a full address, because the records, the paging fields and the Location
    // header hold full addresses and the tests pass them straight back.
    Answer api_get(const QString& path_or_url) {
        return api("GET", path_or_url.startsWith(QLatin1String("http")) ? QUrl(path_or_url) : url(path_or_url));
    }
    // The size of the whole collection as far as the demo user can see it, not of the page
    // returned: with 105 events the default page holds 20 and this gives 105.
    qint64 total_of(const QString& path) { return api_get(path).json()["total"].get<qint64>(); }

private slots:
    // Runs before each data row, not once per test function. The server comes first, so it is
    // listening by the time a test can use the client.
    void init() {
        dev_ = std::make_unique<DevServiceThread>(QStringLiteral("demo"));
        nam_ = std::make_unique<QNetworkAccessManager>();
    }
    // The client goes first, so its connections are dropped while the server still runs. Resetting
    // an empty dev_ does nothing, which covers the test that stops the server itself.
    void cleanup() {
        nam_.reset();
        dev_.reset();
    }

    // A row with "set" false leaves the server as it started, and its mode column is ignored. It
    // expects the same as the "REST only" row and so pins down the default.
    void status_modes_data() {
        QTest::addColumn<bool>("set");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("body");  // JSON to compare; empty: an HTML page
        const QByteArray live = "{\"service\":\"velmor-api\",\"status\":\"live\"}";
        QTest::newRow("default: REST only") << false << 0 << 404 << QByteArray("text/html") << QByteArray();
        QTest::newRow("GraphQL live") << true << int(StatusMode::GraphqlLive) << 200 << QByteArray("application/json") << live;
        QTest::newRow("REST only") << true << int(StatusMode::RestOnly) << 404 << QByteArray("text/html") << QByteArray();
        QTest::newRow("maintenance") << true << int(StatusMode::Unavailable) << 503 << QByteArray("application/json")
                                     << QByteArray("{\"service\":\"velmor-api\",\"status\":\"maintenance\"}");
        // The body is the live JSON but the type says HTML, so a client that looks at the type and
        // one that looks at the body see different things.
        QTest::newRow("live as HTML") << true << int(StatusMode::HtmlLive) << 200 << QByteArray("text/html") << live;
        QTest::newRow("list") << true << int(StatusMode::JsonList) << 200 << QByteArray("application/json")
                              << QByteArray("[\"velmor-api\",\"live\"]");
        QTest::newRow("degraded") << true << int(StatusMode::OtherStatus) << 200 << QByteArray("application/json")
                                  << QByteArray("{\"service\":\"velmor-api\",\"status\":\"degraded\"}");
    }
    void status_modes() {
        QFETCH(bool, set);
        QFETCH(int, mode);
        QFETCH(int, status);
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, body);
        if (set)
            service().set_status_mode(StatusMode(mode));
        // No token: the probe runs before any login.
        const Answer a = send("GET", url("/status.json"));
        QVERIFY(a.finished);
        QCOMPARE(a.status, status);
        // Only the start is compared, so a charset after the media type is allowed.
        QVERIFY2(a.content_type.startsWith(type), a.content_type.constData());
        // A page is recognised by its html tag. JSON is compared after parsing, so spacing and the
        // order of the keys do not count.
        if (body.isEmpty())
            QVERIFY(a.body.contains("<html"));
        else
            QCOMPARE(a.json(), parse_json(body.toStdString()));
    }

    // The rows keep two failures apart: wrong user data, a missing field or another grant is 400,
    // while a missing or wrong kind of application header is 401. Each has its own OAuth error
    // code.
    void login_data() {
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");  // OAuth error code; empty: a token
        // The application name, a colon and an empty secret, sent as plain text after the scheme
        // and not in base64. The rows that expect 200 rely on the service taking it in that form.
        const QByteArray app = "Basic velmor-dev:";
        auto body = [](const QString& grant, const QString& user, const QString& pw) {
            return form({{"grant_type", grant}, {"username", user}, {"password", pw}});
        };
        QTest::newRow("demo user") << app << body("password", DEMO_EMAIL, DEMO_PASSWORD) << 200 << QString();
        // Together with the row "password in other case" this fixes the rule: the e-mail is
        // matched without regard to case, the password exactly.
        QTest::newRow("e-mail in capitals") << app << body("password", "DEMO@Velmor.Test", DEMO_PASSWORD) << 200 << QString();
        QTest::newRow("secret after the colon") << QByteArray("Basic app:s3cret") << body("password", DEMO_EMAIL, DEMO_PASSWORD)
                                                << 200 << QString();
        QTest::newRow("wrong password") << app << body("password", DEMO_EMAIL, "nope") << 400 << "invalid_grant";
        QTest::newRow("password in other case") << app << body("password", DEMO_EMAIL, QString(DEMO_PASSWORD).toUpper())
                                                << 400 << "invalid_grant";
        QTest::newRow("unknown e-mail") << app << body("password", "who@velmor.test", DEMO_PASSWORD) << 400 << "invalid_grant";
        QTest::newRow("no password") << app << form({{"grant_type", "password"}, {"username", DEMO_EMAIL}}) << 400
                                     << "invalid_request";
        QTest::newRow("other grant") << app << body("client_credentials", DEMO_EMAIL, DEMO_PASSWORD) << 400
                                     << "unsupported_grant_type";
        QTest::newRow("no application header") << QByteArray() << body("password", DEMO_EMAIL, DEMO_PASSWORD) << 401
                                               << "invalid_client";
        QTest::newRow("bearer instead of basic") << QByteArray("Bearer x") << body("password", DEMO_EMAIL, DEMO_PASSWORD)
                                                 << 401 << "invalid_client";
    }
    void login() {
        QFETCH(QByteArray, authorization);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, error);
        QList<QPair<QByteArray, QByteArray>> headers{{"Accept", "application/json"}};
        if (!authorization.isEmpty())
            headers.append({"Authorization", authorization});
        // The clock is read in whole seconds on both sides of the request, so created_at must lie
        // between the two, ends included. A login that crosses a second boundary still passes.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        const Answer a = send("POST", url("/oauth/token"), body, headers);
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        QCOMPARE(a.status, status);
        QVERIFY(a.content_type.startsWith("application/json"));
        const Json j = a.json();
        // An empty expected code marks the rows in which a token is due. The other branch also
        // makes sure that a refused login does not carry one.
        if (error.isEmpty()) {
            QCOMPARE(str(j["access_token"]), service().valid_token());
            QCOMPARE(str(j["token_type"]), QStringLiteral("Bearer"));
            QVERIFY(j["created_at"].is_number_integer());
            QVERIFY(j["created_at"].get<qint64>() >= before && j["created_at"].get<qint64>() <= after);
            // The token it hands out opens the interface.
            const Answer account = send("GET", url("/api/v1/account"), {},
                                        {{"Authorization", "Bearer " + str(j["access_token"]).toLatin1()}});
            QCOMPARE(account.status, 200);
        } else {
            // A refusal carries two forms at once: the OAuth code under "error", and a list under
            // "errors" whose first entry holds a message.
            QCOMPARE(str(j["error"]), error);
            QVERIFY(!str(j["errors"][0]["message"]).isEmpty());
            QVERIFY(!j.contains("access_token"));
        }
    }

    // TOKEN stands for the real token. It cannot be filled in here, since this function runs
    // before init() has started a server; the test replaces it in each row.
    void api_needs_token_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<int>("status");
        QTest::newRow("no header") << "/api/v1/account" << QByteArray() << 401;
        QTest::newRow("wrong token") << "/api/v1/events" << QByteArray("Bearer 0123abcd") << 401;
        QTest::newRow("token without scheme") << "/api/v1/events" << QByteArray("TOKEN") << 401;
        QTest::newRow("basic scheme") << "/api/v1/events" << QByteArray("Basic TOKEN") << 401;
        // The whole token has to match, so one that merely begins with the valid token is refused.
        QTest::newRow("token with a tail") << "/api/v1/events" << QByteArray("Bearer TOKENx") << 401;
        // The token is checked before the path is looked up: without one, an unknown path answers
        // 401. With a token the same path gives 404, as unknown_paths() shows.
        QTest::newRow("unknown path, no token") << "/api/v1/nothing" << QByteArray() << 401;
        QTest::newRow("valid") << "/api/v1/account" << QByteArray("Bearer TOKEN") << 200;
        QTest::newRow("scheme in small letters") << "/api/v1/account" << QByteArray("bearer TOKEN") << 200;
    }
    void api_needs_token() {
        QFETCH(QString, path);
        QFETCH(QByteArray, authorization);
        QFETCH(int, status);
        // Rows without the word TOKEN, such as the wrong token and the empty header, pass through
        // unchanged.
        authorization.replace("TOKEN", service().valid_token().toLatin1());
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!authorization.isEmpty())
            headers.append({"Authorization", authorization});
        const Answer a = send("GET", url(path), {}, headers);
        QCOMPARE(a.status, status);
        if (status == 401) {
            // The form the login check recognises as a rejected token.
            const Json j = a.json();
            QVERIFY(j["errors"].is_array());
            QVERIFY(str(j["errors"][0]["message"]).toLower().contains("not authenticated"));
        }
    }

    // Starts from the account record and follows the addresses in it, which shows that they can be
    // used as they stand and lead to the same user's data.
    void account_and_user() {
        const Answer a = api_get("/api/v1/account");
        QCOMPARE(a.status, 200);
        const Json account = a.json()["account"];
        QCOMPARE(str(account["email"]), QString(DEMO_EMAIL));
        QCOMPARE(str(account["username"]), QString(DEMO_USERNAME));
        // The features field is a string that itself holds JSON, so it needs a second parse.
        const Json features = parse_json(account["features"].get<std::string>());
        QCOMPARE(features["private_events"], Json(true));
        for (const char* key : {"id", "account_type", "devices_uri", "exports_uri", "streams_uri"})
            QVERIFY2(account.contains(key), key);

        // The addresses of the account work when passed back.
        const Answer user = api_get(str(account["user_uri"]));
        QCOMPARE(user.status, 200);
        QCOMPARE(str(user.json()["user"]["username"]), QString(DEMO_USERNAME));
        // "me" in a path stands for the user of the token and gives the same record as the user's
        // own address.
        QCOMPARE(api_get("/api/v1/users/me").json(), user.json());
        const Json mine = api_get(str(account["events_uri"])).json();
        // Checked first because the loop below would pass without comparing anything on an empty
        // list.
        QVERIFY(!mine["events"].empty());
        for (const Json& e : mine["events"])
            QCOMPARE(e["user_uri"], account["user_uri"]);
        const Json devices = api_get(str(account["devices_uri"])).json()["devices"];
        QVERIFY(!devices.empty());
    }

    // Each row names a collection, the key its list is under, the key a single record is under,
    // and the fields every record must have. The field has to be present; its value may be null.
    void record_forms_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("record_key");
        QTest::addColumn<QStringList>("keys");
        const QStringList event{"id", "URI", "devices_uri", "title", "start_time", "end_time", "venue_uri",
                                "venue_id", "private", "user_uri", "user_avatar_url"};
        const QStringList device{"id", "URI", "serial", "name", "private", "avatar_url"};
        const QStringList eventdevice{"id", "URI", "channels", "name", "comp_number", "device_uri", "laps_uri",
                                      "user_uri", "event_uri", "avatar_url", "user_avatar_url", "event_title",
                                      "device_id", "event_id", "processor_instance_host"};
        const QStringList venue{"id", "URI", "events_uri", "updated", "created", "name", "centerpoint",
                                "country_code", "configuration", "track_map_array", "start_finish", "finish",
                                "sector_points", "length"};
        const QStringList user{"id", "account_id", "URI", "username", "name", "description", "avatar_url",
                               "profile_image_url", "permalink", "links", "friendships_uri", "followers_uri",
                               "friendship_uri", "events_uri", "venues_uri"};
        QTest::newRow("events") << "/api/v1/events" << "events" << "event" << event;
        QTest::newRow("user's events") << "/api/v1/users/me/events" << "events" << "event" << event;
        QTest::newRow("venue's events") << "/api/v1/venues/1/events" << "events" << "event" << event;
        QTest::newRow("devices") << "/api/v1/devices" << "devices" << "device" << device;
        QTest::newRow("event devices") << "/api/v1/events/1/devices" << "eventdevices" << "eventdevice" << eventdevice;
        // Live streams have no record form of their own: they come as event devices, under the
        // same keys.
        QTest::newRow("live streams") << "/api/v1/livestreams" << "eventdevices" << "eventdevice" << eventdevice;
        QTest::newRow("venues") << "/api/v1/venues" << "venues" << "venue" << venue;
        QTest::newRow("user's venues") << "/api/v1/users/me/venues" << "venues" << "venue" << venue;
        QTest::newRow("users") << "/api/v1/users" << "users" << "user" << user;
    }
    void record_forms() {
        QFETCH(QString, path);
        QFETCH(QString, payload);
        QFETCH(QString, record_key);
        QFETCH(QStringList, keys);
        // The page is as large as the service allows, so the whole seeded collection fits on it.
        // The comparison of total with the number of records depends on that.
        const Answer a = api_get(path + "?per_page=100");
        QCOMPARE(a.status, 200);
        const Json page = a.json();
        // A reference into page, which must stay in scope for as long as records and first are
        // used.
        const Json& records = page[payload.toStdString()];
        QVERIFY(!records.empty());
        QCOMPARE(page["total"].get<size_t>(), records.size());
        for (const Json& r : records) {
            for (const QString& key : keys)
                QVERIFY2(r.contains(key.toStdString()), qPrintable(key + " in " + QString::fromStdString(r.dump())));
            // Every address is a full URL of this service.
            for (auto it = r.begin(); it != r.end(); ++it) {
                const QString k = QString::fromStdString(it.key());
                // Null is allowed, as an event without a venue has no venue_uri and a device
                // without a picture no avatar_url.
                if ((k == "URI" || k.endsWith("_uri") || k.endsWith("_url")) && !it->is_null())
                    QVERIFY2(str(*it).startsWith(base() + "/"), qPrintable(k));
            }
        }
        // A record's own address answers that record under its key.
        const Json& first = records.front();
        // The lone record must equal the one in the list in full, so both are expected in one and
        // the same form, with no shorter version in lists.
        const Json one = api_get(str(first["URI"])).json();
        QCOMPARE(one[record_key.toStdString()], first);
    }

    // The rows differ in page size and in the extra parameter. That parameter must appear in each
    // nextURI, or a filter or option would be lost from the second page on.
    void paging_walk_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("kept");  // a parameter the page addresses must repeat
        QTest::newRow("two a page") << "expand=True&per_page=2" << "expand=True";
        QTest::newRow("start given") << "start=0&per_page=3&quiet=1" << "quiet=1";
        QTest::newRow("title filter, one a page") << "title=harrowmere&per_page=1" << "title=harrowmere";
    }
    // Reads the collection once in a single page as the reference, then walks it forward along
    // nextURI and back along prevURI. The ids must match in order, which rules out gaps, repeats
    // and a changed sort order.
    void paging_walk() {
        QFETCH(QString, query);
        QFETCH(QString, kept);
        const QUrlQuery q(query);
        // The reference list needs the same title filter as the walk. Without it, expected would
        // hold events that the filtered pages cannot return.
        const QString filter = q.hasQueryItem("title") ? "?title=" + q.queryItemValue("title") + "&per_page=100"
                                                       : QStringLiteral("?per_page=100");
        const Json all = api_get("/api/v1/events" + filter).json();
        std::vector<qint64> expected;
        for (const Json& e : all["events"])
            expected.push_back(e["id"].get<qint64>());
        // Guards against a walk that proves nothing: with two a page, three events are the fewest
        // that leave an odd one over for a second page.
        QVERIFY(expected.size() >= 3);

        // Forward along nextURI.
        std::vector<Json> pages;
        Json page = api_get("/api/v1/events?" + query).json();
        QVERIFY(page["prevURI"].is_null());
        while (true) {
            // Each page reports the size of the whole filtered collection, not its own.
            QCOMPARE(page["total"].get<size_t>(), expected.size());
            pages.push_back(page);
            // If each page holds at least one event there cannot be more pages than events. A
            // nextURI that leads back to an earlier page therefore fails here instead of looping
            // for ever.
            QVERIFY2(pages.size() <= expected.size(), "the walk does not end");
            if (page["nextURI"].is_null())
                break;
            QVERIFY(str(page["nextURI"]).contains(kept));
            page = api_get(str(page["nextURI"])).json();
        }
        std::vector<qint64> walked;
        for (const Json& p : pages) {
            for (const Json& e : p["events"])
                walked.push_back(e["id"].get<qint64>());
        }
        QCOMPARE(walked, expected);

        // Back along prevURI: the same pages in reverse.
        for (size_t i = pages.size() - 1; i > 0; --i) {
            // The loop stops before page 0, whose prevURI was found to be null above. pages holds
            // at least one entry, so size() - 1 does not wrap.
            QVERIFY(!pages[i]["prevURI"].is_null());
            const Json prev = api_get(str(pages[i]["prevURI"])).json();
            // Only the events are compared, as the paging addresses of the two pages need not be
            // written alike.
            QCOMPARE(prev["events"], pages[i - 1]["events"]);
        }
    }

    // The numbers belong to a collection of exactly 105 events, which the test creates. An empty
    // next or prev means that the field must be null.
    void paging_limits_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("next");  // the start and per_page of nextURI; empty: null
        QTest::addColumn<QString>("prev");
        QTest::newRow("default page") << "" << 20 << "start=20&per_page=20" << "";
        // 250 is cut to 100, and the next address carries the cut value, not the one asked for.
        // Five events remain for the page that starts at 100.
        QTest::newRow("capped at 100") << "per_page=250" << 100 << "start=100&per_page=100" << "";
        QTest::newRow("zero per page") << "per_page=0" << 20 << "start=20&per_page=20" << "";
        // From 100 a page of 10 would reach 110, past the 105 there are: five records, no next
        // page, and the previous one starts at 100 - 10 = 90.
        QTest::newRow("last page") << "start=100&per_page=10" << 5 << "" << "start=90&per_page=10";
        // The previous start is worked out from the start that was given, 200 - 10 = 190, and is
        // not pulled back to the last page that has events.
        QTest::newRow("past the end") << "start=200&per_page=10" << 0 << "" << "start=190&per_page=10";
        // A negative start counts as 0, so the next page starts at 10 and there is no previous
        // one.
        QTest::newRow("negative start") << "start=-5&per_page=10" << 10 << "start=10&per_page=10" << "";
    }
    void paging_limits() {
        QFETCH(QString, query);
        QFETCH(int, count);
        QFETCH(QString, next);
        QFETCH(QString, prev);
        // The demo events have to go first, or the total would not be 105. The demo user remains,
        // so the token from bearer() is still accepted.
        service().seed(QStringLiteral("empty"));
        // 105 is just above the cap of 100, which lets one collection show both the cap and a last
        // page that is only partly filled.
        for (int i = 0; i < 105; ++i) {
            const Answer a = api("POST", url("/api/v1/events"),
                                 form({{"event[title]", QStringLiteral("Practice %1").arg(i)},
                                       {"event[start_time]", "2024-03-01T10:00:00Z"},
                                       {"event[end_time]", "2024-03-01T11:00:00Z"}}));
            // Checked for each create, so that a refused one is reported here and not later as a
            // wrong total.
            QCOMPARE(a.status, 302);
        }
        const Json page = api_get("/api/v1/events?" + query).json();
        QCOMPARE(page["total"].get<int>(), 105);
        QCOMPARE(int(page["events"].size()), count);
        if (next.isEmpty())
            QVERIFY(page["nextURI"].is_null());
        else
            QCOMPARE(str(page["nextURI"]), base() + "/api/v1/events?" + next);
        if (prev.isEmpty())
            QVERIFY(page["prevURI"].is_null());
        else
            QCOMPARE(str(page["prevURI"]), base() + "/api/v1/events?" + prev);
    }

    // The expected column lists only the fields a row is about; the test does not look at the
    // others. A row also shows what the service fills in when a field is left out or empty.
    void create_then_get_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("record_key");
        QTest::addColumn<QByteArray>("expected");  // fields of the new record
        // The title holds the characters that have a meaning in a form body (&, =, %), spaces and
        // a letter outside ASCII. It must come back unchanged, which takes correct encoding here
        // and decoding in the service.
        QTest::newRow("event, every field")
            << "/api/v1/events"
            << form({{"event[title]", "Sp\u00e4te Runde & Co = 100%"}, {"event[start_time]", "2025-06-01T09:00:00Z"},
                     {"event[end_time]", "2025-06-01T17:30:00Z"}, {"event[venue_id]", "2"}, {"event[private]", "true"}})
            << "event"
            << QByteArray("{\"title\":\"Sp\xc3\xa4te Runde & Co = 100%\",\"start_time\":\"2025-06-01T09:00:00Z\","
                          "\"end_time\":\"2025-06-01T17:30:00Z\",\"venue_id\":2,\"private\":true}");
        // The id is sent in capitals and expected back in small letters, as the shipped record has
        // it. It stays a string, while venue 2 in the row above comes back as a number.
        QTest::newRow("event at a shipped track, its id of 24 hex digits")
            << "/api/v1/events"
            << form({{"event[title]", "Club day"}, {"event[start_time]", "2025-06-03T09:00:00Z"},
                     {"event[end_time]", "2025-06-03T17:00:00Z"}, {"event[venue_id]", "5F3A9C21B7E84D0A12C6E901"}})
            << "event" << QByteArray("{\"venue_id\":\"5f3a9c21b7e84d0a12c6e901\"}");
        // Leaving out the venue gives null for both the id and the address, and leaving out the
        // flag gives false.
        QTest::newRow("event, no venue or flag")
            << "/api/v1/events"
            << form({{"event[title]", "Open pit lane"}, {"event[start_time]", "2025-06-02T09:00:00Z"},
                     {"event[end_time]", "2025-06-02T10:00:00Z"}})
            << "event" << QByteArray("{\"venue_id\":null,\"venue_uri\":null,\"private\":false}");
        // The device rows send the flag as 0 or 1, the event rows as true or false. Both come back
        // as a JSON boolean.
        QTest::newRow("device, flag as 0") << "/api/v1/devices" << form({{"device[name]", "Spare logger"}, {"device[private]", "0"}})
                                           << "device" << QByteArray("{\"name\":\"Spare logger\",\"private\":false,\"avatar_url\":null}");
        QTest::newRow("device, flag as 1") << "/api/v1/devices" << form({{"device[name]", "Hidden"}, {"device[private]", "1"}})
                                           << "device" << QByteArray("{\"private\":true}");
        // The picture travels as base64 inside the form. Its first byte, 0x89, is not valid text
        // on its own, so a picture treated as text anywhere on the way would not come back the
        // same.
        QTest::newRow("device with image")
            << "/api/v1/devices"
            << form({{"device[name]", "Photo car"}, {"device[private]", "0"}, {"device[avatar_name]", "car.png"},
                     {"device[avatar_data]", QString::fromLatin1(QByteArray("\x89PNG data").toBase64())}})
            << "device" << QByteArray("{\"name\":\"Photo car\"}");
        // The name is sent but empty, and the entry takes that of device 2. The event title comes
        // from event 1 in the same way.
        QTest::newRow("event device, name from the device")
            << "/api/v1/events/1/devices"
            << form({{"eventdevice[device_id]", "2"}, {"eventdevice[name]", ""}, {"eventdevice[comp_number]", "99"}})
            << "eventdevice"
            << QByteArray("{\"device_id\":2,\"event_id\":1,\"name\":\"Garage logger\",\"comp_number\":\"99\","
                          "\"event_title\":\"Harrowmere Club Track Day\"}");
    }
    // Creates a record, follows the Location of the 302 to read it back, and compares the listed
    // fields. It also makes sure that the collection grew by exactly one.
    void create_then_get() {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, record_key);
        QFETCH(QByteArray, expected);
        const qint64 total = total_of(path);
        const Answer created = api("POST", url(path), body);
        QCOMPARE(created.status, 302);
        QVERIFY(created.location.startsWith((base() + "/api/v1/").toLatin1()));

        const Answer got = api_get(QString::fromLatin1(created.location));
        QCOMPARE(got.status, 200);
        const Json record = got.json()[record_key.toStdString()];
        // The record gives as its own address the very one that the create redirected to.
        QCOMPARE(str(record["URI"]), QString::fromLatin1(created.location));
        const Json want = parse_json(expected.toStdString());
        for (auto it = want.begin(); it != want.end(); ++it)
            QVERIFY2(record[it.key()] == *it, (it.key() + ": " + record[it.key()].dump()).c_str());
        if (record_key == "device")
            QVERIFY(str(record["serial"]).startsWith("VLM-"));
        // Only the row with a picture meets both conditions: the body of the others has no avatar
        // field.
        if (path.endsWith("/api/v1/devices") && body.contains("avatar")) {
            QVERIFY(str(record["avatar_url"]).endsWith("/car.png"));
            // The picture sent is the one served back.
            const Answer picture = api_get(str(record["avatar_url"]));
            QCOMPARE(picture.status, 200);
            QCOMPARE(picture.body, QByteArray("\x89PNG data"));
        }
        QCOMPARE(total_of(path), total + 1);
    }

    // The venues of the shipped catalogue are the service's too, under their own text ids, as
    // the archive holds them; the service's own venues keep their whole-number ids.
    void shipped_tracks_are_venues() {
        velmor::testing::TempDir dir;
        // Unpacked into a temporary directory, so that the files themselves serve as the reference
        // and not a list written into the test.
        extract_zipfile(velmor::testing::build_base_dir() + "/defaults/default_tracks.zip", dir.path());
        const QStringList files = QDir(dir.path()).entryList({"*.json"}, QDir::Files, QDir::Name);
        QVERIFY(!files.isEmpty());
        // The count is compared as well as the contents: the loop below finds a file that is
        // missing from the service, and this also finds a venue that has no file.
        QCOMPARE(qsizetype(shipped_catalogue_venues().size()), files.size());
        for (const QString& file : files) {
            const Json shipped = parse_json(read_file(dir.file(file)).toStdString());
            const QString id = str(shipped["id"]);
            // Each file is named after the id inside it.
            QCOMPARE(file, id + ".json");
            const Answer got = api_get("/api/v1/venues/" + id);
            QCOMPARE(got.status, 200);
            const Json venue = got.json()["venue"];
            QCOMPARE(str(venue["id"]), id);
            QCOMPARE(str(venue["URI"]), base() + "/api/v1/venues/" + id);
            for (const char* key : {"name", "configuration", "country_code", "length", "created", "updated",
                                    "track_map_array", "start_finish", "finish", "sector_points"})
                QVERIFY2(venue[key] == shipped[key], key);
            QCOMPARE(api_get("/api/v1/venues/" + id + "/events").status, 200);
        }
        // The id is compared with the JSON number 1, so a string "1" would fail.
        QCOMPARE(api_get("/api/v1/venues/1").json()["venue"]["id"], Json(1));
        // This id has the right form, 24 hex digits, but belongs to no venue.
        QCOMPARE(api_get("/api/v1/venues/5f3a9c21b7e84d0a12c6e9ff").status, 404);
        // An event at a shipped track is listed under that venue.
        const Answer created = api("POST", url("/api/v1/events"),
                                   form({{"event[title]", "Kalmsund sprint"}, {"event[start_time]", "2025-06-01T09:00:00Z"},
                                         {"event[end_time]", "2025-06-01T10:00:00Z"},
                                         {"event[venue_id]", "5f3a9c21b7e84d0a12c6e904"}}));
        QCOMPARE(created.status, 302);
        const Json listed = api_get("/api/v1/venues/5f3a9c21b7e84d0a12c6e904/events").json()["events"];
        // Exactly one, so the seeded events must not use this track.
        QCOMPARE(int(listed.size()), 1);
        QCOMPARE(str(listed[0]["title"]), QStringLiteral("Kalmsund sprint"));
        QCOMPARE(str(listed[0]["venue_uri"]), base() + "/api/v1/venues/5f3a9c21b7e84d0a12c6e904");
    }

    // The status depends on where the wrong value is: 422 for one in the body, 404 for an unknown
    // event in the path.
    void create_rejected_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("field");  // the field named in "errors"
        // A valid pair of times, added to rows that test another field, so that the field under
        // test is the only thing wrong with the event.
        const Fields times{{"event[start_time]", "2025-06-01T09:00:00Z"}, {"event[end_time]", "2025-06-01T10:00:00Z"}};
        QTest::newRow("event without title") << "/api/v1/events" << form(times) << 422 << "title";
        QTest::newRow("event with blank title") << "/api/v1/events" << form(Fields{{"event[title]", "  "}} + times) << 422 << "title";
        QTest::newRow("event with unknown venue")
            << "/api/v1/events" << form(Fields{{"event[title]", "X"}, {"event[venue_id]", "999"}} + times) << 422 << "venue_id";
        QTest::newRow("event at an unknown text venue")
            << "/api/v1/events" << form(Fields{{"event[title]", "X"}, {"event[venue_id]", "5f3a9c21b7e84d0a12c6e9ff"}} + times)
            << 422 << "venue_id";
        // One digit short: 23 instead of 24. An id of the wrong form gets the same answer as a
        // well-formed one that is unknown.
        QTest::newRow("event at a venue id that is no id")
            << "/api/v1/events" << form(Fields{{"event[title]", "X"}, {"event[venue_id]", "5f3a9c21b7e84d0a12c6e90"}} + times)
            << 422 << "venue_id";
        QTest::newRow("event with bad time")
            << "/api/v1/events"
            << form({{"event[title]", "X"}, {"event[start_time]", "tomorrow"}, {"event[end_time]", "2025-06-01T10:00:00Z"}})
            << 422 << "start_time";
        // Both times are valid by themselves; the order is wrong, and the error is filed under the
        // end time.
        QTest::newRow("event ending before it starts")
            << "/api/v1/events"
            << form({{"event[title]", "X"}, {"event[start_time]", "2025-06-01T10:00:00Z"}, {"event[end_time]", "2025-06-01T09:00:00Z"}})
            << 422 << "end_time";
        QTest::newRow("event with odd flag") << "/api/v1/events" << form(Fields{{"event[title]", "X"}, {"event[private]", "maybe"}} + times)
                                             << 422 << "private";
        QTest::newRow("device without name") << "/api/v1/devices" << form({{"device[private]", "0"}}) << 422 << "name";
        // The device id is in the body, so another user's device is a bad value (422) and not a
        // forbidden address (403).
        QTest::newRow("another user's device") << "/api/v1/events/7/devices" << form({{"eventdevice[device_id]", "3"}}) << 422
                                               << "device_id";
        // Device 1 is already entered in event 1 by the seed, and a device can be entered only
        // once in an event.
        QTest::newRow("device entered twice") << "/api/v1/events/1/devices" << form({{"eventdevice[device_id]", "1"}}) << 422
                                              << "device_id";
        QTest::newRow("unknown device") << "/api/v1/events/1/devices" << form({{"eventdevice[device_id]", "999"}}) << 422
                                        << "device_id";
        // The empty field skips the check of "errors", as no field of the body is at fault here.
        QTest::newRow("unknown event") << "/api/v1/events/999/devices" << form({{"eventdevice[device_id]", "2"}}) << 404 << "";
    }
    void create_rejected() {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, field);
        // All three collections are counted before and after, so a refused create that still left
        // a record behind would be noticed, whichever kind it was.
        const qint64 events = total_of("/api/v1/events");
        const qint64 devices = total_of("/api/v1/devices");
        const qint64 entries = total_of("/api/v1/events/1/devices");
        const Answer a = api("POST", url(path), body);
        QCOMPARE(a.status, status);
        QVERIFY(a.location.isEmpty());
        const Json j = a.json();
        // Here "errors" is an object with the field names as keys. For a login or token failure it
        // is a list of messages instead.
        if (!field.isEmpty())
            QVERIFY2(j["errors"].contains(field.toStdString()), a.body.constData());
        QCOMPARE(total_of("/api/v1/events"), events);
        QCOMPARE(total_of("/api/v1/devices"), devices);
        QCOMPARE(total_of("/api/v1/events/1/devices"), entries);
    }

    void update_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("record_key");
        QTest::addColumn<QByteArray>("expected");
        // An empty venue_id clears the venue, while a field that is not sent at all keeps its
        // value.
        QTest::newRow("event title, venue cleared")
            << "/api/v1/events/1" << form({{"event[title]", "Renamed day"}, {"event[venue_id]", ""}}) << "event"
            << QByteArray("{\"title\":\"Renamed day\",\"venue_id\":null,\"venue_uri\":null,\"private\":false}");
        // The title is not sent and must still be the seeded one, so an update changes just the
        // fields it names.
        QTest::newRow("event made private") << "/api/v1/events/1" << form({{"event[private]", "true"}, {"event[venue_id]", "3"}})
                                            << "event" << QByteArray("{\"private\":true,\"venue_id\":3,\"title\":\"Harrowmere Club Track Day\"}");
        QTest::newRow("device private as 1") << "/api/v1/devices/1" << form({{"device[private]", "1"}}) << "device"
                                             << QByteArray("{\"private\":true,\"name\":\"Caterham #17\"}");
        QTest::newRow("event device number") << "/api/v1/eventdevices/1" << form({{"eventdevice[comp_number]", "7"}})
                                             << "eventdevice" << QByteArray("{\"comp_number\":\"7\",\"device_id\":1}");
        // The repeated name with empty brackets builds a list, in the order sent.
        QTest::newRow("own profile with links")
            << "/api/v1/users/me"
            << form({{"user[name]", "Demo D."}, {"user[links][]", "https://a.velmor.test"}, {"user[links][]", "https://b.velmor.test"}})
            << "user" << QByteArray("{\"name\":\"Demo D.\",\"links\":[\"https://a.velmor.test\",\"https://b.velmor.test\"],\"username\":\"demo\"}");
    }
    void update() {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, record_key);
        QFETCH(QByteArray, expected);
        const Answer a = api("PUT", url(path), body);
        // Unlike a create, an update answers 200 with the record itself and does not redirect.
        QCOMPARE(a.status, 200);
        const Json record = a.json()[record_key.toStdString()];
        const Json want = parse_json(expected.toStdString());
        for (auto it = want.begin(); it != want.end(); ++it)
            QVERIFY2(record[it.key()] == *it, (it.key() + ": " + record[it.key()].dump()).c_str());
        // The change is kept.
        QCOMPARE(api_get(path).json()[record_key.toStdString()], record);
    }

    // A refused update must leave the record as it was. The path decides between 403, for a record
    // the user may see but not change, and 404, for one he may not see at all; 422 means that a
    // value was wrong.
    void update_refused_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("another user's event") << "/api/v1/events/2" << form({{"event[title]", "Mine now"}}) << 403;
        // The event is private, so the answer is the one an unknown id gets. A 403 would tell that
        // it exists.
        QTest::newRow("another user's private event") << "/api/v1/events/9" << form({{"event[title]", "Mine now"}}) << 404;
        QTest::newRow("another user's profile") << "/api/v1/users/2" << form({{"user[name]", "Mine now"}}) << 403;
        QTest::newRow("odd flag") << "/api/v1/devices/1" << form({{"device[private]", "perhaps"}}) << 422;
        QTest::newRow("blank device name") << "/api/v1/devices/1" << form({{"device[name]", ""}}) << 422;
        QTest::newRow("e-mail without current password") << "/api/v1/users/me" << form({{"user[email]", "new@velmor.test"}}) << 422;
        QTest::newRow("user name taken") << "/api/v1/users/me" << form({{"user[username]", "KFarrow"}}) << 422;
    }
    void update_refused() {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        // The raw bodies are compared, so a change in any field shows. For the private event both
        // reads give the same error.
        const QByteArray before = api_get(path).body;
        const Answer a = api("PUT", url(path), body);
        QCOMPARE(a.status, status);
        QVERIFY(a.json().contains("errors"));
        QCOMPARE(api_get(path).body, before);
        // The login stays as it was.
        const Answer login = send("POST", url("/oauth/token"),
                                  form({{"grant_type", "password"}, {"username", DEMO_EMAIL}, {"password", DEMO_PASSWORD}}),
                                  {{"Authorization", "Basic app:"}});
        QCOMPARE(login.status, 200);
    }

    // Changes e-mail and password in one request, with the current password as proof. The token
    // issued before the change goes on working, as the next read of the account shows.
    void login_follows_profile_change() {
        const Answer a = api("PUT", url("/api/v1/users/me"),
                             form({{"user[email]", "racer@velmor.test"}, {"user[password]", "new-pass-1"},
                                   {"user[current_password]", DEMO_PASSWORD}}));
        QCOMPARE(a.status, 200);
        QCOMPARE(str(api_get("/api/v1/account").json()["account"]["email"]), QStringLiteral("racer@velmor.test"));
        // Returns just the status, which is enough to tell an accepted login (200) from a refused
        // one (400).
        auto login = [&](const char* user, const char* pw) {
            return send("POST", url("/oauth/token"), form({{"grant_type", "password"}, {"username", user}, {"password", pw}}),
                        {{"Authorization", "Basic app:"}}).status;
        };
        QCOMPARE(login(DEMO_EMAIL, DEMO_PASSWORD), 400);
        QCOMPARE(login("racer@velmor.test", "new-pass-1"), 200);
    }

    // The rows follow the same rule as the updates: 403 for a visible record of another user, 404
    // for one that is unknown or not visible.
    void remove_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("own event") << "/api/v1/events/1" << 200;
        QTest::newRow("own device") << "/api/v1/devices/2" << 200;
        QTest::newRow("own event device") << "/api/v1/eventdevices/1" << 200;
        QTest::newRow("another user's event") << "/api/v1/events/2" << 403;
        QTest::newRow("another user's event device") << "/api/v1/eventdevices/2" << 403;
        QTest::newRow("unknown event") << "/api/v1/events/999" << 404;
        QTest::newRow("invisible event") << "/api/v1/events/9" << 404;
    }
    void remove() {
        QFETCH(QString, path);
        QFETCH(int, status);
        // Read before the delete, because a refused one must leave the answer exactly as it was.
        // For an unknown or invisible event that answer is the 404 itself.
        const Answer before = api_get(path);
        const Answer a = api("DELETE", url(path));
        QCOMPARE(a.status, status);
        QVERIFY(a.content_type.startsWith("application/json"));
        if (status == 200) {
            // A deleted record is gone for reads and for a second delete alike, so repeating a
            // delete is reported and not quietly accepted.
            QCOMPARE(api_get(path).status, 404);
            QCOMPARE(api("DELETE", url(path)).status, 404);
        } else {
            QCOMPARE(api_get(path).body, before.body);
        }
    }

    // Deletes an event and then a device, and looks for event devices left behind by either. An
    // event device refers to one of each, so both deletes have to take it along.
    void delete_removes_dependents() {
        // Event 1 holds event devices 1 and 2; device 1 is also entered in events 3, 4 and 7.
        QCOMPARE(api("DELETE", url("/api/v1/events/1")).status, 200);
        QCOMPARE(api_get("/api/v1/eventdevices/1").status, 404);
        QCOMPARE(api_get("/api/v1/eventdevices/2").status, 404);
        QCOMPARE(api_get("/api/v1/events/1/devices").status, 404);
        const Json events = api_get("/api/v1/events?per_page=100").json()["events"];
        for (const Json& e : events)
            QVERIFY(e["id"] != 1);

        // Counted after event 1 is gone, so the difference below comes from the device alone.
        // Device 1 has one entry in event 4, hence exactly one less.
        const qint64 in_test_day = total_of("/api/v1/events/4/devices");
        QCOMPARE(api("DELETE", url("/api/v1/devices/1")).status, 200);
        QCOMPARE(total_of("/api/v1/events/4/devices"), in_test_day - 1);
        const Json streams = api_get("/api/v1/livestreams").json()["eventdevices"];
        for (const Json& d : streams)
            QVERIFY(d["device_id"] != 1);
    }

    // All rows are sent with a valid token, so what they get is the answer of the routing and not
    // a 401. A path that exists but does not take the method gives 405, an unknown one 404.
    void unknown_paths_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("outside the interface") << QByteArray("GET") << "/nothing/here" << 404;
        QTest::newRow("root") << QByteArray("GET") << "/" << 404;
        QTest::newRow("unknown collection") << QByteArray("GET") << "/api/v1/nothing" << 404;
        QTest::newRow("too deep") << QByteArray("GET") << "/api/v1/events/1/devices/1/x" << 404;
        QTest::newRow("id that is no number") << QByteArray("GET") << "/api/v1/events/abc" << 404;
        QTest::newRow("unknown id") << QByteArray("GET") << "/api/v1/devices/99999" << 404;
        // A private record of another user looks the same as one that does not exist.
        QTest::newRow("another user's private device") << QByteArray("GET") << "/api/v1/devices/4" << 404;
        QTest::newRow("status by POST") << QByteArray("POST") << "/status.json" << 405;
        QTest::newRow("token by GET") << QByteArray("GET") << "/oauth/token" << 405;
        QTest::newRow("venues are read only") << QByteArray("POST") << "/api/v1/venues" << 405;
        QTest::newRow("PATCH") << QByteArray("PATCH") << "/api/v1/events/1" << 405;
    }
    void unknown_paths() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        // A GET goes out without a body; the other methods carry a small one, which also makes
        // send() add the form type.
        const Answer a = api(method, url(path), method == "GET" ? QByteArray() : QByteArray("x=1"));
        QCOMPARE(a.status, status);
        QVERIFY(a.content_type.startsWith("application/json"));
        QVERIFY(a.json()["errors"].is_array());
    }

    void force_error() {
        const Json body{{"errors", Json::array({Json{{"message", "Service busy"}}})}};
        // Two errors wait at the same time, each for its own prefix, and taking one leaves the
        // other in place.
        service().force_error("/api/v1/events", 503, body);
        service().force_error("/status.json", 500, Json{{"error", "boom"}});
        // Other paths do not take it.
        QCOMPARE(api_get("/api/v1/devices").status, 200);
        // The next request below the prefix does, once; even without a token.
        const Answer forced = send("GET", url("/api/v1/events/1"));
        // The request was sent without a token, so a 503 instead of a 401 shows that a forced
        // error comes before the token check.
        QCOMPARE(forced.status, 503);
        QCOMPARE(forced.json(), body);
        QCOMPARE(api_get("/api/v1/events/1").status, 200);
        const Answer status = send("GET", url("/status.json"));
        QCOMPARE(status.status, 500);
        // The extra parentheses are needed: QCOMPARE is a macro, and a comma inside braces alone
        // would split the argument.
        QCOMPARE(status.json(), (Json{{"error", "boom"}}));
        // Once the forced error is used up, the path answers as usual, which is 404 in the default
        // status mode.
        QCOMPARE(send("GET", url("/status.json")).status, 404);
    }

    void received_log() {
        // Starts from an empty log, so the two requests below are its only entries and can be
        // addressed by position.
        service().clear_received();
        const QByteArray body = form({{"event[title]", "Log me"}, {"event[start_time]", "2025-01-01T10:00:00Z"},
                                      {"event[end_time]", "2025-01-01T11:00:00Z"}});
        api("POST", QUrl(base() + "/api/v1/events?quiet=1&x=%5Ba%5D"), body);
        send("GET", url("/status.json"));
        // Read after both answers have arrived, so both requests are already in the log, in the
        // order they were sent.
        const Json log = service().received();
        QCOMPARE(log.size(), size_t(2));
        const Json& first = log[0];
        QCOMPARE(str(first["method"]), QStringLiteral("POST"));
        QCOMPARE(str(first["path"]), QStringLiteral("/api/v1/events"));
        // The query is logged as it came over the wire, still percent-encoded and without the
        // question mark; the path is logged apart from it.
        QCOMPARE(str(first["query"]), QStringLiteral("quiet=1&x=%5Ba%5D"));
        QCOMPARE(str(first["body"]).toUtf8(), body);
        QVERIFY(body.contains("event%5Btitle%5D=Log+me"));
        QCOMPARE(str(first["headers"]["Authorization"]).toLatin1(), bearer());
        QCOMPARE(str(first["headers"]["Content-Type"]), QStringLiteral("application/x-www-form-urlencoded"));
        QCOMPARE(str(log[1]["path"]), QStringLiteral("/status.json"));
        QCOMPARE(str(log[1]["query"]), QString());
        service().clear_received();
        QVERIFY(service().received().empty());
    }

    void delay_times_out_without_blocking_others() {
        // A second server on its own port, without a delay, for the comparison further down.
        DevServiceThread other;
        // One minute is far beyond the 100 ms that the client waits below, so the answer cannot
        // arrive by chance.
        service().set_delay_ms(60000);
        // A client that gives up before the answer gets an error, not a hang.
        const Answer late = send("GET", url("/status.json"), {}, {}, 100);
        QVERIFY(late.finished);
        // Qt reports a transfer timeout as one or the other of these codes, depending on its
        // version.
        QVERIFY2(late.error == QNetworkReply::OperationCanceledError || late.error == QNetworkReply::TimeoutError,
                 qPrintable(QString::number(late.error)));
        QCOMPARE(late.status, 0);

        // While this server holds back an answer, another server answers at once.
        QNetworkRequest held(url("/status.json"));
        // Started but not waited for. The event loop that runs inside the next send() carries this
        // request along too.
        QNetworkReply* pending = nam_->get(held);
        const Answer quick = send("GET", QUrl(other.base_url().toString() + "/status.json"));
        QCOMPARE(quick.status, 404);
        // Shows that the first server really was still holding its answer while the second one
        // replied.
        QVERIFY(!pending->isFinished());
        pending->abort();
        delete pending;

        // Without the delay it answers again.
        service().set_delay_ms(0);
        QCOMPARE(send("GET", url("/status.json")).status, 404);
        // A delayed answer still pending when the server stops does not hold up the stop.
        service().set_delay_ms(60000);
        QNetworkReply* abandoned = nam_->get(QNetworkRequest(url("/status.json")));
        // Stops the server inside the test. From here on service(), url() and bearer() must not be
        // used, and the later reset in cleanup() finds nothing to do.
        dev_.reset();
        delete abandoned;
    }

    // The normaliser names the channels of the common loggers, the accelerometer's and the
    // gyro's among them, with the canonical names the dashboard's gauges read.
    void normalizer_names_channels_data() {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("canonical");
        QTest::addColumn<QString>("canonical_unit");
        // The spellings vary on purpose: run together, with an underscore, with a space, and with
        // the unit in different forms. The "unknown" row uses empty text where the answer must
        // hold null.
        QTest::newRow("speed") << "velocity kmh" << "kmh" << "Speed" << "km/h";
        QTest::newRow("longitudinal") << "LongAcc" << "g" << "AccelX" << "G";
        QTest::newRow("lateral") << "LatAcc" << "g" << "AccelY" << "G";
        QTest::newRow("vertical") << "VertAcc" << "g" << "AccelZ" << "G";
        QTest::newRow("yaw rate") << "YawRate" << "deg/s" << "Yaw" << "deg/s";
        QTest::newRow("pitch rate") << "Pitch_Rate" << "deg/s" << "Pitch" << "deg/s";
        QTest::newRow("roll rate") << "Roll Rate" << "°/s" << "Roll" << "deg/s";
        QTest::newRow("unknown") << "Fuel Flow" << "l/h" << "" << "";
    }
    // Calls the answering function directly with a request built by hand, so no HTTP is involved
    // and the server started by init() is not used.
    void normalizer_names_channels() {
        QFETCH(QString, channel);
        QFETCH(QString, unit);
        QFETCH(QString, canonical);
        QFETCH(QString, canonical_unit);
        dev::HttpRequest request;
        request.method = "POST";
        request.path = "/normalize";
        request.body = QByteArray::fromStdString(
            to_compact_json(Json{{"source_vendor", "VBox"},
                                 {"incoming_signals", Json::array({Json{{"channel", channel.toStdString()}, {"unit", unit.toStdString()}}})}}));
        const dev::HttpReply reply = dev::normalizer_answer(request);
        QCOMPARE(reply.status, 200);
        const Json answer = parse_json(reply.body.toStdString());
        // One signal is sent, so its mapping is the first entry.
        const Json& mapping = answer["mappings"].at(0);
        // Null is turned into empty text, so the unknown channel can be compared in the same way
        // as the named ones.
        QCOMPARE(QString::fromStdString(mapping["canonical"].is_null() ? "" : mapping["canonical"].get<std::string>()), canonical);
        QCOMPARE(QString::fromStdString(mapping["canonical_unit"].is_null() ? "" : mapping["canonical_unit"].get<std::string>()),
                 canonical_unit);
        // A named channel is one of the canonical channels, which the review keeps by default.
        if (!canonical.isEmpty()) {
            bool listed = false;
            for (const Json& c : answer["canonical_channels"]) listed = listed || c["name"] == canonical.toStdString();
            QVERIFY(listed);
        }
    }

    // The "empty" seed removes events, devices, venues and streams but keeps the one user the
    // token belongs to; without that user the other requests here could not be made.
    void seeds() {
        service().seed(QStringLiteral("empty"));
        for (const char* path : {"/api/v1/events", "/api/v1/devices", "/api/v1/venues", "/api/v1/livestreams"})
            QCOMPARE(total_of(path), 0);
        QCOMPARE(total_of("/api/v1/users"), 1);
        QCOMPARE(str(api_get("/api/v1/account").json()["account"]["email"]), QString(DEMO_EMAIL));

        // Seeding again replaces what the tests made.
        api("POST", url("/api/v1/devices"), form({{"device[name]", "Temp"}, {"device[private]", "0"}}));
        QCOMPARE(total_of("/api/v1/devices"), 1);
        service().seed(QStringLiteral("empty"));
        QCOMPARE(total_of("/api/v1/devices"), 0);
        // An unknown seed name is reported to the caller as an exception, on the thread that
        // called seed().
        QVERIFY_THROWS_EXCEPTION(std::exception, service().seed(QStringLiteral("nonsense")));
    }

    // The seeded times have to be laid out around the current moment, so that there is at all
    // times something finished, running and coming. The test sorts the events by the clock and
    // does not rely on fixed dates.
    void demo_seed_around_now() {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        int live = 0, ended = 0, coming = 0;
        std::set<qint64> live_ids;
        const Json events = api_get("/api/v1/events?per_page=100").json()["events"];
        for (const Json& e : events) {
            const QDateTime start = time_of(e["start_time"]);
            const QDateTime end = time_of(e["end_time"]);
            QVERIFY(start.isValid() && end.isValid() && start < end);
            // An event that starts or ends exactly now falls into the last branch and counts as
            // live.
            if (end < now)
                ++ended;
            else if (start > now)
                ++coming;
            else
                ++live, live_ids.insert(e["id"].get<qint64>());
            // Another user's private event is not shown.
            QVERIFY(str(e["title"]) != QStringLiteral("Falcon Shakedown"));
        }
        // Also makes sure that the loops above and below had something to compare.
        QVERIFY(live >= 1 && ended >= 1 && coming >= 1);
        // Newest first.
        for (size_t i = 1; i < events.size(); ++i)
            QVERIFY(time_of(events[i - 1]["start_time"]) >= time_of(events[i]["start_time"]));
        const Json streams = api_get("/api/v1/livestreams").json()["eventdevices"];
        QVERIFY(!streams.empty());
        // Each stream has to belong to an event found to be running above, so entries in finished
        // or coming events must not be listed.
        for (const Json& d : streams)
            QVERIFY(live_ids.count(d["event_id"].get<qint64>()) == 1);
        // The demo user's own private event is.
        bool own_private = false;
        const Json mine = api_get("/api/v1/users/me/events").json()["events"];
        for (const Json& e : mine)
            own_private = own_private || e["private"] == true;
        QVERIFY(own_private);
    }

    // The first row passes no form at all, which pins down the default of the program.
    void executable_data() {
        QTest::addColumn<QStringList>("form");
        QTest::addColumn<int>("status_code");  // of GET /status.json
        QTest::newRow("REST form (default)") << QStringList{} << 404;
        QTest::newRow("GraphQL form announced") << QStringList{"--form", "graphql"} << 200;
    }
    void executable() {
        // This local hides the free function form(), which therefore cannot be called in this
        // test.
        QFETCH(QStringList, form);
        QFETCH(int, status_code);
        const QString program = QCoreApplication::applicationDirPath() + "/velmor-devservice";
        // Fails instead of skipping, so a build that lacks the program does not pass unnoticed.
        if (!QFileInfo::exists(program))
            QFAIL("velmor-devservice is not built beside the tests");
        QProcess child;
        // Port 0 lets the system pick a free port, so parallel runs do not collide. The real
        // number is read from the line the program prints.
        child.start(program, QStringList{"--port", "0", "--seed", "demo"} + form);
        QVERIFY(child.waitForStarted(velmor::testing::wait_ms(10000)));
        QByteArray line;
        // The line may arrive in pieces, so the output is collected up to the first newline. If
        // nothing more comes in time the loop ends, and the match below fails and shows what was
        // received.
        while (!line.contains('\n') && child.waitForReadyRead(velmor::testing::wait_ms(10000)))
            line += child.readAllStandardOutput();
        // The first group is the address used for the requests, the second the port alone. The
        // newline at the end makes sure that the port number is complete.
        const QRegularExpression re("^velmor-devservice listening on (http://127\\.0\\.0\\.1:(\\d+))\n");
        const auto m = re.match(QString::fromUtf8(line));
        QVERIFY2(m.hasMatch(), line.constData());
        // The program must print the port it was given by the system, not the 0 it was started
        // with.
        QVERIFY(m.captured(2).toInt() > 0);
        const Answer status = send("GET", QUrl(m.captured(1) + "/status.json"));
        QCOMPARE(status.status, status_code);
        if (status_code == 200) QCOMPARE(status.json(), (Json{{"service", "velmor-api"}, {"status", "live"}}));
        const Answer account = send("GET", QUrl(m.captured(1) + "/api/v1/account"));
        // A request without a token is enough to show that the interface is served and guarded in
        // the program too.
        QCOMPARE(account.status, 401);
        // On Unix this sends SIGTERM. A process killed by it would be reported as a crash exit, so
        // the checks below require the program to catch the request and end by itself with code 0.
        child.terminate();
        QVERIFY(child.waitForFinished(velmor::testing::wait_ms(10000)));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }

    // Apart from the wrong value the arguments are fit for a start, so the refusal can only come
    // from that value. The largest port is 65535, so 70000 is a number but out of range.
    void executable_rejects_bad_arguments_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("unknown seed") << QStringList{"--port", "0", "--seed", "nonsense"};
        QTest::newRow("port not a number") << QStringList{"--port", "eighty"};
        QTest::newRow("port too large") << QStringList{"--port", "70000"};
        QTest::newRow("unknown form") << QStringList{"--port", "0", "--form", "soap"};
    }
    void executable_rejects_bad_arguments() {
        QFETCH(QStringList, args);
        QProcess child;
        child.start(QCoreApplication::applicationDirPath() + "/velmor-devservice", args);
        // A program that took the arguments would go on serving and not end, and this wait would
        // fail.
        QVERIFY(child.waitForFinished(velmor::testing::wait_ms(10000)));
        // Wrong arguments have an exit code of their own, 2, distinct from the 0 of an orderly
        // stop.
        QCOMPARE(child.exitCode(), 2);
        QVERIFY(!child.readAllStandardOutput().contains("listening"));
    }
};

// The class is declared in a .cpp file and carries Q_OBJECT, so the moc output has to be included
// at the end, after the class is complete.
VELMOR_TEST_GUILESS_MAIN(TestDevService)
#include "tst_devservice.moc"
