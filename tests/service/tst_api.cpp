// The API facade and the login's own requests: the account and login requests on the wire and
// against the devservice, init_connection with each way it can fail, the shared token of the
// facade, extract_api_error, and that no password or token is handed to the logger.
#include "support/net.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/text.h"
#include "service/api/api.h"
#include "service/api/api_errors.h"
#include "service/api/redact.h"
#include "service/api/registration.h"
#include "service/api/token_holder.h"
#include "support/log_capture.h"
#include "support/request_recorder.h"
#include "support/service/service_test.h"
#include "support/testkit.h"

#include <QThread>
#include "support/test_main.h"

using namespace velmor;

namespace {

using Recorder = velmor::testing::RequestRecorder;
using velmor::testing::LogCapture;
using velmor::testing::settle_queued;

// The account answer of the service with one key changed.
Json account_answer(const std::string& base, const char* key, const Json& value) {
    // The addresses are built on the caller's base, so they share the service's origin unless the
    // changed key says otherwise. The change is made last and overwrites the default; a null value
    // leaves the key present with JSON null instead of removing it.
    Json account = {{"id", 101},
                    {"username", "demo"},
                    {"email", "demo@velmor.test"},
                    {"account_type", "pro"},
                    {"features", "{}"},
                    {"devices_uri", base + "/api/v1/devices"},
                    {"exports_uri", base + "/api/v1/exports"},
                    {"streams_uri", base + "/api/v1/livestreams"},
                    {"user_uri", base + "/api/v1/users/1"},
                    {"events_uri", base + "/api/v1/users/1/events"}};
    account[key] = value;
    return Json{{"account", account}};
}

}  // namespace

// One devservice serves the whole class, and init() prepares it and the registration again before
// each test. A typical test builds a request with a Recorder's callbacks, waits for its single
// final callback, then compares what the recorder saw with what the service received. Tests of
// failures first force an answer or register an address where nothing listens, because the request
// takes both into account when it is made. QObject stands first among the bases, as moc requires.
class TestApi : public QObject, public velmor::testing::ServiceTest {
    Q_OBJECT
private slots:
    void initTestCase() { start_service(); }
    // Runs before every test function and every data row. A test may therefore point the
    // registration at a closed port or remove it, and leave it that way.
    void init() { prepare_service("app-id", "app-secret"); }
    void cleanupTestCase() { stop_service(); }

    // --- redaction of request data ----------------------------------------------------------

    void redact_form_masks_secret_fields_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("redacted");
        // Only the value of the secret field is replaced. The rest keeps its exact spelling,
        // including the encoded %40 in the user name.
        QTest::newRow("login body") << "grant_type=password&username=demo%40velmor.test&password=demo-lap-2024"
                                    << "grant_type=password&username=demo%40velmor.test&password=***";
        // %5B and %5D are the brackets, so the second name reads user[current_password]. Names
        // have to be decoded before they are judged, yet they are written back in their encoded
        // form.
        QTest::newRow("encoded bracket names")
            << "user%5Bname%5D=N&user%5Bcurrent_password%5D=old+pw&user%5Bpassword%5D=new"
            << "user%5Bname%5D=N&user%5Bcurrent_password%5D=***&user%5Bpassword%5D=***";
        // %5F is an underscore: the name is refresh_token and must be recognised in spite of the
        // encoding.
        QTest::newRow("encoded underscore") << "refresh%5Ftoken=abc&expand=True" << "refresh%5Ftoken=***&expand=True";
        // The name alone decides. Here it is event[title], so the words Secret and token in the
        // value do not cause masking.
        QTest::newRow("secret words in values stay") << "event%5Btitle%5D=Secret+Santa+token+run"
                                                     << "event%5Btitle%5D=Secret+Santa+token+run";
        // A secret name without "=" has no value to hide. The empty pair between the two
        // ampersands and the empty value of b must also come through unchanged.
        QTest::newRow("field without value") << "password&a=1&&b=" << "password&a=1&&b=";
        QTest::newRow("empty") << "" << "";
    }
    void redact_form_masks_secret_fields() {
        QFETCH(QString, form);
        QFETCH(QString, redacted);
        QCOMPARE(QString::fromStdString(redact_form(form.toStdString())), redacted);
    }

    void redact_url_masks_the_query_only() {
        // Masking covers the part between "?" and "#": password=1 is hidden, while password=3 in
        // the fragment stays.
        QCOMPARE(redact_url("http://h/oauth/token?password=1&a=2#password=3"),
                 std::string("http://h/oauth/token?password=***&a=2#password=3"));
        // The word token is part of the path here and there is no query, so the address comes back
        // as it was.
        QCOMPARE(redact_url("http://h/api/v1/token/5"), std::string("http://h/api/v1/token/5"));
    }

    void loggable_text_masks_keys_and_free_text() {
        // The entries cover different routes to a secret: a telling key, at the top level or
        // nested as api_key is, a Bearer token inside a sentence, and a form-like text stored
        // under a harmless key.
        const Json data = {{"password", "pw-1"},
                           {"errors", Json::array({Json{{"message", "Bearer abc.def rejected"}}})},
                           {"user", Json{{"api_key", "k-2"}, {"name", "Kit"}}},
                           {"note", "token=xyz&expand=True"}};
        // The expected text keeps the keys in the order they were written above, password before
        // errors, so the comparison also relies on Json preserving insertion order.
        QCOMPARE(loggable_text(data),
                 std::string(R"({"password":"***","errors":[{"message":"Bearer *** rejected"}],)"
                             R"("user":{"api_key":"***","name":"Kit"},"note":"token=***&expand=True"})"));
        // A bare text is returned without the quotes that JSON would put around it.
        QCOMPARE(loggable_text(Json("plain answer")), std::string("plain answer"));
    }

    void loggable_request_of_a_login() {
        Recorder rec;
        // The description is the subject, but making the request also sends it. Its callbacks
        // point into the local recorder, which is why the test still waits for the answer at the
        // end.
        const RequestPtr request = make_login_post(dev::DEMO_EMAIL, "pw secret!", rec.callbacks<VelmorToken>());
        const Json shown = loggable_request(*request);
        QCOMPARE(shown["method"], Json("POST"));
        QCOMPARE(shown["url"], Json(url("/oauth/token")));
        QCOMPARE(shown["body"], Json("grant_type=password&username=demo%40velmor.test&password=***"));
        QCOMPARE(shown["headers"]["Authorization"], Json("***"));
        // The application secret travels in the Authorization header, so the whole description is
        // searched and not just the header field compared above.
        QVERIFY(to_compact_json(shown).find("app-secret") == std::string::npos);
        WAIT_FOR_ONE_FINAL(rec);
    }

    // --- the account request ---------------------------------------------------------------

    void account_request_on_the_wire_data() {
        QTest::addColumn<bool>("expand");
        // A QVariant because quiet has three states: not set, true and false. An invalid variant
        // stands for "not set".
        QTest::addColumn<QVariant>("quiet");
        QTest::addColumn<QString>("query");
        // expand is written even when it is false, whereas an unset quiet is left out of the
        // query.
        QTest::newRow("defaults send expand=False") << false << QVariant() << "expand=False";
        QTest::newRow("expand and quiet") << true << QVariant(true) << "expand=True&quiet=True";
        // An explicit false is sent as quiet=False, which is not the same request as leaving it
        // out.
        QTest::newRow("quiet false") << false << QVariant(false) << "expand=False&quiet=False";
    }
    void account_request_on_the_wire() {
        QFETCH(bool, expand);
        QFETCH(QVariant, quiet);
        QFETCH(QString, query);
        Recorder rec;
        std::optional<VelmorAccount> account;
        // Turns the invalid variant into nullopt. A plain toBool() would make it false and send
        // quiet=False in the first row too.
        const AccountGetOptions options{expand, quiet.isValid() ? std::optional<bool>(quiet.toBool()) : std::nullopt};
        const RequestPtr request = make_account_get(token_, options, rec.callbacks(&account));
        QCOMPARE(request->method(), std::string("GET"));
        // The address is compared on the request object first and then on what the service
        // received, which separates a badly built request from one altered on its way.
        QCOMPARE(request->url(), url("/api/v1/account?" + query.toStdString()));
        WAIT_FOR_ONE_FINAL(rec);
        QVERIFY(account);
        QCOMPARE(account->username.value_or(""), std::string(dev::DEMO_USERNAME));
        QCOMPARE(account->user_uri.value_or(""), url("/api/v1/users/1"));
        const Json sent = service().received().back();
        QCOMPARE(sent["query"], Json(query.toStdString()));
        QCOMPARE(sent["headers"]["Authorization"], Json("Bearer " + token_->token_text()));
    }

    void account_answer_without_an_account_is_failure_none() {
        // The HTTP status is 200, yet there is no account to deliver. The result is a failure of
        // type "None", distinct from "failure" and "error", and it carries the whole answer so the
        // caller can still read the message.
        const Json answer = {{"account", nullptr}, {"message", "no account"}};
        service().force_error(QStringLiteral("/api/v1/account"), 200, answer);
        Recorder rec;
        make_account_get(token_, {}, rec.callbacks<VelmorAccount>());
        WAIT_FOR_ONE_FINAL(rec);
        QCOMPARE(rec.failure_types, std::vector<std::string>{"None"});
        QCOMPARE(rec.failure_result, answer);
    }

    // --- the login request -----------------------------------------------------------------

    void service_base_with_a_trailing_slash() {
        // The registered base ends in two slashes and the login path begins with one. All surplus
        // slashes have to go for the address to equal the one built from the plain base.
        register_velmor_application("app-id", "app-secret", base() + "//", BACKEND_REST);
        Recorder rec;
        std::optional<VelmorToken> token;
        const RequestPtr request = make_login_post(dev::DEMO_EMAIL, dev::DEMO_PASSWORD, rec.callbacks(&token));
        QCOMPARE(request->url(), url("/oauth/token"));
        WAIT_FOR_ONE_FINAL(rec);
        QVERIFY(token);
    }

    void login_request_on_the_wire() {
        Recorder rec;
        std::optional<VelmorToken> token;
        const RequestPtr request =
            make_login_post(dev::DEMO_EMAIL, dev::DEMO_PASSWORD, rec.callbacks(&token));
        QCOMPARE(request->method(), std::string("POST"));
        QCOMPARE(request->url(), url("/oauth/token"));
        // The exact text fixes the order of the fields and their encoding, with @ sent as %40.
        QCOMPARE(request->body().toStdString(),
                 std::string("grant_type=password&username=demo%40velmor.test&password=demo-lap-2024"));
        WAIT_FOR_ONE_FINAL(rec);
        QVERIFY(token);
        QCOMPARE(token->token, service().valid_token().toStdString());
        QCOMPARE(token->token_type, std::string("Bearer"));
        // The creation time is the service's created_at, not the local clock at the moment the
        // answer arrives.
        QCOMPARE(token->created, request->result()["created_at"].get<long long>());
        const Json sent = service().received().back();
        QCOMPARE(sent["headers"]["Authorization"], Json("Basic app-id:app-secret"));
        QCOMPARE(sent["headers"]["Content-Type"], Json("application/x-www-form-urlencoded"));
        QCOMPARE(sent["headers"]["Accept"], Json("application/json"));
    }

    // The type tells where a login broke down: "failure" when the service answered but gave no
    // usable token, "error" when no answer came back.
    void login_failures_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("type");
        QTest::newRow("wrong password") << "wrong password" << "failure";
        // This answer has status 200, so the type cannot be read from the HTTP status alone.
        QTest::newRow("answer without a token") << "no token" << "failure";
        QTest::newRow("no service") << "refused" << "error";
    }
    void login_failures() {
        QFETCH(QString, situation);
        QFETCH(QString, type);
        std::string password = dev::DEMO_PASSWORD;
        if (situation == "wrong password") password = "not-it";
        // The other token fields are present, which leaves the missing access token as the reason
        // for the failure.
        if (situation == "no token")
            service().force_error(QStringLiteral("/oauth/token"), 200, Json{{"token_type", "Bearer"}, {"created_at", 1}});
        // Nothing listens on this port, so the connection is refused at once instead of running
        // into a time-out. It is registered before the login is made, since the login takes its
        // address from the registration.
        if (situation == "refused")
            register_velmor_application("app-id", "app-secret", format("http://127.0.0.1:{}", testing::closed_port()),
                                        BACKEND_REST);
        Recorder rec;
        make_login_post(dev::DEMO_EMAIL, password, rec.callbacks<VelmorToken>());
        WAIT_FOR_ONE_FINAL(rec);
        // Comparing the whole list checks the type and also that there was exactly one failure
        // callback.
        QCOMPARE(rec.failure_types, std::vector<std::string>{type.toStdString()});
        if (situation == "wrong password") {
            // The answer carries both a short code under "error" and a readable message under
            // "errors". The text for the user comes from the latter.
            QCOMPARE(rec.failure_result["error"], Json("invalid_grant"));
            QCOMPARE(VelmorAPI::extract_api_error(rec.failure_result), std::string("Invalid e-mail address or password."));
        }
        if (situation == "refused") QCOMPARE(VelmorAPI::extract_api_error(rec.failure_result), std::string("Connection Refused"));
    }

    // --- the facade ------------------------------------------------------------------------

    void facade_shares_one_token_holder() {
        VelmorAPI api(token_);
        // Raw pointers are compared because identity matters here: holders with equal tokens would
        // pass a comparison by value but would drift apart at the first change.
        const std::vector<TokenHolder*> held = {
            api.account.token.get(),   api.events.token.get(),    api.devices.token.get(),
            api.friendships.token.get(), api.users.token.get(),   api.eventdevices.token.get(),
            api.laps.token.get(),      api.alertmessages.token.get(), api.presets.token.get(),
            api.ratings.token.get(),   api.logfiles.token.get()};
        for (TokenHolder* h : held) QCOMPARE(h, token_.get());
        QVERIFY(!api.velmor_account);
        QVERIFY(!api.velmor_user);
        // Queued work runs first, so a request the constructor had merely scheduled would show up
        // in the list checked next.
        settle_queued();
        QVERIFY(service().received().empty());  // construction sends nothing

        // A token changed in place reaches the next request of every sub-interface.
        const VelmorToken good = token_->get();
        token_->update([](VelmorToken& t) { t.token = "expired"; });
        Recorder refused;
        api.devices.list({}, refused.callbacks<VelmorPagedResponse<VelmorDevice>>());
        WAIT_FOR_ONE_FINAL(refused);
        QCOMPARE(refused.failure_types, std::vector<std::string>{"failure"});
        // The token is restored through the test's own holder and a different sub-interface then
        // succeeds, so neither interface can be working from a copy made at construction.
        token_->set(good);
        Recorder accepted;
        api.events.get(url("/api/v1/events/1"), {}, accepted.callbacks<VelmorEvent>());
        WAIT_FOR_ONE_FINAL(accepted);
        QCOMPARE(accepted.successes, 1);
    }

    void facade_operations_forward_their_arguments_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("request");
        // The call sets expand itself, because the account request defaults to False. The events
        // and device rows leave expand out in places and still expect True, so the defaults differ
        // between operations.
        QTest::newRow("account.get") << "account.get" << "GET /api/v1/account?expand=True";
        QTest::newRow("events.list") << "events.list" << "GET /api/v1/events?expand=True&per_page=2&title=Trophy";
        // The rows that write compare the method and the path; the body is not part of the
        // expected text.
        QTest::newRow("events.create") << "events.create" << "POST /api/v1/events";
        QTest::newRow("events.update") << "events.update" << "PUT /api/v1/events/7";
        QTest::newRow("events.delete_") << "events.delete_" << "DELETE /api/v1/events/7";
        QTest::newRow("devices.list") << "devices.list" << "GET /api/v1/devices?expand=False&start=1";
        QTest::newRow("devices.get") << "devices.get" << "GET /api/v1/devices/1?expand=True&quiet=True";
        // The event number given in the options becomes part of the path, not a query parameter.
        QTest::newRow("eventdevices.list") << "eventdevices.list" << "GET /api/v1/events/4/devices?expand=True";
        QTest::newRow("eventdevices.create") << "eventdevices.create" << "POST /api/v1/events/7/devices";
    }
    void facade_operations_forward_their_arguments() {
        QFETCH(QString, operation);
        QFETCH(QString, request);
        VelmorAPI api(token_);
        // Successes and failures are counted alike. What matters is the request that went out, so
        // the service may refuse an operation on event 7 and the row still holds.
        int finals = 0;
        auto fail = [&](const std::string&, const Json&, RequestData&) { ++finals; };
        // Accepts any arguments, which lets one callback serve operations with different result
        // types.
        auto count = [&](const auto&...) { ++finals; };
        // One of these conditions matches per row. A name that matches none sends nothing, and the
        // wait below then runs out with finals still at 0.
        if (operation == "account.get") api.account.get({.expand = true}, {count, fail});
        if (operation == "events.list") api.events.list({.per_page = 2, .title = "Trophy"}, {count, fail});
        if (operation == "events.create")
            api.events.create("Day", "2030-01-01T09:00:00Z", "2030-01-01T10:00:00Z", {}, {count, fail});
        if (operation == "events.update") api.events.update(url("/api/v1/events/7"), {.title = "T"}, {count, fail});
        if (operation == "events.delete_") api.events.delete_(url("/api/v1/events/7"), {count, fail});
        if (operation == "devices.list") api.devices.list({.start = 1, .expand = false}, {count, fail});
        if (operation == "devices.get") api.devices.get(url("/api/v1/devices/1"), {.quiet = true}, {count, fail});
        if (operation == "eventdevices.list") api.eventdevices.list({.event_id = 4}, {count, fail});
        if (operation == "eventdevices.create") api.eventdevices.create(7, 2, {}, {count, fail});
        QTRY_COMPARE_WITH_TIMEOUT(finals, 1, velmor::testing::wait_ms(15000));
        // The comparison is with a list of one entry, so an extra request would fail the row as
        // well as a wrong one.
        QCOMPARE(paths_received(), Json::array({request.toStdString()}));
    }

    // --- init_connection -------------------------------------------------------------------

    void init_connection_loads_account_then_user() {
        VelmorAPI api(token_);
        int successes = 0;
        std::optional<VelmorAccount> account;
        std::optional<VelmorUser> user;
        Recorder failures;
        // The account is loaded first because it holds the address of the user. Success is
        // reported once, with both records, after the second answer.
        api.init_connection(
            [&](const VelmorAccount& a, const VelmorUser& u) {
                ++successes;
                account = a;
                user = u;
            },
            failures.failure());
        // Waits for either outcome, so a failure ends the wait at once instead of using up the
        // time. The queue is then drained to let a surplus callback arrive before the counts are
        // compared.
        QTRY_VERIFY_WITH_TIMEOUT(successes + failures.finals() >= 1, velmor::testing::wait_ms(15000));
        settle_queued();
        QCOMPARE(successes, 1);
        QCOMPARE(failures.finals(), 0);
        QCOMPARE(user->username.value_or(""), std::string(dev::DEMO_USERNAME));
        QCOMPARE(user->uri, account->user_uri);
        // The facade keeps both records in addition to passing them to the callback.
        QVERIFY(api.velmor_account && api.velmor_user);
        QCOMPARE(api.velmor_user->uri.value_or(""), url("/api/v1/users/1"));
        // The order of this list is part of the check: account, then user, each with expand=False.
        QCOMPARE(paths_received(), Json::array({"GET /api/v1/account?expand=False", "GET /api/v1/users/1?expand=False"}));
    }

    void init_connection_failures_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("type");
        // account_loaded and requests show how far the sequence got. A failed user request, for
        // instance, leaves the account in place after 2 requests.
        QTest::addColumn<bool>("account_loaded");
        QTest::addColumn<int>("requests");
        QTest::newRow("account answer without an account") << "no account" << "None" << false << 1;
        QTest::newRow("account refused by the service") << "account 401" << "failure" << false << 1;
        // The count is 0 because the request goes to the closed port and the devservice sees none
        // of it.
        QTest::newRow("no service") << "refused" << "error" << false << 0;
        QTest::newRow("user request fails") << "user 404" << "failure" << true << 2;
        // With no address to ask, the sequence stops after the account: 1 request, and the error
        // is produced locally.
        QTest::newRow("account without a user address") << "no user uri" << "error" << true << 1;
        // The same service under another name is another origin: the token does not go there.
        QTest::newRow("user address on another origin") << "user elsewhere" << "error" << true << 1;
    }
    void init_connection_failures() {
        QFETCH(QString, situation);
        QFETCH(QString, type);
        QFETCH(bool, account_loaded);
        QFETCH(int, requests);
        auto& dev = service();
        if (situation == "no account") dev.force_error("/api/v1/account", 200, Json{{"account", nullptr}});
        if (situation == "account 401")
            dev.force_error("/api/v1/account", 401, Json{{"errors", Json::array({Json{{"message", "Not authenticated"}}})}});
        if (situation == "refused")
            register_velmor_application("app-id", "app-secret", format("http://127.0.0.1:{}", testing::closed_port()),
                                        BACKEND_REST);
        // The forced path ends at the slash and so covers the request for users/1, while the
        // account request before it is answered normally.
        if (situation == "user 404") dev.force_error("/api/v1/users/", 404, Json{{"errors", Json::array({"Not found"})}});
        if (situation == "no user uri") dev.force_error("/api/v1/account", 200, account_answer(base(), "user_uri", nullptr));
        // The port is taken from the real base, so this address would reach the same devservice if
        // it were used. The expected count of 1 is therefore proof that the second request was
        // held back.
        if (situation == "user elsewhere")
            dev.force_error("/api/v1/account", 200,
                            account_answer(base(), "user_uri",
                                           format("http://localhost:{}/api/v1/users/1", QUrl(QString::fromStdString(base())).port())));

        VelmorAPI api(token_);
        int successes = 0;
        Recorder failures;
        api.init_connection([&](const VelmorAccount&, const VelmorUser&) { ++successes; }, failures.failure());
        QTRY_VERIFY_WITH_TIMEOUT(successes + failures.finals() >= 1, velmor::testing::wait_ms(15000));
        settle_queued();
        QCOMPARE(successes, 0);
        QCOMPARE(failures.failure_types, std::vector<std::string>{type.toStdString()});
        // The callback has to arrive on the GUI thread even when the failure comes from the
        // network or is decided before sending.
        QVERIFY(failures.on_gui_thread);
        // An account that did arrive stays stored when the user request fails, so a caller cannot
        // take its presence as a sign that the connection is complete.
        QCOMPARE(api.velmor_account.has_value(), account_loaded);
        QVERIFY(!api.velmor_user);
        QCOMPARE(int(dev.received().size()), requests);
        // This and the next kind both belong to type "error"; the kind tells a missing address
        // from one on a foreign origin.
        if (situation == "no user uri") QCOMPARE(failures.failure_result["kind"], Json("not_sent"));
        if (situation == "user elsewhere") QCOMPARE(failures.failure_result["kind"], Json("foreign_origin"));
        if (situation == "refused")
            QCOMPARE(VelmorAPI::extract_api_error(failures.failure_result), std::string("Connection Refused"));
    }

    void init_connection_raises_errors_of_preparing() {
        // Without a registration the first request cannot be built. That surfaces as an exception
        // out of init_connection() itself, and the failure callback stays silent, so callers have
        // to handle both ways.
        unregister_velmor_application();
        VelmorAPI api(token_);
        Recorder failures;
        QVERIFY_THROWS_EXCEPTION(VelmorApplicationNotRegistered, api.init_connection({}, failures.failure()));
        settle_queued();
        QCOMPARE(failures.finals(), 0);
    }

    // --- extract_api_error -----------------------------------------------------------------

    void extract_api_error_data() {
        QTest::addColumn<QString>("results");
        QTest::addColumn<QString>("text");
        QTest::newRow("refused connection")
            << R"({"error": "Connection refused", "code": 1, "kind": "connection_refused"})" << "Connection Refused";
        // The result has an "error" text, but it is not shown: a refused connection gets its own
        // wording and a time-out falls back to the general one.
        QTest::newRow("time-out") << R"({"error": "Request timed out after 300 ms", "code": 5, "kind": "timeout"})"
                                  << "Unknown error";
        QTest::newRow("empty object") << "{}" << "Unknown error";
        // In an object of errors the key becomes the prefix of its message.
        QTest::newRow("key to a list of one") << R"({"errors": {"title": ["can't be blank"]}})" << "title: can't be blank";
        // Just the first text of a list is used, so "is too short" is dropped. A plain text such
        // as the one under base is accepted too, and the entries are joined with "; " in the order
        // received.
        QTest::newRow("entries in the service's order")
            << R"({"errors": {"title": ["can't be blank", "is too short"], "end_time": ["must be after the start time"], "base": "Event is locked"}})"
            << "title: can't be blank; end_time: must be after the start time; base: Event is locked";
        // When the first list entry is an object, its message is taken.
        QTest::newRow("key to a list of objects") << R"({"errors": {"device_id": [{"message": "does not exist"}]}})"
                                                  << "device_id: does not exist";
        // There is no first entry to take, so the empty list itself is written out as [].
        QTest::newRow("key to an empty list") << R"({"errors": {"links": []}})" << "links: []";
        // In a list of objects the field plays the part of the prefix.
        QTest::newRow("list of field and message")
            << R"({"errors": [{"field": "title", "message": "is required"}, {"field": "venue", "message": "unknown"}]})"
            << "title: is required; venue: unknown";
        // Entries need not be objects: a text is used as it is and the number 42 is written as
        // text.
        QTest::newRow("list of texts and numbers") << R"({"errors": ["plain text", 42]})" << "plain text; 42";
        // The list may also stand at the top level without an "errors" key. Lacking a message, the
        // entry is described by its code.
        QTest::newRow("message falls back to code") << R"([{"code": "RATE_LIMITED"}])" << "RATE_LIMITED";
        // Empty texts count as missing: the empty field gives no "field: " prefix and the empty
        // message gives way to the code E1.
        QTest::newRow("empty message, code and field")
            << R"([{"field": "", "message": "", "code": "E1"}])" << "E1";
        // The empty entry is removed before joining, otherwise the text would begin with "; ".
        QTest::newRow("empty parts are dropped") << R"({"errors": ["", "kept"]})" << "kept";
        // "errors" has to be a list or an object; a plain text under that key is ignored.
        QTest::newRow("errors as text gives nothing") << R"({"errors": "just text"})" << "Unknown error";
        QTest::newRow("service login refusal")
            << R"({"error": "invalid_grant", "error_description": "Invalid", "errors": [{"message": "Invalid e-mail address or password."}]})"
            << "Invalid e-mail address or password.";
        // The whole result is a JSON string, the form in which an unparsable body arrives, and it
        // is shown unchanged.
        QTest::newRow("answer body that was not JSON") << R"("<html>Bad Gateway</html>")" << "<html>Bad Gateway</html>";
        QTest::newRow("empty body") << R"("")" << "Unknown error";
        // A number, like the null in the next row, has neither entries nor text and ends in the
        // general wording.
        QTest::newRow("number") << "42" << "Unknown error";
        QTest::newRow("null") << "null" << "Unknown error";
    }
    void extract_api_error() {
        QFETCH(QString, results);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(VelmorAPI::extract_api_error(parse_json(results.toStdString()))), text);
    }

    // --- nothing secret reaches the logger -------------------------------------------------

    void no_password_or_token_is_handed_to_the_logger() {
        const std::string token = token_->token_text();
        // Capturing starts before the first request, so that lines logged while requests are being
        // built are examined too.
        LogCapture capture;
        {
            // A refused login, a login whose answer cannot be read, and a login to no service.
            Recorder wrong, unreadable, refused;
            make_login_post(dev::DEMO_EMAIL, "hunter2-secret", wrong.callbacks<VelmorToken>());
            WAIT_FOR_ONE_FINAL(wrong);
            // A number where the token text belongs makes the answer unreadable, and the added
            // password checks that an echoed secret stays out of the log even when the answer is
            // reported.
            service().force_error("/oauth/token", 200, Json{{"access_token", 5}, {"password", "echoed-pw"}});
            make_login_post(dev::DEMO_EMAIL, "hunter2-secret", unreadable.callbacks<VelmorToken>());
            WAIT_FOR_ONE_FINAL(unreadable);
            QCOMPARE(unreadable.failure_types, std::vector<std::string>{"failure"});
        }
        {
            // Failures of init_connection whose results carry secrets.
            service().force_error("/api/v1/account", 401,
                                        Json{{"errors", Json::array({"Bearer " + token + " is not valid"})},
                                             {"access_token", "leaked-token-1"}});
            VelmorAPI api(token_);
            Recorder failures;
            api.init_connection({}, failures.failure());
            WAIT_FOR_ONE_FINAL(failures);
            // This second run has to get past the account to reach the user request, so the 401
            // forced above must have been used up by the first run.
            service().force_error("/api/v1/users/", 404, Json{{"refresh_token", "leaked-token-2"}});
            Recorder user_failures;
            api.init_connection({}, user_failures.failure());
            WAIT_FOR_ONE_FINAL(user_failures);
        }
        {
            Recorder refused;
            // Comes last because the registration points at a closed port from here on, and the
            // logins and connections above need the real service.
            register_velmor_application("app-id", "app-secret", format("http://127.0.0.1:{}", testing::closed_port()),
                                        BACKEND_REST);
            make_login_post(dev::DEMO_EMAIL, "hunter2-secret", refused.callbacks<VelmorToken>());
            WAIT_FOR_ONE_FINAL(refused);
        }
        const QStringList lines = LogCapture::captured();
        const QString all = lines.join(QLatin1Char('\n'));
        // These lines must be present. Without them the searches for secrets below would also
        // succeed on an empty log.
        QVERIFY2(all.contains(QLatin1String("VelmorAPI: Failed to load account: failure: ")), qPrintable(all));
        QVERIFY2(all.contains(QLatin1String("VelmorAPI: Failed to load user: failure: ")), qPrintable(all));
        QVERIFY2(all.contains(QLatin1String("oauth/token")), qPrintable(all));
        // Each text entered by a different route: the typed password, an echoed answer, the two
        // leaked tokens from failed requests and the application's own secret.
        for (const char* secret : {"hunter2-secret", "echoed-pw", "leaked-token-1", "leaked-token-2", "app-secret"})
            QVERIFY2(!all.contains(QLatin1String(secret)), secret);
        // The live token is known only at run time, so it is checked separately from the fixed
        // texts.
        QVERIFY2(!all.contains(QString::fromStdString(token)), qPrintable(all));
    }
};

VELMOR_TEST_GUILESS_MAIN(TestApi)
#include "tst_api.moc"
