#pragma once
// The login state of the root frame: the catalogue start on the first frame, the login check
// (stored token, API client, account), the login dialog's outcomes, logout, the login token in
// the credential store, the live stream of the login and the map gauge's tile source. The root
// frame holds one LoginState and forwards its login operations to it; screens read the
// frame's velmor_connection, which follows this object's.
//
// States: signed out -> (token found) checking -> signed in; (no token) login dialog.
//   - checking: "Unstable connection, trying to connect..." every 5 s until the account check
//     answers; a connection error shows "Connection error, retrying to connect" and checks
//     again after 5 s; "not authenticated" (or a refresh refused as an invalid or expired token)
//     forgets the stored token and opens the dialog on the next frame; any other refusal keeps
//     the token, shows "Login failed, please check your credentials" and opens the dialog on
//     the next frame.
//   - login dialog: a login stores the token and checks at once; a cancel checks after 1 s.
//   - signed in: logout forgets the login, shows "Log out" and opens the dialog after 1 s.
// At most one check, retry or dialog is pending at a time: starting a check cancels what was
// pending, and answers to a check that was superseded are ignored.
//
// Credential store: through the application's LoginTokenStore (login_token_store.h), which keeps
// the key scheme and the login of this run. A login from the dialog is stored once; the check
// takes it from memory, so a store that refused it still serves this run (and the retries after
// connection errors). A store that refuses a login, or cannot be reached at all, is said once
// with TOAST_NO_KEYSTORE. Nothing is written anywhere else, and no token reaches the log.
//
// Everything runs on the GUI thread, with the application's Clock.

#include "core/clock.h"
#include "core/json.h"
#include "screens/login_state/login_state_services.h"
#include "screens/login/login_token_store.h"
#include "screens/base/velmor_connection.h"
#include "service/api/api.h"
#include "service/api/token_holder.h"
#include "service/api/types/records.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmor::screens {

class LoginState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString user_uri READ user_uri NOTIFY user_uriChanged)
    Q_PROPERTY(velmor::VelmorLivestream* livestream READ livestream_object NOTIFY livestreamChanged)
    Q_PROPERTY(velmor::screens::VelmorConnection* velmor_connection READ velmor_connection NOTIFY
                   velmor_connectionChanged)

public:
    static constexpr double ACCOUNT_RETRY_DELAY = 5.0;
    static constexpr double ACCOUNT_LOGOUT_DELAY = 1.0;
    static constexpr double TELEMETRY_SESSION_PING_DURATION = 5.0;
    // The unstable-connection toast repeats this often while a check waits.
    static constexpr double UNSTABLE_CONNECTION_NOTICE_INTERVAL = 5.0;

    static constexpr const char* TOAST_UNSTABLE = "Unstable connection, trying to connect...";
    static constexpr const char* TOAST_CONNECTION_ERROR = "Connection error, retrying to connect";
    static constexpr const char* TOAST_LOGIN_FAILED = "Login failed, please check your credentials";
    static constexpr const char* TOAST_LOG_OUT = "Log out";
    static constexpr const char* TOAST_NO_KEYSTORE = "No secure credential storage: you stay signed in for this session only";

    explicit LoginState(LoginStateServices services = {}, QObject* parent = nullptr);
    ~LoginState() override;

    // The catalogues' token and connection profile may be given after construction.
    LoginStateServices& services() { return services_; }

    // ---- Operations of the root frame ----------------------------------------------------
    // First frame: starts both catalogues (the track download's popup when it downloads all).
    void _init_data();
    // The login check: the token is read without holding the GUI thread (a locked store asks the
    // user to unlock it first), then checked with the service. A later check drops an earlier
    // one that is still reading.
    void _check_login();
    // Whether a check is reading the stored token (an unlock prompt may be waiting for the user).
    bool reading_token() const { return reading_token_; }
    // Opens the login dialog.
    void _do_login();
    // Forgets the login, shows "Log out" and opens the dialog after 1 s. The frame stops the
    // home screen's profile refresh before it calls this.
    void _logout();
    // Forgets the login everywhere: the stored token (and the shared slot when it fits the
    // backend), the properties, the catalogues' token, the live stream.
    void _reset_user_data();

    // ---- Credential store -------------------------------------------------------------------
    // A new login: stored once under the current backend (LoginTokenStore::save_login); false
    // when the store would not keep it (it then serves this run only).
    bool _store_token(const VelmorToken& token);
    // The login of this run, else the stored token (LoginTokenStore::load).
    std::optional<VelmorToken> _load_token();
    // The second half of the check, with the token read (none: the login dialog).
    void check_token(std::optional<VelmorToken> token, unsigned long long generation);
    // A failure's result whose "errors" hold a "message" containing "not authenticated".
    static bool _is_auth_failure(const Json& result);
    // The text of a refresh error that says the token is invalid or expired.
    static bool _is_invalid_token_error(const std::string& error_text);

    // ---- Live stream and tile source --------------------------------------------------------
    // Closes the current stream and opens one for the current token (null when it could not be
    // opened); it asks for the telemetry sessions every 5 s until it is closed.
    LivestreamConnection* _open_livestream();
    void _close_livestream();
    // Gives the map gauge its satellite tile source.
    void _init_gauge_parameters();
    // The tile source's header function: reads the current login token at each call (any
    // thread); while signed out it gives no headers.
    TileHeadersFunction tile_headers_function() const;

    // ---- Observable state (null before the first login and after logout) --------------------
    std::optional<VelmorToken> token() const;
    const TokenHolderPtr& token_holder() const { return token_; }
    const std::shared_ptr<VelmorAPI>& velmor() const { return velmor_; }
    const std::optional<VelmorAccount>& account() const { return account_; }
    QString user_uri() const { return user_uri_; }
    LivestreamConnection* livestream() const { return livestream_; }
    VelmorLivestream* livestream_object() const;
    VelmorConnection* velmor_connection() const { return velmor_connection_; }

    // True while a check waits for its answer (the unstable-connection notice runs).
    bool checking() const;
    // The login of this run is not in the credential store (kept for this run only).
    bool login_kept_for_session() const { return tokens().session_only(); }

signals:
    void tokenChanged();
    void velmorChanged();
    void accountChanged();
    void user_uriChanged();
    void livestreamChanged();
    void velmor_connectionChanged();

private:
    struct TokenSlot;

    void set_token(std::optional<VelmorToken> token);
    void set_velmor(std::shared_ptr<VelmorAPI> velmor);
    void set_account(std::optional<VelmorAccount> account);
    void set_user_uri(const QString& uri);
    void set_livestream(LivestreamConnection* livestream);
    void set_velmor_connection(VelmorConnection* connection);

    void account_loaded(const VelmorAccount& account);
    void account_failed(const std::string& failure_type, const Json& result);
    void check_raised(const std::string& error_text);
    void check_not_started(const std::string& error_text);
    void retry_later(const char* log_line);
    void login_entered(const QString& token, const QString& token_type, const QString& created,
                       const QVariant& refresh_token, const QVariant& expires_at);
    void login_cancelled();

    void start_unstable_notice();
    void stop_unstable_notice();
    void schedule_follow_up(double delay_s, void (LoginState::*step)());
    void cancel_follow_up();
    void give_catalogues_token(const TokenHolderPtr& token);

    void track_download_progress(const CatalogueProgress& progress);
    void show_track_download_popup();
    void finish_track_download();

    static LoginTokenStore& tokens() { return LoginTokenStore::instance(); }
    // Tells the user once when the store will not keep the login.
    void say_session_only();
    void toast(const QString& text);
    QQuickWindow* window() const;

    LoginStateServices services_;
    TokenHolderPtr token_;
    std::shared_ptr<TokenSlot> token_slot_;
    std::shared_ptr<VelmorAPI> velmor_;
    std::optional<VelmorAccount> account_;
    QString user_uri_;
    QPointer<LivestreamConnection> livestream_;
    QPointer<VelmorConnection> velmor_connection_;

    // Counts checks; an answer to an older check is dropped.
    unsigned long long check_generation_ = 0;
    bool reading_token_ = false;
    ClockEventPtr unstable_notice_;
    ClockEventPtr follow_up_;
    ClockEventPtr session_ping_;

    std::unique_ptr<TrackDownloadView> track_view_;
};

}  // namespace velmor::screens
