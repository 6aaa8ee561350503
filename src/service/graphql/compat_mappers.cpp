#include "service/graphql/compat_mappers.h"

#include "core/text.h"
#include "service/api/types/records.h"
#include "service/api/uri.h"
#include "service/graphql/graphql_client.h"

namespace velmor {

namespace {

const Json& compat_null() {
    static const Json null_value;
    return null_value;
}

// A text value, or nullopt.
std::optional<std::string> compat_text(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
}

std::string compat_id_text(const Json& value) {
    const Json id = _legacy_id(value);
    return id.is_string() ? id.get<std::string>() : std::string();
}

// The first of the members that is a non-empty text, else fallback.
Json compat_first_text(const Json& obj, std::initializer_list<const char*> keys, const Json& fallback) {
    for (const char* key : keys) {
        const Json& value = compat_member(obj, key);
        if (value.is_string() && !value.get<std::string>().empty()) return value;
    }
    return fallback;
}

bool compat_true(const Json& value) { return json_truthy(value); }

}  // namespace

const Json& compat_member(const Json& obj, const char* key) {
    if (!obj.is_object()) return compat_null();
    const auto it = obj.find(key);
    return it == obj.end() ? compat_null() : *it;
}

Json _legacy_id(const Json& value) {
    if (value.is_null()) return nullptr;
    if (value.is_string()) return value;
    if (value.is_number()) return id_text(value);
    return to_compact_json(value);
}

Json _legacy_string(const Json& value) {
    if (value.is_string()) return value;
    if (compat_true(value)) return value;
    return "";
}

Json _user_avatar_url(const Json& user) {
    return compat_first_text(user, {"avatarSmall", "avatarMedium"}, BLANK_AVATAR_IMAGE);
}

Json _user_profile_image_url(const Json& user) {
    return compat_first_text(user, {"profilePictureSmall", "profilePictureMedium"}, BLANK_PROFILE_IMAGE);
}

std::string _account_features_to_legacy(const Json& my_account) {
    Json features = Json::object();
    const Json& plan_features = compat_member(compat_member(my_account, "subscriptionPlan"), "features");
    if (plan_features.is_array()) {
        for (const Json& feature : plan_features) {
            const auto code = compat_text(compat_member(feature, "code"));
            if (code && !code->empty()) features[*code] = true;
        }
    }
    if (features.contains("private_events")) features["private_data"] = true;
    return to_compact_json(features);
}

Json _account_to_legacy(const Json& data) {
    const Json& account_member = compat_member(data, "myAccount");
    const Json& user_member = compat_member(data, "userMe");
    const Json my_account = account_member.is_object() ? account_member : Json::object();
    const Json user_me = user_member.is_object() ? user_member : Json::object();

    Json account = Json::object();
    account["id"] = _legacy_id(compat_member(my_account, "id"));
    const Json& name = compat_member(my_account, "name");
    account["username"] = compat_true(name) ? name : compat_member(user_me, "email");
    account["email"] = compat_member(user_me, "email");
    account["account_type"] = nullptr;
    account["features"] = _account_features_to_legacy(my_account);
    account["devices_uri"] = make_collection_uri("devices");
    account["exports_uri"] = make_collection_uri("telemetry_exports");
    account["streams_uri"] = make_collection_uri("livestreams");
    account["user_uri"] = compat_member(user_me, "id").is_null() ? Json(nullptr) : Json(make_uri("users", "me"));
    account["events_uri"] = make_collection_uri("events");
    return account;
}

Json _user_to_legacy(const Json& user, const std::optional<std::string>& reference) {
    const std::string id = compat_id_text(compat_member(user, "id"));
    const Json account_id = _legacy_id(compat_member(compat_member(user, "account"), "id"));
    const std::string slug = compat_text(compat_member(user, "slug")).value_or("");
    const std::string trimmed_slug = trimmed(slug);

    std::string name;
    for (const char* key : {"firstName", "lastName"}) {
        const std::string part = compat_text(compat_member(user, key)).value_or("");
        if (part.empty()) continue;
        if (!name.empty()) name += " ";
        name += part;
    }
    if (name.empty()) name = slug;

    std::string ref = reference.value_or("");
    if (ref.empty()) ref = trimmed_slug;
    if (ref.empty()) ref = id;

    Json out = Json::object();
    out["id"] = _legacy_id(compat_member(user, "id"));
    out["account_id"] = account_id;
    out["URI"] = make_uri("users", id);
    out["username"] = slug;
    out["name"] = name;
    out["description"] = _legacy_string(compat_member(user, "bio"));
    out["avatar_url"] = _user_avatar_url(user);
    out["profile_image_url"] = _user_profile_image_url(user);
    out["permalink"] = slug;
    const Json& links = compat_member(user, "links");
    out["links"] = links.is_null() ? Json::array() : links;
    const std::string account_text = account_id.is_string() ? account_id.get<std::string>() : std::string();
    out["friendships_uri"] = account_text.empty() ? Json(nullptr) : Json(make_uri("accounts", account_text, "following"));
    out["followers_uri"] = account_text.empty() ? Json(nullptr) : Json(make_uri("accounts", account_text, "followers"));
    out["friendship_uri"] = nullptr;
    out["events_uri"] = ref.empty() ? make_collection_uri("events") : make_uri("users", ref, "events");
    out["venues_uri"] = ref.empty() ? make_collection_uri("venues") : make_uri("users", ref, "venues");
    return out;
}

Json _token_answer_to_legacy(const Json& data, long long now) {
    const Json& payload = compat_member(data, "tokenAuth");
    const Json& token = compat_member(payload, "token");
    const Json& refresh = compat_member(payload, "refreshToken");
    Json answer = Json::object();
    answer["access_token"] = token.is_object() ? compat_member(token, "token") : Json(nullptr);
    answer["refresh_token"] = refresh.is_object() ? compat_member(refresh, "token") : Json(nullptr);
    answer["token_type"] = "Bearer";
    answer["created_at"] = now;
    answer["expires_at"] = now + REFRESHED_TOKEN_LIFETIME_SECONDS;
    return answer;
}

}  // namespace velmor
