#pragma once
// The client's picture of the service's resources: one plain value record per kind of resource,
// each with a builder from the decoded JSON object of an answer (the REST form; the GraphQL layer
// maps its answers into the same form), plus the login token, the create redirect and the
// registered application.
//
// Representation:
// - identifiers (`id` and the fields ending in `_id`) are kept as the answer gives them, numbers
//   or texts, in a Json value (null when absent); id_text() writes one back into an address;
// - addresses, times and texts are std::optional<std::string> (nullopt when absent or null);
// - values the service gives "as it likes" (lists, objects, points, status codes) are Json.
//
// Builders: a missing required key raises KeyError naming the key; an answer that is not an
// object, or a key whose value is of the wrong kind, raises ValueError. No record is returned
// half built.

#include "core/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace velmor {

// Truthiness of a JSON value: false for null, false, 0, "", [] and {}; true otherwise.
bool json_truthy(const Json& value);

// Equality of two JSON values where numbers compare by value and a boolean counts as the number
// 1 (true) or 0 (false), also inside lists and objects.
bool json_loose_equal(const Json& a, const Json& b);

// ---------------------------------------------------------------------------------------------
// The registered client application (one per process, built at registration).

struct VelmorApplication {
    std::string app_id;
    std::string app_secret;
    std::string velmor_url;
    std::string backend = "auto";
    std::string graphql_url;

    VelmorApplication() = default;
    // velmor_url: nullopt takes default_velmor_url(). graphql_url: nullopt or empty text takes
    // velmor_url without its trailing "/" characters, followed by "/graphql/".
    VelmorApplication(std::string app_id, std::string app_secret,
                      std::optional<std::string> velmor_url = std::nullopt,
                      std::string backend = "auto",
                      std::optional<std::string> graphql_url = std::nullopt);
};

// The service's default web address (a deployment setting), used when an application is built
// without one. Empty until the start-up sets it from the deployment settings.
std::string default_velmor_url();
void set_default_velmor_url(std::string url);

// ---------------------------------------------------------------------------------------------
// The login token. A plain value: it is refreshed in place by replacing its fields; sharing it
// between threads is the job of the token holder of the transport.

struct VelmorToken {
    std::string token;                          // "access_token"
    std::string token_type;                     // "token_type", e.g. "Bearer"
    long long created = 0;                      // "created_at", seconds since the Unix epoch
    std::optional<std::string> refresh_token;   // "refresh_token"
    std::optional<long long> expires_at;        // "expires_at", seconds since the Unix epoch

    bool operator==(const VelmorToken&) const = default;
};

// From the whole login answer.
VelmorToken get_token_from_json(const Json& json);

// ---------------------------------------------------------------------------------------------
// The answer to a create request.

struct VelmorRedirect {
    std::string location;     // address of the newly created record
    std::string object_type;  // "alertmessage", "device", "event", "eventdevice", "friendship",
                              // "logfile", "preset" or "rating"

    bool operator==(const VelmorRedirect&) const = default;
};

// From the response headers of a create answer (or the GraphQL mapper's result with the same
// keys): "location", else "Location". Neither raises KeyError.
VelmorRedirect get_redirect_from_json(const Json& headers, const std::string& object_type);

// ---------------------------------------------------------------------------------------------
// Records.

struct VelmorAccount {
    Json account_id;                          // "id"
    std::optional<std::string> username;      // "username"
    std::optional<std::string> email;         // "email"
    Json account_type;                        // "account_type", as given (null on GraphQL)
    Json features;                            // "features", as given (JSON text of an object)
    std::optional<std::string> devices_uri;
    std::optional<std::string> exports_uri;
    std::optional<std::string> streams_uri;
    std::optional<std::string> user_uri;
    std::optional<std::string> events_uri;
    // `features` parsed once: the object it holds, or an empty object when it is not text, not
    // valid JSON or not an object.
    Json parsed_features = Json::object();

    // False when feature_key is not in the parsed features; else whether the stored value
    // equals expected_value (json_loose_equal: true counts as 1).
    bool has_feature(const std::string& feature_key, const Json& expected_value) const;

    // Parses features into parsed_features (the builder calls it).
    void parse_features();
};
VelmorAccount get_account_from_json(const Json& json);

struct VelmorUser {
    Json user_id;                                  // "id"
    Json account_id;                               // "account_id", optional
    std::optional<std::string> uri;                // "URI"
    std::optional<std::string> username;
    std::optional<std::string> name;
    std::optional<std::string> description;
    std::optional<std::string> avatar_url;
    std::optional<std::string> profile_image_url;
    std::optional<std::string> permalink;
    Json links;                                    // "links", as given
    std::optional<std::string> friendships_uri;
    std::optional<std::string> followers_uri;
    std::optional<std::string> friendship_uri;     // optional; written by the user screen
    std::optional<std::string> events_uri;
    std::optional<std::string> venues_uri;
};
VelmorUser get_user_from_json(const Json& json);

struct VelmorEvent {
    Json event_id;                                 // "id"
    std::optional<std::string> uri;                // "URI"
    std::optional<std::string> devices_uri;
    std::optional<std::string> title;
    std::optional<std::string> start_time;
    std::optional<std::string> end_time;
    std::optional<std::string> venue_uri;
    Json venue_id;
    Json private_;                                 // "private", as given
    std::optional<std::string> user_uri;
    std::optional<std::string> user_avatar_url;
};
VelmorEvent get_event_from_json(const Json& json);

struct VelmorDevice {
    Json device_id;                                // "id"
    std::optional<std::string> uri;                // "URI"
    std::optional<std::string> serial;
    std::optional<std::string> name;
    bool private_ = false;                         // "private", by json_truthy()
    std::optional<std::string> avatar_url;
};
VelmorDevice get_device_from_json(const Json& json);

struct VelmorEventDevice {
    Json eventdevice_id;                           // "id"
    std::optional<std::string> uri;                // "URI"
    Json channels = Json::array();                 // list of {"name","units","min","max","precision"}
    std::optional<std::string> name;
    Json comp_number;                              // as given (number or text)
    std::optional<std::string> device_uri;
    std::optional<std::string> laps_uri;
    std::optional<std::string> user_uri;
    std::optional<std::string> event_uri;
    std::optional<std::string> avatar_url;
    std::optional<std::string> user_avatar_url;
    std::optional<std::string> event_title;
    Json device_id;
    Json event_id;
    std::optional<std::string> processor_instance_host;
};
VelmorEventDevice get_eventdevice_from_json(const Json& json);

struct VelmorVenue {
    Json venue_id;                                 // "id"
    std::optional<std::string> uri;                // "URI"
    std::optional<std::string> events_uri;
    std::optional<std::string> updated;
    std::optional<std::string> created;
    std::optional<std::string> name;
    Json centerpoint;                              // [lat, lon]
    std::optional<std::string> country_code;
    std::optional<std::string> configuration;
    Json track_map_array;                          // list of [lat, lon]
    Json start_finish;                             // [lat, lon]
    Json finish;                                   // [lat, lon]
    Json sector_points;                            // list of [lat, lon]
    Json length;                                   // as given
};
VelmorVenue get_venue_from_json(const Json& json);

struct VelmorLap {
    std::optional<std::string> uri;                // "URI"; null for a lap built from a live notice
    std::optional<std::string> raw_data_uri;
    std::optional<long long> lap_number;
    std::optional<std::string> end_time;
    Json aggregates;                               // as given
    std::optional<double> lap_time;                // minutes
};
VelmorLap get_lap_from_json(const Json& json);

struct VelmorLogfile {
    std::optional<std::string> file_key;
    Json eventdevice_id;
    Json status;                                   // as given; REST: -1 not queued, 0 error,
                                                   // 1 queued, 2 processing, 3 completed
    Json id;
    std::optional<std::string> URI;
    std::optional<std::string> upload_url;
    Json event_id;
    std::optional<std::string> event_url;
    std::optional<std::string> event_title;
    Json device_id;
    std::optional<std::string> device_url;
    std::optional<std::string> device_name;
    std::optional<std::string> created;
};
VelmorLogfile get_logfile_from_json(const Json& json);

struct VelmorPreset {
    static constexpr const char* MAPPING_TYPE_ANALOG = "analog";
    static constexpr const char* MAPPING_TYPE_CAN = "can";
    static constexpr const char* MAPPING_TYPE_OBDII = "obd2";
    static constexpr const char* MAPPING_TYPE_VELMOR_DASH = "velmor_dash";
    static constexpr const char* MAPPING_TYPE_VELMOR_CONNECT = "VC";
    static constexpr const char* MAPPING_TYPE_VEXACORD_ANALYSIS = "vx_analysis";
    static constexpr const char* MAPPING_TYPE_VEXACORD_PRO = "VXP";
    static constexpr const char* MAPPING_TYPE_VEXACORD_TRACK = "VXT";
    static constexpr const char* MAPPING_TYPE_VEXACORD_DASH = "vx_dash";
    static constexpr const char* MAPPING_TYPE_SCRIPTING = "Script";
    static constexpr const char* MAPPING_TYPE_ANALOG_GAUGE = "analog_gauge";
    static constexpr const char* MAPPING_TYPE_DIGITAL_GAUGE = "digital_gauge";
    static constexpr const char* MAPPING_TYPE_LINEAR_GAUGE = "linear_gauge";

    Json preset_id;                                // "id"
    std::optional<std::string> uri;                // "URI"
    std::optional<std::string> name;
    std::optional<std::string> notes;
    std::optional<std::string> preset_data;        // the preset's content as JSON text
    std::optional<std::string> type;               // a MAPPING_TYPE_* value
    Json private_;                                 // "private", as given
    std::optional<double> rating;
    std::optional<double> rating_count;
    std::optional<std::string> user_uri;
    // "user_id" when it is truthy; else the object id of user_uri when that parses as an
    // address of collection "users" (text); else null.
    Json user_id;
    std::optional<std::string> preview_image_url;
    std::optional<std::string> updated;
    std::optional<std::string> created;
};
VelmorPreset get_preset_from_json(const Json& json);

struct VelmorFriendship {
    Json friendship_id;                            // "id"
    Json user_id;                                  // the follower
    std::optional<std::string> user_uri;
    Json friend_id;                                // the user followed
    std::optional<std::string> friend_uri;
};
VelmorFriendship get_friendship_from_json(const Json& json);

struct VelmorAlertMessage {
    Json alertmessage_id;                          // "id"
    std::optional<std::string> uri;                // "URI"
    std::optional<std::string> send_time;
    std::optional<std::string> ack_time;
    std::optional<std::string> message;
    std::optional<double> priority;
    Json sender_id;
    std::optional<std::string> eventdevice_uri;
    std::optional<std::string> device_uri;
    std::optional<std::string> user_uri;
};
VelmorAlertMessage get_alertmessage_from_json(const Json& json);

struct VelmorRating {
    Json user_id;
    std::optional<double> rating;
};
VelmorRating get_rating_from_json(const Json& json);

}  // namespace velmor

// The paged response (one page of a list) builds on the records above.
#include "service/api/types/paged.h"
