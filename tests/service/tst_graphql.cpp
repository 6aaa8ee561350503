// The GraphQL form of the service client against the devservice's GraphQL endpoint: the token
// refresh (window, refusals, time-out, two threads at once), the login road (login, account and
// user through the route table, with and without attestation), the callback contract of a
// GraphQL request (exactly one final callback of the REST kinds), the blocking path, the route
// table's normalisation and the login, account and user mappers.
#include "core/errors.h"
#include "core/text.h"
#include "core/utils.h"
#include "service/api/api.h"
#include "service/api/registration.h"
#include "service/api/requests_account.h"
#include "service/api/requests_members.h"
#include "service/graphql/compat_mappers.h"
#include "service/graphql/compat_operations.h"
#include "service/graphql/compat_route.h"
#include "service/graphql/graphql_client.h"
#include "service/graphql/graphql_compat_request.h"
#include "service/graphql/native_auth.h"
#include "devservice/graphql_api.h"
#include "service/net/blocking_http.h"
#include "support/net.h"
#include "support/request_recorder.h"
#include "support/service/service_test.h"
#include "support/testkit.h"

#include <QRegularExpression>
#include <atomic>
#include <thread>
#include "support/test_main.h"

using namespace velmor;

namespace {

using Recorder = velmor::testing::RequestRecorder;
using velmor::testing::ScopedEnv;
// Fixed time in epoch seconds that init() installs as the client's clock. Expected times are exact
// sums on it, for example 1800000000 + 14400 = 1800014400 for the expiry of a fresh token.
constexpr long long kNow = 1800000000;

// The operation names of the GraphQL requests the devservice received, oldest first.
QStringList operations_of(const Json& received) {
    // Static, so the pattern is compiled once. It takes the word after the leading keyword:
    // "mutation TokenAuth(...)" gives "TokenAuth", while an anonymous document gives an empty
    // string.
    static const QRegularExpression name(QStringLiteral("^\\s*(?:query|mutation)\\s+(\\w+)"));
    QStringList out;
    for (const Json& r : received) {
        // Requests to other paths are skipped, so an expected list states exactly which GraphQL
        // operations went out and in which order.
        if (r["path"] != "/graphql/") continue;
        try {
            const Json body = parse_json(r["body"].get<std::string>());
            out << name.match(QString::fromStdString(body["query"].get<std::string>())).captured(1);
        } catch (const std::exception&) {
            // A body that is not JSON still gets an entry, so the length of the list stays the
            // number of GraphQL requests.
            out << QStringLiteral("<multipart>");
        }
    }
    return out;
}

}  // namespace

// The slots share one running service, started in initTestCase(). What a test changes on it or in
// the client (clock, time-out, token lifetime, delay, attestation secret) is global state, so
// init() and cleanup() set it again around each test row. A new setting of that kind needs its
// reset in cleanup().
class TestGraphql : public QObject, public velmor::testing::ServiceTest {
    Q_OBJECT

    void register_graphql() {
        // The REST base address and the GraphQL endpoint are separate arguments. BACKEND_GRAPHQL
        // is what sends the ordinary request functions, such as make_account_get(), to the second
        // one.
        register_velmor_application("app-id", "app-secret", base(), BACKEND_GRAPHQL, url("/graphql/"));
    }

    // A login of the GraphQL form: its access and refresh token, as the service issued them.
    VelmorToken graphql_login() {
        // Logs in with the blocking client rather than with make_login_post(), so the refresh
        // tests do not depend on the login road. The null turnstileToken carries no attestation,
        // so this works only while the service has no attestation secret.
        const Json data = execute_sync(compat_ops::TOKEN_AUTH,
                                       Json{{"email", dev::DEMO_EMAIL}, {"password", dev::DEMO_PASSWORD}, {"turnstileToken", nullptr}});
        VelmorToken token;
        token.token = data["tokenAuth"]["token"]["token"].get<std::string>();
        token.refresh_token = data["tokenAuth"]["refreshToken"]["token"].get<std::string>();
        token.token_type = "Bearer";
        // The creation time lies before kNow, so a refresh, which sets it to kNow, shows as a
        // change. expires_at stays unset: a test that wants a refresh sets it, and without it the
        // header builder leaves the token alone.
        token.created = kNow - 14000;
        return token;
    }

private slots:
    void initTestCase() { start_service(); }
    // Qt Test runs this before each data row as well as before each plain test function, so a row
    // does not see the registration or clock left by the row before it.
    void init() {
        prepare_service("app-id", "app-secret");
        register_graphql();
        // Tests that need the real time, such as login_attestation(), take this clock out again
        // for themselves.
        set_graphql_epoch_clock([] { return kNow; });
    }
    // Qt Test calls this even when a test function left early on a failed check. That is why the
    // resets stand here and not at the end of the tests that change the values.
    void cleanup() {
        set_graphql_epoch_clock(nullptr);
        // Undoes the 150 ms time-out of the refresh_failures() time-out row, which would otherwise
        // make later, unrelated requests fail.
        set_graphql_timeout_ms(10000);
        service().set_attestation_secret(QString());
        // 14400 s is the lifetime the other tests count on. every_failure_ends_in_one_callback()
        // sets it to -1 for its expired token.
        service().set_graphql_token_lifetime(14400);
        service().set_delay_ms(0);
    }
    void cleanupTestCase() { stop_service(); }

    // --- token refresh ----------------------------------------------------------------------

    void refresh_window_data() {
        QTest::addColumn<bool>("with_refresh_token");
        QTest::addColumn<qlonglong>("expires_in");  // seconds from now; 0: no expiry
        QTest::addColumn<bool>("refreshed");
        // The first two rows pin the edge of the window. A token with 60 s left is already
        // refreshed, one with 61 s left is not, so the comparison includes the 60.
        QTest::newRow("61 s ahead: not due") << true << 61LL << false;
        QTest::newRow("60 s ahead: due") << true << 60LL << true;
        QTest::newRow("expired long ago") << true << -86400LL << true;
        // Without a refresh token nothing can be renewed. The expired access token stays as it is,
        // no request goes out and no error is raised.
        QTest::newRow("no refresh token") << false << -86400LL << false;
        QTest::newRow("no expiry") << true << 0LL << false;
    }
    // Puts a token with the row's expiry into a holder, builds the headers once and then judges
    // the refresh from two sides: the operations the service received and the token the holder has
    // afterwards.
    void refresh_window() {
        QFETCH(bool, with_refresh_token);
        QFETCH(qlonglong, expires_in);
        QFETCH(bool, refreshed);
        VelmorToken token = graphql_login();
        if (!with_refresh_token) token.refresh_token.reset();
        // The row value 0 stands for an empty optional, not for an expiry at this moment. A row
        // for "expires now" would need another marker.
        token.expires_at = expires_in == 0 ? std::optional<long long>() : std::optional<long long>(kNow + expires_in);
        auto holder = TokenHolder::make(token);
        // Drops the request of graphql_login(), otherwise "TokenAuth" would stand in front of the
        // expected operations.
        service().clear_received();

        get_json_header_token(*holder);  // the header builder runs the refresh

        const VelmorToken after = holder->get();
        QCOMPARE(operations_of(service().received()), refreshed ? QStringList{"RefreshToken"} : QStringList{});
        if (!refreshed) {
            // Compares the whole token, so a change to any compared member counts as a failure,
            // not just a new access token.
            QCOMPARE(after, token);
            return;
        }
        QVERIFY(after.token != token.token);
        QCOMPARE(after.created, kNow);
        // The expiry is counted from the client's clock at the time of the refresh, not from the
        // old expiry: kNow + 14400, whatever expires_in was.
        QCOMPARE(after.expires_at, std::optional<long long>(kNow + 14400));
        QCOMPARE(after.refresh_token, token.refresh_token);  // the service kept it valid
        // The refresh went out with the old token and the refresh token.
        const Json sent = parse_json(last_received()["body"].get<std::string>());
        // The whole variables object is compared, so an additional variable in the refresh request
        // would fail here.
        QCOMPARE(sent["variables"], (Json{{"refreshToken", *token.refresh_token}}));
        // The header holds the bare access token, without "Bearer " in front, although token_type
        // is "Bearer".
        QCOMPARE(last_received()["headers"]["Authorization"].get<std::string>(), token.token);
        // The new token is accepted.
        const Json data = execute_sync(compat_ops::USER_ME, nullptr, after.token);
        QCOMPARE(data["userMe"]["slug"], Json(dev::DEMO_USERNAME));
    }

    // A service that rotates refresh tokens names the new one in its answer: that one is kept.
    void refresh_answer_with_a_new_refresh_token_replaces_the_stored_one() {
        VelmorToken token = graphql_login();
        // 10 s left is inside the 60 s window, so the refresh is due although the token has not
        // expired yet.
        token.expires_at = kNow + 10;
        // The forced answer names no lifetime. The expiry checked below, kNow + 14400, therefore
        // comes from the client's own calculation.
        service().force_error("/graphql", 200,
                              Json{{"data", Json{{"refreshToken", Json{{"success", true},
                                                                       {"token", Json{{"token", "rotated-access"}}},
                                                                       {"refreshToken", Json{{"token", "rotated-refresh"}}}}}}}});
        auto holder = TokenHolder::make(token);
        get_json_header_token(*holder);
        const VelmorToken after = holder->get();
        QCOMPARE(after.token, std::string("rotated-access"));
        QCOMPARE(after.refresh_token, std::optional<std::string>("rotated-refresh"));
        QCOMPARE(after.expires_at, std::optional<long long>(kNow + 14400));
    }

    // The second column is a part of the exception text, not the whole of it. "Something broke;
    // Second entry" shows that several messages are joined with "; ", and the last row shows the
    // fixed text used when the answer gives no message.
    void refresh_failures_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("words");  // the error text holds them
        QTest::newRow("refused by the service") << "unknown refresh token" << "Invalid token";
        QTest::newRow("refused with an HTTP body") << "401 with a body" << "Refresh token revoked";
        QTest::newRow("answer errors") << "answer errors" << "Something broke; Second entry";
        QTest::newRow("time-out") << "time-out" << "timeout";
        QTest::newRow("success false without errors") << "success false" << "Token refresh failed";
    }
    // Makes a due refresh fail in the way the row names. In each case the header builder has to
    // pass on a GraphQLClientError, and the holder has to keep the old token.
    void refresh_failures() {
        QFETCH(QString, situation);
        QFETCH(QString, words);
        // The login comes first on purpose. The forced answers, the short time-out and the delay
        // below are set after it, so they meet the refresh and not the login.
        VelmorToken token = graphql_login();
        token.expires_at = kNow + 10;
        // The access token stays a valid one; only the refresh token is unknown to the service, so
        // the refusal concerns the refresh token.
        if (situation == "unknown refresh token") token.refresh_token = "not-issued";
        if (situation == "401 with a body")
            service().force_error("/graphql", 401, Json{{"errors", Json::array({Json{{"message", "Refresh token revoked"}}})}});
        if (situation == "answer errors")
            service().force_error("/graphql", 200,
                                  Json{{"errors", Json::array({Json{{"message", "Something broke"}}, Json{{"message", "Second entry"}}})},
                                       {"data", nullptr}});
        if (situation == "success false")
            service().force_error("/graphql", 200,
                                  Json{{"data", Json{{"refreshToken", Json{{"success", false}, {"errors", Json::array()}}}}}});
        if (situation == "time-out") {
            // The service answers after 3000 ms and the client gives up after 150 ms, so the
            // outcome does not hang on the speed of the machine.
            set_graphql_timeout_ms(150);
            service().set_delay_ms(3000);
        }
        auto holder = TokenHolder::make(token);
        try {
            get_json_header_token(*holder);
            QFAIL("the refresh did not raise");
        } catch (const GraphQLClientError& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(words), e.what());
        }
        // A failed refresh must not leave half a change behind. The holder still has the old
        // access token, refresh token and expiry, so a later attempt starts from the same state.
        QCOMPARE(holder->get(), token);
    }

    // Both threads find the same expired token in the shared holder. One sends the refresh, and
    // the other has to wait for it and then see the new expiry instead of sending a second
    // request.
    void two_threads_refresh_once() {
        VelmorToken token = graphql_login();
        token.expires_at = kNow - 5;
        auto holder = TokenHolder::make(token);
        service().clear_received();
        // The answer is held back a little, so that the second thread asks while the first waits.
        service().set_delay_ms(300);
        // Atomic because both threads may count. The test macros are used only after both joins,
        // in the main thread.
        std::atomic<int> failures{0};
        auto refresh = [&] {
            try {
                // Exceptions are caught inside the thread, because one that leaves a std::thread
                // function ends the whole program through std::terminate.
                refresh_token_if_needed(*holder);
            } catch (const std::exception&) {
                ++failures;
            }
        };
        std::thread first(refresh);
        std::thread second(refresh);
        first.join();
        second.join();
        QCOMPARE(failures.load(), 0);
        // One entry proves that the second thread sent nothing. A check of the expiry before
        // waiting, not repeated afterwards, would give two entries here.
        QCOMPARE(operations_of(service().received()), QStringList{"RefreshToken"});
        QCOMPARE(holder->get().expires_at, std::optional<long long>(kNow + 14400));
    }

    // --- the blocking client ------------------------------------------------------------------

    void execute_sync_sends_what_was_given() {
        // A refused login is no exception on this level: execute_sync() returns the data with
        // "success": false and leaves the judgement to the caller. execute_compat_sync() is
        // stricter and raises when a member reports a failure.
        const Json data = execute_sync(compat_ops::TOKEN_AUTH, Json{{"email", dev::DEMO_EMAIL}, {"password", "wrong"}});
        QCOMPARE(data["tokenAuth"]["success"], Json(false));
        QVERIFY(!last_received()["headers"].contains("Authorization"));
        // No variables go as an empty object; an answer with "errors": [] is a success.
        service().force_error("/graphql", 200, Json{{"errors", Json::array()}, {"data", Json{{"x", 1}}}});
        QCOMPARE(execute_sync("query X { x }"), (Json{{"x", 1}}));
        QCOMPARE(parse_json(last_received()["body"].get<std::string>())["variables"], Json::object());
        // Without a registered application there is no endpoint to send to, which comes back as
        // GraphQLClientError too. The next init() registers the application again.
        unregister_velmor_application();
        QVERIFY_THROWS_EXCEPTION(GraphQLClientError, execute_sync("query X { x }"));
    }

    // --- the login road -----------------------------------------------------------------------

    void login_account_and_user_over_graphql() {
        std::optional<VelmorToken> token;
        Recorder login;
        // The recorder writes the received token into the optional it is given, so the optional
        // has to outlive the request. The macro below waits for the one final callback before the
        // token is read.
        make_login_post(dev::DEMO_EMAIL, dev::DEMO_PASSWORD, login.callbacks<VelmorToken>(&token));
        WAIT_FOR_ONE_FINAL(login);
        QCOMPARE(login.successes, 1);
        QVERIFY(!token->token.empty());
        QVERIFY(token->refresh_token && !token->refresh_token->empty());
        // The creation time is taken from the client's clock, so it equals kNow exactly, and the
        // expiry follows as kNow + 14400.
        QCOMPARE(token->created, kNow);
        QCOMPARE(token->expires_at, std::optional<long long>(kNow + 14400));
        QCOMPARE(last_received()["path"], Json("/graphql/"));

        VelmorAPI api(TokenHolder::make(*token));
        std::optional<VelmorAccount> account;
        std::optional<VelmorUser> user;
        Recorder failures;
        // The success callback gets account and user together, after both requests. It captures
        // local variables by reference, which holds because the wait below ends before they go out
        // of scope.
        api.init_connection([&](const VelmorAccount& a, const VelmorUser& u) { account = a, user = u; }, failures.failure());
        // Waits for either outcome, so a failed connection ends the wait at once. The check on
        // failures after it must come before account and user are dereferenced.
        QTRY_VERIFY_WITH_TIMEOUT(account.has_value() || failures.finals() > 0, velmor::testing::wait_ms(15000));
        QCOMPARE(failures.finals(), 0);
        QCOMPARE(account->user_uri, std::optional<std::string>("velmor://users/me"));
        QCOMPARE(account->username, std::optional<std::string>(dev::DEMO_USERNAME));
        QVERIFY(account->has_feature("private_events", true));
        QCOMPARE(user->username, std::optional<std::string>(dev::DEMO_USERNAME));
        QCOMPARE(user->name, std::optional<std::string>("Demo Driver"));
        QCOMPARE(user->events_uri, std::optional<std::string>("velmor://users/me/events"));
        // The order is part of the contract: first the login, then the account, then the user,
        // with no further GraphQL request between them.
        QCOMPARE(operations_of(service().received()), (QStringList{"TokenAuth", "AccountMe", "UserMe"}));
        // Requests carry the bare token.
        QCOMPARE(last_received()["headers"]["Authorization"].get<std::string>(), token->token);
    }

    // The service demands an attestation only when it has a secret itself. The padded row shows
    // that the client trims its secret: "  demo-secret\n" signs like "demo-secret".
    void login_attestation_data() {
        QTest::addColumn<QByteArray>("client_secret");
        QTest::addColumn<QString>("service_secret");
        QTest::addColumn<bool>("signed_in");
        QTest::newRow("no secret anywhere") << QByteArray() << QString() << true;
        QTest::newRow("same secret, padded") << QByteArray("  demo-secret\n") << QStringLiteral("demo-secret") << true;
        QTest::newRow("client without secret") << QByteArray() << QStringLiteral("demo-secret") << false;
        QTest::newRow("another secret") << QByteArray("other") << QStringLiteral("demo-secret") << false;
    }
    // Runs one login with the row's two secrets, then reads the sent request to see whether the
    // client added an attestation at all.
    void login_attestation() {
        QFETCH(QByteArray, client_secret);
        QFETCH(QString, service_secret);
        QFETCH(bool, signed_in);
        const ScopedEnv secret("VELMOR_NATIVE_AUTH_SECRET", client_secret);
        // Points to a file that does not exist, so a deployment file on the machine cannot supply
        // a secret and change the rows without one.
        const ScopedEnv deployment("VELMOR_DEPLOYMENT_FILE", "/nonexistent/deployment.json");
        set_graphql_epoch_clock(nullptr);  // the service checks the time of the attestation
        service().set_attestation_secret(service_secret);
        Recorder login;
        make_login_post(dev::DEMO_EMAIL, dev::DEMO_PASSWORD, login.callbacks<VelmorToken>());
        WAIT_FOR_ONE_FINAL(login);
        QCOMPARE(login.successes, signed_in ? 1 : 0);
        if (!signed_in) {
            // A refused attestation comes back as an ordinary "failure" callback, and its message
            // can be read with extract_api_error() like that of other refusals.
            QCOMPARE(login.failure_types, std::vector<std::string>{"failure"});
            QCOMPARE(VelmorAPI::extract_api_error(login.failure_result), std::string("The login could not be attested"));
        }
        const Json variables = parse_json(last_received()["body"].get<std::string>())["variables"];
        // The attestation travels in the turnstileToken variable. It is null exactly when the
        // client's secret is empty after trimming, so a wrong secret still sends a token, which
        // the service then refuses.
        QCOMPARE(variables["turnstileToken"].is_null(), client_secret.trimmed().isEmpty());
    }

    // --- the callback contract of a GraphQL request ------------------------------------------

    void every_failure_ends_in_one_callback_data() {
        // The kind of callback tells whether an answer arrived. Rows with an answer, even a
        // useless one, end in "failure"; the row without a connection ends in "error".
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("failure_type");
        QTest::addColumn<QString>("text");  // extract_api_error of the result (or "" for none)
        QTest::newRow("expired access token") << "expired" << "failure" << "Not authenticated";
        QTest::newRow("answer errors") << "errors" << "failure" << "Broken; Again";
        QTest::newRow("operation error") << "operation" << "failure" << "myAccount failed";
        QTest::newRow("HTTP error status") << "500" << "failure" << "Internal trouble";
        // With an empty text only the kind of callback is checked. A 302 is not followed but ends
        // the request as a failure.
        QTest::newRow("redirect status") << "302" << "failure" << "";
        QTest::newRow("answer that cannot be mapped") << "list" << "failure" << "";
        QTest::newRow("no answer") << "refused" << "error" << "Connection Refused";
    }
    // Each row sends the same account request and changes just the token, the answer or the
    // endpoint. What is checked is one final callback, its kind and, where the row gives one, its
    // message.
    void every_failure_ends_in_one_callback() {
        QFETCH(QString, situation);
        QFETCH(QString, failure_type);
        QFETCH(QString, text);
        auto token = TokenHolder::make(graphql_login());
        if (situation == "expired") {
            // The lifetime applies to newly issued tokens, hence the second login. That token has
            // no expires_at on the client, so no refresh comes first and the service itself
            // refuses the account request.
            service().set_graphql_token_lifetime(-1);
            token->set(graphql_login());
        }
        // Builds a GraphQL error list: errors({"Broken", "Again"}) gives two objects with a
        // "message" each, which the client reports as "Broken; Again".
        const auto errors = [](std::initializer_list<const char*> messages) {
            Json list = Json::array();
            for (const char* m : messages) list.push_back(Json{{"message", m}});
            return list;
        };
        if (situation == "errors") service().force_error("/graphql", 200, Json{{"errors", errors({"Broken", "Again"})}});
        if (situation == "operation")
            service().force_error("/graphql", 200, Json{{"data", Json{{"myAccount", Json{{"ok", false}}}}}});
        if (situation == "500") service().force_error("/graphql", 500, Json{{"errors", errors({"Internal trouble"})}});
        if (situation == "302") service().force_error("/graphql", 302, Json::object());
        // Valid JSON, but a list where an object is expected. It has to end in the failure
        // callback, not in an exception that escapes into the event loop.
        if (situation == "list") service().force_error("/graphql", 200, Json::array({1, 2}));
        // Registers again with a port on which nothing listens, so the connection is refused at
        // once and no time-out is involved.
        if (situation == "refused")
            register_velmor_application("app-id", "", base(), BACKEND_GRAPHQL,
                                        format("http://127.0.0.1:{}/graphql/", velmor::testing::closed_port()));
        Recorder out;
        make_account_get(token, {}, out.callbacks<VelmorAccount>());
        WAIT_FOR_ONE_FINAL(out);
        // Comparing with a list of one element checks the kind and the number together; a second
        // failure callback would make the list longer.
        QCOMPARE(out.failure_types, std::vector<std::string>{failure_type.toStdString()});
        if (!text.isEmpty()) QCOMPARE(QString::fromStdString(VelmorAPI::extract_api_error(out.failure_result)), text);
    }

    // A request without a GraphQL route throws directly from the call, with no callback. The
    // account request, which has a route, runs first as the counter-check.
    void no_route_raises_before_sending() {
        Recorder out;
        try {
            make_account_get(token_, {}, out.callbacks<VelmorAccount>());
        } catch (...) {
            QFAIL("the account has a route");
        }
        // The account request has to be finished before the received list is cleared. If it
        // arrived later, the list would not be empty at the end.
        WAIT_FOR_ONE_FINAL(out);
        service().clear_received();
        VelmorAPI api(token_);
        QVERIFY_THROWS_EXCEPTION(NotImplementedError, make_logfile_get(token_, "velmor://logfiles/3", {}, {}));
        // Gives queued events a chance to run before the check, so a request that was put off and
        // not sent at once would still be seen.
        velmor::testing::settle_queued();
        QVERIFY(service().received().empty());
    }

    // --- the blocking path --------------------------------------------------------------------

    void execute_compat_sync_answers_the_route() {
        // The caller passes the header in its REST form with "Bearer " in front. The prefix is
        // taken off before sending, as the check of the received header shows; the call further
        // down passes the bare token.
        const Json user = execute_compat_sync("velmor://users/me", "GET", nullptr, nullptr,
                                              "Bearer " + service().valid_token().toStdString());
        QCOMPARE(user["user"]["username"], Json(dev::DEMO_USERNAME));
        QCOMPARE(last_received()["headers"]["Authorization"].get<std::string>(), service().valid_token().toStdString());
        // On the blocking path a missing route is a ValueError, while make_logfile_get() raises
        // NotImplementedError for the same reason.
        QVERIFY_THROWS_EXCEPTION(ValueError, execute_compat_sync("velmor://telemetry_exports"));
        // The HTTP status is 200 and there is no "errors" member; only "ok": false tells of the
        // failure. The message is then made from the member's name: "userMe failed".
        service().force_error("/graphql", 200, Json{{"data", Json{{"userMe", Json{{"ok", false}}}}}});
        try {
            execute_compat_sync("velmor://users/me", "GET", nullptr, nullptr, service().valid_token().toStdString());
            QFAIL("no error raised");
        } catch (const GraphQLClientError& e) {
            QCOMPARE(std::string(e.what()), std::string("userMe failed"));
        }
    }

    // --- route table ---------------------------------------------------------------------------

    void routes_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("operation");  // "" for no route
        // The method is compared without regard to case, and the host plays no part: the path
        // alone marks the login.
        QTest::newRow("login on any host") << "post" << "https://elsewhere.example/oauth/token" << "TokenAuth";
        QTest::newRow("login as GET is none") << "GET" << "https://h/oauth/token" << "";
        QTest::newRow("account, REST address") << "GET" << "http://127.0.0.1:1/api/v1/account?expand=False" << "AccountMe";
        QTest::newRow("account, bare path") << "GET" << "/api/v1/account" << "AccountMe";
        QTest::newRow("signed-in user") << "GET" << "velmor://users/me" << "UserMe";
        QTest::newRow("users without id") << "GET" << "velmor://users" << "UserMe";
        QTest::newRow("REST me") << "GET" << "http://h/api/v1/users/me" << "UserMe";
        QTest::newRow("delete of the account") << "DELETE" << "velmor://account" << "";
    }
    // Looks up the row's address and method. The login body is passed in each row, also where the
    // operation takes no body, so it must not disturb the other routes.
    void routes() {
        QFETCH(QString, method);
        QFETCH(QString, endpoint);
        QFETCH(QString, operation);
        const auto found = route(endpoint.toStdString(), method.toStdString(),
                                 Json{{"username", "a@b.test"}, {"password", "pw"}}, nullptr);
        QCOMPARE(found.has_value(), !operation.isEmpty());
        if (!found) return;
        // The "\\b" keeps a longer name from passing: an operation that merely begins with
        // "UserMe" would not match.
        QVERIFY(QString::fromStdString(found->query).contains(QRegularExpression("^(query|mutation) " + operation + "\\b")));
        QVERIFY(found->files.empty());
        QVERIFY(!found->redirect_object_type);
        if (operation == "TokenAuth")
            QCOMPARE(found->variables,
                     (Json{{"email", "a@b.test"}, {"password", "pw"}, {"turnstileToken", nullptr}}));
    }

    // Shows how a REST request is brought into the one form the route table works on: method in
    // capitals, address split into its parts, parameters merged and the form body gathered into an
    // object.
    void request_normalisation() {
        const CompatRequest r = compat_request(
            "velmor://eventdevices/abc/laps?lap_number=3&data=true&title=a+b", "get",
            Json::array({Json::array({"user[links][]", "x"}), Json::array({"name", "n"}), Json::array({"user[links][]", "y"})}),
            Json{{"data", "false"}, {"start", 10}});
        QCOMPARE(r.method, std::string("GET"));
        // The three parts of the path: "eventdevices", the id "abc" and the sub-resource "laps".
        // The query string is no part of it.
        QCOMPARE(r.uri, (CompatURI{"eventdevices", "abc", "laps"}));
        // Separate parameters win over the query string, so "data" changes from "true" to "false".
        // Values from the address stay strings ("3"), separate ones keep their type (10), and "+"
        // in the address is read as a space.
        QCOMPARE(r.params, (Json{{"lap_number", "3"}, {"data", "false"}, {"title", "a b"}, {"start", 10}}));
        // A key that occurs twice becomes a list with the values in order; one that occurs once
        // keeps its plain value. "user[links][]" stays a flat key, brackets included.
        QCOMPARE(r.body, (Json{{"user[links][]", Json::array({"x", "y"})}, {"name", "n"}}));
        // A body given as a list has to consist of key and value pairs; the number 1 is none.
        QVERIFY_THROWS_EXCEPTION(ValueError, compat_request("velmor://users", "PUT", Json::array({1}), nullptr));
    }

    // --- mappers ----------------------------------------------------------------------------

    void account_mapping_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("expected");  // the account as JSON, less the list addresses and features
        QTest::addColumn<QString>("features");
        // Three rules in one row: the number 7 becomes the string "7", a feature with an empty
        // code is dropped, and "private_events" also switches on "private_data", which the plan
        // does not name.
        QTest::newRow("plan with private events")
            << R"({"userMe": {"id": "u1", "email": "e@x"}, "myAccount": {"id": 7, "name": "acme", )"
               R"("subscriptionPlan": {"features": [{"code": "private_events"}, {"code": ""}, {"code": "video"}]}}})"
            << R"({"id": "7", "username": "acme", "email": "e@x", "account_type": null, "user_uri": "velmor://users/me"})"
            << R"({"private_events":true,"video":true,"private_data":true})";
        // Without an account the e-mail address of the user serves as the username. Without a plan
        // the features are the text "{}", not null.
        QTest::newRow("no account, no plan")
            << R"({"userMe": {"id": "u1", "email": "e@x"}, "myAccount": null})"
            << R"({"id": null, "username": "e@x", "email": "e@x", "account_type": null, "user_uri": "velmor://users/me"})"
            << "{}";
        // An empty account name counts as no name, and here there is no e-mail address to fall
        // back on, so the username is null. user_uri depends on the user and is null as well.
        QTest::newRow("no user") << R"({"userMe": null, "myAccount": {"id": "a", "name": ""}})"
                                 << R"({"id": "a", "username": null, "email": null, "account_type": null, "user_uri": null})"
                                 << "{}";
    }
    // Checks the fixed list addresses and the features one by one, then removes them and compares
    // the rest as a whole, so an unexpected additional key fails too.
    void account_mapping() {
        QFETCH(QString, data);
        QFETCH(QString, expected);
        QFETCH(QString, features);
        Json account = _account_to_legacy(parse_json(data.toStdString()));
        QCOMPARE(account["devices_uri"], Json("velmor://devices"));
        QCOMPARE(account["streams_uri"], Json("velmor://livestreams"));
        QCOMPARE(account["exports_uri"], Json("velmor://telemetry_exports"));
        QCOMPARE(account["events_uri"], Json("velmor://events"));
        // The features are a JSON document inside a string, so the comparison is one of text and
        // includes the order of the keys.
        QCOMPARE(account["features"], Json(features.toStdString()));
        // The account record takes the mapped answer as the REST answer.
        get_account_from_json(account);
        for (const char* key : {"devices_uri", "streams_uri", "exports_uri", "events_uri", "features"}) account.erase(key);
        QCOMPARE(account, parse_json(expected.toStdString()));
    }

    // The reference is the name under which the user was asked for. With "me" the lists stay under
    // users/me, while URI is built from the real id "u1"; without it the lists go by slug or id.
    void user_mapping_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("expected");  // selected keys
        QTest::newRow("signed-in user")
            << R"({"id": "u1", "slug": "jo", "firstName": "Jo", "lastName": "Lee", "bio": "b", "links": ["l"], )"
               R"("avatarMedium": "m.png", "account": {"id": 9}})"
            << "me"
            << R"({"URI": "velmor://users/u1", "account_id": "9", "username": "jo", "name": "Jo Lee", "description": "b", )"
               R"("avatar_url": "m.png", "profile_image_url": "resource/images/blank_profile_image.jpg", "links": ["l"], )"
               R"("friendships_uri": "velmor://accounts/9/following", "followers_uri": "velmor://accounts/9/followers", )"
               R"("events_uri": "velmor://users/me/events", "venues_uri": "velmor://users/me/venues"})";
        // The name falls back to the slug as it stands, with its blanks, but the address uses it
        // trimmed: " kit " gives users/kit/events. Without an account there is no friendships_uri,
        // and the missing picture gives way to a placeholder.
        QTest::newRow("no names: the slug, its lists")
            << R"({"id": "u2", "slug": " kit ", "firstName": "", "lastName": null, "bio": null, "links": null})" << ""
            << R"({"name": " kit ", "description": "", "links": [], "friendships_uri": null, )"
               R"("avatar_url": "resource/images/blank_avatar_image.jpg", "events_uri": "velmor://users/kit/events"})";
        // With neither names nor slug the texts are empty strings, not null, and the list address
        // uses the id, which has become the string "5".
        QTest::newRow("neither names nor slug")
            << R"({"id": 5})" << ""
            << R"({"id": "5", "name": "", "username": "", "permalink": "", "events_uri": "velmor://users/5/events"})";
    }
    void user_mapping() {
        QFETCH(QString, user);
        QFETCH(QString, reference);
        QFETCH(QString, expected);
        const Json mapped = _user_to_legacy(parse_json(user.toStdString()),
                                            reference.isEmpty() ? std::nullopt : std::optional<std::string>(reference.toStdString()));
        // The result is not needed; the call shows that the user record can be read from the
        // mapped answer without an exception.
        get_user_from_json(mapped);
        const Json wanted = parse_json(expected.toStdString());
        // Compares just the keys the row names. Other keys of the mapped user are not looked at,
        // unlike in account_mapping().
        for (const auto& [key, value] : wanted.items())
            QVERIFY2(mapped[key] == value, (key + ": " + to_compact_json(mapped[key])).c_str());
    }

    // The time of creation is handed in, here 100, and the expiry is worked out from it: 100 +
    // 14400 = 14500. A null refresh token stays in the answer as null and becomes an empty
    // optional in the record.
    void login_answer_mapping() {
        const Json answer = _token_answer_to_legacy(
            parse_json(R"({"tokenAuth": {"success": true, "token": {"token": "a"}, "refreshToken": null}})"), 100);
        QCOMPARE(answer, parse_json(R"({"access_token": "a", "refresh_token": null, "token_type": "Bearer", "created_at": 100, "expires_at": 14500})"));
        const VelmorToken token = get_token_from_json(answer);
        QCOMPARE(token.refresh_token, std::optional<std::string>());
    }

    // The rows settle what counts as a failed operation: "ok" that is false, or a list of errors
    // that is not empty. The service's own errors are passed on unchanged, and a message is made
    // up only when there are none.
    void operation_errors_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("errors");  // "" for none
        QTest::newRow("ok false, no errors") << R"({"deleteDevice": {"ok": false, "errors": []}})"
                                             << R"([{"message": "deleteDevice failed"}])";
        QTest::newRow("errors without ok") << R"({"a": 1, "createEvent": {"errors": [{"field": "name", "message": "m"}]}})"
                                           << R"([{"field": "name", "message": "m"}])";
        // The search ends at the first failing member: "y" is reported, "z" is not.
        QTest::newRow("first failing member") << R"({"x": {"ok": true}, "y": {"ok": false}, "z": {"ok": false}})"
                                              << R"([{"message": "y failed"}])";
        // Only false counts as a refusal. A missing or null "ok" and null errors are no failure,
        // which plain queries rely on.
        QTest::newRow("missing ok is no failure") << R"({"userMe": {"id": 1}, "p": {"ok": null, "errors": null}})" << "";
    }
    void operation_errors() {
        QFETCH(QString, data);
        QFETCH(QString, errors);
        const auto found = _operation_errors(parse_json(data.toStdString()));
        QCOMPARE(found.has_value(), !errors.isEmpty());
        if (found) QCOMPARE(*found, parse_json(errors.toStdString()));
    }

    // --- multipart uploads ----------------------------------------------------------------------

    void multipart_body_layout() {
        // The bytes of the first file are not valid UTF-8 and contain a line break, so treating
        // them as text would show. The literal is split after \xd8 because the "A" would otherwise
        // be read as another hex digit of the escape.
        const std::vector<std::pair<std::string, CompatUpload>> files = {
            {"avatar", {"me.jpg", "image/jpeg", QByteArray("\xff\xd8" "A\r\nB", 6)}},
            {"profilePicture", {"cover.jpg", "image/jpeg", QByteArray("C")}},
        };
        // The file takes the place of a variable of the same name: "keep?" is replaced by null,
        // and profilePicture, which was not given, is added as null. The last argument fixes the
        // boundary, so the bytes can be compared.
        const MultipartBody body = _multipart_graphql_body("mutation UpdateUserMe { x }", Json{{"bio", "b"}, {"avatar", "keep?"}},
                                                           files, "0123456789abcdef0123456789abcdef");
        const std::string b = "----VelmorGraphQLBoundary0123456789abcdef0123456789abcdef";
        QCOMPARE(body.content_type, "multipart/form-data; boundary=" + b);
        // The parts come in the order operations, map, files. The map ties part "0" to
        // variables.avatar and part "1" to variables.profilePicture. The file bytes are added as a
        // QByteArray of their own, between the text pieces.
        const QByteArray expected = QByteArray::fromStdString(
            "--" + b + "\r\n" +
            "Content-Disposition: form-data; name=\"operations\"\r\n\r\n"
            R"({"query":"mutation UpdateUserMe { x }","variables":{"bio":"b","avatar":null,"profilePicture":null}})"
            "\r\n--" + b + "\r\n" +
            "Content-Disposition: form-data; name=\"map\"\r\n\r\n"
            R"({"0":["variables.avatar"],"1":["variables.profilePicture"]})"
            "\r\n--" + b + "\r\n" +
            "Content-Disposition: form-data; name=\"0\"; filename=\"me.jpg\"\r\nContent-Type: image/jpeg\r\n\r\n") +
            QByteArray("\xff\xd8" "A\r\nB", 6) +
            QByteArray::fromStdString("\r\n--" + b + "\r\n" +
            "Content-Disposition: form-data; name=\"1\"; filename=\"cover.jpg\"\r\nContent-Type: image/jpeg\r\n\r\n"
            "C\r\n--" + b + "--\r\n");
        QCOMPARE(body.bytes, expected);
    }

    // Names that would end the quoted file name or start a new header line if they were written
    // into the part as they are.
    void multipart_file_name_cannot_inject_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("quote") << "a\"; name=\"operations.jpg";
        QTest::newRow("CR LF and a header") << "x.jpg\"\r\nContent-Type: text/html\r\n\r\n<b>";
        QTest::newRow("lone LF") << "two\nlines.jpg";
        QTest::newRow("plain") << "plain name.jpg";
    }
    // Builds a body with the row's file name and takes it apart again with the parser of the
    // devservice, so the escaping and its reading are checked against each other.
    void multipart_file_name_cannot_inject() {
        QFETCH(QString, name);
        const std::vector<std::pair<std::string, CompatUpload>> files = {{"avatar", {name.toStdString(), "image/jpeg", "Z"}}};
        const MultipartBody body = _multipart_graphql_body("mutation UpdateUserMe { x }", Json::object(), files);
        // The file's part has exactly its two header lines, and the name reads back whole.
        const qsizetype part = body.bytes.indexOf("name=\"0\"");
        const qsizetype content = body.bytes.indexOf("\r\n\r\n", part);
        QCOMPARE(body.bytes.mid(part, content - part).count("\r\n"), 1);
        const auto parsed = dev::parse_multipart_operation(QByteArray::fromStdString(body.content_type), body.bytes);
        QVERIFY(parsed);
        QCOMPARE(parsed->file_parts.size(), size_t(1));
        // The name must come back whole, line breaks and quotes included. It is escaped for the
        // transfer, not shortened or replaced.
        QCOMPARE(QString::fromStdString(parsed->file_parts[0]["filename"].get<std::string>()), name);
        QCOMPARE(parsed->file_parts[0]["content_type"], Json("image/jpeg"));
        QCOMPARE(parsed->files.at("avatar"), QByteArray("Z"));
        // A content type with a line break is refused.
        const std::vector<std::pair<std::string, CompatUpload>> bad = {{"avatar", {"a.jpg", "image/jpeg\r\nX: y", "Z"}}};
        QVERIFY_THROWS_EXCEPTION(ValueError, _multipart_graphql_body("q", Json::object(), bad));
    }

    // Posts a built body directly, without the GraphQL client, so that the layout meets the real
    // endpoint. The plain text variable and the file have to arrive in the same mutation.
    void multipart_upload_reaches_the_service() {
        const std::vector<std::pair<std::string, CompatUpload>> files = {
            {"avatar", {"new \"face\".jpg", "image/jpeg", QByteArray(2048, 'x')}}};
        const MultipartBody body =
            _multipart_graphql_body(std::string("mutation UpdateUserMe($bio: String, $avatar: Upload) { updateUserMe(bio: $bio, "
                                                "avatar: $avatar) { user { ") + compat_ops::OWN_USER_FIELDS + " } } }",
                                    Json{{"bio", "Now with a face"}}, files);
        const HttpResult answer = BlockingHttp::post(
            QUrl(QString::fromStdString(url("/graphql/"))), body.bytes,
            Json{{"Content-Type", body.content_type}, {"Authorization", service().valid_token().toStdString()}});
        QCOMPARE(answer.status, 200);
        const Json user = parse_json(answer.body.toStdString())["data"]["updateUserMe"]["user"];
        QCOMPARE(user["bio"], Json("Now with a face"));
        // The picture's address contains the file name in percent form: new "face".jpg becomes
        // new%20%22face%22.jpg. So the quotes came through the multipart header intact.
        QVERIFY(user["avatarSmall"].get<std::string>().find("new%20%22face%22.jpg") != std::string::npos);
    }

    // --- attestation --------------------------------------------------------------------------

    void attestation_token_is_signed() {
        // Expected values computed independently (HMAC-SHA256 of the joined fields).
        QCOMPARE(sign_native_auth_token("demo-secret", "velmor_app", "linux", "0.8.1", 1714557600,
                                        "0123456789abcdef0123456789abcdef", "demo@velmor.test"),
                 std::string("native:v1:velmor_app:linux:0.8.1:1714557600:0123456789abcdef0123456789abcdef:"
                             "a69b00690ceecb01d3719b7be91dcf68a46956a7b011c4250301b5652a29edf8"));
        // With an empty address just the signature differs from the one above. The address is
        // signed but does not appear in the token text.
        QCOMPARE(sign_native_auth_token("demo-secret", "velmor_app", "linux", "0.8.1", 1714557600,
                                        "0123456789abcdef0123456789abcdef", ""),
                 std::string("native:v1:velmor_app:linux:0.8.1:1714557600:0123456789abcdef0123456789abcdef:"
                             "cd0b81154727cac2c46f8892e1a9998ac37088a873b0e90a90eb18a0ca05207d"));
    }

    void attestation_settings_data() {
        // The rows cover where each setting comes from: the environment first, then the deployment
        // file, then a default. A blank secret counts as none, and without a secret there is no
        // token at all.
        QTest::addColumn<QByteArray>("env_secret");
        QTest::addColumn<QByteArray>("env_platform");
        QTest::addColumn<QString>("deployment");  // the "native_auth" object, "" for no file
        QTest::addColumn<QString>("expected");    // "secret|app id|platform|version", "" for no token
        const QString real = QString::fromStdString(platform_name());
        QTest::newRow("nothing configured") << QByteArray() << QByteArray() << "" << "";
        QTest::newRow("blank secret") << QByteArray(" \t") << QByteArray() << "" << "";
        // Shows the defaults next to a bare secret: the app id "velmor_app", the platform of the
        // machine and the version "unknown". The blanks around "s1" are trimmed before signing.
        QTest::newRow("environment secret, real platform")
            << QByteArray(" s1 ") << QByteArray() << "" << "s1|velmor_app|" + real + "|unknown";
        // An empty platform in the file counts as not set, so the real platform is used.
        QTest::newRow("deployment settings")
            << QByteArray() << QByteArray() << R"({"secret": "s2", "app_id": "kiosk", "app_version": "2.1", "platform": ""})"
            << "s2|kiosk|" + real + "|2.1";
        // The secret and the platform stand in both places and the values of the environment are
        // taken: "s3" over "s2", "tablet" over "x".
        QTest::newRow("environment wins") << QByteArray("s3") << QByteArray("tablet") << R"({"secret": "s2", "platform": "x"})"
                                          << "s3|velmor_app|tablet|unknown";
    }
    void attestation_settings() {
        QFETCH(QByteArray, env_secret);
        QFETCH(QByteArray, env_platform);
        QFETCH(QString, deployment);
        QFETCH(QString, expected);
        const velmor::testing::TempDir dir;
        // Without deployment settings this is the path of a file that was not written, in a fresh
        // directory, so the lookup finds nothing.
        const QString file = deployment.isEmpty()
                                 ? dir.file("deployment.json")
                                 : dir.write("deployment.json", ("{\"native_auth\": " + deployment + "}").toUtf8());
        const ScopedEnv deployment_env("VELMOR_DEPLOYMENT_FILE", file.toUtf8());
        const ScopedEnv secret("VELMOR_NATIVE_AUTH_SECRET", env_secret);
        const ScopedEnv platform("VELMOR_NATIVE_AUTH_PLATFORM", env_platform);
        // Set to empty so that values from the surrounding shell do not replace the expected app
        // id and version.
        const ScopedEnv app_id("VELMOR_NATIVE_AUTH_APP_ID", QByteArray());
        const ScopedEnv version("VELMOR_NATIVE_AUTH_APP_VERSION", QByteArray());
        const auto token = _make_native_auth_token(std::string("demo@velmor.test"));
        QCOMPARE(token.has_value(), !expected.isEmpty());
        if (!token) return;
        const QStringList want = expected.split('|');
        const QStringList fields = QString::fromStdString(*token).split(':');
        // Eight fields separated by ":": the five fixed ones, then time, nonce and signature. This
        // holds as long as no setting contains a colon itself.
        QCOMPARE(fields.size(), 8);
        QCOMPARE(fields.mid(0, 5), (QStringList{"native", "v1", want[1], want[2], want[3]}));
        QCOMPARE(fields[5], QString::number(kNow));
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(fields[6]).hasMatch());
        // The nonce is random, so the token cannot be compared with a constant. The expected one
        // is signed again with the nonce read from the token, which checks secret, settings, time
        // and address in one go.
        QCOMPARE(*token, sign_native_auth_token(want[0].toStdString(), want[1].toStdString(), want[2].toStdString(),
                                                want[3].toStdString(), kNow, fields[6].toStdString(), "demo@velmor.test"));
        // A second token of the same second has another nonce and signature.
        QVERIFY(*_make_native_auth_token(std::string("demo@velmor.test")) != *token);
    }
};

// The class has Q_OBJECT and stands in a .cpp file, so the moc output must be included below it
// for its meta-object code to be compiled.
VELMOR_TEST_GUILESS_MAIN(TestGraphql)
#include "tst_graphql.moc"
