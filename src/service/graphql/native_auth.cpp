/*
 * Builds the signed login token and finds the secret and settings that go into it.
 * _make_native_auth_token first asks attestation_secret for a key, then resolves the other parts
 * through _native_auth_config and passes them to sign_native_auth_token. The stored secret is the
 * one piece of shared state and is read and written under a mutex. take_native_auth_secret has to
 * run before child processes start, since they inherit the environment as it is then.
 */
#include "service/graphql/native_auth.h"

#include "core/fileio.h"
#include "core/log.h"
#include "core/resources.h"
#include "core/text.h"
#include "core/utils.h"
#include "service/graphql/graphql_client.h"

#include <QByteArray>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QUuid>
#include <QtGlobal>
#include <mutex>

namespace velmor {

namespace {

std::mutex g_native_auth_mutex;
std::optional<std::string> g_native_auth_secret;

QString native_auth_deployment_file() {
    // A path named here is final: if it is not a file, the settings are empty and the bundled
    // resource is not tried.
    const QString chosen = qEnvironmentVariable("VELMOR_DEPLOYMENT_FILE");
    if (!chosen.isEmpty()) return chosen;
    return resource_find(QStringLiteral("deployment.json"));
}

// Strings come back without JSON quotes, while other values are serialized, so 3 gives "3" and
// false gives "false". Null becomes empty text, which the callers treat as a missing setting.
std::string native_auth_value_text(const Json& value) {
    if (value.is_null()) return {};
    if (value.is_string()) return value.get<std::string>();
    return to_compact_json(value);
}

}  // namespace

void take_native_auth_secret() {
    // Must be read before the variables are removed, because afterwards a blank variable, which
    // clears the stored secret, could not be told from an absent one, which keeps it.
    const bool named = qEnvironmentVariableIsSet(NATIVE_AUTH_SECRET_VARIABLE) ||
                       qEnvironmentVariableIsSet(APP_NATIVE_AUTH_SECRET_VARIABLE);
    QByteArray value = qgetenv(NATIVE_AUTH_SECRET_VARIABLE);
    if (value.isEmpty()) value = qgetenv(APP_NATIVE_AUTH_SECRET_VARIABLE);
    qunsetenv(NATIVE_AUTH_SECRET_VARIABLE);
    qunsetenv(APP_NATIVE_AUTH_SECRET_VARIABLE);
    if (!named) return;
    std::string secret = trimmed(value.toStdString());
    std::lock_guard lock(g_native_auth_mutex);
    g_native_auth_secret = secret.empty() ? std::nullopt : std::optional<std::string>(std::move(secret));
}

std::optional<std::string> native_auth_secret() {
    std::lock_guard lock(g_native_auth_mutex);
    return g_native_auth_secret;
}

Json native_auth_deployment_settings() {
    const QString path = native_auth_deployment_file();
    if (path.isEmpty() || !QFileInfo(path).isFile()) return Json::object();
    try {
        const Json root = parse_json(read_file(path).toStdString());
        if (!root.is_object()) return Json::object();
        const auto section = root.find("native_auth");
        if (section == root.end() || !section->is_object()) return Json::object();
        // Returns a copy, because root ends with this block.
        return *section;
    } catch (const std::exception& e) {
        log_warning("VelmorAPI: cannot read the attestation settings of {}: {}", path.toStdString(), e.what());
        return Json::object();
    }
}

std::string _native_auth_config(const char* environment_variable, const char* key, const std::string& fallback) {
    const QString from_environment = qEnvironmentVariable(environment_variable);
    if (!from_environment.isEmpty()) return from_environment.toStdString();
    const Json settings = native_auth_deployment_settings();
    const auto it = settings.find(key);
    if (it != settings.end()) {
        std::string text = native_auth_value_text(*it);
        // An empty or null deployment value counts as missing, so the fallback applies.
        if (!text.empty()) return text;
    }
    return fallback;
}

std::optional<std::string> attestation_secret() {
    std::string secret = trimmed(qEnvironmentVariable(NATIVE_AUTH_SECRET_VARIABLE).toStdString());
    if (secret.empty()) {
        // Moves out of the local copy; the stored secret stays in place for later logins.
        if (auto taken = native_auth_secret()) secret = std::move(*taken);
    }
    if (secret.empty()) {
        const Json settings = native_auth_deployment_settings();
        const auto it = settings.find("secret");
        if (it != settings.end()) secret = trimmed(native_auth_value_text(*it));
    }
    if (secret.empty()) return std::nullopt;
    return secret;
}

std::string sign_native_auth_token(const std::string& secret, const std::string& app_id, const std::string& platform,
                                   const std::string& app_version, long long timestamp, const std::string& nonce,
                                   const std::string& subject) {
    // Converted once, so the signed text and the token carry the same digits.
    const std::string stamp = std::to_string(timestamp);
    // The subject is signed but does not appear in the token, so a verifier has to know it from
    // elsewhere. Field order and the "|" separators are part of the signed format.
    const std::string message = app_id + "|" + platform + "|" + app_version + "|" + stamp + "|" + nonce + "|" + subject;
    const QByteArray signature =
        QMessageAuthenticationCode::hash(QByteArray::fromStdString(message), QByteArray::fromStdString(secret),
                                         QCryptographicHash::Sha256)
            .toHex();
    return "native:v1:" + app_id + ":" + platform + ":" + app_version + ":" + stamp + ":" + nonce + ":" +
           signature.toStdString();
}

std::optional<std::string> _make_native_auth_token(const std::optional<std::string>& subject) {
    const std::optional<std::string> secret = attestation_secret();
    if (!secret) return std::nullopt;
    const std::string app_id = _native_auth_config("VELMOR_NATIVE_AUTH_APP_ID", "app_id", NATIVE_AUTH_DEFAULT_APP_ID);
    std::string platform = _native_auth_config("VELMOR_NATIVE_AUTH_PLATFORM", "platform", platform_name());
    // The fallback itself can be empty, since _native_auth_config returns it unchecked.
    if (platform.empty()) platform = "unknown";
    const std::string version = _native_auth_config("VELMOR_NATIVE_AUTH_APP_VERSION", "app_version", "unknown");
    const std::string nonce = QUuid::createUuid().toString(QUuid::Id128).toStdString();
    return sign_native_auth_token(*secret, app_id, platform, version, graphql_epoch_now(), nonce,
                                  subject.value_or(std::string()));
}

}  // namespace velmor
