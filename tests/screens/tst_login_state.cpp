// The login state of the root frame against stand-ins: the credential store (FakeKeyStore), the
// account check, the login dialog, the live stream and the catalogues, with the fake clock.
// Covers token loading and migration of the shared slot, the login check's outcomes and their
// follow-ups, the unstable-connection notice, login and cancel, logout, a store that refuses
// writes, denies them or cannot be reached (one ask per login), the number of store calls of a
// login, one live stream per login, the track-download popup, the tile
// headers, and that no token is handed to the logger.
#include "screens/app_main_frame.h"
#include "screens/login_state/login_state.h"
#include "screens/login_state_flow.h"
#include "core/text.h"
#include "platform/fake_keystore.h"
#include "service/api/registration.h"
#include "service/api/transport.h"
#include "service/graphql/graphql_client.h"
#include "support/fake_clock.h"
#include "support/net.h"
#include "support/testkit.h"

#include <QScopeGuard>
#include <QTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include "support/test_main.h"
#include <memory>
#include <thread>

using namespace velmor;
using namespace velmor::screens;
using velmor::testing::FakeClock;

namespace {

constexpr const char* kService = LoginTokenStore::APP_KEY;
// Both texts are long and distinctive because cleanup searches the logged lines for them; a short
// one such as the S of the shared slot could turn up in a harmless line.
constexpr const char* kToken = "tok-7f3a9c-SECRET";
constexpr const char* kRefresh = "ref-55e1b0-SECRET";
constexpr const char* kWebsocket = "wss://telemetry.velmor.example/";

// Every message handed to the logger, before any redaction.
QStringList* g_messages = nullptr;
// Kept so that cleanup can put it back, and so that capture can pass a fatal message on.
QtMessageHandler g_previous_handler = nullptr;
// Messages are collected for the case and not printed. A fatal one also goes on to the handler
// that was installed before, which would otherwise never learn of it.
void capture(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (g_messages) *g_messages << text;
    if (type == QtFatalMsg && g_previous_handler) g_previous_handler(type, context, text);
}

// Opens no socket. It counts what the login state asks of a stream and keeps the last address and
// headers, and a case emits its signals by hand to play the server.
class FakeLivestream : public LivestreamConnection {
    Q_OBJECT
public:
    explicit FakeLivestream(QObject* parent) : LivestreamConnection(parent) {}
    void open_connection(const QString& address_, const Headers& headers_) override {
        ++opens;
        address = address_;
        headers = headers_;
    }
    void close_connection() override {
        // Counted before the throw, so a stream whose close failed still has closes equal to
        // opens, and open_streams does not take it for an open one.
        ++closes;
        if (throw_on_close) throw RuntimeError("socket already gone");
    }
    void list_telemetry_sessions() override { ++session_lists; }

    int opens = 0;
    int closes = 0;
    int session_lists = 0;
    bool throw_on_close = false;
    QString address;
    Headers headers;
};

// The folder the fake catalogues are built over (they never read or write it).
QString login_state_catalogue_dir() {
    // Static, so the folder is made on the first call, shared by both fake catalogues, and removed
    // when the program ends, after the last manager that was built over it.
    static QTemporaryDir dir;
    return dir.path();
}

// Keeps the callbacks of init and runs none of them, so the case decides when the catalogue
// reports, with what result and from which thread.
class FakeTracks : public TrackManager {
    Q_OBJECT
public:
    FakeTracks() : TrackManager(login_state_catalogue_dir()) {}
    void init(CatalogueProgressCallback progress_, CatalogueDoneCallback success_,
              CatalogueFailureCallback failure_) override {
        ++inits;
        progress = std::move(progress_);
        success = std::move(success_);
        failure = std::move(failure_);
    }
    // Each hand-over is recorded, the null holder of a logout included, so back() is what the
    // catalogue holds now.
    void set_velmor_token(TokenHolderPtr token) override { tokens.push_back(std::move(token)); }
    bool needs_graphql_full_download() override { return full_download; }

    bool full_download = false;
    int inits = 0;
    CatalogueProgressCallback progress;
    CatalogueDoneCallback success;
    CatalogueFailureCallback failure;
    std::vector<TokenHolderPtr> tokens;
};

// Unlike the fake tracks it succeeds at once, within init and on the caller's thread; a case that
// starts the catalogues has nothing to answer for the presets.
class FakePresets : public PresetManager {
    Q_OBJECT
public:
    FakePresets() : PresetManager(login_state_catalogue_dir()) {}
    void init(CatalogueProgressCallback progress, CatalogueDoneCallback success, CatalogueFailureCallback) override {
        ++inits;
        // The callback itself is not kept, only whether there was one: the presets must start
        // without a progress callback even when the tracks get one.
        had_progress = bool(progress);
        if (success) success();
    }
    void set_velmor_token(TokenHolderPtr token) override { tokens.push_back(std::move(token)); }
    int inits = 0;
    bool had_progress = false;
    std::vector<TokenHolderPtr> tokens;
};

// The login state owns the view and destroys it, so the counts live in a shared Record that the
// fixture can still read afterwards.
struct FakeDownloadView : TrackDownloadView {
    struct Record {
        int opens = 0;
        int dismissals = 0;
        // Views that exist now: up in the constructor, down in the destructor. Back at 0 means
        // that the state has let go of its view and not merely closed the popup.
        int alive = 0;
        std::vector<CatalogueProgress> reports;
        bool open = false;
    };
    explicit FakeDownloadView(std::shared_ptr<Record> r) : record(std::move(r)) { ++record->alive; }
    ~FakeDownloadView() override { --record->alive; }
    void on_progress(const CatalogueProgress& p) override { record->reports.push_back(p); }
    // Answered from the record, so after the first report has opened the popup the second finds it
    // open; that is how two reports lead to a single open.
    bool popup_open() const override { return record->open; }
    void open_popup() override {
        ++record->opens;
        record->open = true;
    }
    void dismiss_popup() override {
        ++record->dismissals;
        record->open = false;
    }
    std::shared_ptr<Record> record;
};

// One account check the state started, answered by the test.
struct Check {
    // A copy taken when the check starts; a later refresh of the shared holder does not change
    // what this check is seen to have used.
    VelmorToken token;
    InitConnectionCallback success;
    FailureCallback failure;
};

// The account id 7 differs from the user number 1 in user_uri, so an address wrongly built from
// the account id would not match.
VelmorAccount demo_account() {
    VelmorAccount account;
    account.account_id = 7;
    account.username = "demo";
    account.user_uri = "https://api.velmor.example/api/v1/users/1";
    return account;
}

// The state with every seam recorded, the fake clock and store, and the backend registered.
struct LoginStateFixture {
    // The application is registered before the state is made, so the state finds its backend from
    // the start. With real_client_ set, the account check is left to the API client and goes over
    // the network.
    explicit LoginStateFixture(const std::string& backend = BACKEND_REST, bool real_client_ = false,
                     const std::string& service_url = "https://api.velmor.example/")
        : real_client(real_client_) {
        register_velmor_application("app-id", "app-secret", service_url, backend);
        make_state();
    }
    ~LoginStateFixture() {
        // The state goes first and by hand. The toasts, checks and streams its callbacks write to
        // are declared after it and would otherwise be destroyed before it; the token store's
        // scope and the registration must outlast it too.
        state.reset();
        scoped_tokens.reset();
        unregister_velmor_application();
    }

    // The deployment's satellite template and its credit (empty: none given).
    std::string satellite_url, satellite_attribution;

    // A new run: a new login state, and no login in memory.
    void make_state() {
        // The old state and scope are dropped before the new ones are made. A plain assignment
        // would build the new scope while the old one still stands, and the old one would end
        // after it. The key store is left alone, so stored entries carry over as they do between
        // runs.
        state.reset();
        scoped_tokens.reset();
        tokens = std::make_unique<LoginTokenStore>();
        scoped_tokens = std::make_unique<ScopedLoginTokenStore>(*tokens);
        state = std::make_unique<LoginState>(services());
    }

    LoginStateServices services() {
        // The callbacks hold a pointer to this fixture, so whatever is built from these services
        // must not call them once the fixture is gone.
        LoginStateServices s;
        s.track_manager = &tracks;
        s.preset_manager = &presets;
        s.websocket_uri = kWebsocket;
        s.tile_host = "tiles.velmor.example";
        // Copied when the services are built. A case that changes the satellite texts has to call
        // make_state again, because the constructor has already made a state with empty ones.
        s.satellite_tile_url = satellite_url;
        s.satellite_attribution = satellite_attribution;
        s.toast = [this](const QString& text) { toasts << text; };
        // No dialog is shown. Both callbacks are kept, and the case plays the user by calling
        // login or cancel; the next dialog replaces them.
        s.open_login = [this](LoginHandler on_login, std::function<void()> on_cancel) {
            ++dialogs;
            login = std::move(on_login);
            cancel = std::move(on_cancel);
        };
        // Left unset for the real client, so that the state uses its own account check.
        if (!real_client) {
            s.init_connection = [this](VelmorAPI& api, InitConnectionCallback success, FailureCallback failure) {
                // Thrown from within the check and before anything is recorded, so checks stays
                // empty. The type matters to the state: a GraphQLClientError is a failed token
                // refresh, the other stands for a check that could not be sent.
                if (!raise_text.isEmpty()) {
                    if (raise_graphql) throw GraphQLClientError(raise_text.toStdString());
                    throw NotImplementedError(raise_text.toStdString());
                }
                checks.push_back({api.token->get(), std::move(success), std::move(failure)});
            };
        }
        // The stream gets the parent it is handed, so its life is the state's business; the
        // QPointer kept in streams turns null when it is deleted.
        s.livestream = [this](TokenHolderPtr, QObject* parent) -> LivestreamConnection* {
            auto* live = new FakeLivestream(parent);
            streams.push_back(live);
            return live;
        };
        s.add_gauge_parameters = [this](const QString& name, const Json& parameters, TileHeadersFunction headers) {
            gauge_name = name;
            gauge_parameters = parameters;
            tile_headers = std::move(headers);
        };
        // A new view for each call, all writing to the same record, so the counts add up across
        // views.
        s.track_download_view = [this] { return std::make_unique<FakeDownloadView>(download); };
        return s;
    }

    // Writes the five fields under a backend's prefix, legacy_ for REST and graphql_ for GraphQL.
    // An empty refresh token and an expiry of 0 are read back as none. These writes count as store
    // calls, so cases that count them reset the counts afterwards.
    void store_scoped(const std::string& prefix, const std::string& token = kToken, const std::string& refresh = "") {
        keys.set_password(kService, prefix + "token", token);
        keys.set_password(kService, prefix + "token_type", "Bearer");
        keys.set_password(kService, prefix + "token_created", "1700000000");
        keys.set_password(kService, prefix + "refresh_token", refresh);
        keys.set_password(kService, prefix + "token_expires_at", "0");
    }
    // The placeholder keeps a missing entry apart from a blank one. Logout needs the difference:
    // it blanks the backend's own entries but removes those of the shared slot.
    std::string stored(const std::string& key) const { return keys.value(kService, key).value_or("<absent>"); }

    void answer_success() {
        // A failure here leaves only this helper, but it still marks the case as failed and avoids
        // calling back() on an empty vector. The answer goes to the latest check; a late answer to
        // an older one is given through checks directly.
        QVERIFY(!checks.empty());
        checks.back().success(demo_account(), VelmorUser{});
    }
    void answer_failure(const std::string& type, const Json& result) {
        QVERIFY(!checks.empty());
        RequestData data;
        checks.back().failure(type, result, data);
    }
    // The login check, up to where the stored token has been read (off the GUI thread).
    void check() {
        // The token is read on another thread, and the wait runs the event loop until the result
        // is in. Afterwards a case can compare the number of dialogs and checks without waiting.
        state->_check_login();
        QTRY_VERIFY(!state->reading_token());
    }
    // Logs in through the dialog: the state asks, the user enters the token.
    void login_through_dialog(const QString& token = kToken) {
        // Works only while the store yields no token, since only then does the check lead to the
        // dialog; login would otherwise be unset. The login carries no refresh token, and its
        // expiry of 0 means none.
        check();
        QVERIFY(login);
        login(token, "Bearer", "1700000000", QVariant(), QVariant("0"));
    }
    int open_streams() const {
        int n = 0;
        // A stream that has been deleted is a null pointer here and counts as not open.
        for (const auto& live : streams)
            if (live && live->opens > live->closes) ++n;
        return n;
    }

    bool real_client = false;
    FakeClock clock;
    FakeKeyStore keys;
    ScopedKeyStore scoped_keys{keys};
    std::unique_ptr<LoginTokenStore> tokens;
    std::unique_ptr<ScopedLoginTokenStore> scoped_tokens;
    FakeTracks tracks;
    FakePresets presets;
    std::shared_ptr<FakeDownloadView::Record> download = std::make_shared<FakeDownloadView::Record>();
    std::unique_ptr<LoginState> state;

    QStringList toasts;
    int dialogs = 0;
    LoginHandler login;
    std::function<void()> cancel;
    QString raise_text;
    bool raise_graphql = true;  // GraphQLClientError (a failed refresh), else another error
    // Kept in order and never cleared, so a case can answer an old check after a newer one has
    // started.
    std::vector<Check> checks;
    std::vector<QPointer<FakeLivestream>> streams;
    QString gauge_name;
    Json gauge_parameters;
    TileHeadersFunction tile_headers;
};

// A list with a type of its own, because QCOMPARE wants the same type on both sides.
const QStringList kNoToasts;

}  // namespace

class TestLoginState : public QObject {
    Q_OBJECT

    QStringList messages_;

private slots:
    void init() {
        // Runs before each data row, so a message is judged only in the row that logged it.
        messages_.clear();
        g_messages = &messages_;
        g_previous_handler = qInstallMessageHandler(capture);
    }
    void cleanup() {
        // The handler goes back before the loop, so nothing can be added to the list while it is
        // walked. By now the case has returned and its fixture is gone, so lines logged while it
        // was torn down are searched as well.
        qInstallMessageHandler(g_previous_handler);
        g_messages = nullptr;
        // No token or refresh token was ever handed to the logger.
        for (const QString& line : messages_) {
            QVERIFY2(!line.contains(kToken) && !line.contains(kRefresh), qPrintable(line));
        }
    }

    // --- Token loading ------------------------------------------------------------------------

    void load_token_data() {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("entries");   // key=value;... in the store
        QTest::addColumn<QString>("expected");  // token text, "" for none
        QTest::addColumn<QString>("migrated");  // prefix the token was copied to, "" for none
        const QString shared_plain = "token=S;token_type=Bearer;token_created=1700000000;refresh_token=;token_expires_at=0";
        const QString shared_refresh = "token=S;token_type=JWT;token_created=1700000000;refresh_token=R;token_expires_at=1800000000";
        // The entries of a backend carry its prefix; the shared slot above has the same fields
        // without one.
        const QString scoped_g = "graphql_token=G;graphql_token_type=JWT;graphql_token_created=5;graphql_refresh_token=R;graphql_token_expires_at=9";
        QTest::newRow("scoped token of the backend") << "graphql" << scoped_g << "G" << "";
        QTest::newRow("scoped token before the shared slot") << "graphql" << scoped_g + ";" + shared_refresh << "G" << "";
        QTest::newRow("scoped token of the other backend is not used") << "rest" << scoped_g << "" << "";
        // Without a tag, the refresh token tells whose shared token it is: none means REST, one
        // present means GraphQL. The four rows from here cross both backends with both kinds, and
        // only a match is taken and moved.
        QTest::newRow("REST takes a shared token without refresh token") << "rest" << shared_plain << "S" << "legacy_";
        QTest::newRow("REST ignores a shared token with refresh token") << "rest" << shared_refresh << "" << "";
        QTest::newRow("GraphQL takes a shared token with refresh token") << "graphql" << shared_refresh << "S" << "graphql_";
        QTest::newRow("GraphQL ignores a shared token without refresh token") << "graphql" << shared_plain << "" << "";
        // The tag outranks the refresh token: this one has R, which alone would mean GraphQL, yet
        // REST takes it. In the next row the tag turns away a token that REST would otherwise
        // take.
        QTest::newRow("token_backend legacy overrides the refresh test")
            << "rest" << shared_refresh + ";token_backend=legacy" << "S" << "legacy_";
        QTest::newRow("token_backend of the other backend refuses")
            << "rest" << shared_plain + ";token_backend=graphql" << "" << "";
        // A token needs a whole number as its creation time and a type. If either is unusable the
        // result is no token at all, not one with a default filled in.
        QTest::newRow("created not an integer gives no token")
            << "rest" << "legacy_token=L;legacy_token_type=Bearer;legacy_token_created=yesterday" << "" << "";
        QTest::newRow("missing type gives no token") << "rest" << "legacy_token=L;legacy_token_created=5" << "" << "";
        QTest::newRow("blank shared slot gives no token")
            << "rest" << "token=;token_type=;token_created=0;refresh_token=;token_expires_at=0" << "" << "";
    }
    void load_token() {
        QFETCH(QString, backend);
        QFETCH(QString, entries);
        QFETCH(QString, expected);
        QFETCH(QString, migrated);
        LoginStateFixture f(backend.toStdString());
        // Turns the text into entries, so token=S;refresh_token= gives S and an empty refresh
        // token. The values must not contain ; or = themselves.
        for (const QString& pair : entries.split(';')) {
            const QStringList kv = pair.split('=');
            f.keys.set_password(kService, kv[0].toStdString(), kv.value(1).toStdString());
        }
        // Taken after the entries are set, so comparing with it later shows any write and any
        // removal.
        const FakeKeyStore::Entries before = f.keys.entries();
        const std::optional<VelmorToken> token = f.state->_load_token();
        QCOMPARE(QString::fromStdString(token ? token->token : ""), expected);
        if (migrated.isEmpty()) {
            QCOMPARE(f.keys.entries(), before);  // nothing written
            return;
        }
        const std::string prefix = migrated.toStdString();
        // The comparison above has already required the token S in the rows that migrate, so token
        // can be dereferenced from here on.
        QCOMPARE(f.stored(prefix + "token"), std::string("S"));
        QCOMPARE(f.stored(prefix + "token_type"), token->token_type);
        QCOMPARE(f.stored(prefix + "token_created"), std::string("1700000000"));
        QCOMPARE(f.stored(prefix + "refresh_token"), token->refresh_token.value_or(""));
        // An expiry that is absent is written as 0. The REST row starts from 0, reads it as none
        // and writes 0 again; the GraphQL row carries 1800000000 through.
        QCOMPARE(f.stored(prefix + "token_expires_at"), token->expires_at ? std::to_string(*token->expires_at) : "0");
        // The shared slot is cleared once its token has moved: no second copy stays.
        for (const char* field : LoginTokenStore::FIELDS) QCOMPARE(f.stored(field), std::string("<absent>"));
        QCOMPARE(f.stored("token_backend"), std::string("<absent>"));
        QVERIFY(messages_.contains(QString("LoginTokenStore: Migrating stored Velmor token to %1 auth namespace")
                                       .arg(backend == "rest" ? "legacy" : "graphql")));
    }

    // The shared slot goes only once its token is safely under the backend's keys.
    void a_refused_migration_keeps_the_shared_slot() {
        LoginStateFixture f;
        f.keys.set_password(kService, "token", "S");
        f.keys.set_password(kService, "token_type", "Bearer");
        f.keys.set_password(kService, "token_created", "1700000000");
        // Only now, because the entries above are set through the same store and would be refused
        // as well. The counts are reset next, so that only the login state's own calls remain.
        f.keys.set_user_denies(true);
        f.keys.reset_counts();
        f.check();
        // The refusal costs only the move: the token that was read still goes into the account
        // check.
        QCOMPARE(int(f.checks.size()), 1);
        QCOMPARE(f.checks[0].token.token, std::string("S"));
        QCOMPARE(f.keys.write_count(), 1);  // one ask
        QCOMPARE(f.stored("token"), std::string("S"));
        QCOMPARE(f.toasts, QStringList{LoginState::TOAST_NO_KEYSTORE});
        // The next run, with a store that writes, moves it.
        f.keys.clear_failures();
        // A new token store has no login in memory, so the token must come from the shared slot
        // again and the move is tried afresh.
        f.make_state();
        f.check();
        QCOMPARE(f.stored("legacy_token"), std::string("S"));
        QCOMPARE(f.stored("token"), std::string("<absent>"));
    }

    void token_from_values_data() {
        QTest::addColumn<QString>("created");
        QTest::addColumn<QString>("refresh");
        QTest::addColumn<QString>("expires");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("refresh_out");   // "-" for none
        QTest::addColumn<qlonglong>("expires_out");  // 0 for none
        QTest::newRow("full") << "17" << "R" << "99" << true << "R" << 99LL;
        QTest::newRow("empty refresh counts as none, 0 as no expiry") << "17" << "" << "0" << true << "-" << 0LL;
        // A bad expiry only drops the expiry, while a bad creation time further down voids the
        // token: 17.5 is not cut to 17 but refused.
        QTest::newRow("expiry not an integer counts as none") << "17" << "" << "soon" << true << "-" << 0LL;
        QTest::newRow("empty expiry counts as none") << "17" << "" << "" << true << "-" << 0LL;
        QTest::newRow("created with a fraction") << "17.5" << "" << "0" << false << "-" << 0LL;
        QTest::newRow("created empty") << "" << "" << "0" << false << "-" << 0LL;
    }
    void token_from_values() {
        QFETCH(QString, created);
        QFETCH(QString, refresh);
        QFETCH(QString, expires);
        QFETCH(bool, valid);
        QFETCH(QString, refresh_out);
        QFETCH(qlonglong, expires_out);
        const auto token = LoginTokenStore::token_from_values("T", "Bearer", created.toStdString(),
                                                              refresh.toStdString(), expires.toStdString());
        QCOMPARE(token.has_value(), valid);
        if (!valid) return;
        QCOMPARE(token->created, 17LL);
        // The dash stands for an absent refresh token. An empty one that had been kept would come
        // out as an empty text and fail the comparison.
        QCOMPARE(QString::fromStdString(token->refresh_token.value_or("-")), refresh_out);
        QCOMPARE(token->expires_at.value_or(0), expires_out);
    }

    // --- The login check ----------------------------------------------------------------------

    void no_token_opens_the_dialog_at_once() {
        LoginStateFixture f;
        f.check();
        QCOMPARE(f.dialogs, 1);
        QVERIFY(f.checks.empty());
        QVERIFY(!f.state->checking());
        // Long enough for six notices at one every 5 seconds, had a check been left marked as
        // running.
        f.clock.advance(30.0);
        QCOMPARE(f.toasts, kNoToasts);
        QCOMPARE(f.dialogs, 1);
    }

    void check_outcomes_data() {
        // success, failure:<type>:<result json>, raise:<text> (the refresh raised GraphQLClientError),
        // fault:<text> (the check raised any other error)
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("signed_in");
        QTest::addColumn<bool>("token_stored");     // the scoped token is still in the store after
        QTest::addColumn<QStringList>("toasts");    // shown by the answer
        QTest::addColumn<bool>("dialog_next_frame");
        QTest::addColumn<bool>("retry_after_5s");
        const QStringList none;
        const QStringList login_failed{LoginState::TOAST_LOGIN_FAILED};
        const QStringList connection{LoginState::TOAST_CONNECTION_ERROR};
        QTest::newRow("accepted") << "success" << "rest" << true << true << none << false << false;
        // The answer decides between three paths. An entry saying "not authenticated" drops the
        // token and opens the dialog without a toast; another refusal keeps the token, shows a
        // toast and opens the dialog; an answer without an errors list is taken for a connection
        // problem and retried after 5 seconds.
        QTest::newRow("not authenticated")
            << R"(failure:failure:{"errors": [{"message": "Not authenticated"}]})" << "rest" << false << false << none
            << true << false;
        // The first entry is a bare text and must be passed over without ending the search; the
        // second matches whatever its capitals.
        QTest::newRow("NOT AUTHENTICATED in capitals, second entry")
            << R"(failure:failure:{"errors": ["x", {"message": "Request NOT AUTHENTICATED."}]})" << "graphql" << false
            << false << none << true << false;
        // The type here is error, as for a lost connection. The errors list decides and not the
        // type, so this is no retry.
        QTest::newRow("not authenticated with an error answer")
            << R"(failure:error:{"errors": [{"message": "not authenticated"}]})" << "rest" << false << false << none
            << true << false;
        QTest::newRow("other refusal keeps the token")
            << R"(failure:failure:{"errors": [{"message": "Account suspended"}]})" << "rest" << false << true
            << login_failed << true << false;
        // The words match, but they stand as a bare text and not as the message of an entry, so
        // the answer counts as an ordinary refusal and the token stays.
        QTest::newRow("message outside an entry is no auth failure")
            << R"(failure:failure:{"errors": ["not authenticated"]})" << "rest" << false << true << login_failed << true
            << false;
        QTest::newRow("connection error retries")
            << R"(failure:error:{"error": "Connection refused", "kind": "connection_refused"})" << "rest" << false << true
            << connection << false << true;
        QTest::newRow("answer without an account retries") << R"(failure:None:{"account": null})" << "rest" << false
                                                             << true << connection << false << true;
        // A failed refresh is judged by its text. This row and the next name an invalid or an
        // expired token, which drops it; the two after them name neither, so the token is kept and
        // the check retried.
        QTest::newRow("refresh refused: invalid_token")
            << "raise:GraphQL token refresh failed: invalid_token" << "graphql" << false << false << none << true << false;
        QTest::newRow("refresh refused: Expired Token")
            << "raise:Refresh refused: Expired Token" << "graphql" << false << false << none << true << false;
        QTest::newRow("refresh failed otherwise retries")
            << "raise:GraphQL request timed out" << "graphql" << false << true << connection << false << true;
        QTest::newRow("refresh refused with the service's words retries")
            << "raise:Token refresh failed" << "graphql" << false << true << connection << false << true;
        QTest::newRow("a check that cannot be sent keeps the token and asks")
            << "fault:No GraphQL compatibility route for GET /api/v1/account" << "graphql" << false << true
            << login_failed << true << false;
    }
    void check_outcomes() {
        QFETCH(QString, answer);
        QFETCH(QString, backend);
        QFETCH(bool, signed_in);
        QFETCH(bool, token_stored);
        QFETCH(QStringList, toasts);
        QFETCH(bool, dialog_next_frame);
        QFETCH(bool, retry_after_5s);
        LoginStateFixture f(backend.toStdString());
        const std::string prefix = backend == "rest" ? "legacy_" : "graphql_";
        f.store_scoped(prefix, kToken, backend == "rest" ? "" : kRefresh);

        // Both prefixes, raise: and fault:, are six characters long, so mid(6) leaves the error
        // text alone.
        if (answer.startsWith("raise:") || answer.startsWith("fault:")) f.raise_text = answer.mid(6);
        f.raise_graphql = answer.startsWith("raise:");
        f.check();
        // Left out for a raised error that drops the token: the check has then already failed
        // inside check(), and the state's token is gone.
        if (token_stored || f.raise_text.isEmpty()) {
            QCOMPARE(f.state->token()->token, std::string(kToken));
            QVERIFY(f.state->velmor());
        }
        if (!f.raise_text.isEmpty()) {
            QVERIFY(f.checks.empty());
        } else {
            QCOMPARE(int(f.checks.size()), 1);
            QCOMPARE(f.checks[0].token.token, std::string(kToken));
            QVERIFY(f.state->checking());
            if (answer == "success") {
                f.answer_success();
            } else {
                const QStringList parts = answer.split(':');
                // Takes everything from the third part on, so the colons inside the JSON survive.
                // In failure:error:{"error": "x"} the type is error and the rest is parsed whole.
                f.answer_failure(parts[1].toStdString(), parse_json(answer.section(':', 2).toStdString()));
            }
        }
        // Cleared so that the retry 5 seconds later does not throw again but is recorded in
        // checks, where it is counted below.
        f.raise_text.clear();
        QVERIFY(!f.state->checking());
        QCOMPARE(f.toasts, toasts);
        QCOMPARE(f.state->velmor_connection() != nullptr, signed_in);
        QCOMPARE(f.state->account().has_value(), signed_in);
        QCOMPARE(f.state->token().has_value(), token_stored);
        // A dropped token leaves blank entries and not missing ones: an empty text here and 0 as
        // the creation time.
        QCOMPARE(f.stored(prefix + "token"), token_stored ? std::string(kToken) : std::string());
        if (!token_stored) QCOMPARE(f.stored(prefix + "token_created"), std::string("0"));
        QCOMPARE(f.dialogs, 0);  // nothing opens within the answer itself

        f.clock.advance_frame();
        QCOMPARE(f.dialogs, dialog_next_frame ? 1 : 0);
        // A check that threw was never recorded, so in those rows the count starts at 0 and a
        // retry makes it 1.
        const int first_checks = answer.startsWith("raise:") || answer.startsWith("fault:") ? 0 : 1;
        // The frame above and these 4.9 seconds stay short of the 5 second delay; the 0.1 that
        // follows goes past it. A retry that came early would show in the first comparison, one
        // that came late in the second.
        f.clock.advance(4.9);
        QCOMPARE(int(f.checks.size()), first_checks);
        f.clock.advance(0.1);
        QCOMPARE(int(f.checks.size()), first_checks + (retry_after_5s ? 1 : 0));
        if (retry_after_5s) QVERIFY(f.state->checking());
        QCOMPARE(f.dialogs, dialog_next_frame ? 1 : 0);
        if (signed_in) QCOMPARE(f.toasts, toasts);  // no unstable notice once answered
    }

    void unstable_notice_repeats_while_checking() {
        LoginStateFixture f;
        f.store_scoped("legacy_");
        f.check();
        f.clock.advance(4.9);
        QCOMPARE(f.toasts, kNoToasts);
        f.clock.advance(0.1);
        QCOMPARE(f.toasts, QStringList{LoginState::TOAST_UNSTABLE});
        // The first notice came at 5 seconds; the ones at 10 and 15 make three. After the answer
        // another 30 seconds add none.
        f.clock.advance(10.0);
        QCOMPARE(f.toasts.size(), 3);
        f.answer_success();
        f.clock.advance(30.0);
        QCOMPARE(f.toasts.size(), 3);
    }

    void connection_errors_retry_without_limit() {
        LoginStateFixture f;
        f.store_scoped("legacy_");
        f.check();
        for (int i = 1; i <= 3; ++i) {
            f.answer_failure("error", Json{{"error", "Network unreachable"}, {"kind", "network"}});
            QCOMPARE(f.toasts.count(LoginState::TOAST_CONNECTION_ERROR), i);
            // Moves the clock by exactly one delay, so each round triggers one retry: after the
            // third failure there are three toasts and four checks, with no limit reached.
            f.clock.advance(LoginState::ACCOUNT_RETRY_DELAY);
            QCOMPARE(int(f.checks.size()), i + 1);
        }
        QVERIFY(messages_.contains("AppMainFrame: Connection error, retrying..."));
        // The unstable notice of a check that was answered never shows.
        QCOMPARE(f.toasts.count(LoginState::TOAST_UNSTABLE), 0);
        f.answer_success();
        QVERIFY(f.state->velmor_connection());
    }

    void only_one_check_is_pending() {
        LoginStateFixture f;
        f.store_scoped("legacy_");
        f.check();
        // Leaves a retry waiting. If the next check did not cancel it, it would add a third entry
        // to checks further down.
        f.answer_failure("error", Json{{"error", "refused"}});
        // Another check now (the end of the setup wizard, say) replaces the retry.
        f.check();
        QCOMPARE(int(f.checks.size()), 2);
        // The first check's late answer changes nothing.
        f.checks[0].success(demo_account(), VelmorUser{});
        QVERIFY(!f.state->velmor_connection());
        // Three delays of 5 seconds each: time for the cancelled retry to show itself, and for
        // three notices of the second check. A notice timer left over from the first check would
        // bring the count above 3.
        f.clock.advance(LoginState::ACCOUNT_RETRY_DELAY * 3);
        QCOMPARE(int(f.checks.size()), 2);
        QCOMPARE(f.toasts.count(LoginState::TOAST_UNSTABLE), 3);
        f.answer_success();
        QVERIFY(f.state->velmor_connection());
    }

    // --- Success: what a login gives ----------------------------------------------------------------

    void login_through_the_dialog_signs_in_data() {
        QTest::addColumn<QString>("backend");
        QTest::newRow("REST") << "rest";
        QTest::newRow("GraphQL") << "graphql";
    }
    void login_through_the_dialog_signs_in() {
        QFETCH(QString, backend);
        const bool graphql = backend == "graphql";
        LoginStateFixture f(backend.toStdString());
        QSignalSpy connection_changes(f.state.get(), &LoginState::velmor_connectionChanged);
        f.check();
        QCOMPARE(f.dialogs, 1);
        // The refresh token is a null variant on REST, as the dialog reports a login without one.
        // The expiry is handed over as text and arrives in the check as a number.
        f.login(kToken, "Bearer", "1700000000", graphql ? QVariant(kRefresh) : QVariant(), QVariant("1800000000"));
        const std::string prefix = graphql ? "graphql_" : "legacy_";
        QCOMPARE(f.stored(prefix + "token"), std::string(kToken));
        QCOMPARE(f.stored(prefix + "token_created"), std::string("1700000000"));
        QCOMPARE(f.stored(prefix + "refresh_token"), graphql ? std::string(kRefresh) : std::string());
        QCOMPARE(f.stored(prefix + "token_expires_at"), std::string("1800000000"));
        QCOMPARE(f.stored("token"), std::string("<absent>"));  // never the shared slot
        QCOMPARE(int(f.checks.size()), 1);                     // checked at once
        QCOMPARE(f.checks[0].token.expires_at.value_or(0), 1800000000LL);
        f.answer_success();

        VelmorConnection* connection = f.state->velmor_connection();
        QVERIFY(connection);
        // One signal for the whole sign-in, so listeners do not see a half-built connection in
        // between.
        QCOMPARE(connection_changes.count(), 1);
        QCOMPARE(connection->token().token, std::string(kToken));
        QCOMPARE(connection->velmor(), f.state->velmor());
        QCOMPARE(connection->account().username.value_or(""), std::string("demo"));
        QCOMPARE(f.state->user_uri(), QString("https://api.velmor.example/api/v1/users/1"));
        QCOMPARE(connection->user_uri(), f.state->user_uri());
        QCOMPARE(connection->livestream_connection(), f.state->livestream());
        // The catalogues have the token.
        QCOMPARE(int(f.tracks.tokens.size()), 1);
        QCOMPARE(f.tracks.tokens[0]->get().token, std::string(kToken));
        QCOMPARE(f.presets.tokens[0]->get().token, std::string(kToken));
        // The catalogues share the login's holder, so a refresh they make reaches the login.
        QCOMPARE(f.tracks.tokens[0], f.state->token_holder());
        // The live stream: the event bus on REST, no address on GraphQL; the login's headers.
        QCOMPARE(int(f.streams.size()), 1);
        QCOMPARE(f.streams[0]->opens, 1);
        QCOMPARE(f.streams[0]->address, graphql ? QString() : QString(kWebsocket));
        // The stream takes the bare token on GraphQL and the Bearer form on REST. The tiles below
        // differ from that: on GraphQL their header starts with JWT, although the login named its
        // type Bearer.
        QCOMPARE(f.streams[0]->headers["Authorization"],
                 Json(graphql ? std::string(kToken) : std::string("Bearer ") + kToken));
        // The map gauge's tile source.
        QCOMPARE(f.gauge_name, QString("Map View"));
        const Json& source = f.gauge_parameters["SATELLITE_SOURCE"];
        QCOMPARE(source["PROVIDER"], Json("mapbox"));
        QCOMPARE(source["ATTRIBUTION"], Json("mapbox"));
        // The placeholders for zoom, column and row stay unfilled in the parameters; only the host
        // has been put in.
        QCOMPARE(source["URL"], Json("https://tiles.velmor.example/mapbox.satellite/{z}/{x}/{y}@2x.jpg80"));
        // The token reaches a tile only through the header function, never the parameters.
        QVERIFY(to_compact_json(f.gauge_parameters).find(kToken) == std::string::npos);
        QVERIFY(f.tile_headers);
        const Json expected_headers = graphql
                                          ? Json{{"Authorization", std::string("JWT ") + kToken}, {"X-Velmor-Auth", "graphql"}}
                                          : Json{{"Authorization", std::string("Bearer ") + kToken}, {"X-Velmor-Auth", "legacy"}};
        QCOMPARE(f.tile_headers(), expected_headers);
    }

    // The map credits the source its tiles come from.
    void satellite_source_credits_its_template_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("attribution");
        QTest::addColumn<QString>("credited");
        QTest::newRow("the service's own") << "" << "" << "mapbox";
        QTest::newRow("deployment's, credited") << "http://127.0.0.1:8080/tiles/satellite/{z}/{x}/{y}.png"
                                                << "Satellite: devservice" << "Satellite: devservice";
        // With a template but no credit text, the host of the template's address is shown, here
        // tiles.example.org.
        QTest::newRow("deployment's, by its host") << "https://tiles.example.org/sat/{z}/{x}/{y}.jpg" << ""
                                                   << "tiles.example.org";
    }
    void satellite_source_credits_its_template() {
        QFETCH(QString, url);
        QFETCH(QString, attribution);
        QFETCH(QString, credited);
        LoginStateFixture f;
        f.satellite_url = url.toStdString();
        f.satellite_attribution = attribution.toStdString();
        // The constructor has already built a state from empty texts; only a new one picks up the
        // two set above.
        f.make_state();
        f.login_through_dialog();
        f.answer_success();
        const Json& source = f.gauge_parameters["SATELLITE_SOURCE"];
        QCOMPARE(source["ATTRIBUTION"], Json(credited.toStdString()));
        // In the first row no template is given, and the address built from the tile host is
        // already checked by the sign-in case.
        if (!url.isEmpty()) QCOMPARE(source["URL"], Json(url.toStdString()));
    }

    void tile_headers_follow_the_token() {
        LoginStateFixture f("graphql");
        f.login_through_dialog();
        f.answer_success();
        // A copy of the function, so it can still be called after the logout and after the state
        // itself is gone.
        TileHeadersFunction headers = f.tile_headers;
        // A refresh in place reaches the next tile, from any thread.
        VelmorToken refreshed = f.state->token_holder()->get();
        refreshed.token = "refreshed-token";
        f.state->token_holder()->set(refreshed);
        Json from_thread;
        // The join comes before from_thread is read, so the two threads never touch it at the same
        // time.
        std::thread([&] { from_thread = headers(); }).join();
        QCOMPARE(from_thread["Authorization"], Json("JWT refreshed-token"));
        // Signed out: no credentials at all.
        f.state->_logout();
        QCOMPARE(headers(), Json::object());
        // The function outlives the state.
        f.state.reset();
        // The function must therefore not reach its token through a plain pointer to the state,
        // which would dangle here.
        QCOMPARE(headers(), Json::object());
    }

    void cancel_checks_again_after_a_second() {
        LoginStateFixture f;
        f.check();
        QCOMPARE(f.dialogs, 1);
        f.cancel();
        // 0.9 and 0.1 seconds enclose the one second delay. The dialog is then waited for and not
        // compared at once, because the check reads the store on another thread first.
        f.clock.advance(0.9);
        QCOMPARE(f.dialogs, 1);
        f.clock.advance(0.1);
        QTRY_COMPARE(f.dialogs, 2);  // still no token: the dialog comes back
        // With a token stored meanwhile (the setup wizard), the cancel leads to a check.
        f.store_scoped("legacy_");
        f.cancel();
        f.clock.advance(1.0);
        QTRY_COMPARE(int(f.checks.size()), 1);
        QCOMPARE(f.dialogs, 2);
        QCOMPARE(f.toasts, kNoToasts);
    }

    // --- Logout -----------------------------------------------------------------------------------

    void logout_forgets_the_login_data() {
        QTest::addColumn<QString>("shared");  // the shared slot's refresh_token;token_backend
        QTest::addColumn<bool>("shared_blanked");
        // The text holds the refresh token, then the tag, so a lone semicolon leaves both empty
        // and the slot counts as REST's.
        QTest::newRow("shared slot of this backend is blanked") << ";" << true;
        // The refresh token alone would point to GraphQL, but the tag names this backend and wins.
        // The last row is the reverse: no refresh token, yet the tag protects the slot.
        QTest::newRow("tagged for this backend is blanked") << "R;legacy" << true;
        QTest::newRow("shared slot of the other backend stays") << "R;" << false;
        QTest::newRow("tagged for the other backend stays") << ";graphql" << false;
    }
    void logout_forgets_the_login() {
        QFETCH(QString, shared);
        QFETCH(bool, shared_blanked);
        LoginStateFixture f;
        const QStringList parts = shared.split(';');
        f.keys.set_password(kService, "token", "S");
        f.keys.set_password(kService, "token_type", "Bearer");
        f.keys.set_password(kService, "token_created", "5");
        f.keys.set_password(kService, "refresh_token", parts[0].toStdString());
        f.keys.set_password(kService, "token_expires_at", "0");
        if (!parts[1].isEmpty()) f.keys.set_password(kService, "token_backend", parts[1].toStdString());
        // With a token of its own, REST does not touch the shared slot during the check, so the
        // slot is still complete when logout has to decide about it.
        f.store_scoped("legacy_");
        f.check();
        f.answer_success();
        QPointer<FakeLivestream> live = f.streams[0];
        // Both spies start after the sign-in, so the single change they count is the logout's.
        QSignalSpy connection_changes(f.state.get(), &LoginState::velmor_connectionChanged);
        QSignalSpy token_changes(f.state.get(), &LoginState::tokenChanged);

        f.state->_logout();
        for (const auto& [field, value] : LoginTokenStore::empty_auth_state())
            QCOMPARE(f.stored("legacy_" + field), value);
        QCOMPARE(f.stored("token"), std::string(shared_blanked ? "<absent>" : "S"));
        QCOMPARE(f.stored("token_created"), std::string(shared_blanked ? "<absent>" : "5"));
        if (shared_blanked) QCOMPARE(f.stored("token_backend"), std::string("<absent>"));
        QVERIFY(!f.state->token() && !f.state->account() && !f.state->velmor_connection());
        QVERIFY(f.state->user_uri().isEmpty());
        QVERIFY(!f.state->livestream());
        QVERIFY(!f.state->velmor());
        QCOMPARE(connection_changes.count(), 1);
        QCOMPARE(token_changes.count(), 1);
        // Logout hands each catalogue a null holder, which takes the login away from it.
        QVERIFY(!f.tracks.tokens.back() && !f.presets.tokens.back());
        // The state may already have deleted the stream; its count can no longer be read then, and
        // the check passes.
        QCOMPARE(live ? live->closes : 1, 1);
        QCOMPARE(f.toasts, QStringList{LoginState::TOAST_LOG_OUT});
        // The dialog returns one second after the logout. It is compared at once and not waited
        // for, unlike after a cancel.
        f.clock.advance(0.9);
        QCOMPARE(f.dialogs, 0);
        f.clock.advance(0.1);
        QCOMPARE(f.dialogs, 1);
        // The next start asks again (a shared slot left in place does not fit this backend).
        f.make_state();
        f.dialogs = 0;
        f.check();
        QCOMPARE(f.dialogs, 1);
    }

    // --- A credential store that will not keep the token --------------------------------------------

    void a_refusing_store_is_asked_once_per_login_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("logged");  // the warning of the one refused write
        QTest::newRow("no keyring to write to") << "unreachable" << "No credential store is reachable";
        QTest::newRow("the user dismisses the prompt")
            << "denied" << "Unable to update secure token storage key legacy_token: The credential store denied access";
        QTest::newRow("the store fails")
            << "failed" << "Unable to update secure token storage key legacy_token: The credential store failed";
    }
    void a_refusing_store_is_asked_once_per_login() {
        QFETCH(QString, mode);
        QFETCH(QString, logged);
        LoginStateFixture f;
        // Only writes fail in all three modes. Reads still work, so the check finds an empty store
        // and opens the dialog in the usual way.
        if (mode == "unreachable") f.keys.set_writes_unreachable(true);
        if (mode == "denied") f.keys.set_user_denies(true);
        if (mode == "failed") f.keys.set_fail_writes(true);
        f.check();
        QVERIFY(f.login);
        // Drops the reads of the check above, so the record starts with the login's first write.
        f.keys.reset_counts();
        f.login(kToken, "Bearer", "1700000000", QVariant(), QVariant("0"));
        // One ask; the remaining writes of the login are skipped.
        QCOMPARE(f.keys.calls(), std::vector<std::string>{"set legacy_token"});
        QCOMPARE(messages_.filter(logged).size(), 1);
        QCOMPARE(f.toasts, QStringList{LoginState::TOAST_NO_KEYSTORE});
        // The login is checked and kept for the session.
        QCOMPARE(int(f.checks.size()), 1);
        QCOMPARE(f.checks[0].token.token, std::string(kToken));
        // The token now lives in memory alone. The retry below has to take it from there, since
        // reading the store again would find nothing.
        QVERIFY(f.state->login_kept_for_session());
        // A connection error and its retry, then success: the store is not asked again.
        f.answer_failure("error", Json{{"error", "Connection refused"}});
        f.clock.advance(LoginState::ACCOUNT_RETRY_DELAY);
        QCOMPARE(int(f.checks.size()), 2);
        QCOMPARE(f.checks[1].token.token, std::string(kToken));
        f.answer_success();
        QVERIFY(f.state->velmor_connection());
        QCOMPARE(f.state->token()->token, std::string(kToken));
        // Counts reads and writes together, so neither the retry nor the success went back to the
        // store.
        QCOMPARE(f.keys.call_count(), 1);
        QCOMPARE(f.toasts.count(LoginState::TOAST_NO_KEYSTORE), 1);
        QCOMPARE(f.dialogs, 1);
        // After a restart the dialog opens again.
        f.keys.clear_failures();
        f.make_state();
        f.dialogs = 0;
        f.check();
        QCOMPARE(f.dialogs, 1);
    }

    void store_calls_of_a_login_data() {
        QTest::addColumn<QString>("backend");
        QTest::newRow("REST") << "rest";
        QTest::newRow("GraphQL") << "graphql";
    }
    void store_calls_of_a_login() {
        QFETCH(QString, backend);
        const std::string prefix = backend == "rest" ? "legacy_" : "graphql_";
        LoginStateFixture f(backend.toStdString());
        // Nothing stored: the token texts alone tell.
        f.check();
        // The backend's own token is asked for first, then the shared one. Both are missing, so
        // the types, times and refresh tokens are not read at all.
        QCOMPARE(f.keys.calls(), (std::vector<std::string>{"get " + prefix + "token", "get token"}));
        // A login writes each field once; its check and its success read and write nothing.
        f.keys.reset_counts();
        // The refresh token is given for REST as well and is stored there like any other field.
        f.login(kToken, "Bearer", "1700000000", QVariant(kRefresh), QVariant("1800000000"));
        f.answer_success();
        QVERIFY(f.state->velmor_connection());
        std::vector<std::string> writes;
        for (const char* field : LoginTokenStore::FIELDS) writes.push_back("set " + prefix + field);
        QCOMPARE(f.keys.calls(), writes);
        // The next run reads the five fields and writes nothing.
        f.make_state();
        f.keys.reset_counts();
        f.check();
        f.answer_success();
        // One read for each field. The backend's own token was found, so the shared slot is not
        // looked at, and the success writes nothing because the token has not changed.
        QCOMPARE(f.keys.read_count(), 5);
        QCOMPARE(f.keys.write_count(), 0);
        QCOMPARE(f.checks.back().token.refresh_token.value_or(""), std::string(kRefresh));
    }

    void a_token_refreshed_by_the_check_is_stored() {
        LoginStateFixture f("graphql");
        f.login_through_dialog();
        // The check refreshed the token before the account answered.
        VelmorToken refreshed = f.state->token_holder()->get();
        refreshed.token = "refreshed-token";
        refreshed.expires_at = 1900000000;
        f.state->token_holder()->set(refreshed);
        f.keys.reset_counts();
        f.answer_success();
        // Only what changed is written.
        QCOMPARE(f.keys.calls(), (std::vector<std::string>{"set graphql_token", "set graphql_token_expires_at"}));
        QCOMPARE(f.stored("graphql_token"), std::string("refreshed-token"));
        QCOMPARE(f.stored("graphql_token_expires_at"), std::string("1900000000"));
    }

    void a_refresh_while_signed_in_is_stored() {
        LoginStateFixture f("graphql");
        f.login_through_dialog();
        f.answer_success();
        QVERIFY(f.state->velmor_connection());
        // A request of a screen or a catalogue's worker refreshed the shared token later on.
        VelmorToken refreshed = f.state->token_holder()->get();
        refreshed.token = "later-token";
        refreshed.expires_at = 1900003600;
        f.keys.reset_counts();
        // The join guarantees that the holder has been set, yet no store call is seen: the change
        // waits for the GUI thread's event loop, which the QTRY_COMPARE below runs.
        std::thread([&] { f.state->token_holder()->set(refreshed); }).join();
        QCOMPARE(f.keys.calls(), std::vector<std::string>{});  // stored on the GUI thread, not the worker
        QTRY_COMPARE(f.stored("graphql_token"), std::string("later-token"));
        QCOMPARE(f.stored("graphql_token_expires_at"), std::string("1900003600"));
        // After logout a refresh of the old holder stores nothing.
        const TokenHolderPtr old = f.state->token_holder();
        f.state->_logout();
        f.keys.reset_counts();
        refreshed.token = "after-logout";
        old->set(refreshed);
        // Gives a write that had been queued the chance to run. The entry must still be the blank
        // one that the logout left.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        QCOMPARE(f.stored("graphql_token"), std::string());
    }

    void unsaved_login_survives_connection_errors() {
        LoginStateFixture f;
        f.keys.set_fail_writes(true);
        f.login_through_dialog();
        f.answer_failure("error", Json{{"error", "Connection refused"}, {"kind", "connection_refused"}});
        f.clock.advance(LoginState::ACCOUNT_RETRY_DELAY);
        // The retry checks the entered login again instead of asking for it.
        QCOMPARE(f.dialogs, 1);
        QCOMPARE(int(f.checks.size()), 2);
        QCOMPARE(f.checks[1].token.token, std::string(kToken));
        // A refusal, though, does not keep it.
        f.answer_failure("failure", Json{{"errors", Json::array({Json{{"message", "Account suspended"}}})}});
        QVERIFY(!f.state->login_kept_for_session());
        f.clock.advance_frame();
        QCOMPARE(f.dialogs, 2);
        // Nor does logout.
        f.login(kToken, "Bearer", "1700000000", QVariant(), QVariant("0"));
        // A connection error says nothing about the token, so the session keeps it; only the
        // logout after it lets it go.
        f.answer_failure("error", Json{{"error", "refused"}});
        QVERIFY(f.state->login_kept_for_session());
        f.state->_logout();
        QVERIFY(!f.state->login_kept_for_session());
    }

    void unreachable_store_is_said_once() {
        LoginStateFixture f;
        // Neither reads nor writes reach this store. The read counts as no token, which is why the
        // dialog opens.
        f.keys.set_unavailable(true);
        f.login_through_dialog();
        f.answer_success();
        QVERIFY(f.state->velmor_connection());
        f.state->_logout();
        // Long enough for the dialog to come back after the logout; the login below then answers
        // this second dialog.
        f.clock.advance(LoginState::ACCOUNT_LOGOUT_DELAY);
        f.login(kToken, "Bearer", "1700000000", QVariant(), QVariant("0"));
        f.answer_success();
        QVERIFY(f.state->velmor_connection());
        // Counted over two logins and a logout: the toast and the log line come once for the run
        // and not once for each login.
        QCOMPARE(f.toasts.count(LoginState::TOAST_NO_KEYSTORE), 1);
        QCOMPARE(messages_.filter("No credential store is reachable").size(), 1);
        // A store that cannot be reached is reported as a whole, so the warnings that name a
        // single key must not appear.
        QCOMPARE(messages_.filter("Unable to").size(), 0);
        QCOMPARE(messages_.filter("app session").size(), 1);
        QCOMPARE(f.keys.entries().size(), size_t(0));
    }

    void failing_reads_count_as_absent() {
        LoginStateFixture f;
        f.store_scoped("legacy_");
        // Set after the entries are written. The token is there but cannot be read, and this leads
        // to the dialog, not to a retry.
        f.keys.set_fail_reads(true);
        f.check();
        QCOMPARE(f.dialogs, 1);
        QVERIFY(f.checks.empty());
        QVERIFY(messages_.filter("Unable to read secure token storage key").size() >= 1);
    }

    // --- Live stream ------------------------------------------------------------------------------

    void two_logins_leave_one_stream() {
        LoginStateFixture f;
        f.store_scoped("legacy_");
        f.check();
        f.answer_success();
        QPointer<VelmorConnection> first = f.state->velmor_connection();
        f.streams[0]->throw_on_close = true;  // a close error is logged and ignored
        // A second check while signed in, as the end of the setup wizard may cause. Its success
        // has to close the first stream before the new one takes over.
        f.check();
        f.answer_success();
        QCOMPARE(int(f.streams.size()), 2);
        QCOMPARE(f.open_streams(), 1);
        QVERIFY(f.state->velmor_connection() != first);
        QVERIFY(messages_.contains("AppMainFrame: error closing livestream: socket already gone"));
        f.clock.advance(LoginState::TELEMETRY_SESSION_PING_DURATION * 3);
        QCOMPARE(f.streams[0]->session_lists, 0);  // its requests stopped with it
        // An object given to deleteLater goes only when its event is delivered, and processEvents
        // called from a test does not do that; so it is sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!f.streams[0]);  // the closed stream is gone
        // The clock moved by three ping intervals, and only the second stream was open to ask.
        QCOMPARE(f.streams[1]->session_lists, 3);
        f.state->_logout();
        f.clock.advance(LoginState::TELEMETRY_SESSION_PING_DURATION * 3);
        // A deleted stream cannot have asked again, so it passes with the expected 3; one that
        // still exists must have stopped at 3.
        QCOMPARE(f.streams[1] ? f.streams[1]->session_lists : 3, 3);
    }

    void stream_notices_are_logged() {
        LoginStateFixture f;
        f.login_through_dialog();
        f.answer_success();
        // The fake emits the signals itself, so this checks that the state has connected to the
        // stream it opened and needs no real socket.
        emit f.streams[0]->on_connection_close();
        emit f.streams[0]->on_connection_error("handshake refused");
        QVERIFY(messages_.contains("AppMainFrame: Livestream connection closed"));
        QVERIFY(messages_.contains("AppMainFrame: Livestream connection error handshake refused"));
    }

    // A store that must be unlocked first holds its read until the user answers the prompt: the
    // GUI thread runs on meanwhile (timers fire, the window could draw), and the check goes on
    // with the token once the store answers.
    void a_store_waiting_for_its_unlock_holds_no_gui() {
        LoginStateFixture f;
        f.store_scoped("legacy_");
        // Set after the token is stored. Each read from here on blocks its thread until the hold
        // is released.
        f.keys.hold_reads(true);
        // The user answers the prompt 1.5 s later.
        std::thread user([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            f.keys.hold_reads(false);
        });
        // A failed check returns from the case at once, and destroying a thread that has not been
        // joined ends the whole program. Declared after the fixture, the guard also joins before
        // the key store goes away.
        auto join = qScopeGuard([&] { user.join(); });
        QElapsedTimer took;
        took.start();
        f.state->_check_login();
        // The hold lasts 1500 ms, so a call that waited for the read would take about that long;
        // 500 ms leaves room for a slow machine.
        QVERIFY2(took.elapsed() < 500, qPrintable(QString::number(took.elapsed())));  // not held by the read
        QTRY_COMPARE(f.keys.reads_waiting(), 1);
        bool ticked = false;
        // This timer fires only if the GUI thread's event loop runs, so it shows that the thread
        // is free while the read still waits.
        QTimer::singleShot(10, [&] { ticked = true; });
        QTRY_VERIFY(ticked);
        QVERIFY(f.state->reading_token());
        QVERIFY(f.checks.empty() && f.dialogs == 0);
        QTRY_COMPARE(int(f.checks.size()), 1);
        QVERIFY(!f.state->reading_token());
        f.answer_success();
        QCOMPARE(f.dialogs, 0);
    }

    void real_client_without_service_retries() {
        // The API client's own account check, against a port where nothing listens.
        LoginStateFixture f(BACKEND_REST, true, velmor::format("http://127.0.0.1:{}/", velmor::testing::closed_port()));
        f.store_scoped("legacy_");
        // (The refused connection may answer before the store's read is seen to end: the check
        // is known by its outcome.)
        f.state->_check_login();
        QTRY_VERIFY_WITH_TIMEOUT(f.toasts.contains(LoginState::TOAST_CONNECTION_ERROR), velmor::testing::wait_ms(15000));
        QVERIFY(!f.state->checking());
        QCOMPARE(f.stored("legacy_token"), std::string(kToken));
        QCOMPARE(messages_.count("AppMainFrame: Connection error, retrying..."), 1);
        // The retry delay runs on the fake clock, but the refused connection takes real time, so
        // the second message has to be waited for.
        f.clock.advance(LoginState::ACCOUNT_RETRY_DELAY);
        QTRY_COMPARE_WITH_TIMEOUT(messages_.count("AppMainFrame: Connection error, retrying..."), 2, velmor::testing::wait_ms(15000));
        QCOMPARE(f.dialogs, 0);
    }

    void frame_follows_the_login_state() {
        LoginStateFixture f;
        f.store_scoped("legacy_");
        // The flow makes a state of its own from the same seams. The fixture's own state stays
        // idle, so the check and the toast seen here come from the flow's.
        LoginStateFlow flow(f.services());
        AppMainFrame frame;
        flow.check_login(frame);
        LoginState* state = flow.state();
        // The frame is the parent, so the state is destroyed along with it and needs no deletion
        // here.
        QVERIFY(state && state->parent() == &frame);
        QTRY_VERIFY(!state->reading_token());
        f.answer_success();
        QCOMPARE(frame.velmor_connection(), static_cast<QObject*>(state->velmor_connection()));
        QCOMPARE(frame.user_uri(), QString("https://api.velmor.example/api/v1/users/1"));
        QVERIFY(frame.is_own_account(frame.user_uri()));
        flow.logout(frame);
        QVERIFY(!frame.velmor_connection());
        QVERIFY(frame.user_uri().isEmpty());
        QCOMPARE(flow.state(), state);  // one state for the frame's whole life
        QCOMPARE(f.toasts, QStringList{LoginState::TOAST_LOG_OUT});
    }

    // --- Catalogue start ---------------------------------------------------------------------------

    void catalogues_start_data() {
        QTest::addColumn<bool>("full_download");
        QTest::addColumn<bool>("fails");
        QTest::newRow("nothing to download") << false << false;
        QTest::newRow("full download") << true << false;
        QTest::newRow("full download fails") << true << true;
    }
    void catalogues_start() {
        QFETCH(bool, full_download);
        QFETCH(bool, fails);
        LoginStateFixture f("graphql");
        // Set before the start, because _init_data decides there whether to make the view and pass
        // a progress callback.
        f.tracks.full_download = full_download;
        f.state->_init_data();
        QCOMPARE(f.tracks.inits, 1);
        QCOMPARE(f.presets.inits, 1);
        QVERIFY(!f.presets.had_progress);
        // A progress callback is given only for a full download; without one the tracks load
        // quietly and no view is made.
        QCOMPARE(bool(f.tracks.progress), full_download);
        QCOMPARE(f.download->alive, full_download ? 1 : 0);
        if (full_download) {
            // Reports from the catalogue's worker reach the view on the GUI thread; one popup.
            std::thread worker([&] {
                f.tracks.progress({1, 40, "Downloading"});
                f.tracks.progress({2, 40, "Downloading"});
            });
            worker.join();
            // Both reports have been made, but nothing is open yet: they wait as events for the
            // GUI thread, and the processEvents call below delivers them together.
            QCOMPARE(f.download->opens, 0);
            QCoreApplication::processEvents();
            QCOMPARE(f.download->opens, 1);
            QCOMPARE(int(f.download->reports.size()), 2);
            QCOMPARE(f.download->reports[1].count.value_or(0), 2LL);
            QCOMPARE(f.download->reports[1].total.value_or(0), 40LL);
        }
        // The end is reported from a worker as well, so the view is closed and destroyed only when
        // the GUI thread handles the event.
        std::thread worker([&] {
            if (fails) f.tracks.failure("venues: 500");
            else f.tracks.success();
        });
        worker.join();
        QCoreApplication::processEvents();
        QCOMPARE(f.download->alive, 0);
        // A failure has to close the popup just as a success does; otherwise it would stay on the
        // screen after the download has ended.
        QCOMPARE(f.download->dismissals, full_download ? 1 : 0);
        if (fails) QVERIFY(messages_.contains("AppMainFrame: TrackManager failed to initialize: venues: 500"));
        else QVERIFY(messages_.contains("AppMainFrame: TrackManger initialized"));
        QVERIFY(messages_.contains("AppMainFrame: PresetManager initialized"));
    }
};

VELMOR_TEST_MAIN(TestLoginState)
#include "tst_login_state.moc"
