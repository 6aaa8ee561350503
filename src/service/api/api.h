#pragma once
// The API client of one login: the request builders grouped by resource into sub-interfaces
// that carry the login token, the loading of the account and user of the login in one chain,
// and the one-line text of a failure for the user.
//
// The facade and every sub-interface hold the same TokenHolder, so a refresh of the token in
// place reaches every later request. Sub-interface operations take the builder's arguments
// without the token, forward them unchanged and return nothing; errors the builder raises
// before sending pass through to the caller.

#include "service/api/builders.h"
#include "service/api/member_apis.h"
#include "service/api/requests_account.h"
#include "service/api/requests_events.h"
#include "service/api/token_holder.h"
#include "service/api/types/records.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace velmor {

class VelmorAccountAPI {
public:
    explicit VelmorAccountAPI(TokenHolderPtr token) : token(std::move(token)) {}
    TokenHolderPtr token;

    void get(const AccountGetOptions& options = {}, RecordCallbacks<VelmorAccount> callbacks = {}) const;
};

class VelmorEventsAPI {
public:
    explicit VelmorEventsAPI(TokenHolderPtr token) : token(std::move(token)) {}
    TokenHolderPtr token;

    void list(const EventsListOptions& options = {}, PageCallbacks<VelmorEvent> callbacks = {}) const;
    void get(const std::string& event_uri, const ReadOptions& options = {},
             RecordCallbacks<VelmorEvent> callbacks = {}) const;
    void delete_(const std::string& event_uri, DeleteCallbacks callbacks = {}) const;
    void create(const std::string& title, const std::string& start_time, const std::string& end_time,
                const EventCreateOptions& options = {}, CreateCallbacks callbacks = {}) const;
    void update(const std::string& event_uri, const EventUpdateOptions& options = {},
                UpdateCallbacks callbacks = {}) const;
};

class VelmorDevicesAPI {
public:
    explicit VelmorDevicesAPI(TokenHolderPtr token) : token(std::move(token)) {}
    TokenHolderPtr token;

    void create(const std::string& name, bool private_, const DeviceImageOptions& options = {},
                CreateCallbacks callbacks = {}) const;
    void update(const std::string& device_uri, const DeviceUpdateOptions& options = {},
                UpdateCallbacks callbacks = {}) const;
    void get(const std::string& device_uri, const ReadOptions& options = {},
             RecordCallbacks<VelmorDevice> callbacks = {}) const;
    void delete_(const std::string& device_uri, DeleteCallbacks callbacks = {}) const;
    void list(const ListOptions& options = {}, PageCallbacks<VelmorDevice> callbacks = {}) const;
};

class VelmorEventDevicesAPI {
public:
    explicit VelmorEventDevicesAPI(TokenHolderPtr token) : token(std::move(token)) {}
    TokenHolderPtr token;

    void list(const EventDevicesListOptions& options, PageCallbacks<VelmorEventDevice> callbacks = {}) const;
    void create(const Json& event_id, const Json& device_id, const EventDeviceCreateOptions& options = {},
                CreateCallbacks callbacks = {}) const;
    void update(const std::string& eventdevice_uri, const EventDeviceUpdateOptions& options = {},
                UpdateCallbacks callbacks = {}) const;
    void get(const std::string& eventdevice_uri, const ReadOptions& options = {},
             RecordCallbacks<VelmorEventDevice> callbacks = {}) const;
    void delete_(const std::string& eventdevice_uri, DeleteCallbacks callbacks = {}) const;
};

// init_connection's success: the account and the user of the login.
using InitConnectionCallback = std::function<void(const VelmorAccount& account, const VelmorUser& user)>;

class VelmorAPI {
public:
    // Builds the eleven sub-interfaces in field order, all with this token holder; sends
    // nothing.
    explicit VelmorAPI(TokenHolderPtr token);
    explicit VelmorAPI(const VelmorToken& token) : VelmorAPI(TokenHolder::make(token)) {}
    ~VelmorAPI();
    VelmorAPI(const VelmorAPI&) = delete;
    VelmorAPI& operator=(const VelmorAPI&) = delete;

    TokenHolderPtr token;
    VelmorAccountAPI account;
    VelmorEventsAPI events;
    VelmorDevicesAPI devices;
    VelmorFriendshipsAPI friendships;
    VelmorUsersAPI users;
    VelmorEventDevicesAPI eventdevices;
    VelmorLapsAPI laps;
    VelmorAlertMessagesAPI alertmessages;
    VelmorPresetsAPI presets;
    VelmorRatingsAPI ratings;
    VelmorLogfilesAPI logfiles;
    std::optional<VelmorAccount> velmor_account;  // loaded by init_connection
    std::optional<VelmorUser> velmor_user;        // loaded by init_connection

    // Loads the account (account.get), then the user at its user_uri (users.get): success(account, user), or one
    // failure (failure_type, result, data) of whichever request failed ("failure", "error" or
    // "None"); a failed account request sends no user request. Errors raised while the account
    // request is prepared leave at once. An error raised while the user request is started
    // (after the account arrived) reaches failure_callback as ("error", {"error": text,
    // "kind": "not_sent"}). Callbacks arrive on the GUI thread and are dropped when the facade
    // has been destroyed meanwhile (destroy it on the GUI thread).
    void init_connection(InitConnectionCallback success_callback = {},
                         FailureCallback failure_callback = {});

    // One line of text for the result of a failure callback, in the order of the service's
    // error entries; "Connection Refused" for a refused connection, "Unknown error" when
    // nothing can be read from it. Never fails.
    static std::string extract_api_error(const Json& results);

private:
    void request_user(const VelmorAccount& account, const InitConnectionCallback& success_callback,
                      const FailureCallback& failure_callback);

    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace velmor
