#pragma once
// One page of a list answer, and the table from payload name to record builder.

#include "core/errors.h"
#include "core/json.h"
#include "service/api/types/records.h"

#include <array>
#include <cstddef>
#include <type_traits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace velmor {

// A page of records of type T (one of the record types, or VelmorRecord for a page read by its
// payload name alone).
template <typename T>
struct VelmorPagedResponse {
    std::vector<T> payload;                 // the page's records, in answer order
    long long total = 0;                    // "total": records in the whole list
    std::optional<std::string> next_uri;    // "nextURI"; nullopt on the last page
    std::optional<std::string> prev_uri;    // "prevURI"
    std::string payload_name;               // the key under which the answer carries the records

    // Reading the page by its payload name gives the payload ("events" of an events page); any
    // other name raises KeyError.
    const std::vector<T>& get(std::string_view name) const {
        if (name != payload_name) {
            throw KeyError("VelmorPagedResponse has no member '" + std::string(name) +
                           "' (payload is '" + payload_name + "')");
        }
        return payload;
    }
};

// Any record that a list answer can carry.
using VelmorRecord = std::variant<VelmorEvent, VelmorFriendship, VelmorUser, VelmorEventDevice,
                                  VelmorDevice, VelmorLap, VelmorVenue, VelmorAlertMessage,
                                  VelmorPreset, VelmorLogfile>;

using VelmorRecordBuilder = VelmorRecord (*)(const Json&);

namespace detail {
template <typename T, T (*Builder)(const Json&)>
VelmorRecord build_record(const Json& json) { return VelmorRecord(Builder(json)); }
}  // namespace detail

// Payload name to the builder of each element, in this order.
inline constexpr std::array<std::pair<std::string_view, VelmorRecordBuilder>, 10>
    PAYLOAD_NAME_TO_OBJECT = {{
        {"events", &detail::build_record<VelmorEvent, get_event_from_json>},
        {"friendships", &detail::build_record<VelmorFriendship, get_friendship_from_json>},
        {"users", &detail::build_record<VelmorUser, get_user_from_json>},
        {"eventdevices", &detail::build_record<VelmorEventDevice, get_eventdevice_from_json>},
        {"devices", &detail::build_record<VelmorDevice, get_device_from_json>},
        {"laps", &detail::build_record<VelmorLap, get_lap_from_json>},
        {"venues", &detail::build_record<VelmorVenue, get_venue_from_json>},
        {"alertmessages", &detail::build_record<VelmorAlertMessage, get_alertmessage_from_json>},
        {"presets", &detail::build_record<VelmorPreset, get_preset_from_json>},
        {"logfiles", &detail::build_record<VelmorLogfile, get_logfile_from_json>},
    }};

// The position of a payload name in PAYLOAD_NAME_TO_OBJECT (which is also the position of its
// record type in VelmorRecord); KeyError for a name that is not in the table.
std::size_t payload_index(std::string_view payload_name);

namespace detail {
// Checks that json is an object and reads "total", "nextURI", "prevURI" and the list under
// payload_name (whose elements are returned unbuilt). Raises as the record builders do.
struct PageFrame {
    long long total = 0;
    std::optional<std::string> next_uri;
    std::optional<std::string> prev_uri;
    const Json* elements = nullptr;
};
PageFrame read_page_frame(const Json& json, std::string_view payload_name);
[[noreturn]] void throw_payload_type_mismatch(std::string_view payload_name);

template <typename T, std::size_t I = 0>
constexpr std::size_t variant_index() {
    static_assert(I < std::variant_size_v<VelmorRecord>, "not a record type of a list answer");
    if constexpr (std::is_same_v<T, std::variant_alternative_t<I, VelmorRecord>>) {
        return I;
    } else {
        return variant_index<T, I + 1>();
    }
}
}  // namespace detail

// A page whose records are built by the table's builder for payload_name, each kept as a
// VelmorRecord. Raises KeyError for an unlisted payload name or a missing key.
VelmorPagedResponse<VelmorRecord> get_paged_response_from_json(const Json& json,
                                                               const std::string& payload_name);

// The same page with records of one type, for request builders that know their record type:
// get_paged_response_from_json<VelmorEvent>(answer, "events"). The table's builder for
// payload_name is used; a name whose records are not of type T raises ValueError.
namespace detail {
// One page built from the answer: the frame fields, then each element through the table's
// builder for payload_name and convert (which turns the built record into T).
template <typename T, typename Convert>
VelmorPagedResponse<T> build_page(const Json& json, const std::string& payload_name, std::size_t index,
                                  Convert convert) {
    const VelmorRecordBuilder builder = PAYLOAD_NAME_TO_OBJECT[index].second;
    const PageFrame frame = read_page_frame(json, payload_name);
    VelmorPagedResponse<T> page;
    page.total = frame.total;
    page.next_uri = frame.next_uri;
    page.prev_uri = frame.prev_uri;
    page.payload_name = payload_name;
    page.payload.reserve(frame.elements->size());
    for (const Json& element : *frame.elements) page.payload.push_back(convert(builder(element)));
    return page;
}
}  // namespace detail

template <typename T>
VelmorPagedResponse<T> get_paged_response_from_json(const Json& json,
                                                    const std::string& payload_name) {
    const std::size_t index = payload_index(payload_name);
    if (index != detail::variant_index<T>()) detail::throw_payload_type_mismatch(payload_name);
    return detail::build_page<T>(json, payload_name, index,
                                 [](VelmorRecord&& record) { return std::get<T>(std::move(record)); });
}

}  // namespace velmor
