#pragma once
// Reader of the system's own CSV log file (the file the export of base_converter.h writes):
// one header line of "name|unit|min|max|rate|precision" cells, then one line of values per
// sample; an empty value holds the channel's previous value; empty lines and lines whose first
// field begins with "#" are skipped anywhere.

#include "racecalc/converters/base_converter.h"

namespace velmor {

class VexacordCsvConverter : public BaseTelemetryConverter {
public:
    static constexpr std::string_view NAME = "Vexacord CSV log file";
    std::string name() const override { return std::string(NAME); }

    // Errors: ValueError "Invalid input file {path}" for a missing file; ValueError "Error
    // parsing metadata row in {path} line {n}: {cause}" for a bad header; RuntimeError
    // "Interval channel missing; cannot generate Utc channel: {path}" for a file without an "Interval"
    // channel (an empty file has no channels); ValueError "Interval value {v} on row {r} is not a
    // number in {path}" or "... is out of range in {path}" for an Interval that is no clock value
    // (see ensure_utc_channel; a Utc cell that is no valid start is passed over). A value that is
    // not a number is logged and holds the previous value. Returns nullopt when the token is
    // cancelled.
    std::optional<IntermediateTelemetryObject> convert(const QString& input_file_path,
                                                       const ConvertProgressCallback& progress_callback = no_callback,
                                                       std::optional<int64_t> utc0_ms = std::nullopt,
                                                       const CancellationToken& cancel = CancellationToken::current()) const override;
};

}  // namespace velmor
