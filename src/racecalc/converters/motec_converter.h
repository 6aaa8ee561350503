#pragma once
// Reader of MoTeC CSV exports.
//
// Layout: header lines up to an empty line (a line of only double quotes counts as empty), each
// with key/value pairs side by side in groups of four fields (key, value, unit, blank): fields 1
// and 2, then 5 and 6, then 9 and 10, and so on; a pair with an empty key is passed over. Then one
// line that is skipped, the channel names (empty names kept: sanitising names them "Ch" and the
// column index), the units, two skipped lines, and the samples, one line each at the header's
// "Sample Rate". The shared handling of real-file variations (padding, quoting, short lines) is
// described in aim_motec_csv.h.

#include "racecalc/converters/aim_motec_csv.h"

namespace velmor {

class MotecTelemetryConverter : public FixedRateCsvConverter {
public:
    MotecTelemetryConverter() : FixedRateCsvConverter(detail::FixedRateCsvDialect::Motec) {}

    static constexpr std::string_view NAME = "MoTeC CSV log file";
    std::string name() const override { return std::string(NAME); }

    // The alias table, source names to canonical keys.
    static std::vector<std::pair<std::string, std::string>> cannonical_lut();
};

}  // namespace velmor
