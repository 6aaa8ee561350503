#pragma once
// The attestation secret of the login, kept in one place: read from the environment once at
// start-up and held in this process only. Its variables are removed from the environment then,
// so that no child process (the browser opened for the sign-up pages, any helper) inherits it.

#include <optional>
#include <string>

namespace velmor {

// The variable that names the secret, and the deployment's variable that stands in for it.
inline constexpr const char* NATIVE_AUTH_SECRET_VARIABLE = "VELMOR_NATIVE_AUTH_SECRET";
inline constexpr const char* APP_NATIVE_AUTH_SECRET_VARIABLE = "VELMOR_APP_VELMOR_NATIVE_AUTH_SECRET";

// Takes the secret from VELMOR_NATIVE_AUTH_SECRET, or when that is unset or empty from
// VELMOR_APP_VELMOR_NATIVE_AUTH_SECRET, trimmed (empty after trimming: none), and removes both
// variables from the environment. When neither is set the secret taken before stays.
void take_native_auth_secret();

// The secret take_native_auth_secret() took; nullopt when none. Thread-safe.
std::optional<std::string> native_auth_secret();

}  // namespace velmor
