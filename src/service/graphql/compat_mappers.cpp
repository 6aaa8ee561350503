#include "service/graphql/compat_mappers.h"

#include "core/text.h"
#include "core/errors.h"
#include "service/api/transport.h"
#include "service/api/types/records.h"
#include "service/api/uri.h"
#include "service/graphql/graphql_client.h"

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <cctype>

namespace velmor {

namespace {

// One shared null that lives as long as the process, so compat_member can return a reference even
// when there is nothing to refer to.
const Json& compat_null() {
    static const Json null_value;
    return null_value;
}

// A text value, or nullopt.
std::optional<std::string> compat_text(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
}

// Id as text for use in an address. A null id gives empty text, so callers that must not build an
// address without an id test for null first.
std::string compat_id_text(const Json& value) {
    const Json id = _legacy_id(value);
    return id.is_string() ? id.get<std::string>() : std::string();
}

// The first of the members that is a non-empty text, else fallback.
Json compat_first_text(const Json& obj, std::initializer_list<const char*> keys, const Json& fallback) {
    // The order of the keys is the order of preference. A null, a non-text value or an empty text
    // moves on to the next key.
    for (const char* key : keys) {
        const Json& value = compat_member(obj, key);
        if (value.is_string() && !value.get<std::string>().empty()) return value;
    }
    return fallback;
}

bool compat_true(const Json& value) { return json_truthy(value); }

// obj[key] of an answer the mapper indexes directly: KeyError when obj is no object or lacks it.
const Json& compat_require(const Json& obj, const char* key) {
    if (!obj.is_object()) throw ValueError(format("GraphQL answer: expected an object holding '{}', got {}", key, obj.type_name()));
    const auto it = obj.find(key);
    if (it == obj.end()) throw KeyError(key);
    return *it;
}

// Returns its argument, so the check can stand alone as the first statement of a mapper or wrap a
// value in an expression. `what` only feeds the error message.
const Json& compat_record(const Json& record, const char* what) {
    if (!record.is_object()) throw ValueError(format("GraphQL answer: the {} is {}, not an object", what, record.type_name()));
    return record;
}

// The list of a member that must be a list (null counts as empty).
const Json& compat_list(const Json& obj, const char* key) {
    // Static because a reference to it is returned. A null member gives this list, but a missing
    // member still raises KeyError through compat_require.
    static const Json empty = Json::array();
    const Json& value = compat_require(obj, key);
    if (value.is_null()) return empty;
    if (!value.is_array()) throw ValueError(format("GraphQL answer: '{}' is {}, not a list", key, value.type_name()));
    return value;
}

// A [lon, lat, ...] position as [lat, lon]; anything else unchanged.
Json compat_swapped(const Json& position) {
    // GeoJSON puts longitude first, the records latitude first: [13.4, 52.5, 30] becomes [52.5,
    // 13.4]. Further elements such as a height are dropped.
    if (position.is_array() && position.size() >= 2) return Json::array({position[1], position[0]});
    return position;
}

// Swaps each position of a list and keeps the order. Anything that is not a list gives an empty
// list.
Json compat_positions(const Json& positions) {
    Json out = Json::array();
    if (positions.is_array())
        for (const Json& p : positions) out.push_back(compat_swapped(p));
    return out;
}

std::string compat_address_id(const Json& value) { return compat_id_text(value); }

}  // namespace

// Lookup that yields null for a missing key and for an obj that is no object, so nested calls can
// walk through absent levels without checks. The result refers into obj, which must therefore
// outlive it; do not pass a temporary and keep the reference.
const Json& compat_member(const Json& obj, const char* key) {
    if (!obj.is_object()) return compat_null();
    const auto it = obj.find(key);
    return it == obj.end() ? compat_null() : *it;
}

// Ids leave here as text whatever their kind, so 12 and "12" both give "12". Null stays null,
// which lets callers tell a missing id from a present one.
Json _legacy_id(const Json& value) {
    if (value.is_null()) return nullptr;
    if (value.is_string()) return value;
    if (value.is_number()) return id_text(value);
    return to_compact_json(value);
}

// Replaces null, false, 0 and empty lists or objects by empty text. Text and truthy values of
// other kinds pass unchanged.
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

// Brings a time to UTC in whole seconds: 14:30:05.250+02:00 becomes 12:30:05Z, with the fraction
// dropped. Non-text values, empty text and text that neither format can read are returned as they
// came, so a caller may still get something other than this form.
Json _legacy_datetime(const Json& value) {
    if (!value.is_string()) return value;
    const std::string text = value.get<std::string>();
    if (text.empty()) return value;
    const QString q = QString::fromStdString(text);
    QDateTime parsed = QDateTime::fromString(q, Qt::ISODateWithMs);
    if (!parsed.isValid()) parsed = QDateTime::fromString(q, Qt::ISODate);
    if (!parsed.isValid()) return value;
    // A time without a zone is UTC, not the machine's local time.
    if (parsed.timeSpec() == Qt::LocalTime) parsed = QDateTime(parsed.date(), parsed.time(), QTimeZone::utc());
    return parsed.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'")).toStdString();
}

// Converts only a GeoJSON Point with at least two coordinates. Everything else, including null and
// a plain [lat, lon] list, is returned unchanged and in particular not swapped.
Json _legacy_point(const Json& value) {
    if (!value.is_object() || compat_member(value, "type") != "Point") return value;
    const Json& coordinates = compat_member(value, "coordinates");
    if (!coordinates.is_array() || coordinates.size() < 2) return value;
    return compat_swapped(coordinates);
}

// Accepts either one GeoJSON shape or a list of points. A shape is reduced to its positions, a
// list is converted element by element through _legacy_point, and null or an object of another
// type passes unchanged.
Json _legacy_point_list(const Json& value) {
    if (value.is_object()) {
        const Json& type = compat_member(value, "type");
        const Json& coordinates = compat_member(value, "coordinates");
        if (type == "LineString" || type == "MultiPoint") return compat_positions(coordinates);
        if (type == "Polygon") {
            // The first ring of a GeoJSON polygon is its outline; later rings are holes and are
            // left out. Without a first ring there is no outline, and front() on an empty list
            // would be undefined.
            if (!coordinates.is_array() || coordinates.empty()) return Json::array();
            return compat_positions(coordinates.front());
        }
        return value;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json& element : value) out.push_back(_legacy_point(element));
        return out;
    }
    return value;
}

bool _is_uuid(std::string_view text) {
    std::string s(text);
    // The prefixes are tried in this order, so "urn:uuid:" loses both parts. The other order would
    // leave "uuid:" in place after "urn:" is gone.
    for (const char* prefix : {"urn:", "uuid:"})
        if (s.rfind(prefix, 0) == 0) s.erase(0, std::char_traits<char>::length(prefix));
    std::string digits;
    for (const char c : s)
        if (c != '{' && c != '}' && c != '-') digits += c;
    // What remains after removing braces and hyphens must be exactly 32 hex digits, in either
    // case. The cast is needed because isxdigit is undefined for negative char values.
    return digits.size() == 32 &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// Prefers the trimmed slug, then the id, and gives null when the user has neither. A null user is
// accepted as well, since compat_member then yields null for both; mappers rely on this for a
// missing creator.
Json _public_user_uri(const Json& user) {
    const std::string slug = trimmed(compat_text(compat_member(user, "slug")).value_or(""));
    if (!slug.empty()) return make_uri("users", slug);
    const Json& id = compat_member(user, "id");
    if (!id.is_null()) return make_uri("users", compat_id_text(id));
    return nullptr;
}

// Devices prefer the small image and fall back to the medium one; _preset_image_url uses the
// opposite order. With neither the result is empty text, not null.
Json _device_image_url(const Json& device) {
    return compat_first_text(device, {"previewImageSmall", "previewImageMedium"}, "");
}

Json _preset_image_url(const Json& preset) {
    return compat_first_text(preset, {"previewImageMedium", "previewImageSmall"}, "");
}

// Folds the list of plan features into an object with one true entry per code and returns it as
// JSON text, the form that the account record's features field holds. Entries without a text code
// are skipped and repeated codes collapse into one; no plan gives "{}".
std::string _account_features_to_legacy(const Json& my_account) {
    Json features = Json::object();
    const Json& plan_features = compat_member(compat_member(my_account, "subscriptionPlan"), "features");
    if (plan_features.is_array()) {
        for (const Json& feature : plan_features) {
            const auto code = compat_text(compat_member(feature, "code"));
            if (code && !code->empty()) features[*code] = true;
        }
    }
    // The REST form knows this right under another key, so a plan with the code "private_events"
    // yields both "private_events" and "private_data".
    if (features.contains("private_events")) features["private_data"] = true;
    return to_compact_json(features);
}

// Merges two root fields of one answer: id, name and plan come from myAccount, the email and user
// from userMe. Either may be missing or null; its members then read as null instead of raising an
// error.
Json _account_to_legacy(const Json& data) {
    const Json& account_member = compat_member(data, "myAccount");
    const Json& user_member = compat_member(data, "userMe");
    const Json my_account = account_member.is_object() ? account_member : Json::object();
    const Json user_me = user_member.is_object() ? user_member : Json::object();

    Json account = Json::object();
    account["id"] = _legacy_id(compat_member(my_account, "id"));
    const Json& name = compat_member(my_account, "name");
    // An account without a name, or with an empty one, shows the user's email as its username.
    account["username"] = compat_true(name) ? name : compat_member(user_me, "email");
    account["email"] = compat_member(user_me, "email");
    account["account_type"] = nullptr;
    account["features"] = _account_features_to_legacy(my_account);
    account["devices_uri"] = make_collection_uri("devices");
    account["exports_uri"] = make_collection_uri("telemetry_exports");
    account["streams_uri"] = make_collection_uri("livestreams");
    // The address names the logged-in user by the fixed id "me". The real id only decides whether
    // there is a user to point to.
    account["user_uri"] = compat_member(user_me, "id").is_null() ? Json(nullptr) : Json(make_uri("users", "me"));
    account["events_uri"] = make_collection_uri("events");
    return account;
}

// Maps a user; `reference` is the name under which the user's events and venues are to be
// addressed. No check for an object is made here: a null user gives empty texts, while
// _public_user_to_legacy checks before it calls.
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
    // First and last name are joined by one space only when both are non-empty, so "A" and "" give
    // "A". With neither, the untrimmed slug stands in.
    if (name.empty()) name = slug;

    // The caller's reference wins, then the trimmed slug, then the id. If all are empty, the
    // events and venues addresses below name the whole collection, because a user address without
    // an id would not identify anyone.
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
    // These two lists are addressed by account, not by user, so a user without an account id gets
    // null here.
    out["friendships_uri"] = account_text.empty() ? Json(nullptr) : Json(make_uri("accounts", account_text, "following"));
    out["followers_uri"] = account_text.empty() ? Json(nullptr) : Json(make_uri("accounts", account_text, "followers"));
    out["friendship_uri"] = nullptr;
    out["events_uri"] = ref.empty() ? make_collection_uri("events") : make_uri("users", ref, "events");
    out["venues_uri"] = ref.empty() ? make_collection_uri("venues") : make_uri("users", ref, "venues");
    return out;
}

// Takes the mapping of _user_to_legacy and overwrites the addresses. With a slug the following and
// followers lists hang on the user instead of the account, and friendship_uri gets a value.
// Without one the account-based addresses from the first step remain.
Json _public_user_to_legacy(const Json& user) {
    Json out = _user_to_legacy(compat_record(user, "user"));
    out["URI"] = _public_user_uri(user);
    const std::string slug = trimmed(compat_text(compat_member(user, "slug")).value_or(""));
    if (!slug.empty()) {
        out["friendships_uri"] = make_uri("users", slug, "following");
        out["friendship_uri"] = make_uri("users", slug, "following");
        out["followers_uri"] = make_uri("users", slug, "followers");
    }
    return out;
}

Json _event_to_legacy(const Json& event) {
    compat_record(event, "event");
    const std::string id = compat_address_id(compat_member(event, "id"));
    const Json& venue_id = compat_member(compat_member(event, "venue"), "id");
    // createdBy may be absent; user_uri is then null and the avatar falls back to the blank image.
    const Json& creator = compat_member(event, "createdBy");
    Json out = Json::object();
    out["id"] = _legacy_id(compat_member(event, "id"));
    out["URI"] = make_uri("events", id);
    out["devices_uri"] = make_uri("events", id, "devices");
    out["title"] = compat_member(event, "name");
    out["start_time"] = _legacy_datetime(compat_member(event, "startAt"));
    out["end_time"] = _legacy_datetime(compat_member(event, "endAt"));
    // Null without a venue id, since an address with an empty id would be read back as one without
    // an id.
    out["venue_uri"] = venue_id.is_null() ? Json(nullptr) : Json(make_uri("venues", compat_id_text(venue_id)));
    out["venue_id"] = _legacy_id(venue_id);
    out["private"] = compat_member(event, "isPrivate");
    out["user_uri"] = _public_user_uri(creator);
    out["user_avatar_url"] = _user_avatar_url(creator);
    return out;
}

// Maps a device; serial is filled from streamingKey, and a missing member becomes null. Only a
// value that is no object raises an error.
Json _device_to_legacy(const Json& device) {
    compat_record(device, "device");
    Json out = Json::object();
    out["id"] = _legacy_id(compat_member(device, "id"));
    out["URI"] = make_uri("devices", compat_address_id(compat_member(device, "id")));
    out["serial"] = compat_member(device, "streamingKey");
    out["name"] = compat_member(device, "name");
    out["private"] = compat_member(device, "isPrivate");
    out["avatar_url"] = _device_image_url(device);
    return out;
}

Json _legacy_channels(const Json& metadata) {
    // Metadata is either the channel list itself or an object holding it under "channels". Any
    // other form leads to an empty list below.
    const Json& list = metadata.is_array() ? metadata : compat_member(metadata, "channels");
    Json channels = Json::array();
    if (!list.is_array()) return channels;
    bool latitude = false, longitude = false, position = false;
    for (const Json& element : list) {
        if (!element.is_object()) continue;
        Json name = compat_member(element, "name");
        // Channels come with long keys or with the short ones "nm" and "ut". An empty name also
        // falls back and the channel is skipped if there is still none, whereas units fall back
        // only when null, so an empty units text is kept.
        if (!compat_true(name)) name = compat_member(element, "nm");
        if (!compat_true(name)) continue;
        Json units = compat_member(element, "units");
        if (units.is_null()) units = compat_member(element, "ut");
        channels.push_back(Json{{"name", name},
                                {"units", units},
                                {"min", compat_member(element, "min")},
                                {"max", compat_member(element, "max")},
                                {"precision", compat_member(element, "precision")}});
        latitude = latitude || name == "Latitude";
        longitude = longitude || name == "Longitude";
        position = position || name == "Position";
    }
    // Latitude and Longitude together imply a position, so a combined channel is appended at the
    // end. An existing Position channel suppresses it, which avoids a duplicate.
    if (latitude && longitude && !position)
        channels.push_back(Json{{"name", "Position"}, {"units", "deg"}, {"min", nullptr}, {"max", nullptr}, {"precision", nullptr}});
    return channels;
}

// Joins the event device with its nested device and event. Both may be missing: their ids,
// addresses and the title are then null, and the image is empty text.
Json _eventdevice_to_legacy(const Json& eventdevice) {
    compat_record(eventdevice, "event device");
    const std::string id = compat_address_id(compat_member(eventdevice, "id"));
    const Json& metadata = compat_member(eventdevice, "metadata");
    const Json& device = compat_member(eventdevice, "device");
    const Json& event = compat_member(eventdevice, "event");
    const Json& device_id = compat_member(device, "id");
    const Json& event_id = compat_member(event, "id");
    const Json& own_name = compat_member(metadata, "name");
    Json out = Json::object();
    out["id"] = _legacy_id(compat_member(eventdevice, "id"));
    out["URI"] = make_uri("eventdevices", id);
    out["channels"] = _legacy_channels(metadata);
    // The name in the metadata takes precedence over the device's own, even when it is empty text;
    // only a missing or null one falls back.
    out["name"] = metadata.is_object() && metadata.contains("name") && !own_name.is_null() ? own_name : compat_member(device, "name");
    out["comp_number"] = compat_member(metadata, "comp_number");
    out["device_uri"] = device_id.is_null() ? Json(nullptr) : Json(make_uri("devices", compat_id_text(device_id)));
    out["laps_uri"] = make_uri("eventdevices", id, "laps");
    out["user_uri"] = nullptr;
    out["event_uri"] = event_id.is_null() ? Json(nullptr) : Json(make_uri("events", compat_id_text(event_id)));
    out["avatar_url"] = _device_image_url(device);
    out["user_avatar_url"] = "";
    out["event_title"] = compat_member(event, "name");
    out["device_id"] = _legacy_id(device_id);
    out["event_id"] = _legacy_id(event_id);
    out["processor_instance_host"] = compat_member(eventdevice, "processorInstanceHost");
    return out;
}

// Maps a venue. The single points and the point lists go through the GeoJSON conversion, so the
// record sees latitude first in each of them; a missing point stays null.
Json _venue_to_legacy(const Json& venue) {
    compat_record(venue, "venue");
    const std::string id = compat_address_id(compat_member(venue, "id"));
    const Json& configuration = compat_member(venue, "configuration");
    Json out = Json::object();
    out["id"] = _legacy_id(compat_member(venue, "id"));
    out["URI"] = make_uri("venues", id);
    out["events_uri"] = make_uri("venues", id, "events");
    out["updated"] = _legacy_datetime(compat_member(venue, "updatedAt"));
    out["created"] = _legacy_datetime(compat_member(venue, "createdAt"));
    out["name"] = compat_member(venue, "name");
    out["centerpoint"] = _legacy_point(compat_member(venue, "location"));
    out["country_code"] = compat_member(venue, "country");
    // A null configuration becomes empty text, so readers of the result see a text rather than
    // null.
    out["configuration"] = compat_true(configuration) ? configuration : Json("");
    out["track_map_array"] = _legacy_point_list(compat_member(venue, "trackMap"));
    out["start_finish"] = _legacy_point(compat_member(venue, "startFinish"));
    out["finish"] = _legacy_point(compat_member(venue, "finish"));
    out["sector_points"] = _legacy_point_list(compat_member(venue, "sectorPoints"));
    out["length"] = compat_member(venue, "length");
    return out;
}

// The number in the result is the one the caller counted, not the lapNumber of the answer. That
// member must still be present, or KeyError is raised.
Json _lap_to_legacy(const Json& lap, long long lap_number) {
    compat_record(lap, "lap");
    compat_require(lap, "lapNumber");
    const std::string id = compat_address_id(compat_member(lap, "id"));
    Json out = Json::object();
    out["URI"] = make_uri("laps", id);
    out["raw_data_uri"] = make_uri("laps", id, "data");
    out["lap_number"] = lap_number;
    out["end_time"] = _legacy_datetime(compat_member(lap, "endTime"));
    out["aggregates"] = compat_member(lap, "aggregates");
    out["lap_time"] = compat_member(lap, "lapTime");
    return out;
}

Json _preset_to_legacy(const Json& preset) {
    compat_record(preset, "preset");
    const Json& creator = compat_member(preset, "createdBy");
    const Json& rating = compat_member(preset, "rating");
    const Json& count = compat_member(preset, "ratingCount");
    Json out = Json::object();
    out["id"] = _legacy_id(compat_member(preset, "id"));
    out["URI"] = make_uri("presets", compat_address_id(compat_member(preset, "id")));
    out["name"] = compat_member(preset, "name");
    out["notes"] = compat_member(preset, "notes");
    out["preset_data"] = compat_member(preset, "presetData");
    out["type"] = compat_member(compat_member(preset, "presetType"), "typeKey");
    // Written as the number 1 or 0, not as a boolean. Only JSON true gives 1; false, null and a
    // missing member give 0.
    out["private"] = compat_member(preset, "isPrivate") == true ? 1 : 0;
    out["rating"] = rating.is_null() ? Json(0) : rating;
    out["rating_count"] = count.is_null() ? Json(0) : count;
    out["user_id"] = _legacy_id(compat_member(creator, "id"));
    out["user_uri"] = _public_user_uri(creator);
    out["preview_image_url"] = _preset_image_url(preset);
    out["created"] = _legacy_datetime(compat_member(preset, "createdAt"));
    out["updated"] = _legacy_datetime(compat_member(preset, "updatedAt"));
    return out;
}

// Accepts the mapping as an object or as JSON text of one. Text such as "[1]" parses but is no
// object, so it gives an empty mapping, as null does.
Json _preset_data_to_mapping(const Json& preset_data) {
    if (preset_data.is_object()) return preset_data;
    if (preset_data.is_string()) {
        try {
            Json parsed = parse_json(preset_data.get<std::string>());
            if (parsed.is_object()) return parsed;
        } catch (const std::exception&) {
            // text that is no JSON object gives an empty mapping
        }
    }
    return Json::object();
}

// The system preset in the mapping form. Unlike _preset_to_legacy, which hands presetData on as it
// came, this one always delivers an object under "mapping", and null notes become empty text.
Json _preset_to_legacy_mapping(const Json& preset) {
    compat_record(preset, "system preset");
    const Json& notes = compat_member(preset, "notes");
    const Json& type = compat_member(preset, "presetType");
    Json out = Json::object();
    out["id"] = _legacy_id(compat_member(preset, "id"));
    out["URI"] = make_uri("mappings", compat_address_id(compat_member(preset, "id")));
    out["name"] = compat_member(preset, "name");
    out["notes"] = notes.is_null() ? Json("") : notes;
    out["created"] = _legacy_datetime(compat_member(preset, "createdAt"));
    out["updated"] = _legacy_datetime(compat_member(preset, "updatedAt"));
    out["more_info_url"] = nullptr;
    out["image_url"] = _preset_image_url(preset);
    out["mapping"] = _preset_data_to_mapping(compat_member(preset, "presetData"));
    out["mapping_type_id"] = compat_member(type, "id");
    out["mapping_type"] = compat_member(type, "typeKey");
    return out;
}

Json _upload_slot_to_legacy(const Json& payload) {
    // The import and its id are the two parts an upload cannot do without, so their absence raises
    // KeyError; the event device and what hangs on it may be missing.
    const Json& import = compat_record(compat_require(payload, "telemetryImport"), "telemetry import");
    const Json& eventdevice = compat_member(import, "eventDevice");
    const Json& event = compat_member(eventdevice, "event");
    const Json& device = compat_member(eventdevice, "device");
    Json slot = Json::object();
    // The ids in this slot keep the kind the answer gave them; only the address uses the text
    // form.
    slot["id"] = compat_member(import, "id");
    slot["URI"] = make_uri("logfiles", compat_address_id(compat_require(import, "id")));
    slot["file_key"] = compat_member(import, "s3FileKey");
    slot["eventdevice_id"] = compat_member(eventdevice, "id");
    slot["status"] = compat_member(import, "status");
    slot["upload_url"] = compat_member(payload, "presignedUrl");
    slot["event_id"] = compat_member(event, "id");
    slot["event_title"] = compat_member(event, "name");
    slot["device_id"] = compat_member(device, "id");
    slot["device_name"] = compat_member(device, "name");
    slot["created"] = _legacy_datetime(compat_member(import, "createdAt"));
    return Json{{"logfile", slot}};
}

// ---- Lists and paging --------------------------------------------------------------------------

Json _page_meta(Json items, const std::string& payload_name) {
    // Wraps a complete list as a single page with no neighbours. The size must be read before the
    // list is moved into the result.
    Json out = Json::object();
    out["total"] = items.size();
    out["nextURI"] = nullptr;
    out["prevURI"] = nullptr;
    out[payload_name] = std::move(items);
    return out;
}

// A missing, non-integer or zero totalCount falls back to the number of items at hand: a count of
// 0 with 5 items gives 5.
long long _paginated_total(const Json& metadata, std::size_t items) {
    const Json& total = compat_member(metadata, "totalCount");
    if (total.is_number_integer() && total.get<long long>() != 0) return total.get<long long>();
    return static_cast<long long>(items);
}

// For start 20 and per_page 10 this appends "?start=20&per_page=10", and expand when it is not
// null. list_address must not have a query of its own, since the "?" is added here.
std::string _legacy_collection_page_uri(const CompatPaging& paging, long long start) {
    std::string address = format("{}?start={}&per_page={}", paging.list_address, start, paging.per_page);
    if (!paging.expand.is_null()) address += "&expand=" + form_value_text(paging.expand);
    return address;
}

std::string _legacy_page_uri(const CompatPaging& paging, long long start) {
    Json fields = Json::object();
    fields["start"] = start;
    fields["per_page"] = paging.per_page;
    // Only these parameters are carried over to the neighbouring page, so a new filter has to be
    // added here or it is lost on paging. Null values are left out, but false, 0 and empty text
    // are kept.
    for (const char* key : {"type", "search", "expand", "quiet", "title", "public_events", "time_filter"}) {
        const Json& value = compat_member(paging.params, key);
        if (paging.params.is_object() && paging.params.contains(key) && !value.is_null()) fields[key] = value;
    }
    return paging.list_address + "?" + form_encode(fields);
}

namespace {

// metadata points into the root value the page was read from, or at the shared null, so root must
// outlive this struct. It stays nullptr when root was null.
struct CompatPageItems {
    Json items = Json::array();
    const Json* metadata = nullptr;
};

// The items of a paginated root field (null items or a null field give none) and its metadata.
CompatPageItems compat_page_items(const Json& root, Json (*map)(const Json&)) {
    CompatPageItems page;
    if (root.is_null()) return page;
    compat_record(root, "page");
    for (const Json& item : compat_list(root, "items")) page.items.push_back(map(item));
    page.metadata = &compat_member(root, "metadata");
    return page;
}

Json compat_page(Json items, const std::string& payload_name, long long total, const Json& next, const Json& prev) {
    Json out = Json::object();
    out["total"] = total;
    out["nextURI"] = next;
    out["prevURI"] = prev;
    out[payload_name] = std::move(items);
    return out;
}

// Venues and system presets: totalCount read as it stands, addresses without the other
// parameters.
Json compat_collection_page(const Json& root, const CompatPaging& paging, Json (*map)(const Json&),
                            const char* payload_name) {
    compat_record(root, "page");
    Json items = Json::array();
    for (const Json& item : compat_list(root, "items")) items.push_back(map(item));
    // Strict on purpose of the count: missing metadata or totalCount raises an error here, where
    // _paginated_total would fall back to the item count.
    const Json& total_value = compat_require(compat_require(root, "metadata"), "totalCount");
    if (!total_value.is_number_integer()) throw ValueError("GraphQL answer: totalCount is no whole number");
    const long long total = total_value.get<long long>();
    const long long next = paging.start + static_cast<long long>(items.size());
    // With start 20, per_page 10, ten items and a total of 45, next is 30 and prev is 10. The
    // lower bound matters when start is less than a page: start 5 gives 0 instead of -5.
    const long long prev = std::max(paging.start - paging.per_page, 0LL);
    // An empty page names no next one, whatever the count says (it would name itself again).
    return compat_page(std::move(items), payload_name, total,
                       next > paging.start && next < total ? Json(_legacy_collection_page_uri(paging, next)) : Json(nullptr),
                       paging.start > 0 ? Json(_legacy_collection_page_uri(paging, prev)) : Json(nullptr));
}

}  // namespace

Json _legacy_venues_page(const Json& root, const CompatPaging& paging) {
    return compat_collection_page(root, paging, _venue_to_legacy, "venues");
}

Json _legacy_mappings_page(const Json& root, const CompatPaging& paging) {
    return compat_collection_page(root, paging, _preset_to_legacy_mapping, "mappings");
}

// Tolerates a null root, which gives an empty page, and counts through _paginated_total. The
// addresses keep the list's filters, so the next page continues the same search.
Json _legacy_presets_page(const Json& root, const CompatPaging& paging) {
    CompatPageItems page = compat_page_items(root, _preset_to_legacy);
    // Taken before page.items is moved away below; afterwards the size would no longer be the
    // page's.
    const std::size_t count = page.items.size();
    const long long total = _paginated_total(page.metadata ? *page.metadata : Json(), count);
    const long long next = paging.start + static_cast<long long>(count);
    const long long prev = std::max(paging.start - paging.per_page, 0LL);
    return compat_page(std::move(page.items), "presets", total,
                       count > 0 && next < total ? Json(_legacy_page_uri(paging, next)) : Json(nullptr),
                       paging.start > 0 ? Json(_legacy_page_uri(paging, prev)) : Json(nullptr));
}

Json _legacy_events_page(const Json& root, const CompatPaging& paging) {
    CompatPageItems page = compat_page_items(root, _event_to_legacy);
    const Json metadata = page.metadata ? *page.metadata : Json();
    const std::size_t count = page.items.size();
    const long long total = _paginated_total(metadata, count);
    const long long next = paging.start + static_cast<long long>(count);
    const long long prev = std::max(paging.start - paging.per_page, 0LL);
    const Json& has_next = compat_member(metadata, "hasNextPage");
    const Json& has_prev = compat_member(metadata, "hasPreviousPage");
    // The service's own flags decide when they are booleans; otherwise the position is compared
    // with the total. An empty page gets no next address even if hasNextPage is true, because next
    // would equal start and a reader following it would loop.
    const bool more = count > 0 && (has_next.is_boolean() ? has_next.get<bool>() : next < total);
    const bool earlier = has_prev.is_boolean() ? has_prev.get<bool>() : paging.start > 0;
    return compat_page(std::move(page.items), "events", total, more ? Json(_legacy_page_uri(paging, next)) : Json(nullptr),
                       earlier ? Json(_legacy_page_uri(paging, prev)) : Json(nullptr));
}

// Reverses the list and numbers the laps from its end: of three laps, the one at index 2 comes
// first with number 1 and the one at index 0 last with number 3. A null list gives an empty page,
// a missing one KeyError.
Json _laps_page_meta(const Json& data) {
    const Json& laps = compat_list(data, "laps");
    const long long n = static_cast<long long>(laps.size());
    Json items = Json::array();
    for (long long i = n - 1; i >= 0; --i) items.push_back(_lap_to_legacy(laps[static_cast<std::size_t>(i)], n - i));
    return _page_meta(std::move(items), "laps");
}

// Flattens the nested token objects into the keys of a REST login answer. `now` must be in seconds
// since the Unix epoch, as the token record expects; the expiry is counted from it with a fixed
// lifetime, not taken from the answer. A missing token or refresh token becomes null here without
// an error.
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
