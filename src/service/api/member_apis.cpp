/*
 * Turns method calls on the friendship, user, lap, alert message, preset, rating, log file and
 * venue interfaces into calls of free request builders. Each method puts the shared token in
 * front, passes the callbacks on and drops what the builder returns, so a caller learns the
 * outcome through its callbacks alone. The methods are const, yet building a request can still
 * refresh the token, because const covers the pointer and not the holder it points to. Only
 * VelmorPresetsAPI::list_my alters an argument on the way.
 */
#include "service/api/member_apis.h"

namespace velmor {

// Friendships

void VelmorFriendshipsAPI::get(const std::string& endpoint, const ReadOptions& options,
                               RecordCallbacks<VelmorFriendship> callbacks) const {
    // The by-value callbacks are used here for the last time, so moving them hands over the
    // std::function objects without copying what they capture; the same holds for each forward
    // below.
    make_friendship_get(token, endpoint, options, std::move(callbacks));
}

// The page holds VelmorUser records, not the VelmorFriendship records that get() yields, so
// callbacks of the two cannot be shared.
void VelmorFriendshipsAPI::list(const std::string& endpoint, const PageOptions& options,
                                PageCallbacks<VelmorUser> callbacks) const {
    make_friendships_get(token, endpoint, options, std::move(callbacks));
}

void VelmorFriendshipsAPI::create(const Json& friend_id, CreateCallbacks callbacks) const {
    make_friendship_create(token, friend_id, std::move(callbacks));
}

// Takes the address of the friendship record, not the friend's id that create() takes. The
// underscore is there because delete is a C++ keyword.
void VelmorFriendshipsAPI::delete_(const std::string& friendship_uri, DeleteCallbacks callbacks) const {
    make_friendship_delete(token, friendship_uri, std::move(callbacks));
}

// Users

void VelmorUsersAPI::get(const std::string& endpoint, const UnexpandedReadOptions& options,
                         RecordCallbacks<VelmorUser> callbacks) const {
    // Users are read with UnexpandedReadOptions instead of the shared ReadOptions, which sends
    // "expand" as true unless told otherwise.
    make_user_get(token, endpoint, options, std::move(callbacks));
}

// Laps

void VelmorLapsAPI::list(const std::string& endpoint, const PageOptions& options,
                         PageCallbacks<VelmorLap> callbacks) const {
    make_laps_get(token, endpoint, options, std::move(callbacks));
}

void VelmorLapsAPI::get(const std::string& endpoint, const ReadOptions& options,
                        RecordCallbacks<VelmorLap> callbacks) const {
    make_lap_get(token, endpoint, options, std::move(callbacks));
}

// Alert messages

void VelmorAlertMessagesAPI::list(const Json& event_id, const Json& device_id, const ListOptions& options,
                                  PageCallbacks<VelmorAlertMessage> callbacks) const {
    // Both ids are Json, so swapping them would still compile. The event comes first here, while
    // VelmorLogfilesAPI::new_ puts the device first.
    make_alertmessages_get(token, event_id, device_id, options, std::move(callbacks));
}

void VelmorAlertMessagesAPI::get(const std::string& endpoint, const ReadOptions& options,
                                 RecordCallbacks<VelmorAlertMessage> callbacks) const {
    make_alertmessage_get(token, endpoint, options, std::move(callbacks));
}

void VelmorAlertMessagesAPI::create(const Json& event_id, const Json& device_id, const std::string& message,
                                    long long priority, CreateCallbacks callbacks) const {
    make_alertmessage_create(token, event_id, device_id, message, priority, std::move(callbacks));
}

// Presets

void VelmorPresetsAPI::list(const std::string& type, const PresetsListOptions& options,
                            PageCallbacks<VelmorPreset> callbacks) const {
    make_presets_get(token, type, options, std::move(callbacks));
}

void VelmorPresetsAPI::list_my(const std::string& type, const PresetsListOptions& options,
                               PageCallbacks<VelmorPreset> callbacks) const {
    // The caller's options are const, so the endpoint is replaced in a copy; a per_page of 20 set
    // by the caller survives, an endpoint does not.
    PresetsListOptions mine = options;
    // service_url throws when no application is registered, so that error reaches the caller
    // before the builder is entered.
    mine.endpoint = service_url("/api/v1/users/me/presets");
    make_presets_get(token, type, mine, std::move(callbacks));
}

void VelmorPresetsAPI::get(const std::string& preset_uri, const ReadOptions& options,
                           RecordCallbacks<VelmorPreset> callbacks) const {
    make_preset_get(token, preset_uri, options, std::move(callbacks));
}

void VelmorPresetsAPI::delete_(const std::string& preset_uri, DeleteCallbacks callbacks) const {
    make_preset_delete(token, preset_uri, std::move(callbacks));
}

// Six of these arguments are strings, and only private_ breaks the run, so a swapped pair compiles
// unnoticed; keep the order equal to make_preset_create's.
void VelmorPresetsAPI::create(const std::string& name, const std::string& notes, const std::string& preset,
                              const std::string& type, bool private_, const std::string& preview_image_name,
                              const std::string& preview_image_data, CreateCallbacks callbacks) const {
    make_preset_create(token, name, notes, preset, type, private_, preview_image_name, preview_image_data,
                       std::move(callbacks));
}

void VelmorPresetsAPI::update(const std::string& preset_uri, const PresetUpdateOptions& options,
                              UpdateCallbacks callbacks) const {
    make_preset_update(token, preset_uri, options, std::move(callbacks));
}

// Ratings

void VelmorRatingsAPI::create(const std::string& rateable_type, const Json& rateable_id, long long rating,
                              const RatingCreateOptions& options, CreateCallbacks callbacks) const {
    make_rating_create(token, rateable_type, rateable_id, rating, options, std::move(callbacks));
}

// Log files

void VelmorLogfilesAPI::new_(const Json& device_id, const Json& event_id,
                             RecordCallbacks<VelmorLogfile> callbacks) const {
    // Device before event, the reverse of the alert message calls.
    make_logfile_new(token, device_id, event_id, std::move(callbacks));
}

// Names its target by the single eventdevice_id, where new_() takes a device and an event
// separately.
void VelmorLogfilesAPI::create(const std::string& file_key, const Json& eventdevice_id, const std::string& source,
                               const std::string& source_ver, CreateCallbacks callbacks) const {
    make_logfile_create(token, file_key, eventdevice_id, source, source_ver, std::move(callbacks));
}

void VelmorLogfilesAPI::list(const LogfilesListOptions& options, PageCallbacks<VelmorLogfile> callbacks) const {
    // No endpoint or id is a plain argument here, unlike the lap and venue lists; whatever narrows
    // the list travels in options.
    make_logfiles_get(token, options, std::move(callbacks));
}

void VelmorLogfilesAPI::get(const std::string& logfile_uri, const ReadOptions& options,
                            RecordCallbacks<VelmorLogfile> callbacks) const {
    make_logfile_get(token, logfile_uri, options, std::move(callbacks));
}

// Venues

void VelmorVenuesAPI::list(const std::string& endpoint, const UnexpandedPageOptions& options,
                           PageCallbacks<VelmorVenue> callbacks) const {
    make_venues_get(token, endpoint, options, std::move(callbacks));
}

void VelmorVenuesAPI::get(const std::string& endpoint, const UnexpandedReadOptions& options,
                          RecordCallbacks<VelmorVenue> callbacks) const {
    make_venue_get(token, endpoint, options, std::move(callbacks));
}

}  // namespace velmor
