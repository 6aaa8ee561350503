/*
 * Sends the password login and keeps the resulting token, both in memory and as single text fields
 * in the credential store. start_login saves a token before it reports it. load looks in memory
 * first, then under the keys prefixed with the current backend, then under the older unprefixed
 * keys, which it moves to the prefixed ones. The member login_ holds the current token and the
 * reason the store refused it, if it did, and that reason decides whether later updates are
 * written at all. Exceptions from the store are caught in write, remove and read, logged by report
 * and turned into return values.
 */
#include "screens/login/login_token_store.h"

#include "core/log.h"
#include "core/serial_worker.h"
#include "core/threading.h"
#include "service/api/redact.h"
#include "service/api/registration.h"
#include "service/api/requests_account.h"

#include <QPointer>
#include <atomic>
#include <charconv>
#include <memory>

namespace velmor::screens {

namespace {

// Accepts a text that is a number from end to end. "12" gives 12; "12a" leaves end short of last
// and gives nothing, as do an empty text, a leading space and a value too large for long long.
std::optional<long long> parse_integer(const std::string& text) {
    long long value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || text.empty()) return std::nullopt;
    return value;
}

// Null stands for the application's own store, which instance() then returns.
std::atomic<LoginTokenStore*> g_installed{nullptr};

LoginTokenStore& application_store() {
    // Built on first use, which C++ makes thread-safe for a local static.
    static LoginTokenStore store;
    return store;
}

}  // namespace

LoginTokenStore& LoginTokenStore::instance() {
    LoginTokenStore* store = g_installed.load();
    return store ? *store : application_store();
}

LoginTokenStore* LoginTokenStore::set_instance(LoginTokenStore* store) {
    // The result is not null, so a caller can hand it back later to restore the earlier store.
    // Passing null also brings the application's store back.
    LoginTokenStore* previous = g_installed.exchange(store);
    return previous ? previous : &application_store();
}

// ---- The key scheme ------------------------------------------------------------------------

std::string LoginTokenStore::backend_name() { return use_graphql_backend() ? "graphql" : "legacy"; }

std::string LoginTokenStore::auth_key(const std::string& field, const std::optional<std::string>& backend) {
    // The field "token" becomes "legacy_token" or "graphql_token", so logins of the two backends
    // do not overwrite each other.
    return backend.value_or(backend_name()) + "_" + field;
}

LoginTokenStore::AuthState LoginTokenStore::empty_auth_state() {
    // Same fields in the same order as auth_state_of. The empty token text is what load_scoped
    // takes for "no login".
    return {{"token", ""}, {"token_type", ""}, {"token_created", "0"}, {"refresh_token", ""}, {"token_expires_at", "0"}};
}

LoginTokenStore::AuthState LoginTokenStore::auth_state_of(const VelmorToken& token) {
    // The order matters: write_token compares two states entry by entry. A missing refresh token
    // is written as an empty text and a missing expiry as "0"; token_from_values turns both back
    // into "missing".
    return {{"token", token.token},
            {"token_type", token.token_type},
            {"token_created", std::to_string(token.created)},
            {"refresh_token", token.refresh_token.value_or("")},
            {"token_expires_at", token.expires_at ? std::to_string(*token.expires_at) : std::string("0")}};
}

std::optional<VelmorToken> LoginTokenStore::token_from_values(const std::string& token, const std::string& token_type,
                                                              const std::string& created,
                                                              const std::string& refresh_token,
                                                              const std::string& expires_at) {
    if (token.empty() || token_type.empty() || created.empty()) return std::nullopt;
    const std::optional<long long> created_value = parse_integer(created);
    // An unreadable creation time rejects the whole token, whereas an unreadable expiry just
    // counts as no expiry.
    if (!created_value) return std::nullopt;
    const long long expires = parse_integer(expires_at).value_or(0);
    VelmorToken result;
    result.token = token;
    result.token_type = token_type;
    result.created = *created_value;
    if (!refresh_token.empty()) result.refresh_token = refresh_token;
    // Zero is the stored form of "no expiry", so "0" leaves expires_at unset and "3600" sets it to
    // 3600.
    if (expires != 0) result.expires_at = expires;
    return result;
}

bool LoginTokenStore::shared_matches_backend(const std::optional<std::string>& refresh_token,
                                             const std::optional<std::string>& token_backend) {
    // A recorded backend name settles the question. Without one the refresh token decides: a token
    // that has one is taken as a graphql login, a token without one as a legacy login.
    if (token_backend && !token_backend->empty()) return *token_backend == backend_name();
    const bool has_refresh = refresh_token && !refresh_token->empty();
    return use_graphql_backend() ? has_refresh : !has_refresh;
}

// ---- Store calls ---------------------------------------------------------------------------

KeyStoreError::Kind LoginTokenStore::report(const char* what, const std::string& key, const std::exception& error) {
    const auto* keystore_error = dynamic_cast<const KeyStoreError*>(&error);
    // Any exception other than a KeyStoreError counts as Failed, an ordinary refusal.
    const KeyStoreError::Kind kind = keystore_error ? keystore_error->error_kind() : KeyStoreError::Kind::Failed;
    if (kind == KeyStoreError::Kind::Unavailable) {
        // Said once per run; every later call fails the same way.
        if (!unreachable_said_) {
            unreachable_said_ = true;
            notice_ = true;
            log_warning("LoginTokenStore: No credential store is reachable ({}): the Velmor login is kept for this "
                        "app session only",
                        error.what());
        }
        return kind;
    }
    log_warning("LoginTokenStore: Unable to {} secure token storage key {}: {}", what, key, error.what());
    return kind;
}

// An empty result means success, so a caller's "if (write(...))" is the failure branch. The same
// holds for remove.
std::optional<KeyStoreError::Kind> LoginTokenStore::write(const std::string& key, const std::string& value) {
    try {
        KeyStore::instance().set_password(APP_KEY, key, value);
        return std::nullopt;
    } catch (const std::exception& e) {
        return report("update", key, e);
    }
}

std::optional<KeyStoreError::Kind> LoginTokenStore::remove(const std::string& key) {
    try {
        KeyStore::instance().delete_password(APP_KEY, key);
        return std::nullopt;
    } catch (const std::exception& e) {
        return report("remove", key, e);
    }
}

std::optional<std::string> LoginTokenStore::read(const std::string& key, bool& failed) {
    // Reset on each call, so a caller must test it before its next read. It tells a failing store
    // apart from a value that is not there; both return nothing.
    failed = false;
    try {
        return KeyStore::instance().get_password(APP_KEY, key);
    } catch (const std::exception& e) {
        failed = true;
        report("read", key, e);
        return std::nullopt;
    }
}

// ---- Logins --------------------------------------------------------------------------------

void LoginTokenStore::start_login(const std::string& username, const std::string& password, LoginDone done,
                                  std::function<bool()> wanted) {
    // The failure callback wants the request for its log text, but the request exists only once
    // make_login_post has returned, so the callback gets a holder that is filled later. The
    // pointer inside is weak, so that the request and its own callback do not keep each other
    // alive.
    auto request = std::make_shared<std::weak_ptr<Request>>();
    // Shared because the success callback, the failure callback and the catch block below can each
    // need it.
    auto finish = std::make_shared<LoginDone>(std::move(done));
    Callbacks<VelmorToken> callbacks;
    callbacks.success_callback = [this, finish, wanted](const VelmorToken& token) {
        guarded(
            [&] {
                // Asked before saving: an answer nobody waits for any more, such as one after
                // CANCEL, neither replaces the stored login nor reaches done.
                if (wanted && !wanted()) return;
                LoginResult result;
                result.token = token;
                result.saved = save_login(token);
                if (*finish) (*finish)(result);
            },
            "LoginTokenStore: login");
    };
    callbacks.failure_callback = [finish, request, wanted](const std::string& failure_type, const Json& answer,
                                                           RequestData& data) {
        guarded(
            [&] {
                if (wanted && !wanted()) return;
                LoginResult result;
                result.failure_type = failure_type;
                result.result = answer;
                const RequestPtr r = request->lock();
                // If the request is already gone, the data passed to the callback stands in for
                // it.
                result.request_text = r ? loggable_text(loggable_request(*r)) : loggable_text(data.extra);
                if (*finish) (*finish)(result);
            },
            "LoginTokenStore: login");
    };
    try {
        *request = make_login_post(username, password, std::move(callbacks));
    } catch (const std::exception& e) {
        // Nothing was sent (no registered application): reported like a login without an answer.
        LoginResult result;
        // The same type login_failure_reason words as an unreachable service.
        result.failure_type = "error";
        result.result = Json(e.what());
        result.request_text = "{}";
        if (*finish) (*finish)(result);
    }
}

LoginTokenStore::SaveResult LoginTokenStore::write_token(const VelmorToken& token,
                                                         const std::optional<VelmorToken>& previous) {
    SaveResult result;
    const AuthState fields = auth_state_of(token);
    // Left empty when there is no previous token; the loop tests previous before it indexes this.
    const AuthState before = previous ? auth_state_of(*previous) : AuthState{};
    for (size_t i = 0; i < fields.size(); ++i) {
        const auto& [field, value] = fields[i];
        // Skips fields the store already holds. If a renewed token changes just its text and
        // creation time, two fields are written instead of five.
        if (previous && before[i].second == value) continue;
        if (const auto failure = write(auth_key(field), value)) {
            // The first refusal ends this login's writes: a store that asks the user (or cannot
            // be reached) would otherwise be asked once per field.
            result.stored = false;
            result.failure = failure;
            // An unreachable store has said so already (once per run).
            if (*failure != KeyStoreError::Kind::Unavailable) {
                notice_ = true;
                log_warning("LoginTokenStore: Velmor login token is available only for the current app session");
            }
            break;
        }
    }
    return result;
}

LoginTokenStore::SaveResult LoginTokenStore::save_login(const VelmorToken& token) {
    // Saving the same token twice does not touch the store again; the outcome of the first attempt
    // is returned, a refusal included.
    if (login_ && login_->token == token) return {!login_->failure, login_->failure};  // this login, once
    return keep(token);
}

// For a renewed token of the current login. Unlike save_login, which tries the store again for a
// different token, this leaves the store alone once it has refused the login.
LoginTokenStore::SaveResult LoginTokenStore::update_login(const VelmorToken& token) {
    if (!login_) return keep(token);
    if (login_->failure) {
        // The store said no to this login: the new value lives in memory only.
        login_->token = token;
        return {false, login_->failure};
    }
    // A default SaveResult means success, just as write_token returns it when no write failed.
    if (login_->token == token) return {};
    return keep(token);
}

LoginTokenStore::SaveResult LoginTokenStore::keep(const VelmorToken& token) {
    const std::optional<VelmorToken> previous =
        login_ && !login_->failure ? std::optional<VelmorToken>(login_->token) : std::nullopt;
    SaveResult result = write_token(token, previous);
    // Recorded even when the store refused: the login then works from memory for the rest of the
    // run.
    login_ = Login{token, result.failure};
    return result;
}

std::optional<VelmorToken> LoginTokenStore::login() const {
    if (!login_) return std::nullopt;
    return login_->token;
}

std::optional<VelmorToken> LoginTokenStore::load_scoped(bool& failed) {
    // The token text is read first, so a store without a login is asked once rather than for every
    // field.
    const std::optional<std::string> token = read(auth_key("token"), failed);
    if (failed || !token || token->empty()) return std::nullopt;
    std::string values[4];
    // values[i - 1] belongs to FIELDS[i], so the entries after the token must stay in the order
    // token_from_values expects, and there can be at most four of them.
    for (size_t i = 1; i < FIELDS.size(); ++i) {
        const std::optional<std::string> value = read(auth_key(FIELDS[i]), failed);
        if (failed) return std::nullopt;
        values[i - 1] = value.value_or("");
    }
    return token_from_values(*token, values[0], values[1], values[2], values[3]);
}

std::optional<VelmorToken> LoginTokenStore::load_shared() {
    bool failed = false;
    std::string required[3];
    for (int i = 0; i < 3; ++i) {
        // The shared keys are the bare field names, without the backend prefix.
        const std::optional<std::string> value = read(FIELDS[i], failed);
        if (failed) return std::nullopt;
        required[i] = value.value_or("");
        // Without the token text nothing else matters.
        if (i == 0 && required[0].empty()) return std::nullopt;
    }
    // These three are optional: a failing read counts as absent.
    const std::optional<std::string> refresh_token = read("refresh_token", failed);
    const std::string expires = read("token_expires_at", failed).value_or("0");
    const std::optional<std::string> token_backend = read(TOKEN_BACKEND, failed);
    // A shared login that belongs to the other backend is left where it is, for a run that uses
    // that backend.
    if (!shared_matches_backend(refresh_token, token_backend)) return std::nullopt;
    std::optional<VelmorToken> token =
        token_from_values(required[0], required[1], required[2], refresh_token.value_or(""), expires);
    if (!token) return std::nullopt;
    log_info("LoginTokenStore: Migrating stored Velmor token to {} auth namespace", backend_name());
    // With login_ empty, save_login can neither return early nor compare with an earlier token, so
    // every prefixed field is written.
    login_.reset();
    // Only a copy that is safely in the scoped keys lets the shared one go.
    if (save_login(*token).stored) clear_shared(token_backend.has_value());
    // Returned even if the copy was refused; the login is then held in memory, and the shared keys
    // remain for the next run.
    return token;
}

void LoginTokenStore::clear_shared(bool had_backend) {
    for (const char* field : FIELDS) {
        // Stops at the first refusal. The token text goes first, and without it load_shared
        // ignores whatever fields are left.
        if (remove(field)) return;
    }
    if (had_backend) remove(TOKEN_BACKEND);
}

std::optional<VelmorToken> LoginTokenStore::load() {
    // A login held in memory wins, and the store is not asked.
    if (login_) return login_->token;
    bool failed = false;
    if (std::optional<VelmorToken> token = load_scoped(failed)) {
        // It came from the store, so it counts as stored without failure, and update_login will
        // write just the fields that change.
        login_ = Login{*token, std::nullopt};
        return token;
    }
    // A failing store is not asked for the shared keys as well. login_ stays empty, so a later
    // load tries again.
    if (failed) return std::nullopt;
    return load_shared();
}

void LoginTokenStore::load_later(QObject* context, std::function<void(std::optional<VelmorToken>)> done) {
    // With a login in memory, done runs right here, before load_later returns; otherwise it runs
    // later on the GUI thread. Callers must cope with both.
    if (login_) {
        done(login_->token);
        return;
    }
    // One worker for the whole run, created on the first call that needs it. Jobs still waiting at
    // exit are dropped.
    static auto* worker = [] {
        auto* w = new SerialWorker("LoginTokenStore");
        w->stop_at_exit(SerialWorker::Pending::Drop);
        return w;
    }();
    QPointer<QObject> target(context);
    // The job keeps a plain this, so the store has to outlive it.
    worker->post([this, target, done = std::move(done)] {
        std::optional<VelmorToken> token;
        guarded([&] { token = load(); }, "LoginTokenStore: load");
        post_to_gui(target, [target, done, token] {
            // The context may be destroyed between posting and running, in which case done is not
            // called.
            if (target) done(token);
        });
    });
}

void LoginTokenStore::forget() {
    login_.reset();
    // The prefixed fields are overwritten with empty values rather than removed; load_scoped reads
    // an empty token as no login.
    for (const auto& [field, value] : empty_auth_state()) {
        if (write(auth_key(field), value)) return;  // a refusing store is asked once
    }
    bool failed = false;
    // A matching shared copy has to go too, or the next load would find no prefixed token and
    // bring the forgotten login back.
    const std::optional<std::string> token = read("token", failed);
    if (failed || !token || token->empty()) return;
    const std::optional<std::string> refresh_token = read("refresh_token", failed);
    const std::optional<std::string> token_backend = read(TOKEN_BACKEND, failed);
    if (!shared_matches_backend(refresh_token, token_backend)) return;
    clear_shared(token_backend.has_value());
}

void LoginTokenStore::clear_old_token() {
    try {
        // A removal creates nothing, so a store without a keyring asks nobody for one.
        KeyStore::instance().delete_password(OLD_APP_KEY, "token");
    } catch (const std::exception& e) {
        // A failure is just logged; nothing depends on this removal.
        report("clear the old", "token", e);
    }
}

// Picks the first usable text: "error_description", then the first non-empty "message" in the
// "errors" list, then a top-level "message". For {"errors": [{"message": ""}, {"message": "Bad
// login"}]} it gives "Bad login". An empty result means the answer held no reason.
QString login_failure_reason(const std::string& failure_type, const Json& result) {
    if (failure_type == "error") return QStringLiteral("The service could not be reached.");
    if (!result.is_object()) return QString();
    auto text_at = [](const Json& object, const char* key) -> QString {
        const auto it = object.find(key);
        // simplified() trims the text and joins its lines, so a text of mere spaces counts as
        // missing and the next place is tried.
        return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()).simplified()
                                                     : QString();
    };
    if (QString reason = text_at(result, "error_description"); !reason.isEmpty()) return reason;
    if (const auto errors = result.find("errors"); errors != result.end() && errors->is_array()) {
        for (const Json& e : *errors)
            if (e.is_object())
                if (QString reason = text_at(e, "message"); !reason.isEmpty()) return reason;
    }
    return text_at(result, "message");
}

}  // namespace velmor::screens
