/*
 * Takes a login from the stored token to live connections and back. _check_login reads the token,
 * check_token builds the holder and client and asks for the account, and the answer either opens
 * the live stream and connection or leads, through one pending follow-up, to a retry or the login
 * dialog, whose result starts a new check. check_generation_ marks the current check, so that late
 * answers are dropped. The token holder is shared with the client, the catalogues, the live stream
 * and the tile header function, so a refresh made by one reaches the others.
 */
#include "screens/login_state/login_state.h"

#include "core/log.h"
#include "core/property.h"
#include "core/text.h"
#include "core/threading.h"
#include "service/api/redact.h"
#include "service/api/registration.h"
#include "service/graphql/graphql_client.h"
#include "uix/toast/toast.h"

#include <QQuickWindow>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <mutex>

namespace velmor::screens {

namespace {

// A missing refresh token or expiry arrives as a null or invalid variant and becomes "", which
// token_from_values counts as none.
std::string variant_text(const QVariant& value) {
    if (value.isNull() || !value.isValid()) return {};
    return value.toString().toStdString();
}

}  // namespace

// The login token as the tile header function sees it: read under a lock from whatever thread
// the tile loader uses, and outliving the login state.
struct LoginState::TokenSlot {
    std::mutex mutex;
    TokenHolderPtr token;

    // Returns its own shared pointer, so the holder stays alive for the caller after the lock is
    // released, even if set() replaces it meanwhile.
    TokenHolderPtr get() {
        std::lock_guard lock(mutex);
        return token;
    }
    void set(TokenHolderPtr holder) {
        std::lock_guard lock(mutex);
        token = std::move(holder);
    }
};

// Services left empty get defaults here, so that later code can call open_login, init_connection,
// livestream and the others directly. window, track_manager and preset_manager get no default:
// they may stay null and are tested where they are used.
LoginState::LoginState(LoginStateServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)), token_slot_(std::make_shared<TokenSlot>()) {
    if (!services_.toast) {
        services_.toast = [this](const QString& text) { uix::toast(text, uix::Toast::kDefaultDuration, window()); };
    }
    if (!services_.open_login) {
        services_.open_login = [this](LoginHandler on_login, std::function<void()> on_cancel) {
            show_login(std::move(on_login), std::move(on_cancel), window());
        };
    }
    if (!services_.init_connection) {
        services_.init_connection = [](VelmorAPI& api, InitConnectionCallback success, FailureCallback failure) {
            api.init_connection(std::move(success), std::move(failure));
        };
    }
    if (!services_.livestream) {
        services_.livestream = [](TokenHolderPtr token, QObject* parent) -> LivestreamConnection* {
            return new VelmorLivestreamConnection(std::move(token), parent);
        };
    }
    if (!services_.add_gauge_parameters) {
        services_.add_gauge_parameters = [](const QString&, const Json&, TileHeadersFunction) {};
    }
    if (!services_.track_download_view) {
        // The view asks for the window later, through the guarded pointer, and gets null once this
        // object is gone.
        services_.track_download_view = [this] {
            QPointer<LoginState> self(this);
            return make_dialog_track_download_view([self]() -> QQuickWindow* { return self ? self->window() : nullptr; });
        };
    }
}

LoginState::~LoginState() {
    stop_unstable_notice();
    cancel_follow_up();
    if (session_ping_) session_ping_->cancel();
    // Header functions handed out earlier still hold the slot; calls that start from now on find
    // no holder in it and return an empty object.
    token_slot_->set(nullptr);
}

QQuickWindow* LoginState::window() const { return services_.window ? services_.window() : nullptr; }

void LoginState::toast(const QString& text) {
    if (services_.toast) services_.toast(text);
}

// ---- Catalogue start -----------------------------------------------------------------------

void LoginState::_init_data() {
    // The guard is tested again inside each posted call, because this object may be destroyed
    // between posting and running.
    QPointer<LoginState> self(this);
    if (TrackManager* tracks = services_.track_manager.data()) {
        CatalogueProgressCallback progress;
        // When no full download is needed, progress stays empty and no view is made, so
        // finish_track_download has nothing to close.
        if (tracks->needs_graphql_full_download()) {
            track_view_ = services_.track_download_view();
            // Reports come mostly from the catalogue's worker: the view is touched on the GUI
            // thread only.
            progress = [self](const CatalogueProgress& report) {
                post_to_gui(self.data(), [self, report] {
                    if (self) self->track_download_progress(report);
                });
            };
        }
        tracks->init(
            std::move(progress),
            [self] {
                post_to_gui(self.data(), [self] {
                    if (!self) return;
                    self->finish_track_download();
                    log_info("AppMainFrame: TrackManger initialized");
                });
            },
            [self](const QString& details) {
                post_to_gui(self.data(), [self, details] {
                    if (!self) return;
                    self->finish_track_download();
                    log_error("AppMainFrame: TrackManager failed to initialize: {}", details.toStdString());
                });
            });
    }
    if (PresetManager* presets = services_.preset_manager.data()) {
        presets->init(
            {}, [] { log_info("AppMainFrame: PresetManager initialized"); },
            [](const QString& details) {
                log_error("AppMainFrame: PresetManager failed to initialize: {}", details.toStdString());
            });
    }
}

void LoginState::track_download_progress(const CatalogueProgress& progress) {
    show_track_download_popup();
    if (track_view_) track_view_->on_progress(progress);
}

// Opened by the first report and not at the start, so a download that reports nothing shows no
// popup. A popup closed in between is opened again by the next report.
void LoginState::show_track_download_popup() {
    if (!track_view_ || track_view_->popup_open()) return;
    track_view_->open_popup();
}

// Reached on success and on failure. Resetting the view also disarms a progress report that is
// still queued, since both steps above test track_view_.
void LoginState::finish_track_download() {
    if (!track_view_) return;
    if (track_view_->popup_open()) track_view_->dismiss_popup();
    track_view_.reset();
}

// ---- Login check ---------------------------------------------------------------------------

void LoginState::_check_login() {
    // Only one check at a time: what was pending goes, and answers to it are dropped.
    cancel_follow_up();
    stop_unstable_notice();
    // If check 4 still waits for its answer, this one runs as 5, and the callbacks of 4 no longer
    // match the counter.
    const unsigned long long generation = ++check_generation_;

    // The store may ask the user to unlock it first: the window keeps drawing meanwhile.
    QPointer<LoginState> self(this);
    reading_token_ = true;
    tokens().load_later(this, [self, generation](std::optional<VelmorToken> token) {
        if (!self || self->check_generation_ != generation) return;
        self->reading_token_ = false;
        self->say_session_only();
        self->check_token(std::move(token), generation);
    });
}

// Second half of the check, on the GUI thread. Without a token it goes straight to the login
// dialog; otherwise it ends by sending the account request, whose answer goes to account_loaded or
// account_failed.
void LoginState::check_token(std::optional<VelmorToken> token, unsigned long long generation) {
    if (!token) {
        _do_login();
        return;
    }
    // The holder has to exist before the client, which is built on token_. A retry gets a new
    // holder and client too, even for the same token.
    set_token(*token);
    set_velmor(std::make_shared<VelmorAPI>(token_));

    QPointer<LoginState> self(this);
    // Covers both ways an answer can be stale: this object is gone, or a newer check or
    // _reset_user_data has raised the counter since.
    auto current = [self, generation] { return self && self->check_generation_ == generation; };
    // Started before the request so that an answer given at once stops it.
    start_unstable_notice();
    // Failures thrown here take another path than those given to the callback: a
    // GraphQLClientError can mean a dead token or a passing fault, which check_raised tells apart
    // by its text, while other exceptions go to check_not_started.
    try {
        services_.init_connection(
            *velmor_,
            [self, current](const VelmorAccount& account, const VelmorUser&) {
                if (current()) self->account_loaded(account);
            },
            [self, current](const std::string& failure_type, const Json& result, RequestData&) {
                if (current()) self->account_failed(failure_type, result);
            });
    } catch (const GraphQLClientError& e) {
        // A due token refresh failed (GraphQL form).
        if (current()) check_raised(e.what());
    } catch (const std::exception& e) {
        if (current()) check_not_started(e.what());
    }
}

void LoginState::account_loaded(const VelmorAccount& account) {
    stop_unstable_notice();
    set_account(account);
    set_user_uri(QString::fromStdString(account.user_uri.value_or("")));
    // The check may have refreshed the token: what changed is stored (a token the store refuses
    // still serves this run).
    const VelmorToken token = token_->get();
    // The handler in set_token stores a refresh only while a connection exists, and during a check
    // there may be none yet, so the write is made here.
    tokens().update_login(token);
    say_session_only();
    give_catalogues_token(token_);
    // The stream comes before the connection, which is given livestream_. It is null when the
    // stream could not be opened; the login goes on without it.
    set_livestream(_open_livestream());
    set_velmor_connection(new VelmorConnection(token_, velmor_, account, livestream_, this));
    _init_gauge_parameters();
}

// Sorts the answer in a fixed order. An authentication error is looked for first, whatever
// failure_type says, and erases the stored login. A "failure" keeps the stored token and asks for
// a login. The rest counts as a connection problem and is tried again after ACCOUNT_RETRY_DELAY.
void LoginState::account_failed(const std::string& failure_type, const Json& result) {
    stop_unstable_notice();
    if (_is_auth_failure(result)) {
        log_warning("AppMainFrame: Stored Velmor token is no longer valid");
        _reset_user_data();
        schedule_follow_up(0.0, &LoginState::_do_login);
        return;
    }
    if (failure_type == "failure") {
        // The stored token stays; a login only this run knew is not tried again.
        tokens().drop_login();
        log_warning("AppMainFrame: Login failed: {}", log_payload(loggable_text(result)));
        toast(QString::fromLatin1(TOAST_LOGIN_FAILED));
        schedule_follow_up(0.0, &LoginState::_do_login);
        return;
    }
    log_warning("AppMainFrame: Failed to get account: {}: {}", failure_type, log_payload(loggable_text(result)));
    retry_later("AppMainFrame: Connection error, retrying...");
}

// Handles a token refresh that failed by exception, where there is no JSON answer to look into and
// the verdict rests on the error text alone. The login is erased only when that text names an
// invalid or expired token; otherwise it is kept for the retry.
void LoginState::check_raised(const std::string& error_text) {
    stop_unstable_notice();
    if (_is_invalid_token_error(error_text)) {
        log_warning("AppMainFrame: Stored Velmor token is no longer valid");
        _reset_user_data();
        schedule_follow_up(0.0, &LoginState::_do_login);
        return;
    }
    log_warning("AppMainFrame: Failed to refresh GraphQL token: {}", log_payload(loggable_text(Json(error_text))));
    retry_later("AppMainFrame: Connection error, retrying...");
}

void LoginState::check_not_started(const std::string& error_text) {
    // Not an answer about the token: it stays stored, and retrying would fail the same way.
    stop_unstable_notice();
    tokens().drop_login();
    log_warning("AppMainFrame: The login check could not be sent: {}", loggable_text(Json(error_text)));
    toast(QString::fromLatin1(TOAST_LOGIN_FAILED));
    schedule_follow_up(0.0, &LoginState::_do_login);
}

// The login of this run is kept, so the retry finds the same token without a store call. A logout
// or another check in the meantime cancels the waiting retry.
void LoginState::retry_later(const char* log_line) {
    log_warning("{}", log_line);
    toast(QString::fromLatin1(TOAST_CONNECTION_ERROR));
    schedule_follow_up(ACCOUNT_RETRY_DELAY, &LoginState::_check_login);
}

// True while the reminder interval runs, from just before the account request until its answer is
// handled; reading the token beforehand does not count.
bool LoginState::checking() const { return unstable_notice_ && unstable_notice_->is_active(); }

// A running interval is stopped first, so that starting twice does not toast twice per period.
void LoginState::start_unstable_notice() {
    stop_unstable_notice();
    unstable_notice_ = Clock::instance().schedule_interval(this, UNSTABLE_CONNECTION_NOTICE_INTERVAL,
                                                           [this] { toast(QString::fromLatin1(TOAST_UNSTABLE)); });
}

void LoginState::stop_unstable_notice() {
    if (unstable_notice_) unstable_notice_->cancel();
    unstable_notice_.reset();
}

// There is one slot for what comes next: a new step replaces the waiting one, so at most one check
// or dialog is pending. The step is a member function, called on this object when the delay is
// over.
void LoginState::schedule_follow_up(double delay_s, void (LoginState::*step)()) {
    cancel_follow_up();
    follow_up_ = Clock::instance().schedule_once(this, delay_s, [this, step] { (this->*step)(); });
}

void LoginState::cancel_follow_up() {
    if (follow_up_) follow_up_->cancel();
    follow_up_.reset();
}

// ---- Login dialog and logout -----------------------------------------------------------------

void LoginState::_do_login() {
    QPointer<LoginState> self(this);
    services_.open_login(
        [self](const QString& token, const QString& token_type, const QString& created, const QVariant& refresh_token,
               const QVariant& expires_at) {
            if (self) self->login_entered(token, token_type, created, refresh_token, expires_at);
        },
        [self] {
            if (self) self->login_cancelled();
        });
}

// Turns the dialog's values back into a token. A created of "abc", for example, gives no token:
// that is logged and nothing is stored. The check runs either way, and then finds an earlier login
// or, with none, opens the dialog again.
void LoginState::login_entered(const QString& token_text, const QString& token_type, const QString& created,
                               const QVariant& refresh_token, const QVariant& expires_at) {
    std::string expires = variant_text(expires_at);
    if (expires.empty()) expires = "0";
    const std::optional<VelmorToken> token = LoginTokenStore::token_from_values(
        token_text.toStdString(), token_type.toStdString(), created.toStdString(), variant_text(refresh_token), expires);
    if (!token) {
        log_error("AppMainFrame: The login answer holds no usable token");
    } else {
        // A login from the dialog is stored already (start_login): this costs no store call.
        _store_token(*token);
    }
    _check_login();
}

// Cancelling the dialog does not end the login: after the delay the check runs again, uses a login
// it finds, and otherwise opens the dialog once more.
void LoginState::login_cancelled() { schedule_follow_up(ACCOUNT_LOGOUT_DELAY, &LoginState::_check_login); }

void LoginState::_logout() {
    _reset_user_data();
    toast(QString::fromLatin1(TOAST_LOG_OUT));
    schedule_follow_up(ACCOUNT_LOGOUT_DELAY, &LoginState::_do_login);
}

// Returns to the signed-out state, both in memory and in the store. Callers schedule their next
// step after this call, because it cancels the pending one.
void LoginState::_reset_user_data() {
    // A check still waiting for its answer is over.
    ++check_generation_;
    stop_unstable_notice();
    cancel_follow_up();
    tokens().forget();

    set_account(std::nullopt);
    set_user_uri({});
    set_velmor_connection(nullptr);
    set_token(std::nullopt);
    give_catalogues_token(nullptr);
    _close_livestream();
    // The client of the forgotten login goes too: it still carries the token.
    set_velmor(nullptr);
}

// The catalogues share the login's holder: a refresh made for a catalogue request reaches the
// login (and is stored, see set_token).
void LoginState::give_catalogues_token(const TokenHolderPtr& token) {
    if (TrackManager* tracks = services_.track_manager.data()) tracks->set_velmor_token(token);
    if (PresetManager* presets = services_.preset_manager.data()) presets->set_velmor_token(token);
}

// ---- Credential store --------------------------------------------------------------------------

bool LoginState::_store_token(const VelmorToken& token) {
    const bool stored = tokens().save_login(token).stored;
    say_session_only();
    return stored;
}

// Reads on the calling thread, unlike _check_login, so a locked store holds that thread until the
// user has answered.
std::optional<VelmorToken> LoginState::_load_token() {
    std::optional<VelmorToken> token = tokens().load();
    say_session_only();
    return token;
}

void LoginState::say_session_only() {
    if (tokens().take_session_only_notice()) toast(QString::fromLatin1(TOAST_NO_KEYSTORE));
}

// Looks for the words in the message of each "errors" entry, in any letter case: [{"message":
// "User Not Authenticated"}] gives true. Malformed entries are skipped and the search goes on. An
// answer of another shape gives false, so an unclear reply does not erase the stored token.
bool LoginState::_is_auth_failure(const Json& result) {
    if (!result.is_object()) return false;
    const auto errors = result.find("errors");
    if (errors == result.end() || !errors->is_array()) return false;
    for (const Json& entry : *errors) {
        if (!entry.is_object()) continue;
        const auto message = entry.find("message");
        if (message == entry.end() || !message->is_string()) continue;
        if (lower_ascii(message->get<std::string>()).find("not authenticated") != std::string::npos) return true;
    }
    return false;
}

// Both spellings are searched in lower case, so "Refresh failed: INVALID_TOKEN" matches, while
// "timeout" does not and leads to a retry.
bool LoginState::_is_invalid_token_error(const std::string& error_text) {
    const std::string text = lower_ascii(error_text);
    for (const char* marker : {"invalid_token", "invalid token", "expired_token", "expired token"}) {
        if (text.find(marker) != std::string::npos) return true;
    }
    return false;
}

// ---- Live stream and tile source -----------------------------------------------------------

LivestreamConnection* LoginState::_open_livestream() {
    // The old stream is closed first, so that two are not open side by side. The new one is
    // returned and not set here: account_loaded stores it through set_livestream. Null means there
    // was no token, the headers could not be made, or the service gave no stream.
    _close_livestream();
    if (!token_) return nullptr;
    Headers headers = Json::object();
    try {
        // On GraphQL this refreshes a token that is due first.
        headers = get_json_header_token(*token_);
    } catch (const std::exception& e) {
        log_warning("AppMainFrame: error opening livestream: {}", loggable_text(Json(std::string(e.what()))));
        return nullptr;
    }
    LivestreamConnection* live = services_.livestream(token_, this);
    if (!live) return nullptr;
    connect(live, &LivestreamConnection::on_connection_close, this,
            [] { log_warning("AppMainFrame: Livestream connection closed"); });
    connect(live, &LivestreamConnection::on_connection_error, this, [](const QString& details) {
        log_warning("AppMainFrame: Livestream connection error {}", details.toStdString());
    });
    const QString address = use_graphql_backend() ? QString() : QString::fromStdString(services_.websocket_uri);
    // Opened after the signals are connected, so that an error raised while opening still reaches
    // the log.
    live->open_connection(address, headers);
    // Tied to the stream: closing it (or its end) stops the requests.
    QPointer<LivestreamConnection> stream(live);
    session_ping_ = Clock::instance().schedule_interval(live, TELEMETRY_SESSION_PING_DURATION, [stream] {
        if (stream) stream->list_telemetry_sessions();
    });
    return live;
}

// May be called with no stream open; the ping is cancelled all the same.
void LoginState::_close_livestream() {
    if (session_ping_) session_ping_->cancel();
    session_ping_.reset();
    LivestreamConnection* live = livestream_;
    if (!live) return;
    // Cleared before closing, so that listeners let go of the stream first and a nested call
    // during close_connection finds none and returns.
    set_livestream(nullptr);
    try {
        live->close_connection();
    } catch (const std::exception& e) {
        log_warning("AppMainFrame: error closing livestream: {}", e.what());
    }
    // Deletion waits for the event loop, so code still running in the stream's own signals can
    // finish.
    live->deleteLater();
}

// The function holds the slot and not this object, and fetches the holder at each call. Handed out
// once, it therefore follows a later login, and returns an empty object after a logout.
TileHeadersFunction LoginState::tile_headers_function() const {
    std::shared_ptr<TokenSlot> slot = token_slot_;
    return [slot]() -> Headers {
        TokenHolderPtr holder = slot->get();
        if (!holder) return Json::object();
        if (use_graphql_backend()) {
            try {
                // Called for the refresh alone; its headers are discarded. If the refresh fails,
                // the headers below carry the token text the holder still has.
                get_json_header_token(*holder);  // refreshes the token when it is due
            } catch (const std::exception& e) {
                log_warning("AppMainFrame: Failed to refresh GraphQL token: {}", loggable_text(Json(std::string(e.what()))));
            }
            return Json{{"Authorization", "JWT " + holder->token_text()}, {"X-Velmor-Auth", "graphql"}};
        }
        return Json{{"Authorization", "Bearer " + holder->token_text()}, {"X-Velmor-Auth", "legacy"}};
    };
}

void LoginState::_init_gauge_parameters() {
    std::string host = services_.tile_host;
    if (host.empty()) {
        if (const auto app = VELMOR_APP()) host = QUrl(QString::fromStdString(app->velmor_url)).host().toStdString();
    }
    // No "token" entry: the token stays in its holder, and each tile request reads it through
    // the header function, so that no copy sits in the gauges' parameters.
    const std::string url = !services_.satellite_tile_url.empty()
                                ? services_.satellite_tile_url
                                : "https://" + host + "/mapbox.satellite/{z}/{x}/{y}@2x.jpg80";
    // The map credits the source its tiles come from: the service's own template names its
    // provider; a deployment's template is credited as the deployment says, else by its host.
    std::string attribution = "mapbox";
    if (!services_.satellite_tile_url.empty()) {
        attribution = services_.satellite_attribution;
        if (attribution.empty()) {
            // Zeros replace the placeholders so that QUrl parses an ordinary address: a template
            // on tiles.example with the path /{z}/{x}/{y}.png is read as /0/0/0.png and credited
            // as "tiles.example".
            QString sample = QString::fromStdString(url);
            sample.replace(QLatin1String("{z}"), QLatin1String("0"))
                .replace(QLatin1String("{x}"), QLatin1String("0"))
                .replace(QLatin1String("{y}"), QLatin1String("0"));
            attribution = QUrl(sample).host().toStdString();
        }
    }
    const Json source = {
        {"PROVIDER", "mapbox"},
        {"URL", url},
        {"ATTRIBUTION", attribution},
    };
    services_.add_gauge_parameters(QStringLiteral("Map View"), Json{{"SATELLITE_SOURCE", source}},
                                   tile_headers_function());
}

// ---- Properties --------------------------------------------------------------------------------

std::optional<VelmorToken> LoginState::token() const {
    if (!token_) return std::nullopt;
    return token_->get();
}

VelmorLivestream* LoginState::livestream_object() const { return livestream_ ? livestream_->velmor_livestream() : nullptr; }

// Written out: it makes the token holder and follows its refreshes.
void LoginState::set_token(std::optional<VelmorToken> token) {
    // The old holder may live on in the client, the catalogues or the stream; without the
    // disconnect, its refreshes would still be announced as changes of the current token.
    if (token_) disconnect(token_.get(), nullptr, this, nullptr);
    if (token) {
        token_ = TokenHolder::make(std::move(*token));
        // A refresh in place is a change of the token too, and a refresh while signed in is
        // stored (the refresh may run on a catalogue's worker: the store is written here).
        connect(token_.get(), &TokenHolder::changed, this, &LoginState::tokenChanged);
        connect(token_.get(), &TokenHolder::changed, this, [this] {
            // Without a connection nothing is written: during a first check account_loaded stores
            // the token, and after a logout a late refresh must not bring the forgotten login
            // back.
            if (velmor_connection_ && token_) tokens().update_login(token_->get());
        });
    } else {
        // Clearing a token that is already absent announces nothing.
        if (!token_) return;
        token_.reset();
    }
    // The slot is updated before the signal, so a tile request made from a tokenChanged handler
    // already uses the new holder.
    token_slot_->set(token_);
    emit tokenChanged();
}

void LoginState::set_velmor(std::shared_ptr<VelmorAPI> velmor) {
    // Pointers are compared, so a new client for the same login counts as a change.
    if (velmor == velmor_) return;
    velmor_ = std::move(velmor);
    emit velmorChanged();
}

void LoginState::set_account(std::optional<VelmorAccount> account) {
    // Accounts are not compared: setting one notifies even when it equals the last, and only
    // clearing an absent account is silent.
    if (!account && !account_) return;
    account_ = std::move(account);
    emit accountChanged();
}

void LoginState::set_user_uri(const QString& uri) { set_property(this, user_uri_, uri, &LoginState::user_uriChanged); }

void LoginState::set_livestream(LivestreamConnection* livestream) {
    set_property(this, livestream_, livestream, &LoginState::livestreamChanged);
}

// Written out: the connection it replaces is deleted.
void LoginState::set_velmor_connection(VelmorConnection* connection) {
    // Needed for more than saving a signal: with the same pointer, the steps below would delete
    // the connection still in use.
    if (connection == velmor_connection_) return;
    VelmorConnection* previous = velmor_connection_;
    velmor_connection_ = connection;
    // Announced while the replaced connection still exists, so listeners can detach from it before
    // it is deleted.
    emit velmor_connectionChanged();
    if (previous) previous->deleteLater();
}

}  // namespace velmor::screens
