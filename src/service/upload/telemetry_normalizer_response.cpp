/*
 * Turns the decoded JSON answer into immutable records, or throws ValueError at the first value of
 * the wrong kind. The small readers each take a value and the path text to blame, so the checks
 * nest: an element is proved to be an object before its members are looked up. Types are checked
 * by the readers, ranges by the mapping's constructor. Nothing is kept between calls except one
 * shared null value.
 */
#include "service/upload/telemetry_normalizer_response.h"

#include "core/errors.h"

#include <cmath>

namespace velmor {

namespace {

bool in_unit_range(double v) { return v >= 0.0 && v <= 1.0; }  // false for NaN

// A missing key yields the static null, so the type check that follows refuses it under its own
// path, or accepts it where null is allowed. The null is static because a reference is returned.
const Json& normalizer_member(const Json& object, const char* key) {
    static const Json missing;  // null
    const auto it = object.find(key);
    return it == object.end() ? missing : *it;
}

const Json& normalizer_object(const Json& value, const std::string& context) {
    if (!value.is_object()) throw ValueError(context + " must be an object");
    return value;
}

const Json& normalizer_array(const Json& value, const std::string& context) {
    if (!value.is_array()) throw ValueError(context + " must be an array");
    return value;
}

std::string normalizer_text(const Json& value, const std::string& context) {
    if (!value.is_string()) throw ValueError(context + " must be a string");
    return value.get<std::string>();
}

// Null becomes nullopt, while an empty string stays a present value.
std::optional<std::string> normalizer_text_or_null(const Json& value, const std::string& context) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) throw ValueError(context + " must be a string or null");
    return value.get<std::string>();
}

double normalizer_number(const Json& value, const std::string& context) {
    if (!value.is_number()) throw ValueError(context + " must be a number");
    return value.get<double>();
}

// An empty list gives an empty vector. Names are checked for type alone, so empty or repeated ones
// pass through in list order.
std::vector<TelemetryNormalizerSchemaEntry> normalizer_schema(const Json& list, const std::string& context) {
    std::vector<TelemetryNormalizerSchemaEntry> entries;
    size_t index = 0;
    for (const Json& element : normalizer_array(list, context)) {
        // Paths count from 0: a second unit without a name fails as
        // "response.canonical_units[1].name must be a string".
        const std::string at = context + "[" + std::to_string(index++) + "]";
        const Json& entry = normalizer_object(element, at);
        std::string name = normalizer_text(normalizer_member(entry, "name"), at + ".name");
        std::string description = normalizer_text(normalizer_member(entry, "description"), at + ".description");
        entries.emplace_back(std::move(name), std::move(description));
    }
    return entries;
}

}  // namespace

TelemetryNormalizerMapping::TelemetryNormalizerMapping(std::string source, std::optional<std::string> canonical,
                                                       double confidence, std::string source_unit,
                                                       std::optional<std::string> canonical_unit,
                                                       double unit_confidence)
    : source_(std::move(source)), canonical_(std::move(canonical)), confidence_(confidence),
      source_unit_(std::move(source_unit)), canonical_unit_(std::move(canonical_unit)),
      unit_confidence_(unit_confidence) {
    // The checks read the members, since the parameter source has been moved from by now. Only
    // these three are checked: an empty unit or canonical name is accepted.
    if (source_.empty()) throw ValueError("source cannot be empty");
    if (!in_unit_range(confidence_)) throw ValueError("confidence must be between 0 and 1");
    if (!in_unit_range(unit_confidence_)) throw ValueError("unit_confidence must be between 0 and 1");
}

TelemetryNormalizerResponse parse_telemetry_normalizer_response(const Json& answer) {
    const Json& response = normalizer_object(answer, "response");

    std::vector<TelemetryNormalizerMapping> mappings;
    size_t index = 0;
    for (const Json& element : normalizer_array(normalizer_member(response, "mappings"), "response.mappings")) {
        const std::string at = "response.mappings[" + std::to_string(index++) + "]";
        const Json& m = normalizer_object(element, at);
        // Each field is read into a local first, because C++ leaves the order of evaluating
        // function arguments open, and with it which of two bad fields would be reported.
        std::string source = normalizer_text(normalizer_member(m, "source"), at + ".source");
        std::optional<std::string> canonical = normalizer_text_or_null(normalizer_member(m, "canonical"), at + ".canonical");
        const double confidence = normalizer_number(normalizer_member(m, "confidence"), at + ".confidence");
        std::string source_unit = normalizer_text(normalizer_member(m, "source_unit"), at + ".source_unit");
        std::optional<std::string> canonical_unit =
            normalizer_text_or_null(normalizer_member(m, "canonical_unit"), at + ".canonical_unit");
        const double unit_confidence = normalizer_number(normalizer_member(m, "unit_confidence"), at + ".unit_confidence");
        // The constructor's range checks run here, so a confidence of 1.5 in mapping 0 is raised
        // before mapping 1 is looked at.
        mappings.emplace_back(std::move(source), std::move(canonical), confidence, std::move(source_unit),
                              std::move(canonical_unit), unit_confidence);
    }

    std::string model;
    // Tested with contains() instead of normalizer_member, which would make a missing key and an
    // explicit null look alike.
    if (response.contains("model")) model = normalizer_text(response["model"], "response.model");

    auto channels = normalizer_schema(normalizer_member(response, "canonical_channels"), "response.canonical_channels");
    auto units = normalizer_schema(normalizer_member(response, "canonical_units"), "response.canonical_units");
    return TelemetryNormalizerResponse(std::move(mappings), std::move(model), std::move(channels), std::move(units));
}

}  // namespace velmor
