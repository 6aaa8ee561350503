#pragma once
// The login attestation of the GraphQL form: a colon-separated token, signed with HMAC-SHA256
// under the application secret, that the login mutation carries beside the e-mail address and
// the password, so that the service can tell a login from this application.
//
//   native:v1:{app id}:{platform}:{app version}:{epoch seconds}:{nonce}:{signature}
//
// The signature (64 lower-case hex digits) covers "{app id}|{platform}|{app version}|{epoch
// seconds}|{nonce}|{subject}", where the subject is the e-mail address of the login (empty text
// when there is none); the nonce is a fresh random UUID as 32 lower-case hex digits.
//
// The secret is kept in one place: start-up takes it out of the environment into this process
// (take_native_auth_secret), so that no child process (the browser opened for the sign-up pages,
// any helper) inherits it.
//
// Settings, each read anew for every token; the first non-empty source wins:
//   setting       environment variable              deployment "native_auth"  fallback
//   secret        VELMOR_NATIVE_AUTH_SECRET (trimmed), "secret"               none: no token
//                 then the secret taken at start-up
//   app id        VELMOR_NATIVE_AUTH_APP_ID         "app_id"                  "velmor_app"
//   platform      VELMOR_NATIVE_AUTH_PLATFORM       "platform"                platform_name()
//   app version   VELMOR_NATIVE_AUTH_APP_VERSION    "app_version"             "unknown"
// The deployment settings are the optional object "native_auth" of the deployment file (the
// file VELMOR_DEPLOYMENT_FILE names, else resource/deployment.json under the base folder). The
// secret is never part of the program: without one in the environment or the deployment file,
// the login goes without attestation and the service decides.

#include "core/json.h"

#include <optional>
#include <string>

namespace velmor {

inline constexpr const char* NATIVE_AUTH_DEFAULT_APP_ID = "velmor_app";

// The variable that names the secret, and the deployment's variable that stands in for it.
inline constexpr const char* NATIVE_AUTH_SECRET_VARIABLE = "VELMOR_NATIVE_AUTH_SECRET";
inline constexpr const char* APP_NATIVE_AUTH_SECRET_VARIABLE = "VELMOR_APP_VELMOR_NATIVE_AUTH_SECRET";

// Takes the secret from VELMOR_NATIVE_AUTH_SECRET, or when that is unset or empty from
// VELMOR_APP_VELMOR_NATIVE_AUTH_SECRET, trimmed (empty after trimming: none), and removes both
// variables from the environment. When neither is set the secret taken before stays.
void take_native_auth_secret();

// The secret take_native_auth_secret() took; nullopt when none. Thread-safe.
std::optional<std::string> native_auth_secret();

// The "native_auth" object of the deployment file; an empty object when the file, the object or
// a readable form of either is missing.
Json native_auth_deployment_settings();

// One setting: the environment variable when set and not empty, else the deployment value of
// key (its text form when it is not text), else fallback.
std::string _native_auth_config(const char* environment_variable, const char* key, const std::string& fallback);

// The attestation secret, trimmed: VELMOR_NATIVE_AUTH_SECRET when set after start-up, else the
// secret start-up took, else the deployment's "secret"; nullopt when none gives a non-blank text.
std::optional<std::string> attestation_secret();
inline std::optional<std::string> _native_auth_secret() { return attestation_secret(); }

// The attestation token for a login by subject (the e-mail address), or nullopt without a
// secret (then no other setting is read).
std::optional<std::string> _make_native_auth_token(const std::optional<std::string>& subject);

// The token from given parts (the signing step alone, for a fixed test vector).
std::string sign_native_auth_token(const std::string& secret, const std::string& app_id, const std::string& platform,
                                   const std::string& app_version, long long timestamp, const std::string& nonce,
                                   const std::string& subject);

}  // namespace velmor
