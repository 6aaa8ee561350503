/*
 * Turns a VBOX text log into a telemetry table in one forward pass. The sections ahead of the data
 * become metadata strings, which convert splits again to build the channels, with Interval placed
 * first. Every data line is parsed into one reused row, checked for length and clock, converted to
 * degrees and elapsed milliseconds, and appended. Lines that fail these checks are counted for a
 * read note and a warning, while a field that is no number stops the read. The clock state carries
 * over from row to row, so lines must be handled in file order.
 */
#include "racecalc/converters/vbox_converter.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/text.h"
#include "racecalc/converters/aim_motec_vbox_numbers.h"
#include "racecalc/converters/row_block.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace velmor {

namespace {

// A clock of 24 h or more is no time of day.
constexpr double MAX_CLOCK = 240000.0;

// C++ division rounds toward zero; this rounds down, so negative values split consistently. With a
// = -1 and b = 10 the quotient 0 leaves a remainder and the signs differ, which lowers it to -1.
int64_t floor_div(int64_t a, int64_t b) {
    int64_t q = a / b;
    if (a % b != 0 && ((a < 0) != (b < 0))) --q;
    return q;
}

// For a positive b the result lies in 0 to b - 1: floor_mod(-1, 10) is -1 + 10 = 9, where % would
// give -1.
int64_t floor_mod(int64_t a, int64_t b) { return a - floor_div(a, b) * b; }

// Drops inner brackets too, not just the outer pair: "[channel units]" gives "channel units", the
// key convert looks up.
std::string without_brackets(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    for (char c : line)
        if (c != '[' && c != ']') out.push_back(c);
    return out;
}

// The views point into text; the returned strings are copies and outlive it.
std::vector<std::string> split_text(const std::string& text, char separator) {
    std::vector<std::string_view> views;
    split_fields(text, separator, views);
    return {views.begin(), views.end()};
}

// A field for an error text: decoded, and cut when long.
std::string field_text(const TextFileReader& in, std::string_view field) {
    // The limit counts raw bytes, before decoding.
    constexpr size_t MAX = 40;
    return field.size() > MAX ? in.decode(field.substr(0, MAX)) + "..." : in.decode(field);
}

// Reads the sections after the first line up to "[data]" into metadata, in the order of their
// first appearance. False when cancelled.
bool read_sections(TextFileReader& in, const CancellationToken& cancel, Json& metadata) {
    std::string name;
    std::vector<std::string> entries;
    // False until the first section line, so lines between the creation date and that line are
    // dropped.
    bool open = false;
    // Runs when the next section line or "[data]" is met, not at an empty line. With no section
    // open yet it does nothing.
    const auto close = [&]() {
        if (!open) return;
        // The empty line that closes a section is not one of its entries.
        if (!entries.empty() && entries.back().empty()) entries.pop_back();
        // Entries "time" and "latitude" become "time,latitude", which convert splits again at the
        // commas.
        std::string text;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (i) text.push_back(',');
            text.append(entries[i]);
        }
        // A section name met twice keeps the text of the later section.
        metadata[name] = std::move(text);
        entries.clear();
    };

    std::string_view line;
    for (;;) {
        if (cancel.is_cancelled()) return false;
        if (!in.next_line(line)) throw ValueError(format("End of file before the [data] line in {}", in.path()));
        line = trim(line);
        if (line == "[data]") {
            close();
            return true;
        }
        if (!line.empty() && line.front() == '[') {
            // The finished section has to be stored under its old name before name is replaced.
            close();
            name = without_brackets(in.decode(line));
            open = true;
        } else if (open) {
            entries.push_back(in.decode(line));
        }
    }
}

}  // namespace

std::vector<std::pair<std::string, std::string>> VBoxTelemetryConverter::cannonical_lut() {
    return {
        {"velocity kmh", "speed"},
        {"latitude", "latitude"},
        {"longitude", "longitude"},
    };
}

int64_t VBoxTelemetryConverter::vbox_clock_to_ms(double clock) {
    const double scaled = clock * 1000.0;
    // The bound sits below 2^53 (about 9.007e15), so the rounded value is an exact whole number
    // and the cast to int64_t cannot overflow.
    if (!std::isfinite(scaled) || std::fabs(scaled) > 9.0e15)
        throw ValueError(format("VBOX clock value {} cannot be unpacked", clock));
    const auto raw = static_cast<int64_t>(std::nearbyint(scaled));  // ties to even
    // For 144615.68 raw is 144615680: hours are 14, minutes 1446 mod 100 = 46 and second_ms 15680,
    // so the sum is 50400000 + 2760000 + 15680 = 53175680.
    const int64_t hours = floor_div(raw, 10000000);
    const int64_t minutes = floor_mod(floor_div(raw, 100000), 100);
    const int64_t second_ms = floor_mod(raw, 100000);
    return hours * 3600000 + minutes * 60000 + second_ms;
}

std::string VBoxTelemetryConverter::unit_for(std::string_view column, std::vector<std::string>* unit_queue,
                                             size_t& next_unit) {
    const auto clean = [](std::string_view unit) { return unit == "(null)" ? std::string() : std::string(unit); };
    // A name found here returns before the queue is touched, and so does a match by ending below.
    // Only a column that neither table settles moves next_unit on.
    for (const auto& [name, unit] : VBOX_CANNONICAL_UNITS)
        if (name == column) return clean(unit);
    // Without a units section the endings are not tried either: a column "x g" then has no unit.
    if (!unit_queue) return {};
    for (const auto& [suffix, unit] : VBOX_HEADER_UNIT_SUFFIXES)
        if (column.ends_with(suffix)) return clean(unit);
    if (next_unit < unit_queue->size()) return clean((*unit_queue)[next_unit++]);
    return {};
}

std::optional<IntermediateTelemetryObject> VBoxTelemetryConverter::convert(const QString& input_file_path,
                                                                           const ConvertProgressCallback& progress_callback,
                                                                           std::optional<int64_t> utc0_ms,
                                                                           const CancellationToken& cancel) const {
    if (!QFileInfo::exists(input_file_path)) throw ValueError(format("Invalid input file {}", input_file_path));
    TextFileReader in = open_text_file(input_file_path);

    Json metadata = Json::object();
    std::string_view line;
    if (in.next_line(line))
        metadata["Datecode"] = in.decode(line) + (in.line_had_break() ? "\n" : "");
    else
        metadata["Datecode"] = "";
    if (!read_sections(in, cancel, metadata)) return std::nullopt;

    IntermediateTelemetryObject table(std::move(metadata));
    table.cannonical_channels = cannonical_lut();
    // Interval takes index 0 before the header columns are added, and the row loop relies on that
    // when it writes row[0]. A header column of the same name then counts as repeated.
    Channel interval("Interval", "ms", 0);
    interval.whole_numbers = true;
    table.channels.push_back(std::move(interval));

    // Columns and their units; a repeated name keeps its first column only.
    const auto header = table.metadata.find("header");
    if (header == table.metadata.end() || !header->is_string())
        throw ValueError(format("No [header] section in {}", input_file_path));
    const std::vector<std::string> columns = split_text(header->get<std::string>(), ',');
    std::vector<std::string> unit_queue;
    const auto units = table.metadata.find("channel units");
    const bool has_units = units != table.metadata.end() && units->is_string();
    if (has_units) unit_queue = split_text(units->get<std::string>(), ',');
    size_t next_unit = 0;
    // From header position to channel index; -1 marks a column whose values are parsed but not
    // stored.
    std::vector<int> channel_of_column(columns.size(), -1);
    for (size_t k = 0; k < columns.size(); ++k) {
        // The unit is fetched before the repeat check because a repeated column may still use up a
        // queue entry; checking first would shift the units of the columns after it.
        std::string unit = unit_for(columns[k], has_units ? &unit_queue : nullptr, next_unit);
        if (table.get_channel_index(columns[k]) >= 0) continue;
        channel_of_column[k] = static_cast<int>(table.channels.size());
        table.channels.emplace_back(columns[k], std::move(unit));
    }

    // time_index and channel_of_column are positions taken before channel_match, so they rely on
    // that call leaving the channel order alone.
    const int time_index = table.get_channel_index("time");
    if (time_index < 0) throw ValueError(format("No time column in {}", input_file_path));
    channel_match(table);
    const int latitude_index = table.get_channel_index("Latitude");
    const int longitude_index = table.get_channel_index("Longitude");
    if (latitude_index < 0 || longitude_index < 0)
        throw ValueError(format("No latitude or longitude column in {}", input_file_path));

    if (cancel.is_cancelled()) return std::nullopt;
    // Lines left after "[data]"; a negative line_count is taken as none. The table then goes back
    // with its channels and no rows.
    const int64_t lines = in.line_count() >= 0 ? in.line_count() - in.line_number() : 0;
    if (lines <= 0) {
        if (!finalize_output_channels(table, cancel)) return std::nullopt;
        return table;
    }

    const size_t channel_count = table.channels.size();
    const size_t header_columns = columns.size();
    // A complete line takes at least two bytes a column.
    detail::RowBlock out(table, lines, in.size() - in.position(), 2 * int64_t(header_columns));

    const ProgressSteps progress(progress_callback, lines);
    // One buffer serves all lines. A complete line overwrites every stored column and row[0] is
    // set further down, so no value from an earlier or short line reaches the table.
    std::vector<double> row(channel_count, 0.0);
    int64_t short_rows = 0, long_rows = 0, bad_clock_rows = 0, back_in_time_rows = 0;
    bool first = true;
    int64_t reference = 0, previous = 0, day_offset = 0;
    int64_t step = 0;
    // step also advances on continue, so it ends as the number of data lines read, those passed
    // over included, and serves as the total in the note and the warning.
    for (;; ++step) {
        if (cancel.is_cancelled()) return std::nullopt;
        if (!in.next_line(line)) break;
        line = trim(line);
        // The first blank line ends the data; whatever follows it is not read.
        if (line.empty()) break;
        progress.at(step);

        const char* p = line.data();
        const char* const end = p + line.size();
        size_t k = 0;
        for (; k < header_columns; ++k) {
            double v;
            const char* field_end = detail::scan_plain_decimal<' ', false>(p, end, v);
            // When the quick scan gives up, the field is measured up to the next blank and
            // parse_number decides whether it is a number at all.
            if (!field_end) {
                const char* blank = static_cast<const char*>(std::memchr(p, ' ', static_cast<size_t>(end - p)));
                field_end = blank ? blank : end;
                const std::string_view field(p, static_cast<size_t>(field_end - p));
                if (!parse_number(field, v))
                    throw ValueError(format("Value '{}' is not a number in {}", field_text(in, field), in.where()));
            }
            if (channel_of_column[k] >= 0) row[static_cast<size_t>(channel_of_column[k])] = v;
            // The line ends with this field, so k becomes the number of fields read: with 3
            // columns, "1 2" leaves k at 2 and is short, "1 2 3" leaves it at 3.
            if (field_end == end) {
                ++k;
                break;
            }
            p = field_end + 1;
            // More text follows the last header column. This is reached once per line at most, so
            // lines are counted, not extra fields.
            if (k + 1 == header_columns) ++long_rows;
        }
        if (k < header_columns) {
            ++short_rows;
            continue;
        }

        const double clock_value = row[static_cast<size_t>(time_index)];
        // The negated range also catches NaN, for which both comparisons are false.
        if (!(clock_value >= 0 && clock_value < MAX_CLOCK)) {
            ++bad_clock_rows;
            continue;
        }
        int64_t clock = vbox_clock_to_ms(clock_value);
        // The first row with a valid clock sets the zero of Interval; rows dropped before it leave
        // first untouched.
        if (first) {
            reference = clock;
            first = false;
        } else {
            clock += day_offset;
            // With previous at 86399900 and a new clock of 100 the drop is 86399800, over the
            // threshold, so the clock becomes 86400100, 200 ms after previous. day_offset then
            // applies to all later rows.
            if (previous - clock > CLOCK_ROLLOVER_THRESHOLD_MS) {  // past midnight
                day_offset += MS_PER_DAY;
                clock += MS_PER_DAY;
            }
            if (clock <= previous) {
                // previous keeps its value, so the next rows are still compared with the last row
                // kept.
                ++back_in_time_rows;
                continue;
            }
        }
        previous = clock;
        // 3119.1 minutes become 51.985 degrees; a longitude of 58.8 minutes west becomes -0.98.
        row[static_cast<size_t>(latitude_index)] /= 60;
        row[static_cast<size_t>(longitude_index)] = -(row[static_cast<size_t>(longitude_index)] / 60);
        row[0] = static_cast<double>(clock - reference);
        out.widen(row.data());
        std::copy(row.begin(), row.end(), out.append());
    }
    out.finish();

    const int64_t passed_over = short_rows + bad_clock_rows + back_in_time_rows;
    // Needs at least one short line. If the clocks alone ruled out the lines, the read goes on
    // with no rows and a note.
    if (table.data.empty() && short_rows > 0)
        throw ValueError(format("Every data line of {} has fewer fields than the {} columns of its header",
                                input_file_path, header_columns));
    if (passed_over > 0) {
        // Only reasons that occurred are listed, as in "4 of the log's 1000 data lines were left
        // out (3 cut short, 1 repeating or going back in time)."
        std::vector<std::string> why;
        if (short_rows > 0) why.push_back(format("{} cut short", short_rows));
        if (bad_clock_rows > 0) why.push_back(format("{} without a valid time", bad_clock_rows));
        if (back_in_time_rows > 0) why.push_back(format("{} repeating or going back in time", back_in_time_rows));
        std::string reasons;
        for (size_t i = 0; i < why.size(); ++i) reasons += (i ? ", " : "") + why[i];
        table.read_notes.push_back(format("{} of the log's {} data {} left out ({}).", passed_over, step,
                                          passed_over == 1 ? "line was" : "lines were", reasons));
    }
    if (passed_over > 0)
        log_warning("VBoxTelemetryConverter: passed over {} of {} data lines of {}: {} shorter than the header, "
                    "{} without a valid time, {} repeating or going back in time",
                    passed_over, step, input_file_path, short_rows, bad_clock_rows, back_in_time_rows);
    if (long_rows > 0)
        log_warning("VBoxTelemetryConverter: {} data lines of {} have more fields than the {} columns of its header; "
                    "the extra fields are ignored",
                    long_rows, input_file_path, header_columns);

    ensure_utc_channel(table, utc0_ms);
    progress.done();
    if (!finalize_output_channels(table, cancel)) return std::nullopt;
    return table;
}

}  // namespace velmor
