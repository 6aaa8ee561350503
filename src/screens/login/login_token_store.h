#pragma once
// The login token in the credential store, and the login of this run: the one place that knows
// the key scheme, used by the login state (login_state.h), the login dialog and the setup
// wizard's login page.
//
// Key scheme (service "quorvane.VelmorApp", every value text):
//   - scoped keys: the five fields below behind the prefix of the backend that issued the token,
//     "graphql_" on the GraphQL form, "legacy_" on the REST form (graphql_token, ...);
//   - the shared slot: the same five fields without prefix, plus token_backend ("graphql",
//     "legacy" or empty), left by earlier versions of the setup wizard. A shared token that fits
//     the backend in use (token_backend when set, else a refresh token on GraphQL and none on
//     REST) is moved to the scoped keys, and the slot is cleared once it has moved.
//   | field            | written value                    | empty value |
//   | token            | the token text                   | ""          |
//   | token_type       | the token type                   | ""          |
//   | token_created    | created, decimal                 | "0"         |
//   | refresh_token    | the refresh token or ""          | ""          |
//   | token_expires_at | expires_at, decimal, "0" if none | "0"         |
// Forgetting a login writes the empty values to the scoped keys and removes a fitting shared slot.
//
// One road for a login: start_login() sends the password login and, on success, save_login()
// stores the token and makes it the login of this run, which the login check takes from memory
// (load()) without reading the store back. A login asks the store at most once: the first write
// that fails ends the writes of that login (a refusing store would otherwise ask the user once per
// field), and the login is kept in memory for this run only. Each value is written once per
// login; saving the same token again costs nothing, a refreshed token writes only the fields that
// changed. Reads stop as soon as the answer is known (no token text: nothing more is read).
//
// The application has one store (instance()): the login of this run is the same for the setup
// wizard, the login dialog and the login state. Tests install their own with
// ScopedLoginTokenStore. Everything runs on the GUI thread; nothing of a token reaches the log.

#include "core/json.h"
#include "platform/keystore.h"
#include "service/api/types/records.h"

#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmor::screens {

class LoginTokenStore {
public:
    // The credential store's service name of the application, and the one of an older version
    // whose token is cleared by the setup wizard.
    static constexpr const char* APP_KEY = "quorvane.VelmorApp";
    static constexpr const char* OLD_APP_KEY = "quorvanes.velmor_api.velmor_app";
    static constexpr const char* TOKEN_BACKEND = "token_backend";
    static constexpr std::array<const char*, 5> FIELDS = {"token", "token_type", "token_created", "refresh_token",
                                                          "token_expires_at"};

    // Key-value pairs in the order they are written.
    using AuthState = std::vector<std::pair<std::string, std::string>>;

    // What became of saving a login.
    struct SaveResult {
        bool stored = true;  // every field is in the store
        // Set when a write failed: the login lives for this run only.
        std::optional<KeyStoreError::Kind> failure;
    };

    // The outcome of start_login(): a token (saved as by save_login), or the failure of the request.
    struct LoginResult {
        std::optional<VelmorToken> token;
        SaveResult saved;
        std::string failure_type;  // "failure" (refused) or "error" (no answer)
        Json result;
        std::string request_text;  // the redacted request, for a log line
    };
    using LoginDone = std::function<void(const LoginResult&)>;

    LoginTokenStore() = default;
    LoginTokenStore(const LoginTokenStore&) = delete;
    LoginTokenStore& operator=(const LoginTokenStore&) = delete;

    // The application's store unless a test installed another.
    static LoginTokenStore& instance();
    // Installs a store (not owned); nullptr restores the application's. Returns the previous one.
    static LoginTokenStore* set_instance(LoginTokenStore* store);

    // ---- The key scheme -------------------------------------------------------------------
    // "graphql" or "legacy", after the registered application's backend.
    static std::string backend_name();
    // backend (default: the current one), "_", field.
    static std::string auth_key(const std::string& field, const std::optional<std::string>& backend = std::nullopt);
    static AuthState empty_auth_state();
    static AuthState auth_state_of(const VelmorToken& token);
    // Null unless token, token_type and created are non-empty and created is an integer;
    // expires_at missing, empty or not an integer counts as 0; 0 and "" count as none.
    static std::optional<VelmorToken> token_from_values(const std::string& token, const std::string& token_type,
                                                        const std::string& created, const std::string& refresh_token,
                                                        const std::string& expires_at);
    // Whether a shared slot with this refresh token and token_backend fits the backend in use.
    static bool shared_matches_backend(const std::optional<std::string>& refresh_token,
                                       const std::optional<std::string>& token_backend);

    // ---- Logins -----------------------------------------------------------------------------
    // The road from "log in pressed" to "the token is stored and this run knows it": sends the
    // password login (make_login_post) and hands done the outcome on the GUI thread; a token is
    // saved with save_login() before done hears of it. A request that cannot be sent (no
    // registered application) is reported at once as an "error". When wanted is given and says
    // no as the answer arrives, the answer is dropped unsaved (a dialog that has its login).
    void start_login(const std::string& username, const std::string& password, LoginDone done,
                     std::function<bool()> wanted = {});
    // A new login: makes token the login of this run and stores it under the current backend
    // (see the top). The same token again is the same login: no store call.
    SaveResult save_login(const VelmorToken& token);
    // The login of this run has a new value (a refresh): only the fields that changed are
    // written, and nothing when the store refused this login.
    SaveResult update_login(const VelmorToken& token);
    // The login to check: the login of this run, else the stored scoped token, else a fitting
    // shared token (moved to the scoped keys, then the slot cleared). A read that fails gives no
    // token. A token read from the store becomes the login of this run.
    std::optional<VelmorToken> load();
    // load() without holding the calling (GUI) thread: a store that must be unlocked first asks
    // the user and waits for the answer, which takes as long as the user does. With a login of
    // this run, done runs at once with it (no store call). Otherwise load() runs on the token
    // store's worker and done runs on context's thread with its result, unless context is gone by
    // then. Nothing else may use this store until done has run (the login check is the only
    // user at that moment: no dialog or connection exists yet).
    void load_later(QObject* context, std::function<void(std::optional<VelmorToken>)> done);
    // Forgets the login of this run only (the store keeps it: the next check reads it again).
    void drop_login() { login_.reset(); }
    // Forgets the login everywhere: this run's, the scoped keys (emptied), and a shared slot that
    // fits the backend (cleared).
    void forget();
    // The setup wizard's first page: removes the token an older version left.
    void clear_old_token();

    // The login of this run, and whether the store lacks it (kept for this run only).
    std::optional<VelmorToken> login() const;
    bool session_only() const { return login_ && login_->failure; }
    // True once after the store failed in a way the user should hear of: a login it would not
    // keep, or the first time in this run that no store was reachable at all. Whoever tells the
    // user takes it, so that it is said once.
    bool take_session_only_notice() { return std::exchange(notice_, false); }

private:
    struct Login {
        VelmorToken token;
        // Set when the store refused this login: it is not asked again for it.
        std::optional<KeyStoreError::Kind> failure;
    };

    // One store call each; a failure is logged (an unreachable store once per run) and its kind
    // returned.
    std::optional<KeyStoreError::Kind> write(const std::string& key, const std::string& value);
    std::optional<KeyStoreError::Kind> remove(const std::string& key);
    // A read: nullopt when absent; failed is set when it failed.
    std::optional<std::string> read(const std::string& key, bool& failed);
    KeyStoreError::Kind report(const char* what, const std::string& key, const std::exception& error);

    SaveResult keep(const VelmorToken& token);
    // Writes the fields of token that differ from previous (all when none).
    SaveResult write_token(const VelmorToken& token, const std::optional<VelmorToken>& previous);
    std::optional<VelmorToken> load_scoped(bool& failed);
    std::optional<VelmorToken> load_shared();
    void clear_shared(bool had_backend);

    std::optional<Login> login_;
    bool unreachable_said_ = false;
    bool notice_ = false;
};

// Installs a store for the life of the object (tests).
class ScopedLoginTokenStore {
public:
    explicit ScopedLoginTokenStore(LoginTokenStore& store) : previous_(LoginTokenStore::set_instance(&store)) {}
    ~ScopedLoginTokenStore() { LoginTokenStore::set_instance(previous_); }
    ScopedLoginTokenStore(const ScopedLoginTokenStore&) = delete;
    ScopedLoginTokenStore& operator=(const ScopedLoginTokenStore&) = delete;

private:
    LoginTokenStore* previous_;
};

// Why a login failed, for the person logging in: the service's own reason from its answer
// ("error_description", the first "errors" message, "message"), "The service could not be
// reached." for a login without an answer, else empty.
QString login_failure_reason(const std::string& failure_type, const Json& result);

}  // namespace velmor::screens
