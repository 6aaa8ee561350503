#pragma once
// Answer mappers of the GraphQL form: each turns the data of a GraphQL answer into the JSON that
// the REST form sends for the same request (the same keys, velmor:// record addresses in place
// of URLs), so that the record builders and every caller above them work unchanged. Pure
// functions of the answer; an absent member reads as null.

#include "core/json.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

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

// A time of the answer in the REST form: ISO-8601 text (a trailing "Z" or an offset; none
// counts as UTC) as the same instant in UTC, to the second, "%Y-%m-%dT%H:%M:%SZ". Text that
// does not parse, and every other value, is passed through unchanged.
Json _legacy_datetime(const Json& value);
// A GeoJSON Point {"type": "Point", "coordinates": [lon, lat, ...]} as [lat, lon]; anything
// else unchanged.
Json _legacy_point(const Json& value);
// A GeoJSON LineString or MultiPoint as its positions, a Polygon as its first ring (an empty
// list without one), each as [lat, lon]; a plain list with each element through _legacy_point;
// anything else unchanged.
Json _legacy_point_list(const Json& value);
// True when the text, less "urn:" and "uuid:" prefixes, braces and hyphens, is 32 hex digits.
bool _is_uuid(std::string_view text);
// velmor://users/{trimmed slug}, else velmor://users/{id}, else null.
Json _public_user_uri(const Json& user);
// previewImageSmall, else previewImageMedium, else empty text.
Json _device_image_url(const Json& device);
// previewImageMedium, else previewImageSmall, else empty text.
Json _preset_image_url(const Json& preset);

// ---- Records ---------------------------------------------------------------------------------

// The features of myAccount's subscription plan as JSON text: {"<code>": true, ...}, with
// "private_data": true added when "private_events" is among them; "{}" without a plan.
std::string _account_features_to_legacy(const Json& my_account);
// The account of the AccountMe data (myAccount and userMe, each an empty object when null).
Json _account_to_legacy(const Json& data);
// A user; reference names the user in its list addresses ("me" for the signed-in user), else
// the trimmed slug, else the id.
Json _user_to_legacy(const Json& user, const std::optional<std::string>& reference = std::nullopt);

// Another user: the user mapping without a reference, URI the public user address, and the
// follow lists by slug when the user has one.
Json _public_user_to_legacy(const Json& user);

// The record mappings below take the record object of the answer and raise ValueError for
// anything else (a record the service did not find comes as null).
Json _event_to_legacy(const Json& event);
Json _device_to_legacy(const Json& device);
// The channel list of an event device's metadata (an object with "channels", or the list
// itself): {"name", "units", "min", "max", "precision"} per named element ("name" or "nm",
// "units" or "ut"), and a "Position" channel when Latitude and Longitude are there without one.
Json _legacy_channels(const Json& metadata);
Json _eventdevice_to_legacy(const Json& eventdevice);
Json _venue_to_legacy(const Json& venue);
// A lap under the number the list gave it (lapNumber must be present in the answer).
Json _lap_to_legacy(const Json& lap, long long lap_number);
// A shared preset, as the shared-preset record reads it.
Json _preset_to_legacy(const Json& preset);
// presetData as an object: an object as it came, JSON text of an object parsed, else {}.
Json _preset_data_to_mapping(const Json& preset_data);
// A system preset, in the dictionary form of the preset catalogue.
Json _preset_to_legacy_mapping(const Json& preset);
// The upload slot of a createTelemetryImport payload: {"logfile": {...}}.
Json _upload_slot_to_legacy(const Json& payload);

// ---- Lists and paging --------------------------------------------------------------------------

// What a paged route captured of its request: the start and page size it asked for, the list's
// address, the query parameters as they came and the expand value (null when not given).
struct CompatPaging {
    long long start = 0;
    long long per_page = 100;
    std::string list_address;
    Json params = Json::object();
    Json expand = nullptr;
};

// An unpaged list: {"total": n, "nextURI": null, "prevURI": null, payload_name: items}.
Json _page_meta(Json items, const std::string& payload_name);
// totalCount of the metadata, or the number of items when it is missing or 0.
long long _paginated_total(const Json& metadata, std::size_t items);
// list address + "?start={start}&per_page={per_page}" (+ "&expand={expand}" when carried).
std::string _legacy_collection_page_uri(const CompatPaging& paging, long long start);
// list address + "?" + start, per_page and those of type, search, expand, quiet, title,
// public_events and time_filter that the request carried, form-encoded.
std::string _legacy_page_uri(const CompatPaging& paging, long long start);

// The pages of the paginated root fields ({"items", "metadata"}); each raises for a root
// field that is not an object.
Json _legacy_venues_page(const Json& root, const CompatPaging& paging);    // "venues"
Json _legacy_mappings_page(const Json& root, const CompatPaging& paging);  // "mappings"
Json _legacy_presets_page(const Json& root, const CompatPaging& paging);   // "presets"
Json _legacy_events_page(const Json& root, const CompatPaging& paging);    // "events"
// The laps of the Laps answer ({"laps": [...]}, newest first) as an unpaged list "laps", lap 1
// first, each numbered by its position.
Json _laps_page_meta(const Json& data);

// ---- Route answers ---------------------------------------------------------------------------

// The login answer of the TokenAuth data: access and refresh token (null when the service sent
// none), "token_type" "Bearer", "created_at" now and "expires_at" now + 14400 (epoch seconds).
Json _token_answer_to_legacy(const Json& data, long long now);

}  // namespace velmor
