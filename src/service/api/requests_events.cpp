/*
 * Turns the arguments of event, event device and device calls into query parameters or bracketed
 * form fields and hands them to one of five shared helpers for a page, a record, a creation, an
 * update or a deletion. Lists and creations work out their address here; single reads, updates and
 * deletions pass on the address the caller holds. Nothing is stored between calls, and the only
 * outside state read directly is the backend choice, which shapes the events query.
 */
#include "service/api/requests_events.h"

#include "service/api/api_errors.h"

namespace velmor {

// ---------------------------------------------------------------------------------------------
// Events

Json events_list_params(const EventsListOptions& options, bool graphql) {
    Json params = list_params(options.expand, options.quiet, options.start, options.per_page);
    set_if(params, "title", options.title);
    // With graphql false both filters are left out even when the caller set them, so public_events
    // = true on REST gives the same query as leaving it unset.
    if (graphql) {
        set_if(params, "public_events", options.public_events);
        set_if(params, "time_filter", options.time_filter);
    }
    return params;
}

RequestPtr make_events_get(const TokenHolderPtr& token, const EventsListOptions& options,
                           PageCallbacks<VelmorEvent> callbacks) {
    // The backend is asked at each call, so the query follows the registration in force at that
    // moment.
    return request_page<VelmorEvent>(token, endpoint_or(options.endpoint, "/api/v1/events"), "events",
                                     events_list_params(options, use_graphql_backend()),
                                     std::move(callbacks));
}

RequestPtr make_event_get(const TokenHolderPtr& token, const std::string& event_uri,
                          const ReadOptions& options, RecordCallbacks<VelmorEvent> callbacks) {
    return request_record<VelmorEvent>(token, event_uri, "event", get_event_from_json,
                                       options.params(), std::move(callbacks));
}

RequestPtr make_event_create(const TokenHolderPtr& token, const std::string& title,
                             const std::string& start_time, const std::string& end_time,
                             const EventCreateOptions& options, CreateCallbacks callbacks) {
    Json body = Json::object();
    body["event[title]"] = title;
    body["event[start_time]"] = start_time;
    body["event[end_time]"] = end_time;
    // A null venue leaves the field out here, whereas make_event_update sends it as an empty text.
    if (!options.venue_id.is_null()) body["event[venue_id]"] = id_text(options.venue_id);
    // Tests whether a value was given, not whether it is true: false goes out as "false", unset
    // adds no field.
    if (options.private_) body["event[private]"] = lower_bool_text(*options.private_);
    return request_create(token, service_url("/api/v1/events"), "event", body, std::move(callbacks));
}

RequestPtr make_event_update(const TokenHolderPtr& token, const std::string& event_uri,
                             const EventUpdateOptions& options, UpdateCallbacks callbacks) {
    Json body = Json::object();
    set_if(body, "event[title]", options.title);
    set_if(body, "event[start_time]", options.start_time);
    set_if(body, "event[end_time]", options.end_time);
    // Not conditional like its neighbours: an update that sets only the title "Sprint" carries
    // event[title] "Sprint" and event[venue_id] "". A caller that wants to keep the venue must
    // pass its identifier again, even when changing something else.
    body["event[venue_id]"] = options.venue_id.is_null() ? std::string() : id_text(options.venue_id);
    if (options.private_) body["event[private]"] = lower_bool_text(*options.private_);
    return request_update(token, event_uri, body, std::move(callbacks));
}

RequestPtr make_event_delete(const TokenHolderPtr& token, const std::string& event_uri,
                             DeleteCallbacks callbacks) {
    return request_delete(token, event_uri, std::move(callbacks));
}

// ---------------------------------------------------------------------------------------------
// Event devices

RequestPtr make_eventdevices_get(const TokenHolderPtr& token, const EventDevicesListOptions& options,
                                 PageCallbacks<VelmorEventDevice> callbacks) {
    // Reported by a throw to the caller, not through the failure callback. An endpoint alone is
    // enough, and so is an event_id alone.
    if (!options.endpoint && options.event_id.is_null()) throw NoEndpointOrIdsProvided();
    // A given endpoint wins and event_id is then ignored. Otherwise event_id 12 fills the
    // placeholder and gives /api/v1/events/12/devices after the base.
    const std::string endpoint =
        options.endpoint ? *options.endpoint
                         : service_url(path_with_ids("/api/v1/events/{}/devices", {options.event_id}));
    return request_page<VelmorEventDevice>(
        token, endpoint, "eventdevices",
        list_params(options.expand, options.quiet, options.start, options.per_page),
        std::move(callbacks));
}

RequestPtr make_livestreams_get(const TokenHolderPtr& token, const ListOptions& options,
                                PageCallbacks<VelmorEventDevice> callbacks) {
    // The path says livestreams, but the records are event devices and are read from
    // "eventdevices".
    return request_page<VelmorEventDevice>(token, endpoint_or(options.endpoint, "/api/v1/livestreams"),
                                           "eventdevices", options.params(), std::move(callbacks));
}

RequestPtr make_eventdevice_get(const TokenHolderPtr& token, const std::string& eventdevice_uri,
                                const ReadOptions& options,
                                RecordCallbacks<VelmorEventDevice> callbacks) {
    return request_record<VelmorEventDevice>(token, eventdevice_uri, "eventdevice",
                                             get_eventdevice_from_json, options.params(),
                                             std::move(callbacks));
}

RequestPtr make_eventdevice_create(const TokenHolderPtr& token, const Json& event_id,
                                   const Json& device_id, const EventDeviceCreateOptions& options,
                                   CreateCallbacks callbacks) {
    // The event is named by the address alone and the form carries only the device entered in it,
    // so event_id has to be present.
    const std::string endpoint = service_url(path_with_ids("/api/v1/events/{}/devices", {event_id}));
    Json body = Json::object();
    body["eventdevice[device_id]"] = id_text(device_id);
    // value_or turns an unset name or competition number into an empty text, so a creation has the
    // same three fields each time; the update leaves unset ones out instead.
    body["eventdevice[name]"] = options.name.value_or("");
    body["eventdevice[comp_number]"] = options.comp_number.value_or("");
    return request_create(token, endpoint, "eventdevice", body, std::move(callbacks));
}

RequestPtr make_eventdevice_update(const TokenHolderPtr& token, const std::string& eventdevice_uri,
                                   const EventDeviceUpdateOptions& options, UpdateCallbacks callbacks) {
    Json body = Json::object();
    // Unlike the venue in make_event_update, a null device_id adds no field, so a change of name
    // alone does not touch the device.
    if (!options.device_id.is_null()) body["eventdevice[device_id]"] = id_text(options.device_id);
    set_if(body, "eventdevice[name]", options.name);
    set_if(body, "eventdevice[comp_number]", options.comp_number);
    return request_update(token, eventdevice_uri, body, std::move(callbacks));
}

RequestPtr make_eventdevice_delete(const TokenHolderPtr& token, const std::string& eventdevice_uri,
                                   DeleteCallbacks callbacks) {
    return request_delete(token, eventdevice_uri, std::move(callbacks));
}

// ---------------------------------------------------------------------------------------------
// Devices

RequestPtr make_devices_get(const TokenHolderPtr& token, const ListOptions& options,
                            PageCallbacks<VelmorDevice> callbacks) {
    return request_page<VelmorDevice>(token, endpoint_or(options.endpoint, "/api/v1/devices"), "devices",
                                      options.params(), std::move(callbacks));
}

RequestPtr make_device_get(const TokenHolderPtr& token, const std::string& device_uri,
                           const ReadOptions& options, RecordCallbacks<VelmorDevice> callbacks) {
    return request_record<VelmorDevice>(token, device_uri, "device", get_device_from_json,
                                        options.params(), std::move(callbacks));
}

RequestPtr make_device_create(const TokenHolderPtr& token, const std::string& name, bool private_,
                              const DeviceImageOptions& options, CreateCallbacks callbacks) {
    Json body = Json::object();
    body["device[name]"] = name;
    // Devices carry this flag as a number and events as a word: true is 1 here but "true" in
    // event[private], so the two helpers are not interchangeable.
    body["device[private]"] = bool_number(private_);
    set_image_pair(body, "device", "avatar", options.avatar_name, options.avatar_data);
    return request_create(token, service_url("/api/v1/devices"), "device", body, std::move(callbacks));
}

RequestPtr make_device_update(const TokenHolderPtr& token, const std::string& device_uri,
                              const DeviceUpdateOptions& options, UpdateCallbacks callbacks) {
    Json body = Json::object();
    set_if(body, "device[name]", options.name);
    // Presence decides: an explicit false is sent as 0, while an unset flag adds no field.
    if (options.private_) body["device[private]"] = bool_number(*options.private_);
    // An avatar name without its data adds neither field, and the update goes out with the
    // remaining ones.
    set_image_pair(body, "device", "avatar", options.avatar_name, options.avatar_data);
    return request_update(token, device_uri, body, std::move(callbacks));
}

RequestPtr make_device_delete(const TokenHolderPtr& token, const std::string& device_uri,
                              DeleteCallbacks callbacks) {
    return request_delete(token, device_uri, std::move(callbacks));
}

}  // namespace velmor
