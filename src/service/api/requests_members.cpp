/*
 * Builds the requests for users, friendships, laps, log files, presets, ratings, venues and alert
 * messages by shaping a query or form and passing it to the shared request helpers. The bodies are
 * objects with one value per field, except that of the user update, which is an ordered array of
 * pairs made by the helpers at the top. Identifiers are turned into text before they enter a form
 * or an address. No state is kept between calls, so each request depends on its arguments and on
 * the registered service.
 */
#include "service/api/requests_members.h"

#include "core/text.h"

#include "service/api/api_errors.h"

#include <algorithm>

namespace velmor {

namespace {

// An identifier as the text of a form field or parameter; null stays null (and is not sent).
Json id_value(const Json& id) { return id.is_null() ? Json(nullptr) : Json(id_text(id)); }

// Appends [name, value] to an ordered body when the text is given and not empty.
void add_text(Json& pairs, const char* name, const std::optional<std::string>& value) {
    // An empty text counts as not given, so this helper cannot clear a field; add_clearable in
    // user_update_body covers the fields that can be cleared.
    if (value && !value->empty()) pairs.push_back(Json::array({name, *value}));
}

// Appends an image pair when both halves are given and not empty.
void add_image(Json& pairs, const char* name_field, const char* data_field,
               const std::optional<std::string>& file_name, const std::optional<std::string>& data) {
    // Both halves are checked before the first push, so a file name never goes out without its
    // data: "me.png" with an empty data text adds nothing.
    if (!file_name || file_name->empty() || !data || data->empty()) return;
    pairs.push_back(Json::array({name_field, *file_name}));
    pairs.push_back(Json::array({data_field, *data}));
}


}  // namespace

// ---------------------------------------------------------------------------------------------
// Users

RequestPtr make_user_get(const TokenHolderPtr& token, const std::string& endpoint,
                         const UnexpandedReadOptions& options, RecordCallbacks<VelmorUser> callbacks) {
    return request_record<VelmorUser>(token, endpoint, "user", get_user_from_json, options.params(),
                                      std::move(callbacks));
}

// Builds the form as an array of [name, value] pairs because user[links][] occurs once for each
// link, while an object holds one value per name. The pairs stand in the order of the calls below.
// With no option given the result is an empty array, not null.
Json user_update_body(const UserUpdateOptions& options) {
    Json pairs = Json::array();
    add_text(pairs, "user[email]", options.email);
    add_text(pairs, "user[password]", options.password);
    add_text(pairs, "user[current_password]", options.current_password);
    add_text(pairs, "user[time_zone]", options.time_zone);
    add_text(pairs, "user[username]", options.username);
    // Tells an emptied text from an unset one: with send_cleared on, a name of "" yields the pair
    // user[name] and ""; with it off, the same "" falls through to add_text and yields nothing. An
    // unset value adds nothing either way.
    const auto add_clearable = [&pairs, &options](const char* name, const std::optional<std::string>& value) {
        if (options.send_cleared && value && value->empty()) pairs.push_back(Json::array({name, ""}));
        else add_text(pairs, name, value);
    };
    // Of the plain texts only name and description can be cleared; an empty e-mail address or
    // permalink, for example, is dropped even with send_cleared on.
    add_clearable("user[name]", options.name);
    add_image(pairs, "user[avatar_name]", "user[avatar_data]", options.avatar_name, options.avatar_data);
    add_image(pairs, "user[profile_image_name]", "user[profile_image_data]", options.profile_image_name,
              options.profile_image_data);
    add_clearable("user[description]", options.description);
    add_text(pairs, "user[permalink]", options.permalink);
    // An unset list adds nothing and so leaves the links out of the update. Links "a" and "b" add
    // two user[links][] pairs in that order.
    if (options.links) {
        for (const std::string& link : *options.links) pairs.push_back(Json::array({"user[links][]", link}));
        // The loop adds nothing for an empty list, which would make it look the same as an unset
        // one. One pair named user[links], without the trailing brackets, and an empty text stand
        // for the emptied list.
        if (options.links->empty() && options.send_cleared) pairs.push_back(Json::array({"user[links]", ""}));
    }
    return pairs;
}

RequestPtr make_user_update(const TokenHolderPtr& token, const std::string& user_uri,
                            const UserUpdateOptions& options, UpdateCallbacks callbacks) {
    // This body is an array of pairs, while the other updates here pass an object, so
    // request_update has to accept both forms.
    return request_update(token, user_uri, user_update_body(options), std::move(callbacks));
}

// ---------------------------------------------------------------------------------------------
// Friendships

RequestPtr make_friendship_get(const TokenHolderPtr& token, const std::string& endpoint,
                               const ReadOptions& options, RecordCallbacks<VelmorFriendship> callbacks) {
    return request_record<VelmorFriendship>(token, endpoint, "friendship", get_friendship_from_json,
                                            options.params(), std::move(callbacks));
}

RequestPtr make_friendships_get(const TokenHolderPtr& token, const std::string& endpoint,
                                const PageOptions& options, PageCallbacks<VelmorUser> callbacks) {
    // The page holds VelmorUser records from "users"; a friendship record comes from
    // make_friendship_get.
    return request_page<VelmorUser>(token, endpoint, "users", options.params(), std::move(callbacks));
}

RequestPtr make_friendship_delete(const TokenHolderPtr& token, const std::string& friendship_uri,
                                  DeleteCallbacks callbacks) {
    return request_delete(token, friendship_uri, std::move(callbacks));
}

RequestPtr make_friendship_create(const TokenHolderPtr& token, const Json& friend_id,
                                  CreateCallbacks callbacks) {
    Json body = Json::object();
    // The form names only the other user; the side that asks is represented by the login token.
    body["friendship[user_id]"] = id_text(friend_id);
    return request_create(token, service_url("/api/v1/friendships"), "friendship", body,
                          std::move(callbacks));
}

// ---------------------------------------------------------------------------------------------
// Laps

RequestPtr make_lap_get(const TokenHolderPtr& token, const std::string& endpoint, const ReadOptions& options,
                        RecordCallbacks<VelmorLap> callbacks) {
    return request_record<VelmorLap>(token, endpoint, "lap", get_lap_from_json, options.params(),
                                     std::move(callbacks));
}

RequestPtr make_laps_get(const TokenHolderPtr& token, const std::string& endpoint, const PageOptions& options,
                         PageCallbacks<VelmorLap> callbacks) {
    return request_page<VelmorLap>(token, endpoint, "laps", options.params(), std::move(callbacks));
}

// ---------------------------------------------------------------------------------------------
// Log files

RequestPtr make_logfile_new(const TokenHolderPtr& token, const Json& device_id, const Json& event_id,
                            RecordCallbacks<VelmorLogfile> callbacks) {
    Json params = Json::object();
    // device_id is entered in the query even when it is null, while event_id is entered only when
    // present. id_value turns the number 12 into the text "12" and leaves null as it is.
    params["device_id"] = id_value(device_id);
    if (!event_id.is_null()) params["event_id"] = id_value(event_id);
    return request_record<VelmorLogfile>(token, service_url("/api/v1/logfiles/new"), "logfile",
                                         get_logfile_from_json, std::move(params), std::move(callbacks));
}

RequestPtr make_logfiles_get(const TokenHolderPtr& token, const LogfilesListOptions& options,
                             PageCallbacks<VelmorLogfile> callbacks) {
    // The address is fixed, with no endpoint option, and the quiet setting is passed as unset.
    return request_page<VelmorLogfile>(token, service_url("/api/v1/logfiles"), "logfiles",
                                       list_params(options.expand, std::nullopt, options.start,
                                                   options.per_page),
                                       std::move(callbacks));
}

RequestPtr make_logfile_get(const TokenHolderPtr& token, const std::string& logfile_uri,
                            const ReadOptions& options, RecordCallbacks<VelmorLogfile> callbacks) {
    return request_record<VelmorLogfile>(token, logfile_uri, "logfile", get_logfile_from_json,
                                         options.params(), std::move(callbacks));
}

RequestPtr make_logfile_create(const TokenHolderPtr& token, const std::string& file_key,
                               const Json& eventdevice_id, const std::string& source,
                               const std::string& source_ver, CreateCallbacks callbacks) {
    Json body = Json::object();
    body["logfile[file_key]"] = file_key;
    // Goes through id_value, not id_text, so a null eventdevice_id stays null and skips the text
    // conversion.
    body["logfile[eventdevice_id]"] = id_value(eventdevice_id);
    body["logfile[source]"] = source;
    body["logfile[source_ver]"] = source_ver;
    return request_create(token, service_url("/api/v1/logfiles"), "logfile", body, std::move(callbacks));
}

// ---------------------------------------------------------------------------------------------
// Presets

Json presets_list_params(const std::string& type, const PresetsListOptions& options) {
    Json params = Json::object();
    params["type"] = type;
    set_if(params, "search", options.search);
    // Kept in a named variable because items() refers to the object it is called on; looping
    // directly over the items() of a temporary would, before C++23, read an object already
    // destroyed.
    const Json paging = list_params(options.expand, options.quiet, options.start, options.per_page);
    // Assigns by name, so a paging entry called type or search would replace the value set above.
    for (const auto& [name, value] : paging.items()) params[name] = value;
    return params;
}

RequestPtr make_presets_get(const TokenHolderPtr& token, const std::string& type,
                            const PresetsListOptions& options, PageCallbacks<VelmorPreset> callbacks) {
    return request_page<VelmorPreset>(token, endpoint_or(options.endpoint, "/api/v1/presets"), "presets",
                                      presets_list_params(type, options), std::move(callbacks));
}

RequestPtr make_preset_get(const TokenHolderPtr& token, const std::string& preset_uri,
                           const ReadOptions& options, RecordCallbacks<VelmorPreset> callbacks) {
    return request_record<VelmorPreset>(token, preset_uri, "preset", get_preset_from_json, options.params(),
                                        std::move(callbacks));
}

RequestPtr make_preset_create(const TokenHolderPtr& token, const std::string& name, const std::string& notes,
                              const std::string& preset, const std::string& type, bool private_,
                              const std::string& preview_image_name, const std::string& preview_image_data,
                              CreateCallbacks callbacks) {
    Json body = Json::object();
    body["preset[name]"] = name;
    body["preset[notes]"] = notes;
    // The argument called preset fills preset[preset_data]. Name, notes, preset and type are
    // adjacent strings, so the compiler does not notice two of them swapped at a call.
    body["preset[preset_data]"] = preset;
    body["preset[type]"] = type;
    body["preset[private]"] = bool_number(private_);
    // Both image fields are sent even when empty, unlike a user's avatar, which goes out only as a
    // complete pair.
    body["preset[preview_image_name]"] = preview_image_name;
    body["preset[preview_image_data]"] = preview_image_data;
    return request_create(token, service_url("/api/v1/presets"), "preset", body, std::move(callbacks));
}

RequestPtr make_preset_update(const TokenHolderPtr& token, const std::string& preset_uri,
                              const PresetUpdateOptions& options, UpdateCallbacks callbacks) {
    // Starts empty and gains only the fields that were set. There is no preset[type] among them;
    // only creation sends the type.
    Json body = Json::object();
    set_if(body, "preset[name]", options.name);
    set_if(body, "preset[notes]", options.notes);
    set_if(body, "preset[preset_data]", options.preset_data);
    if (options.private_) body["preset[private]"] = bool_number(*options.private_);
    // Each half of the image follows its own option, so a caller replacing the image sets both.
    set_if(body, "preset[preview_image_name]", options.preview_image_name);
    set_if(body, "preset[preview_image_data]", options.preview_image_data);
    return request_update(token, preset_uri, body, std::move(callbacks));
}

RequestPtr make_preset_delete(const TokenHolderPtr& token, const std::string& preset_uri,
                              DeleteCallbacks callbacks) {
    return request_delete(token, preset_uri, std::move(callbacks));
}

// ---------------------------------------------------------------------------------------------
// Ratings

RequestPtr make_rating_create(const TokenHolderPtr& token, const std::string& rateable_type,
                              const Json& rateable_id, long long rating, const RatingCreateOptions& options,
                              CreateCallbacks callbacks) {
    // The rated kind becomes a path segment once its ASCII letters are lowered: "Presets" with
    // identifier 12 gives /api/v1/presets/12/ratings. No plural is formed, so the caller's text
    // must already match the address apart from case.
    const std::string path =
        "/api/v1/" + lower_ascii(rateable_type) + "/" + id_text(rateable_id) + "/ratings";
    Json body = Json::object();
    // Stored as a number exactly as passed, whereas identifiers travel as text.
    body["rating[rating]"] = rating;
    set_if(body, "rating[report]", options.report);
    return request_create(token, service_url(path), "rating", body, std::move(callbacks));
}

// ---------------------------------------------------------------------------------------------
// Venues

RequestPtr make_venue_get(const TokenHolderPtr& token, const std::string& endpoint,
                          const UnexpandedReadOptions& options, RecordCallbacks<VelmorVenue> callbacks) {
    return request_record<VelmorVenue>(token, endpoint, "venue", get_venue_from_json, options.params(),
                                       std::move(callbacks));
}

RequestPtr make_venues_get(const TokenHolderPtr& token, const std::string& endpoint,
                           const UnexpandedPageOptions& options, PageCallbacks<VelmorVenue> callbacks) {
    return request_page<VelmorVenue>(token, endpoint, "venues", options.params(), std::move(callbacks));
}

// ---------------------------------------------------------------------------------------------
// Alert messages

RequestPtr make_alertmessage_get(const TokenHolderPtr& token, const std::string& endpoint,
                                 const ReadOptions& options, RecordCallbacks<VelmorAlertMessage> callbacks) {
    return request_record<VelmorAlertMessage>(token, endpoint, "alertmessage", get_alertmessage_from_json,
                                              options.params(), std::move(callbacks));
}

RequestPtr make_alertmessages_get(const TokenHolderPtr& token, const Json& event_id, const Json& device_id,
                                  const ListOptions& options, PageCallbacks<VelmorAlertMessage> callbacks) {
    std::string endpoint;
    // A given endpoint wins and the identifiers are not looked at, so both may then be null.
    if (options.endpoint) {
        endpoint = *options.endpoint;
    } else {
        // The path has two placeholders, so one missing identifier is enough to throw: event 5
        // with a null device stops here, before any request is built. Event 5 with device 9 gives
        // /api/v1/events/5/devices/9/alertmessages.
        if (event_id.is_null() || device_id.is_null()) throw NoEndpointOrIdsProvided();
        endpoint = service_url(
            path_with_ids("/api/v1/events/{}/devices/{}/alertmessages", {event_id, device_id}));
    }
    return request_page<VelmorAlertMessage>(token, endpoint, "alertmessages", options.params(),
                                            std::move(callbacks));
}

RequestPtr make_alertmessage_create(const TokenHolderPtr& token, const Json& event_id, const Json& device_id,
                                    const std::string& message, long long priority, CreateCallbacks callbacks) {
    Json body = Json::object();
    body["alertmessage[message]"] = message;
    body["alertmessage[priority]"] = priority;
    // Posts to the address that make_alertmessages_get reads by default, but takes no endpoint in
    // its place, so both identifiers are needed. The event comes before the device to match the
    // order of the placeholders.
    return request_create(token,
                          service_url(path_with_ids("/api/v1/events/{}/devices/{}/alertmessages",
                                                    {event_id, device_id})),
                          "alertmessage", body, std::move(callbacks));
}

}  // namespace velmor
