#pragma once
// Request builders of user profiles, follows (friendships), recorded laps, log files with their
// upload slots, shared presets, ratings and reports of presets, venues (tracks) and the alert
// messages sent to a driver. Each starts one request and returns it at once; see builders.h for
// the conventions (token first, then the builder's arguments, an options struct, the callbacks
// last) and the five shapes.
//
// Defaults and forms that differ between twins:
//   "expand"            false for the user and venue reads and the venues list, true elsewhere
//   "preset[private]"   1 / 0                    "rating[rating]", "rating[report]"  whole numbers
//   user update         skips null and empty texts; "user[links][]" repeats once per link
//   preset update       skips only null (empty texts are sent); never sends "preset[type]"
//   identifiers         as text (id_text)

#include "service/api/builders.h"

#include <optional>
#include <string>
#include <vector>

namespace velmor {

// Paging of a list whose address is a required argument: "expand" (default true), "quiet",
// "start", "per_page" (capped at 100), each sent when not null, in that order.
struct PageOptions {
    std::optional<long long> start;
    std::optional<long long> per_page;
    std::optional<bool> expand = true;
    std::optional<bool> quiet;
    Json params() const { return list_params(expand, quiet, start, per_page); }
};

// The user and venue reads: "expand" defaults to false (sent as "False"), then "quiet".
struct UnexpandedReadOptions {
    std::optional<bool> expand = false;
    std::optional<bool> quiet;
    Json params() const { return record_params(expand, quiet); }
};

// The venues list: as PageOptions with "expand" defaulting to false.
struct UnexpandedPageOptions {
    std::optional<long long> start;
    std::optional<long long> per_page;
    std::optional<bool> expand = false;
    std::optional<bool> quiet;
    Json params() const { return list_params(expand, quiet, start, per_page); }
};

// ---------------------------------------------------------------------------------------------
// Users

// get one: GET endpoint (a user's address, "me" included); VelmorUser from "user".
RequestPtr make_user_get(const TokenHolderPtr& token, const std::string& endpoint,
                         const UnexpandedReadOptions& options = {},
                         RecordCallbacks<VelmorUser> callbacks = {});

// The profile fields to change. A field that is null or the empty text is not sent, so the
// update cannot set a field to the empty text; each image pair (file name and Base64 text) is
// sent only when both halves are not empty.
struct UserUpdateOptions {
    std::optional<std::string> email;
    std::optional<std::string> password;
    std::optional<std::string> current_password;
    std::optional<std::string> time_zone;
    std::optional<std::string> username;
    std::optional<std::string> name;
    std::optional<std::string> avatar_name;
    std::optional<std::string> avatar_data;
    std::optional<std::string> profile_image_name;
    std::optional<std::string> profile_image_data;
    std::optional<std::string> description;
    std::optional<std::string> permalink;
    std::optional<std::vector<std::string>> links;  // "user[links][]" once per link, in order
    // With send_cleared, a name or description given as the empty text is sent as it is, and
    // links given as an empty list are sent as "user[links]" with the empty text, so that the
    // service clears them (without it such values are left out and the service keeps its own).
    bool send_cleared = false;
};
// The form body of a user update: [name, value] pairs in the order email, password, current
// password, time zone, user name, name, avatar pair, profile-image pair, description,
// permalink, links.
Json user_update_body(const UserUpdateOptions& options);
// update: PUT user_uri; success(answer, user_uri).
RequestPtr make_user_update(const TokenHolderPtr& token, const std::string& user_uri,
                            const UserUpdateOptions& options = {}, UpdateCallbacks callbacks = {});

// ---------------------------------------------------------------------------------------------
// Friendships (follows)

// get one: GET endpoint; VelmorFriendship from "friendship".
RequestPtr make_friendship_get(const TokenHolderPtr& token, const std::string& endpoint,
                               const ReadOptions& options = {},
                               RecordCallbacks<VelmorFriendship> callbacks = {});
// list: GET endpoint (a user's followed-users or followers address); page "users" of
// VelmorUser.
RequestPtr make_friendships_get(const TokenHolderPtr& token, const std::string& endpoint,
                                const PageOptions& options = {},
                                PageCallbacks<VelmorUser> callbacks = {});
// delete: DELETE friendship_uri; success(friendship_uri).
RequestPtr make_friendship_delete(const TokenHolderPtr& token, const std::string& friendship_uri,
                                  DeleteCallbacks callbacks = {});
// create: POST base + "/api/v1/friendships" with "friendship[user_id]" = friend_id (the user's
// identifier on REST, its slug on GraphQL); redirect of type "friendship".
RequestPtr make_friendship_create(const TokenHolderPtr& token, const Json& friend_id,
                                  CreateCallbacks callbacks = {});

// ---------------------------------------------------------------------------------------------
// Laps

// get one: GET endpoint; VelmorLap from "lap".
RequestPtr make_lap_get(const TokenHolderPtr& token, const std::string& endpoint,
                        const ReadOptions& options = {}, RecordCallbacks<VelmorLap> callbacks = {});
// list: GET endpoint (an event device's laps_uri); page "laps" of VelmorLap.
RequestPtr make_laps_get(const TokenHolderPtr& token, const std::string& endpoint,
                         const PageOptions& options = {}, PageCallbacks<VelmorLap> callbacks = {});

// ---------------------------------------------------------------------------------------------
// Log files

// get one: GET base + "/api/v1/logfiles/new" with "device_id" and, when not null, "event_id";
// the answer's "logfile" is the upload slot (upload_url, file_key, eventdevice_id).
RequestPtr make_logfile_new(const TokenHolderPtr& token, const Json& device_id, const Json& event_id,
                            RecordCallbacks<VelmorLogfile> callbacks = {});

// The log-files list has no endpoint and no "quiet": "expand" (default true), "start",
// "per_page".
struct LogfilesListOptions {
    std::optional<long long> start;
    std::optional<long long> per_page;
    std::optional<bool> expand = true;
};
// list: GET base + "/api/v1/logfiles"; page "logfiles" of VelmorLogfile.
RequestPtr make_logfiles_get(const TokenHolderPtr& token, const LogfilesListOptions& options = {},
                             PageCallbacks<VelmorLogfile> callbacks = {});
// get one: GET logfile_uri; VelmorLogfile from "logfile".
RequestPtr make_logfile_get(const TokenHolderPtr& token, const std::string& logfile_uri,
                            const ReadOptions& options = {},
                            RecordCallbacks<VelmorLogfile> callbacks = {});
// create: POST base + "/api/v1/logfiles" with "logfile[file_key]", "logfile[eventdevice_id]",
// "logfile[source]", "logfile[source_ver]", always; redirect of type "logfile".
RequestPtr make_logfile_create(const TokenHolderPtr& token, const std::string& file_key,
                               const Json& eventdevice_id, const std::string& source,
                               const std::string& source_ver, CreateCallbacks callbacks = {});

// ---------------------------------------------------------------------------------------------
// Presets

// The presets list after its required "type": "search" when given, then the list parameters.
struct PresetsListOptions {
    std::optional<std::string> search;
    std::optional<long long> start;
    std::optional<long long> per_page;
    std::optional<std::string> endpoint;  // default: base + "/api/v1/presets"
    std::optional<bool> expand = true;
    std::optional<bool> quiet;
};
// The query of the presets list in its order: "type", "search", "expand", "quiet", "start",
// "per_page".
Json presets_list_params(const std::string& type, const PresetsListOptions& options);
// list: page "presets" of VelmorPreset (the shared presets of others by default).
RequestPtr make_presets_get(const TokenHolderPtr& token, const std::string& type,
                            const PresetsListOptions& options = {},
                            PageCallbacks<VelmorPreset> callbacks = {});
// get one: GET preset_uri; VelmorPreset from "preset".
RequestPtr make_preset_get(const TokenHolderPtr& token, const std::string& preset_uri,
                           const ReadOptions& options = {}, RecordCallbacks<VelmorPreset> callbacks = {});
// create: POST base + "/api/v1/presets" with all seven fields, always: "preset[name]",
// "preset[notes]", "preset[preset_data]" (preset: the content as JSON text), "preset[type]" (a
// VelmorPreset::MAPPING_TYPE_*), "preset[private]" (1/0), "preset[preview_image_name]",
// "preset[preview_image_data]" (the JPEG preview as Base64 text); redirect of type "preset".
RequestPtr make_preset_create(const TokenHolderPtr& token, const std::string& name,
                              const std::string& notes, const std::string& preset,
                              const std::string& type, bool private_,
                              const std::string& preview_image_name,
                              const std::string& preview_image_data, CreateCallbacks callbacks = {});

// The preset fields to change, each sent when not null (empty texts included); the type
// cannot be changed.
struct PresetUpdateOptions {
    std::optional<std::string> name;
    std::optional<std::string> notes;
    std::optional<std::string> preset_data;  // JSON text
    std::optional<bool> private_;           // 1 / 0
    std::optional<std::string> preview_image_name;
    std::optional<std::string> preview_image_data;
};
// update: PUT preset_uri; success(answer, preset_uri).
RequestPtr make_preset_update(const TokenHolderPtr& token, const std::string& preset_uri,
                              const PresetUpdateOptions& options = {}, UpdateCallbacks callbacks = {});
// delete: DELETE preset_uri; success(preset_uri).
RequestPtr make_preset_delete(const TokenHolderPtr& token, const std::string& preset_uri,
                              DeleteCallbacks callbacks = {});

// ---------------------------------------------------------------------------------------------
// Ratings

struct RatingCreateOptions {
    std::optional<long long> report;  // "rating[report]" when given (the report dialog sends 1)
};
// create: POST base + "/api/v1/{type}/{id}/ratings" (the rateable type lower-cased, the
// identifier as text) with "rating[rating]" and, when given, "rating[report]"; redirect of type
// "rating". The preset views pass "presets"; a report sends the rating 0 and the report 1.
RequestPtr make_rating_create(const TokenHolderPtr& token, const std::string& rateable_type,
                              const Json& rateable_id, long long rating,
                              const RatingCreateOptions& options = {}, CreateCallbacks callbacks = {});

// ---------------------------------------------------------------------------------------------
// Venues

// get one: GET endpoint (a venue's address); VelmorVenue from "venue".
RequestPtr make_venue_get(const TokenHolderPtr& token, const std::string& endpoint,
                          const UnexpandedReadOptions& options = {},
                          RecordCallbacks<VelmorVenue> callbacks = {});
// list: GET endpoint (a venues address); page "venues" of VelmorVenue.
RequestPtr make_venues_get(const TokenHolderPtr& token, const std::string& endpoint,
                           const UnexpandedPageOptions& options = {},
                           PageCallbacks<VelmorVenue> callbacks = {});

// ---------------------------------------------------------------------------------------------
// Alert messages

// get one: GET endpoint; VelmorAlertMessage from "alertmessage".
RequestPtr make_alertmessage_get(const TokenHolderPtr& token, const std::string& endpoint,
                                 const ReadOptions& options = {},
                                 RecordCallbacks<VelmorAlertMessage> callbacks = {});
// list: GET options.endpoint, else base + "/api/v1/events/{event_id}/devices/{device_id}/
// alertmessages"; page "alertmessages". Without an endpoint, a null event_id or device_id
// raises NoEndpointOrIdsProvided before anything is sent.
RequestPtr make_alertmessages_get(const TokenHolderPtr& token, const Json& event_id,
                                  const Json& device_id, const ListOptions& options = {},
                                  PageCallbacks<VelmorAlertMessage> callbacks = {});
// create: POST base + "/api/v1/events/{event_id}/devices/{device_id}/alertmessages" with
// "alertmessage[message]" and "alertmessage[priority]"; redirect of type "alertmessage".
RequestPtr make_alertmessage_create(const TokenHolderPtr& token, const Json& event_id,
                                    const Json& device_id, const std::string& message,
                                    long long priority, CreateCallbacks callbacks = {});

}  // namespace velmor
