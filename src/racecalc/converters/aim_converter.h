#pragma once
// Reader of AiM CSV exports.
//
// Layout: header lines "key,value" up to an empty line; a line with more than two fields is kept
// whole (all fields, the first included, joined by ",") under its first field. Then the channel
// names (empty names dropped), the units (a row that repeats the names is passed over and the
// next line is the units row), one line that is skipped (and the line after it too when it begins
// with a double quote), and the samples, one line each at the header's "Sample Rate".
// The shared handling of real-file variations (padding, quoting, short lines) is described in
// aim_motec_csv.h.

#include "racecalc/converters/aim_motec_csv.h"

namespace velmor {

class AimTelemetryConverter : public FixedRateCsvConverter {
public:
    AimTelemetryConverter() : FixedRateCsvConverter(detail::FixedRateCsvDialect::Aim) {}

    static constexpr std::string_view NAME = "AIM CSV log file format";
    std::string name() const override { return std::string(NAME); }

    // The alias table, source names to canonical keys.
    static std::vector<std::pair<std::string, std::string>> cannonical_lut();
};

}  // namespace velmor
