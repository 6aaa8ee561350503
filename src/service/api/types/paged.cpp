/*
 * Turns one page of a list answer into records. The payload name is first looked up in the builder
 * table, then the surrounding object is checked and its total and links are read, and last the
 * row's builder runs over the elements through build_page in the header. An unlisted name
 * therefore fails before the answer is looked at.
 */
#include "service/api/types/paged.h"

#include "core/text.h"

#include <cmath>
#include <limits>

namespace velmor {

// The match is exact and case-sensitive: "laps" gives 5, while "Laps" raises KeyError.
std::size_t payload_index(std::string_view payload_name) {
    for (std::size_t i = 0; i < PAYLOAD_NAME_TO_OBJECT.size(); ++i) {
        if (PAYLOAD_NAME_TO_OBJECT[i].first == payload_name) return i;
    }
    throw KeyError(format("VelmorPagedResponse: unknown payload name '{}'", payload_name));
}

namespace detail {

// The returned frame points into json instead of copying the list, so json must outlive it.
PageFrame read_page_frame(const Json& json, std::string_view payload_name) {
    if (!json.is_object()) {
        throw ValueError(format("VelmorPagedResponse: the answer is not an object but {}",
                                json.type_name()));
    }
    const std::string name(payload_name);
    const auto elements = json.find(name);
    if (elements == json.end()) {
        throw KeyError(format("VelmorPagedResponse: missing required key '{}'", name));
    }
    if (!elements->is_array()) {
        throw ValueError(format("VelmorPagedResponse: key '{}' should be a list but is {}", name,
                                elements->type_name()));
    }
    const auto total = json.find("total");
    if (total == json.end()) {
        throw KeyError("VelmorPagedResponse: missing required key 'total'");
    }
    PageFrame frame;
    // Unsigned values are tested first because is_number_integer() is true for them too.
    // 9223372036854775808 fails this bound, is kept out of the next branch and ends in the
    // ValueError instead of wrapping negative.
    if (total->is_number_unsigned() &&
        total->get<unsigned long long>() <=
            static_cast<unsigned long long>(std::numeric_limits<long long>::max())) {
        frame.total = static_cast<long long>(total->get<unsigned long long>());
    } else if (total->is_number_integer() && !total->is_number_unsigned()) {
        frame.total = total->get<long long>();
    } else if (total->is_number_float() && std::isfinite(total->get<double>()) &&
               total->get<double>() == std::floor(total->get<double>()) &&
               std::fabs(total->get<double>()) < 9.2e18) {
        // 25.0 arrives here as 25, while 25.5 fails the floor test. The 9.2e18 bound lies just
        // under 2^63, which keeps the cast defined.
        frame.total = static_cast<long long>(total->get<double>());
    } else {
        throw ValueError(format("VelmorPagedResponse: key 'total' should be a whole number but is {}",
                                total->type_name()));
    }
    // An absent key and a null one both give nullopt; an empty string stays a string.
    auto address = [&](const char* key) -> std::optional<std::string> {
        const auto it = json.find(key);
        if (it == json.end() || it->is_null()) return std::nullopt;
        if (!it->is_string()) {
            throw ValueError(format("VelmorPagedResponse: key '{}' should be text but is {}", key,
                                    it->type_name()));
        }
        return it->get<std::string>();
    };
    frame.next_uri = address("nextURI");
    frame.prev_uri = address("prevURI");
    frame.elements = &*elements;
    return frame;
}

void throw_payload_type_mismatch(std::string_view payload_name) {
    throw ValueError(format("VelmorPagedResponse: payload '{}' holds records of another type",
                            payload_name));
}

}  // namespace detail

VelmorPagedResponse<VelmorRecord> get_paged_response_from_json(const Json& json,
                                                               const std::string& payload_name) {
    return detail::build_page<VelmorRecord>(json, payload_name, payload_index(payload_name),
                                            [](VelmorRecord&& record) { return std::move(record); });
}

}  // namespace velmor
