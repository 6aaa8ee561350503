#pragma once
// The sub-interfaces of the API facade for users, follows, laps, alert messages, presets,
// ratings, log files and venues. Each holds the facade's token holder (the same object for the
// facade and every sub-interface, so a refresh in place reaches every later request); each
// operation takes its builder's arguments without the token, forwards them unchanged with the
// token in front and returns nothing. Errors the builder raises before sending pass through.
// The facade holds no venues sub-interface (the screens call the venue builders directly), but
// VelmorVenuesAPI is there for callers that want one.

#include "service/api/requests_members.h"
#include "service/api/token_holder.h"

#include <string>

namespace velmor {

class VelmorFriendshipsAPI {
public:
    explicit VelmorFriendshipsAPI(TokenHolderPtr token) : token(std::move(token)) {}
    TokenHolderPtr token;

    void get(const std::string& endpoint, const ReadOptions& options = {},
             RecordCallbacks<VelmorFriendship> callbacks = {}) const;
    void list(const std::string& endpoint, const PageOptions& options = {},
              PageCallbacks<VelmorUser> callbacks = {}) const;
    void create(const Json& friend_id, CreateCallbacks callbacks = {}) const;
    void delete_(const std::string& friendship_uri, DeleteCallbacks callbacks = {}) const;
};

class VelmorUsersAPI {
public:
    explicit VelmorUsersAPI(TokenHolderPtr token) : token(std::move(token)) {}
    TokenHolderPtr token;

    void get(const std::string& endpoint, const UnexpandedReadOptions& options = {},
             RecordCallbacks<VelmorUser> callbacks = {}) const;
};

class VelmorLapsAPI {
public:
    explicit VelmorLapsAPI(TokenHolderPtr token) : token(std::move(token)) {}
    TokenHolderPtr token;

    void list(const std::string& endpoint, const PageOptions& options = {},
              PageCallbacks<VelmorLap> callbacks = {}) const;
    void get(const std::string& endpoint, const ReadOptions& options = {},
             RecordCallbacks<VelmorLap> callbacks = {}) const;
};

class VelmorAlertMessagesAPI {
public:
    explicit VelmorAlertMessagesAPI(TokenHolderPtr token) : token(std::move(token)) {}
    TokenHolderPtr token;

    void list(const Json& event_id, const Json& device_id, const ListOptions& options = {},
              PageCallbacks<VelmorAlertMessage> callbacks = {}) const;
    void get(const std::string& endpoint, const ReadOptions& options = {},
             RecordCallbacks<VelmorAlertMessage> callbacks = {}) const;
    void create(const Json& event_id, const Json& device_id, const std::string& message,
                long long priority, CreateCallbacks callbacks = {}) const;
};

class VelmorPresetsAPI {
public:
    explicit VelmorPresetsAPI(TokenHolderPtr token) : token(std::move(token)) {}
    TokenHolderPtr token;

    // The shared presets of others (or options.endpoint).
    void list(const std::string& type, const PresetsListOptions& options = {},
              PageCallbacks<VelmorPreset> callbacks = {}) const;
    // The login's own presets: the list at base + "/api/v1/users/me/presets" (in place of any
    // endpoint in options), with the caller's type, search and paging.
    void list_my(const std::string& type, const PresetsListOptions& options = {},
                 PageCallbacks<VelmorPreset> callbacks = {}) const;
    void get(const std::string& preset_uri, const ReadOptions& options = {},
             RecordCallbacks<VelmorPreset> callbacks = {}) const;
    void delete_(const std::string& preset_uri, DeleteCallbacks callbacks = {}) const;
    void create(const std::string& name, const std::string& notes, const std::string& preset,
                const std::string& type, bool private_, const std::string& preview_image_name,
                const std::string& preview_image_data, CreateCallbacks callbacks = {}) const;
    void update(const std::string& preset_uri, const PresetUpdateOptions& options = {},
                UpdateCallbacks callbacks = {}) const;
};

class VelmorRatingsAPI {
public:
    explicit VelmorRatingsAPI(TokenHolderPtr token) : token(std::move(token)) {}
    TokenHolderPtr token;

    void create(const std::string& rateable_type, const Json& rateable_id, long long rating,
                const RatingCreateOptions& options = {}, CreateCallbacks callbacks = {}) const;
};

class VelmorLogfilesAPI {
public:
    explicit VelmorLogfilesAPI(TokenHolderPtr token) : token(std::move(token)) {}
    TokenHolderPtr token;

    // The upload slot ("new" of the service).
    void new_(const Json& device_id, const Json& event_id,
              RecordCallbacks<VelmorLogfile> callbacks = {}) const;
    void create(const std::string& file_key, const Json& eventdevice_id, const std::string& source,
                const std::string& source_ver, CreateCallbacks callbacks = {}) const;
    void list(const LogfilesListOptions& options = {}, PageCallbacks<VelmorLogfile> callbacks = {}) const;
    void get(const std::string& logfile_uri, const ReadOptions& options = {},
             RecordCallbacks<VelmorLogfile> callbacks = {}) const;
};

class VelmorVenuesAPI {
public:
    explicit VelmorVenuesAPI(TokenHolderPtr token) : token(std::move(token)) {}
    TokenHolderPtr token;

    void list(const std::string& endpoint, const UnexpandedPageOptions& options = {},
              PageCallbacks<VelmorVenue> callbacks = {}) const;
    void get(const std::string& endpoint, const UnexpandedReadOptions& options = {},
             RecordCallbacks<VelmorVenue> callbacks = {}) const;
};

}  // namespace velmor
