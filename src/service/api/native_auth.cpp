/*
 * Moves a secret from two environment variables into a mutex-guarded optional, from which
 * native_auth_secret() hands out copies.
 */
#include "service/api/native_auth.h"

#include "core/text.h"

#include <QByteArray>
#include <QtGlobal>
#include <mutex>

namespace velmor {

namespace {

std::mutex g_native_auth_mutex;
std::optional<std::string> g_native_auth_secret;

}  // namespace

void take_native_auth_secret() {
    const bool named = qEnvironmentVariableIsSet(NATIVE_AUTH_SECRET_VARIABLE) ||
                       qEnvironmentVariableIsSet(APP_NATIVE_AUTH_SECRET_VARIABLE);
    QByteArray value = qgetenv(NATIVE_AUTH_SECRET_VARIABLE);
    if (value.isEmpty()) value = qgetenv(APP_NATIVE_AUTH_SECRET_VARIABLE);
    // qgetenv returned a copy, so value outlives the removal.
    qunsetenv(NATIVE_AUTH_SECRET_VARIABLE);
    qunsetenv(APP_NATIVE_AUTH_SECRET_VARIABLE);
    // A second call finds both variables gone and stops here, keeping the secret; a variable set
    // but blank goes on and clears it.
    if (!named) return;
    std::string secret = trimmed(value.toStdString());
    std::lock_guard lock(g_native_auth_mutex);
    g_native_auth_secret = secret.empty() ? std::nullopt : std::optional<std::string>(std::move(secret));
}

std::optional<std::string> native_auth_secret() {
    std::lock_guard lock(g_native_auth_mutex);
    return g_native_auth_secret;
}

}  // namespace velmor
