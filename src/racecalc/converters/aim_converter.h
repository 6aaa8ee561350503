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

#include "racecalc/converters/base_converter.h"

namespace velmor {

class AimTelemetryConverter : public BaseTelemetryConverter {
public:
    static constexpr std::string_view NAME = "AIM CSV log file format";
    std::string name() const override { return std::string(NAME); }

    // The alias table, source names to canonical keys.
    static std::vector<std::pair<std::string, std::string>> cannonical_lut();

    // Errors (ValueError, naming the file and, where there is one, the line):
    // "Invalid input file {path}" for a missing file; "Sample Rate not present in input file
    // {path}"; "Sample Rate is 0 for input file {path}"; "Sample Rate ... is not a number" or
    // "... is not valid" for a text, negative or non-finite rate, and "... is too small" for a
    // rate whose Intervals would leave the exact range of a double; a header line with a single
    // field; an end of file before the empty line that ends the header, before the names, units
    // or the line after the units; a data line with more non-blank fields than channels.
    // Returns nullopt when the token is cancelled.
    std::optional<IntermediateTelemetryObject> convert(const QString& input_file_path,
                                                       const ProgressCallback& progress_callback = no_callback,
                                                       std::optional<int64_t> utc0_ms = std::nullopt,
                                                       const CancellationToken& cancel = CancellationToken::current()) const override;
};

}  // namespace velmor
