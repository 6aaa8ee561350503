#pragma once
// The GraphQL operations that stand in for the REST form's requests: the field sets shared by
// several operations and the text of each named query and mutation. The route table
// (compat_route.h) picks one per request; the token refresh operation lives with the client
// (graphql_client.h).

namespace velmor::compat_ops {

// ---- Field sets ------------------------------------------------------------------------------

// The signed-in user as userMe, userById and updateUserMe select it.
inline constexpr const char* OWN_USER_FIELDS =
    "id email slug firstName lastName bio links avatarSmall avatarMedium profilePictureSmall "
    "profilePictureMedium account { id name }";

// ---- Operations ------------------------------------------------------------------------------

// The login: e-mail address, password and the attestation token (null without one).
inline constexpr const char* TOKEN_AUTH =
    "mutation TokenAuth($email: String!, $password: String!, $turnstileToken: String) {\n"
    "  tokenAuth(email: $email, password: $password, turnstileToken: $turnstileToken) {\n"
    "    success\n"
    "    errors\n"
    "    token { token }\n"
    "    refreshToken { token expiresAt }\n"
    "  }\n"
    "}";

// The account of the login and its user, in one exchange.
inline constexpr const char* ACCOUNT_ME =
    "query AccountMe {\n"
    "  userMe { id email firstName lastName avatarSmall avatarMedium profilePictureSmall "
    "profilePictureMedium account { id name } }\n"
    "  myAccount { id name notes createdAt subscriptionPlan { features { code } } }\n"
    "}";

// The signed-in user.
inline constexpr const char* USER_ME =
    "query UserMe {\n"
    "  userMe { id email slug firstName lastName bio links avatarSmall avatarMedium profilePictureSmall "
    "profilePictureMedium account { id name } }\n"
    "}";

}  // namespace velmor::compat_ops
