#pragma once
// The reading both fixed-rate CSV loggers share (AiM and MoTeC exports): a block of header lines
// ending with an empty line, a row of channel names, a row of units, a few lines to skip, then one
// comma-separated line per sample at the constant rate of the header's "Sample Rate". Neither
// file carries a time column the reader uses: "Interval" comes from the line number and the rate.
//
// What real exports bring besides the plain form, and how it reads:
// - quoted and unquoted fields alike: double quotes are removed from every field (no CSV quoting:
//   a comma inside quotes still splits, so a date such as "Saturday, June 1, 2019" splits);
// - comma padding (every line written with as many fields as the widest): blank fields at the
//   end of a header line, of the names row and of a data line are ignored, and a line of blank
//   fields only (",,,," or "","") counts as an empty line, ending the header block or the data;
// - padded keys and values (spaces around "Sample Rate" or a beacon list): header keys, names
//   and units lose their surrounding blanks, as does a header value before it is read;
// - units given as blanks, or a units row shorter than the names row: the missing units are
//   empty;
// - a data line shorter than the channel list: its missing values read as 0.0, as an empty
//   field does, so that every row has a value for every channel.

#include "racecalc/converters/base_converter.h"

namespace velmor::detail {

enum class FixedRateCsvDialect { Aim, Motec };

// The whole conversion of one file in the given dialect (see the converters' headers).
std::optional<IntermediateTelemetryObject> read_fixed_rate_csv_log(
    FixedRateCsvDialect dialect, const QString& input_file_path, const ConvertProgressCallback& progress_callback,
    std::optional<int64_t> utc0_ms, const CancellationToken& cancel);

}  // namespace velmor::detail

namespace velmor {

// The converter over read_fixed_rate_csv_log: the AiM and MoTeC readers add their name, their
// alias table and the dialect.
class FixedRateCsvConverter : public BaseTelemetryConverter {
public:
    // Errors (ValueError, naming the file and, where there is one, the line):
    // "Invalid input file {path}" for a missing file; "Sample Rate not present in input file
    // {path}"; "Sample Rate is 0 for input file {path}"; "Sample Rate ... is not a number" or
    // "... is not valid" for a text, negative or non-finite rate, and "... is too small" for a
    // rate whose Intervals would leave the exact range of a double; a header line with a single
    // field; an end of file before the empty line that ends the header, before the names, units
    // or (AiM only: a MoTeC file may end anywhere after the units row) the line after the units;
    // a data line with more non-blank fields than channels.
    // Returns nullopt when the token is cancelled.
    std::optional<IntermediateTelemetryObject> convert(const QString& input_file_path,
                                                       const ConvertProgressCallback& progress_callback = no_callback,
                                                       std::optional<int64_t> utc0_ms = std::nullopt,
                                                       const CancellationToken& cancel = CancellationToken::current()) const override;

protected:
    explicit FixedRateCsvConverter(detail::FixedRateCsvDialect dialect) : dialect_(dialect) {}

private:
    detail::FixedRateCsvDialect dialect_;
};

}  // namespace velmor
