#pragma once
// Reader of VBOX ".vbo" logs.
//
// A VBO file is text: a first line with the creation date, then sections opened by a line
// "[name]" (one entry per line, a section closed by an empty line), then the line "[data]" and one
// line per sample of blank-separated numbers in the column order of the "header" section.
// Positions are minutes of arc, longitude positive to the west; the "time" column is the wall
// clock packed as HHMMSS.SS, which the reader unpacks into milliseconds (with a rollover at
// midnight) to form "Interval". The raw clock stays in the channel "time".
//
// Metadata: "Datecode" is the first line as read (its line feed included); every section gives
// one entry, its name without the brackets, its lines joined by ",".
//
// What real files bring besides the plain form, and how it reads:
// - a section with no entry (its "[name]" line right before the next "[...]" or "[data]"): the
//   section is empty and the next line still opens its own section; only an empty last entry
//   (the closing empty line) is cut from a section, so a section without a closing empty line
//   keeps its last entry;
// - header, units and data that disagree in count: units come from the fixed table, the name's
//   ending, then the "channel units" queue (see unit_for); a data line with more fields than the
//   header has columns loses the extra ones, one with fewer fields is passed over (a truncated
//   line cannot be told from a complete one); when every data line is short the read fails;
// - a missing "[data]" line: the read fails at the end of the file;
// - rows whose clock is not a time of day (negative, not finite, 24 h or more), rows that repeat
//   the previous row's time, and rows whose time goes back (by less than the rollover threshold)
//   are passed over, so "Interval" rises strictly; forward jumps in time are kept as they are.
// Every row passed over is counted in one warning at the end.

#include "racecalc/converters/base_converter.h"

namespace velmor {

class VBoxTelemetryConverter : public BaseTelemetryConverter {
public:
    static constexpr std::string_view NAME = "Vbox VBO log file";
    std::string name() const override { return std::string(NAME); }

    static constexpr int64_t CLOCK_ROLLOVER_THRESHOLD_MS = 43200000;  // 12 h
    static constexpr int64_t MS_PER_DAY = 86400000;

    // Fixed units by column name.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> VBOX_CANNONICAL_UNITS{{
        {"satellites", ""},
        {"time", "s"},
        {"latitude", "deg"},
        {"longitude", "deg"},
        {"velocity kmh", "kmh"},
        {"heading", "deg"},
        {"height", "m"},
        {"vertical velocity m/s", "m/s"},
        {"solution type", ""},
        {"avifileindex", ""},
        {"avisynctime", "s"},
        {"", ""},
    }};
    // Units from a column name's ending, tested in this order.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> VBOX_HEADER_UNIT_SUFFIXES{{
        {" g", "g"},
        {" deg", "deg"},
        {" kmh", "kmh"},
        {" m/s", "m/s"},
    }};

    // The alias table, source names to canonical keys.
    static std::vector<std::pair<std::string, std::string>> cannonical_lut();

    // Milliseconds since midnight of a packed HHMMSS.SS clock: 144615.68 gives 53175680. The
    // clock times 1000 is rounded to the nearest integer, ties to even. ValueError for a value
    // that is not finite or too large to unpack.
    static int64_t vbox_clock_to_ms(double clock);

    // The unit of a column: the fixed unit of its name; else, when the file has a "channel units"
    // section (unit_queue not null), the unit of the name's ending, else the queue's next unit
    // (taken from it); else empty. "(null)" gives empty.
    static std::string unit_for(std::string_view column, std::vector<std::string>* unit_queue, size_t& next_unit);

    // Errors (ValueError, naming the file and, where there is one, the line): "Invalid input file
    // {path}" for a missing file; an end of file before "[data]"; no "header" section; no "time"
    // column; no latitude or longitude column; a data field that is not a number; every data line
    // shorter than the header. Returns nullopt when the token is cancelled.
    std::optional<IntermediateTelemetryObject> convert(const QString& input_file_path,
                                                       const ConvertProgressCallback& progress_callback = no_callback,
                                                       std::optional<int64_t> utc0_ms = std::nullopt,
                                                       const CancellationToken& cancel = CancellationToken::current()) const override;
};

}  // namespace velmor
