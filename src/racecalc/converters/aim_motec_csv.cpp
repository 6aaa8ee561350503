/*
 * Converts a fixed-rate CSV log into a telemetry table in one forward pass over the file. Header
 * lines become metadata, the names and units rows become channels, and each data line becomes one
 * row of doubles behind a computed Interval column. The steps depend on their order, since each
 * one starts at the line where the previous one stopped. The dialect decides the header layout,
 * the alias table and which lines are skipped; the sample loop is the same for both. Malformed
 * input throws a ValueError, while cancellation returns nullopt.
 */
#include "racecalc/converters/aim_motec_csv.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/errors.h"
#include "core/text.h"
#include "racecalc/converters/aim_converter.h"
#include "racecalc/converters/aim_motec_vbox_numbers.h"
#include "racecalc/converters/row_block.h"
#include "racecalc/converters/motec_converter.h"

namespace velmor::detail {

namespace {

bool is_blank_char(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The field without its double quotes and line feeds.
std::string_view unquoted(std::string_view field, std::string& scratch) {
    // Most fields need no change and are returned as they are, without a copy. Otherwise the
    // result points into scratch and holds only until scratch is next used.
    if (field.find('"') == std::string_view::npos && field.find('\n') == std::string_view::npos) return field;
    scratch.clear();
    for (char c : field)
        if (c != '"' && c != '\n') scratch.push_back(c);
    return scratch;
}

// A line of blank fields only: "", "   ", ",,,," or "","".
bool is_blank_record(std::string_view line) {
    for (char c : line)
        if (c != ',' && c != '"' && !is_blank_char(c)) return false;
    return true;
}

// The line's fields as text (decoded from the file's encoding), without double quotes.
std::vector<std::string> text_fields(const TextFileReader& in, std::string_view line) {
    std::vector<std::string_view> raw;
    split_fields(line, ',', raw);
    std::vector<std::string> out;
    out.reserve(raw.size());
    std::string scratch;
    // Decoding makes an owned string at once, so the next field can reuse scratch.
    for (std::string_view f : raw) out.push_back(in.decode(unquoted(f, scratch)));
    return out;
}

// Drops blank fields from the end, keeping at least `keep` fields.
void drop_trailing_blanks(std::vector<std::string>& fields, size_t keep) {
    while (fields.size() > keep && trim(fields.back()).empty()) fields.pop_back();
}

std::string join(const std::vector<std::string>& fields, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) out.append(separator);
        out.append(fields[i]);
    }
    return out;
}


// The next line, or a ValueError naming what the file ended before.
std::string_view require_line(TextFileReader& in, const char* what) {
    std::string_view line;
    if (!in.next_line(line)) throw ValueError(format("End of file before {} in {}", what, in.path()));
    return line;
}

// Reads the header block into metadata; false when cancelled.
bool read_header_block(FixedRateCsvDialect dialect, TextFileReader& in, const CancellationToken& cancel,
                       Json& metadata) {
    std::string_view line;
    for (;;) {
        // Checked once per line, so a long header can be abandoned too.
        if (cancel.is_cancelled()) return false;
        if (!in.next_line(line))
            throw ValueError(format("End of file before the empty line that ends the header in {}", in.path()));
        if (is_blank_record(line)) return true;
        std::vector<std::string> fields = text_fields(in, line);
        // Keeping two fields lets a padded line such as "Comment,,,," shrink to a key with an
        // empty value. A bare "Comment" has only one field and is rejected below.
        drop_trailing_blanks(fields, 2);
        if (fields.size() < 2) throw ValueError(format("Header line without a value in {}", in.where()));
        if (dialect == FixedRateCsvDialect::Aim) {
            const std::string key = trimmed(fields[0]);
            // Commas inside quotes split as well, so Date,"Saturday, June 1, 2019" arrives as four
            // fields and is stored under "Date" as the text "Date,Saturday, June 1, 2019".
            if (fields.size() > 2)
                metadata[key] = join(fields, ",");
            else
                metadata[key] = to_lowest_info_type(trim(fields[1]));
        } else {
            // key, value, unit, blank: one pair every four fields.
            for (size_t k = 0; k < fields.size(); k += 4) {
                // In "Sample Rate,20,Hz,,Duration,90,s" the keys are at fields 0 and 4. A group
                // with a blank key is skipped, and a key in the last field gets an empty value.
                // When a key repeats, the later value wins.
                const std::string key = trimmed(fields[k]);
                if (key.empty()) continue;
                const std::string_view value = k + 1 < fields.size() ? trim(fields[k + 1]) : std::string_view();
                metadata[key] = to_lowest_info_type(value);
            }
        }
    }
}

// Returns a finite rate above zero or throws, so the caller can divide by it without another
// check.
double sample_rate_of(const Json& metadata, const QString& path) {
    const auto it = metadata.find("Sample Rate");
    if (it == metadata.end()) throw ValueError(format("Sample Rate not present in input file {}", path));
    // The header reader turns values into numbers where it can, so a value that is still not a
    // number here was unreadable text or some other type.
    if (!it->is_number()) {
        const std::string text = it->is_string() ? it->get<std::string>() : it->dump();
        throw ValueError(format("Sample Rate '{}' is not a number in input file {}", text, path));
    }
    const double rate = it->get<double>();
    if (rate == 0) throw ValueError(format("Sample Rate is 0 for input file {}", path));
    // Written as !(rate > 0) rather than rate <= 0 so that NaN, which fails every comparison, is
    // rejected too.
    if (!(rate > 0) || !std::isfinite(rate)) {
        const std::string text = it->is_number_float() ? number_text(rate) : it->dump();
        throw ValueError(format("Sample Rate {} is not valid for input file {}", text, path));
    }
    return rate;
}

}  // namespace

std::optional<IntermediateTelemetryObject> read_fixed_rate_csv_log(FixedRateCsvDialect dialect,
                                                                   const QString& input_file_path,
                                                                   const ConvertProgressCallback& progress_callback,
                                                                   std::optional<int64_t> utc0_ms,
                                                                   const CancellationToken& cancel) {
    using Base = BaseTelemetryConverter;
    const bool aim = dialect == FixedRateCsvDialect::Aim;
    if (!QFileInfo::exists(input_file_path)) throw ValueError(format("Invalid input file {}", input_file_path));
    TextFileReader in = open_text_file(input_file_path);

    Json metadata = Json::object();
    // False means cancelled and nothing else; a malformed header has already thrown.
    if (!read_header_block(dialect, in, cancel, metadata)) return std::nullopt;

    IntermediateTelemetryObject table(std::move(metadata));
    table.cannonical_channels =
        aim ? AimTelemetryConverter::cannonical_lut() : MotecTelemetryConverter::cannonical_lut();
    // Read through the table because the local metadata object was moved into it above.
    const double rate = sample_rate_of(table.metadata, input_file_path);

    // Has to be the first channel: the sample loop writes the time to row[0] and the file's fields
    // from row[1] on.
    Base::Channel interval("Interval", "ms", 0);
    interval.whole_numbers = true;
    table.channels.push_back(std::move(interval));
    // At 20 samples a second this is 50 ms, so row 3 gets Interval 150.
    const double ms_per_row = (1.0 / rate) * 1000.0;

    // Names, units and the lines around them.
    if (!aim) require_line(in, "the channel names");
    std::vector<std::string> names = text_fields(in, require_line(in, "the channel names"));
    for (std::string& n : names) n = trimmed(n);
    // For MoTeC only blanks at the end are dropped, so a blank name between two others keeps its
    // place and the later columns stay aligned with their values.
    if (aim)
        std::erase_if(names, [](const std::string& n) { return n.empty(); });
    else
        drop_trailing_blanks(names, 0);

    std::vector<std::string> units = text_fields(in, require_line(in, "the units row"));
    for (std::string& u : units) u = trimmed(u);
    if (aim) {
        // Comparing the first field is enough to detect the repeated row.
        if (!units.empty() && !names.empty() && units.front() == names.front()) {
            // The names once more: the units are on the next line.
            units = text_fields(in, require_line(in, "the units row"));
            for (std::string& u : units) u = trimmed(u);
        }
        std::string_view line;
        if (!in.next_line(line)) throw ValueError(format("End of file after the units row in {}", in.path()));
        // The result is not checked: if the file ends here, there are simply no samples to read.
        if (!line.empty() && line.front() == '"') in.next_line(line);
    } else {
        std::string_view line;
        // Two lines are skipped, and running out of file at either one is accepted.
        if (in.next_line(line)) in.next_line(line);
    }

    for (size_t i = 0; i < names.size(); ++i)
        table.channels.emplace_back(names[i], i < units.size() ? units[i] : std::string());
    Base::channel_match(table);

    if (cancel.is_cancelled()) return std::nullopt;
    // An upper bound on the rows, because a blank line can end the data early. With 1000 lines in
    // the file and 14 already read it is 986. A negative line count is treated as no data lines.
    const int64_t lines = in.line_count() >= 0 ? in.line_count() - in.line_number() : 0;
    // A log without samples is still a valid result, with its metadata and channels but no rows.
    if (lines <= 0) {
        if (!Base::finalize_output_channels(table, cancel)) return std::nullopt;
        return table;
    }
    // Checked before any row is stored. The last Interval stays below lines * ms_per_row, so this
    // one test covers every row.
    if (double(lines) * ms_per_row >= Base::MAX_INTERVAL_MS)
        throw ValueError(format("Sample Rate {} is too small for input file {}", rate, input_file_path));

    // Includes Interval, which has no field in the file, so a full data line holds columns - 1
    // fields.
    const size_t columns = table.channels.size();
    // A line holding a value for every channel takes at least two bytes a channel, which bounds
    // the rows a small file with very many names can reserve.
    RowBlock out(table, lines, in.size() - in.position(), 2 * int64_t(columns - 1));

    const ProgressSteps progress(progress_callback, lines);
    std::string scratch;
    std::string_view line;
    bool last_row_cut = false;
    for (int64_t step = 0;; ++step) {
        if (cancel.is_cancelled()) return std::nullopt;
        // Either the end of the file or a line of blank fields ends the samples; whatever follows
        // a blank line is not read.
        if (!in.next_line(line) || is_blank_record(line)) break;
        progress.at(step);
        // Only the file's last line can lack its break; one whose quotes do not pair up was cut
        // inside a quoted field.
        if (!in.line_had_break()) last_row_cut = std::count(line.begin(), line.end(), '"') % 2 == 1;

        double* const row = out.append();
        // Computed from the row number instead of by adding up steps, so rounding errors do not
        // accumulate. At 60 samples a second the first rows get 0, 16 and 33.
        row[0] = std::floor(double(step) * ms_per_row);
        const char* p = line.data();
        const char* const end = p + line.size();
        size_t column = 1;
        // One field per pass. In "12.5,,7" the first and last fields take the fast scan; the empty
        // one has no digits, so it goes the general way and becomes 0.0. A comma at the end of the
        // line gives one more, empty field.
        for (;;) {
            double v;
            // Past the last channel the scan is skipped, which sends surplus fields to the blank
            // check below.
            const char* field_end = column < columns ? scan_plain_decimal<',', true>(p, end, v) : nullptr;
            if (field_end) {
                row[column] = v;
            } else {
                // The fast scan leaves p unchanged when it gives up, so the general way starts
                // again at the beginning of the field.
                const char* comma = static_cast<const char*>(std::memchr(p, ',', static_cast<size_t>(end - p)));
                field_end = comma ? comma : end;
                const std::string_view field =
                    unquoted(std::string_view(p, static_cast<size_t>(field_end - p)), scratch);
                if (column < columns) {
                    // A field that is not a number reads as 0.0 and does not stop the conversion.
                    if (!parse_number(field, v)) v = 0.0;
                    row[column] = v;
                } else if (!trim(field).empty()) {
                    throw ValueError(
                        format("Data line has more fields than the {} channels in {}", columns - 1, in.where()));
                }
            }
            ++column;
            if (field_end == end) break;
            p = field_end + 1;
        }
        // A short line's missing values stay 0.0 and count like read ones.
        out.widen(row);
    }
    out.finish();
    // The cut row is kept in the table; the note only tells the reader of the result about it.
    if (last_row_cut) table.read_notes.emplace_back(LAST_ROW_CUT_NOTE);
    Base::ensure_utc_channel(table, utc0_ms);
    progress.done();
    // Cancelling this late still returns nullopt, so the caller never receives a half-finished
    // table.
    if (!Base::finalize_output_channels(table, cancel)) return std::nullopt;
    return table;
}

}  // namespace velmor::detail

namespace velmor {

std::optional<IntermediateTelemetryObject> FixedRateCsvConverter::convert(const QString& input_file_path,
                                                                          const ConvertProgressCallback& progress_callback,
                                                                          std::optional<int64_t> utc0_ms,
                                                                          const CancellationToken& cancel) const {
    // The dialect chosen by the derived converter's constructor is the only state used here.
    return detail::read_fixed_rate_csv_log(dialect_, input_file_path, progress_callback, utc0_ms, cancel);
}

}  // namespace velmor
