#pragma once
// The answer of the channel-normalising web service: which source channel of a log is which
// canonical channel, under which canonical name and unit, as immutable records, and the strict
// reader that builds them from the decoded JSON answer.
//
// The reader checks the answer field by field in a fixed order (every mapping with its fields in
// order and then its range checks, then "model", then "canonical_channels", then
// "canonical_units") and raises ValueError at the first field out of form, naming its path:
// "response.mappings[3].confidence must be a number". It builds nothing partial.

#include "core/json.h"

#include <optional>
#include <string>
#include <vector>

namespace velmor {

// One mapping of a source channel. ValueError on construction: "source cannot be empty",
// "confidence must be between 0 and 1", "unit_confidence must be between 0 and 1" (in that
// order; NaN is out of range).
class TelemetryNormalizerMapping {
public:
    TelemetryNormalizerMapping(std::string source, std::optional<std::string> canonical, double confidence,
                               std::string source_unit, std::optional<std::string> canonical_unit,
                               double unit_confidence);

    const std::string& source() const { return source_; }
    const std::optional<std::string>& canonical() const { return canonical_; }
    double confidence() const { return confidence_; }
    const std::string& source_unit() const { return source_unit_; }
    const std::optional<std::string>& canonical_unit() const { return canonical_unit_; }
    double unit_confidence() const { return unit_confidence_; }

private:
    std::string source_;
    std::optional<std::string> canonical_;
    double confidence_;
    std::string source_unit_;
    std::optional<std::string> canonical_unit_;
    double unit_confidence_;
};

// One canonical channel or unit.
class TelemetryNormalizerSchemaEntry {
public:
    TelemetryNormalizerSchemaEntry(std::string name, std::string description)
        : name_(std::move(name)), description_(std::move(description)) {}
    const std::string& name() const { return name_; }
    const std::string& description() const { return description_; }

private:
    std::string name_;
    std::string description_;
};

class TelemetryNormalizerResponse {
public:
    TelemetryNormalizerResponse(std::vector<TelemetryNormalizerMapping> mappings, std::string model,
                                std::vector<TelemetryNormalizerSchemaEntry> canonical_channels,
                                std::vector<TelemetryNormalizerSchemaEntry> canonical_units)
        : mappings_(std::move(mappings)), model_(std::move(model)),
          canonical_channels_(std::move(canonical_channels)), canonical_units_(std::move(canonical_units)) {}

    // In answer order.
    const std::vector<TelemetryNormalizerMapping>& mappings() const { return mappings_; }
    // The model that made the mappings; empty when the answer names none.
    const std::string& model() const { return model_; }
    const std::vector<TelemetryNormalizerSchemaEntry>& canonical_channels() const { return canonical_channels_; }
    const std::vector<TelemetryNormalizerSchemaEntry>& canonical_units() const { return canonical_units_; }

private:
    std::vector<TelemetryNormalizerMapping> mappings_;
    std::string model_;
    std::vector<TelemetryNormalizerSchemaEntry> canonical_channels_;
    std::vector<TelemetryNormalizerSchemaEntry> canonical_units_;
};

// Reads the decoded answer (see the top of this file). A missing "canonical" or
// "canonical_unit" reads as null, a missing "model" as empty text (a null "model" is refused);
// numbers may be whole or fractional (booleans are not numbers); other keys are ignored.
TelemetryNormalizerResponse parse_telemetry_normalizer_response(const Json& answer);

}  // namespace velmor
