#pragma once
// Answer mappers of the GraphQL form: each turns the data of a GraphQL answer into the JSON that
// the REST form sends for the same request (the same keys, velmor:// record addresses in place
// of URLs), so that the record builders and every caller above them work unchanged. Pure
// functions of the answer; an absent member reads as null.

#include "core/json.h"

#include <optional>
#include <string>

namespace velmor {

// obj[key], or null when obj is not an object or has no such member.
const Json& compat_member(const Json& obj, const char* key);

// ---- Value conversions -------------------------------------------------------------------------

// The text of an id: null stays null, anything else its text form (whole numbers in decimal).
Json _legacy_id(const Json& value);
// The value when it is a non-empty text (or any other true value), else empty text.
Json _legacy_string(const Json& value);

inline constexpr const char* BLANK_AVATAR_IMAGE = "resource/images/blank_avatar_image.jpg";
inline constexpr const char* BLANK_PROFILE_IMAGE = "resource/images/blank_profile_image.jpg";
// avatarSmall, else avatarMedium, else the blank avatar image.
Json _user_avatar_url(const Json& user);
// profilePictureSmall, else profilePictureMedium, else the blank profile image.
Json _user_profile_image_url(const Json& user);

// ---- Records ---------------------------------------------------------------------------------

// The features of myAccount's subscription plan as JSON text: {"<code>": true, ...}, with
// "private_data": true added when "private_events" is among them; "{}" without a plan.
std::string _account_features_to_legacy(const Json& my_account);
// The account of the AccountMe data (myAccount and userMe, each an empty object when null).
Json _account_to_legacy(const Json& data);
// A user; reference names the user in its list addresses ("me" for the signed-in user), else
// the trimmed slug, else the id.
Json _user_to_legacy(const Json& user, const std::optional<std::string>& reference = std::nullopt);

// ---- Route answers ---------------------------------------------------------------------------

// The login answer of the TokenAuth data: access and refresh token (null when the service sent
// none), "token_type" "Bearer", "created_at" now and "expires_at" now + 14400 (epoch seconds).
Json _token_answer_to_legacy(const Json& data, long long now);

}  // namespace velmor
