/*
 * Forwards each resource call to its request builder with the login's shared token holder, loads
 * the account and then its user, and turns a failure result into one line of text. init_connection
 * stores the account and hands over to request_user, which stores the user and reports success; a
 * failure at either step ends the chain. Answers may arrive after the facade is gone, so the
 * callbacks of the chain check alive_ before they do anything else.
 */
#include "service/api/api.h"

#include "core/log.h"
#include "core/text.h"
#include "service/api/redact.h"

namespace velmor {

// ---------------------------------------------------------------------------------------------
// Sub-interfaces

void VelmorAccountAPI::get(const AccountGetOptions& options, RecordCallbacks<VelmorAccount> callbacks) const {
    make_account_get(token, options, std::move(callbacks));
}

void VelmorEventsAPI::list(const EventsListOptions& options, PageCallbacks<VelmorEvent> callbacks) const {
    make_events_get(token, options, std::move(callbacks));
}
void VelmorEventsAPI::get(const std::string& event_uri, const ReadOptions& options,
                          RecordCallbacks<VelmorEvent> callbacks) const {
    make_event_get(token, event_uri, options, std::move(callbacks));
}
void VelmorEventsAPI::delete_(const std::string& event_uri, DeleteCallbacks callbacks) const {
    make_event_delete(token, event_uri, std::move(callbacks));
}
void VelmorEventsAPI::create(const std::string& title, const std::string& start_time,
                             const std::string& end_time, const EventCreateOptions& options,
                             CreateCallbacks callbacks) const {
    make_event_create(token, title, start_time, end_time, options, std::move(callbacks));
}
void VelmorEventsAPI::update(const std::string& event_uri, const EventUpdateOptions& options,
                             UpdateCallbacks callbacks) const {
    make_event_update(token, event_uri, options, std::move(callbacks));
}

void VelmorDevicesAPI::create(const std::string& name, bool private_, const DeviceImageOptions& options,
                              CreateCallbacks callbacks) const {
    make_device_create(token, name, private_, options, std::move(callbacks));
}
void VelmorDevicesAPI::update(const std::string& device_uri, const DeviceUpdateOptions& options,
                              UpdateCallbacks callbacks) const {
    make_device_update(token, device_uri, options, std::move(callbacks));
}
void VelmorDevicesAPI::get(const std::string& device_uri, const ReadOptions& options,
                           RecordCallbacks<VelmorDevice> callbacks) const {
    make_device_get(token, device_uri, options, std::move(callbacks));
}
void VelmorDevicesAPI::delete_(const std::string& device_uri, DeleteCallbacks callbacks) const {
    make_device_delete(token, device_uri, std::move(callbacks));
}
void VelmorDevicesAPI::list(const ListOptions& options, PageCallbacks<VelmorDevice> callbacks) const {
    make_devices_get(token, options, std::move(callbacks));
}

void VelmorEventDevicesAPI::list(const EventDevicesListOptions& options,
                                 PageCallbacks<VelmorEventDevice> callbacks) const {
    make_eventdevices_get(token, options, std::move(callbacks));
}
void VelmorEventDevicesAPI::create(const Json& event_id, const Json& device_id,
                                   const EventDeviceCreateOptions& options, CreateCallbacks callbacks) const {
    make_eventdevice_create(token, event_id, device_id, options, std::move(callbacks));
}
void VelmorEventDevicesAPI::update(const std::string& eventdevice_uri, const EventDeviceUpdateOptions& options,
                                   UpdateCallbacks callbacks) const {
    make_eventdevice_update(token, eventdevice_uri, options, std::move(callbacks));
}
void VelmorEventDevicesAPI::get(const std::string& eventdevice_uri, const ReadOptions& options,
                                RecordCallbacks<VelmorEventDevice> callbacks) const {
    make_eventdevice_get(token, eventdevice_uri, options, std::move(callbacks));
}
void VelmorEventDevicesAPI::delete_(const std::string& eventdevice_uri, DeleteCallbacks callbacks) const {
    make_eventdevice_delete(token, eventdevice_uri, std::move(callbacks));
}

// ---------------------------------------------------------------------------------------------
// The facade

VelmorAPI::VelmorAPI(TokenHolderPtr token_holder)
    : token(std::move(token_holder)),
      account(token),
      events(token),
      devices(token),
      friendships(token),
      users(token),
      eventdevices(token),
      laps(token),
      alertmessages(token),
      presets(token),
      ratings(token),
      logfiles(token) {}

// alive_ goes with the facade, which is what makes the weak pointers in pending callbacks expire.
VelmorAPI::~VelmorAPI() = default;

void VelmorAPI::init_connection(InitConnectionCallback success_callback, FailureCallback failure_callback) {
    // Weak on purpose: a shared copy inside the callbacks would keep the count above zero, and the
    // expired() checks would pass after the facade is gone.
    const std::weak_ptr<int> alive = alive_;
    RecordCallbacks<VelmorAccount> callbacks;
    callbacks.failure_callback = [alive, failure_callback](const std::string& type, const Json& result,
                                                           RequestData& data) {
        if (alive.expired()) return;
        log_error("VelmorAPI: Failed to load account: {}: {}", type, log_payload(loggable_text(result)));
        if (failure_callback) failure_callback(type, result, data);
    };
    // Both caller callbacks are captured by value, because this function may return before the
    // answer arrives; failure_callback is needed again for the second request.
    callbacks.success_callback = [this, alive, success_callback, failure_callback](const VelmorAccount& loaded) {
        // Must stay ahead of every use of a member: once the facade is destroyed, the captured
        // this dangles.
        if (alive.expired()) return;
        log_info("VelmorAPI: Loaded Account {}", loaded.username.value_or("None"));
        // Stored before the user is requested, so when that second request fails, the new account
        // stays here beside whatever velmor_user held before.
        velmor_account = loaded;
        request_user(loaded, success_callback, failure_callback);
    };
    account.get({}, std::move(callbacks));
}

void VelmorAPI::request_user(const VelmorAccount& loaded, const InitConnectionCallback& success_callback,
                             const FailureCallback& failure_callback) {
    const std::weak_ptr<int> alive = alive_;
    RecordCallbacks<VelmorUser> callbacks;
    callbacks.failure_callback = [alive, failure_callback](const std::string& type, const Json& result,
                                                           RequestData& data) {
        if (alive.expired()) return;
        log_error("VelmorAPI: Failed to load user: {}: {}", type, log_payload(loggable_text(result)));
        if (failure_callback) failure_callback(type, result, data);
    };
    // loaded is captured as a copy, so the caller gets the account this chain began with, even if
    // another init_connection has replaced velmor_account in the meantime.
    callbacks.success_callback = [this, alive, loaded, success_callback](const VelmorUser& user) {
        if (alive.expired()) return;
        log_info("VelmorAPI: Loaded User {}", user.username.value_or("None"));
        velmor_user = user;
        if (success_callback) success_callback(loaded, user);
    };
    try {
        // An account without a user address is thrown into the catch below, so the caller hears of
        // it through failure_callback, like a request that could not be prepared.
        if (!loaded.user_uri) throw ValueError("The account has no user address");
        users.get(*loaded.user_uri, {}, std::move(callbacks));
    } catch (const std::exception& e) {
        // The user request could not be started: without this the login would wait for ever.
        const Json error = {{"error", e.what()}, {"kind", "not_sent"}};
        log_error("VelmorAPI: Failed to load user: error: {}", log_payload(loggable_text(error)));
        // There is no request to take the data from, so the callback gets an empty local one that
        // lives only for this call. The parameter failure_callback is called directly, since
        // callbacks may already have been moved from.
        RequestData data;
        if (failure_callback) failure_callback("error", error, data);
    }
}

// ---------------------------------------------------------------------------------------------
// extract_api_error

namespace {

// The text form of a value: texts as they are, numbers in decimal, booleans "True"/"False",
// null "None", lists and objects as compact JSON.
std::string text_form(const Json& value) {
    switch (value.type()) {
        case Json::value_t::string: return value.get<std::string>();
        case Json::value_t::boolean: return value.get<bool>() ? "True" : "False";
        case Json::value_t::null: return "None";
        case Json::value_t::number_integer: return std::to_string(value.get<std::int64_t>());
        // Kept apart from the signed case: 18446744073709551615 read as a signed 64-bit number
        // would come out as -1.
        case Json::value_t::number_unsigned: return std::to_string(value.get<std::uint64_t>());
        case Json::value_t::number_float: return number_text(value.get<double>());
        default: return to_compact_json(value);
    }
}

// One element of an error list: "field: message" (or the message alone), where the message is
// the first non-empty of "message", "code" and the element's own text form.
std::string format_element(const Json& element) {
    // A list may hold plain values instead of objects; such an element is its own message and has
    // no field.
    if (!element.is_object()) return text_form(element);
    std::string message;
    for (const char* key : {"message", "code"}) {
        const auto it = element.find(key);
        // The loop stops at the first usable key, so "message" wins over "code". For example
        // {"field": "title", "code": "required"} has no message, takes the code and ends as
        // "title: required".
        if (it != element.end() && json_truthy(*it)) {
            message = text_form(*it);
            break;
        }
    }
    // With neither key usable the whole object becomes the message as JSON, so the user still sees
    // what the service sent.
    if (message.empty()) message = text_form(element);
    const auto field = element.find("field");
    if (field != element.end() && json_truthy(*field)) return text_form(*field) + ": " + message;
    return message;
}

// "error" and "code" need only be present; the value of "kind" decides. A "kind" that is not a
// text compares unequal and does not throw.
bool is_refused_connection(const Json& results) {
    if (!results.is_object() || !results.contains("error") || !results.contains("code")) return false;
    const auto kind = results.find("kind");
    return kind != results.end() && *kind == "connection_refused";
}

}  // namespace

// Collects one part for each error according to the shape of the result, then joins the parts with
// "; ". For example {"errors": {"name": ["taken", "bad"], "title": "too long"}} gives "name:
// taken; title: too long".
std::string VelmorAPI::extract_api_error(const Json& results) {
    // Tested first, because a refused connection without an "errors" member would otherwise end as
    // "Unknown error".
    if (is_refused_connection(results)) return "Connection Refused";
    std::vector<std::string> parts;
    if (results.is_string()) {
        // An answer body that was not JSON reaches the failure callback as its text.
        parts.push_back(results.get<std::string>());
    } else if (results.is_object()) {
        // Without an "errors" member an empty object stands in, which adds no parts.
        const auto found = results.find("errors");
        const Json errors = found == results.end() ? Json::object() : *found;
        // An "errors" value that is neither an object nor a list, such as a number, matches no
        // branch and adds nothing.
        if (errors.is_object()) {
            for (const auto& [key, value] : errors.items()) {
                // Only the first entry of a key's list is shown. The empty() test guards front(),
                // which must not be called on an empty list; such a list goes to the other branch
                // and shows as "[]".
                if (value.is_array() && !value.empty())
                    parts.push_back(key + ": " + format_element(value.front()));
                else
                    parts.push_back(key + ": " + format_element(value));
            }
        } else if (errors.is_array()) {
            // List elements carry no key of their own, so the prefix, if there is one, comes from
            // the element's "field".
            for (const auto& element : errors) parts.push_back(format_element(element));
        }
    } else if (results.is_array()) {
        for (const auto& element : results) parts.push_back(format_element(element));
    }
    std::string text;
    for (const auto& part : parts) {
        // Empty parts are dropped before the separator is added: "a", "" and "b" give "a; b".
        if (part.empty()) continue;
        if (!text.empty()) text += "; ";
        text += part;
    }
    // Also the outcome for null, numbers and booleans, which match none of the shapes above.
    return text.empty() ? "Unknown error" : text;
}

}  // namespace velmor
