#pragma once
// Request builders of events, event devices (a device entered in one event, with its
// competition number), devices (data loggers) and the event devices streaming now. Each starts
// one request and returns it at once; see builders.h for the conventions (token first, then
// the builder's arguments, an options struct, the callbacks last) and the five shapes.
//
// Form fields as they are written:
//   "event[private]"  "true" / "false"        "device[private]"  1 / 0
//   identifiers       as text (id_text)        image pair         both halves or neither

#include "service/api/builders.h"

#include <optional>
#include <string>

namespace velmor {

// ---------------------------------------------------------------------------------------------
// Events

// The events list: the list parameters, then "title" (a text filter), then "public_events" and
// "time_filter", which only the GraphQL backend receives.
struct EventsListOptions {
    std::optional<long long> start;
    std::optional<long long> per_page;
    std::optional<std::string> endpoint;   // default: base + "/api/v1/events"
    std::optional<bool> expand = true;
    std::optional<bool> quiet;
    std::optional<std::string> title;
    std::optional<bool> public_events;
    std::optional<std::string> time_filter;
};
// The query of the events list in its order; graphql tells whether the GraphQL-only parameters
// go in (the builder passes use_graphql_backend()).
Json events_list_params(const EventsListOptions& options, bool graphql);

// list: page "events" of VelmorEvent.
RequestPtr make_events_get(const TokenHolderPtr& token, const EventsListOptions& options = {},
                           PageCallbacks<VelmorEvent> callbacks = {});
// get one: GET event_uri, VelmorEvent from "event".
RequestPtr make_event_get(const TokenHolderPtr& token, const std::string& event_uri,
                          const ReadOptions& options = {}, RecordCallbacks<VelmorEvent> callbacks = {});

struct EventCreateOptions {
    Json venue_id = nullptr;           // "event[venue_id]" when not null
    std::optional<bool> private_;      // "event[private]" when given
};
// create: POST base + "/api/v1/events"; redirect of type "event". Title and times always.
RequestPtr make_event_create(const TokenHolderPtr& token, const std::string& title,
                             const std::string& start_time, const std::string& end_time,
                             const EventCreateOptions& options = {}, CreateCallbacks callbacks = {});

struct EventUpdateOptions {
    std::optional<std::string> title;
    std::optional<std::string> start_time;
    std::optional<std::string> end_time;
    Json venue_id = nullptr;           // always sent: the empty text when null (no venue)
    std::optional<bool> private_;
};
// update: PUT event_uri; success(answer, event_uri).
RequestPtr make_event_update(const TokenHolderPtr& token, const std::string& event_uri,
                             const EventUpdateOptions& options = {}, UpdateCallbacks callbacks = {});
// delete: DELETE event_uri; success(event_uri).
RequestPtr make_event_delete(const TokenHolderPtr& token, const std::string& event_uri,
                             DeleteCallbacks callbacks = {});

// ---------------------------------------------------------------------------------------------
// Event devices

struct EventDevicesListOptions {
    Json event_id = nullptr;                // forms base + "/api/v1/events/{event_id}/devices"
    std::optional<std::string> endpoint;    // used in place of the event's address
    std::optional<long long> start;
    std::optional<long long> per_page;
    std::optional<bool> expand = true;
    std::optional<bool> quiet;
};
// list: page "eventdevices" of VelmorEventDevice. Neither event_id nor endpoint raises
// NoEndpointOrIdsProvided before anything is sent.
RequestPtr make_eventdevices_get(const TokenHolderPtr& token, const EventDevicesListOptions& options,
                                 PageCallbacks<VelmorEventDevice> callbacks = {});
// list: the event devices streaming now (default base + "/api/v1/livestreams"), page
// "eventdevices".
RequestPtr make_livestreams_get(const TokenHolderPtr& token, const ListOptions& options = {},
                                PageCallbacks<VelmorEventDevice> callbacks = {});
// get one: GET eventdevice_uri, VelmorEventDevice from "eventdevice".
RequestPtr make_eventdevice_get(const TokenHolderPtr& token, const std::string& eventdevice_uri,
                                const ReadOptions& options = {},
                                RecordCallbacks<VelmorEventDevice> callbacks = {});

struct EventDeviceCreateOptions {
    std::optional<std::string> name;         // the empty text when not given
    std::optional<std::string> comp_number;  // the empty text when not given
};
// create: POST base + "/api/v1/events/{event_id}/devices"; "eventdevice[device_id]",
// "eventdevice[name]", "eventdevice[comp_number]" always; redirect of type "eventdevice".
RequestPtr make_eventdevice_create(const TokenHolderPtr& token, const Json& event_id,
                                   const Json& device_id, const EventDeviceCreateOptions& options = {},
                                   CreateCallbacks callbacks = {});

struct EventDeviceUpdateOptions {
    Json device_id = nullptr;
    std::optional<std::string> name;
    std::optional<std::string> comp_number;
};
// update: PUT eventdevice_uri with the fields given; success(answer, eventdevice_uri).
RequestPtr make_eventdevice_update(const TokenHolderPtr& token, const std::string& eventdevice_uri,
                                   const EventDeviceUpdateOptions& options = {},
                                   UpdateCallbacks callbacks = {});
// delete: DELETE eventdevice_uri; success(eventdevice_uri).
RequestPtr make_eventdevice_delete(const TokenHolderPtr& token, const std::string& eventdevice_uri,
                                   DeleteCallbacks callbacks = {});

// ---------------------------------------------------------------------------------------------
// Devices

// list: the account's own devices (default base + "/api/v1/devices"), page "devices".
RequestPtr make_devices_get(const TokenHolderPtr& token, const ListOptions& options = {},
                            PageCallbacks<VelmorDevice> callbacks = {});
// get one: GET device_uri, VelmorDevice from "device".
RequestPtr make_device_get(const TokenHolderPtr& token, const std::string& device_uri,
                           const ReadOptions& options = {}, RecordCallbacks<VelmorDevice> callbacks = {});

// The device image: file name and Base64 text, sent only as a pair of non-empty texts.
struct DeviceImageOptions {
    std::optional<std::string> avatar_name;
    std::optional<std::string> avatar_data;
};
// create: POST base + "/api/v1/devices"; "device[name]", "device[private]" (1/0) always, then
// the image pair; redirect of type "device".
RequestPtr make_device_create(const TokenHolderPtr& token, const std::string& name, bool private_,
                              const DeviceImageOptions& options = {}, CreateCallbacks callbacks = {});

struct DeviceUpdateOptions {
    std::optional<std::string> name;
    std::optional<bool> private_;
    std::optional<std::string> avatar_name;
    std::optional<std::string> avatar_data;
};
// update: PUT device_uri with the fields given; success(answer, device_uri).
RequestPtr make_device_update(const TokenHolderPtr& token, const std::string& device_uri,
                              const DeviceUpdateOptions& options = {}, UpdateCallbacks callbacks = {});
// delete: DELETE device_uri; success(device_uri).
RequestPtr make_device_delete(const TokenHolderPtr& token, const std::string& device_uri,
                              DeleteCallbacks callbacks = {});

}  // namespace velmor
