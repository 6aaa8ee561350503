// The own CSV log: resampling, the writer and the reader.
#include "racecalc/converters/vexacord_csv_converter.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/text.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace velmor {

namespace {

// A resampled clock value: the whole number when within 1e-9 of one, else rounded to 6 decimals.
double clock_value(double v) {
    // Adding a period such as 33.333... ms again and again gathers rounding error. A sum a hair
    // off 100 comes back as 100, while 33.3333333333 becomes 33.333333.
    const double whole = std::round(v);
    if (std::abs(v - whole) <= 1e-9) return whole;
    return std::round(v * 1e6) / 1e6;
}

void append_integer(std::string& out, int64_t v) {
    // An int64_t takes at most 20 characters with its sign, so to_chars cannot run out of room and
    // its error code is not looked at.
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

// Largest magnitude at which every whole double is exactly an int64 text.
constexpr double WHOLE_LIMIT = 9007199254740992.0;  // 2^53

// A cell's text at out: a whole value of a whole-numbers channel without a point, else the
// shortest round-trip form. Returns the end.
inline char* write_cell(char* out, double v, bool whole_numbers) {
    // NaN and infinities fail the magnitude test and go to write_number_text, as do fractions in a
    // whole-numbers channel.
    if (whole_numbers && std::abs(v) < WHOLE_LIMIT && v == std::trunc(v)) {
        uint64_t m = static_cast<uint64_t>(v < 0 ? -v : v);
        if (v < 0) *out++ = '-';
        char digits[24];
        char* d = digits + sizeof digits;
        // Digits come out last first, so they fill the buffer from its end and are then copied
        // forward. The do-while gives zero its one digit.
        do {
            *--d = static_cast<char>('0' + m % 10);
            m /= 10;
        } while (m);
        while (d < digits + sizeof digits) *out++ = *d++;
        return out;
    }
    return write_number_text(out, v);
}

// The output file, written through a buffer of about 1 MiB that callers fill in place.
class OutputFile {
public:
    // Opening empties an existing file at once, so checks that may refuse an export belong before
    // this object is made. Qt's own buffering is off because buffer_ does that work.
    explicit OutputFile(const QString& path) : file_(path) {
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            throw IOError(format("Cannot write {}: {}", path, file_.errorString()));
        buffer_.resize(CAPACITY);
    }
    // Room for at least n more characters; returns where to write them.
    char* reserve(size_t n) {
        // The pointer handed out holds until the next reserve or write, which may flush or resize
        // the buffer. Nothing counts as written until commit is called.
        if (used_ + n > buffer_.size()) {
            flush();
            // After the flush used_ is 0, so room for n characters alone is enough.
            if (n > buffer_.size()) buffer_.resize(n);
        }
        return buffer_.data() + used_;
    }
    // end must come from the latest reserve and lie within the room it gave, since it is turned
    // into an offset from the buffer's start.
    void commit(const char* end) { used_ = static_cast<size_t>(end - buffer_.data()); }
    void write(std::string_view text) {
        char* p = reserve(text.size());
        std::memcpy(p, text.data(), text.size());
        commit(p + text.size());
    }
    void flush() {
        if (used_ == 0) return;
        // A partial write counts as a failure too. used_ is cleared after a full write only.
        if (file_.write(buffer_.data(), static_cast<qint64>(used_)) != static_cast<qint64>(used_))
            throw IOError(format("Cannot write {}: {}", file_.fileName(), file_.errorString()));
        used_ = 0;
    }
    // Must be called at the end: the class has no destructor that flushes, so text still in
    // buffer_ would be lost. The error state is read after closing to catch a failure that shows
    // up then.
    void close() {
        flush();
        file_.close();
        if (file_.error() != QFileDevice::NoError)
            throw IOError(format("Cannot write {}: {}", file_.fileName(), file_.errorString()));
    }

private:
    static constexpr size_t CAPACITY = 1 << 20;
    QFile file_;
    std::string buffer_;
    size_t used_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Resampling

BaseTelemetryConverter::IntermediateTelemetryObject& BaseTelemetryConverter::downsample(
    IntermediateTelemetryObject& table, std::optional<int> target_sample_rate_hz) {
    // Resamples in place onto an even time grid by picking the nearest existing row for each grid
    // time, with no interpolation. A target above the log's own rate repeats rows. Without a
    // target the table stays as it is.
    if (!target_sample_rate_hz) return table;
    const int target = *target_sample_rate_hz;
    if (target <= 0) throw ValueError("target_sample_rate_hz must be greater than 0");
    const int iv = table.get_channel_index("Interval");
    if (iv < 0) throw RuntimeError("Interval channel missing; cannot downsample data");
    TelemetryData& data = table.data;
    const size_t rows = data.rows();
    // One row spans no time, and data whose columns do not match the channels cannot be indexed by
    // them; both are left unchanged.
    if (rows < 2 || data.columns() != table.channels.size()) return table;
    const size_t ic = static_cast<size_t>(iv);
    const double first = data.at(0, ic);
    const double last = data.at(rows - 1, ic);
    // Also true when either end is NaN, which would give the loop below no usable range.
    if (!(last > first)) return table;
    const int ut = table.get_channel_index("Utc");
    const double first_utc = ut >= 0 ? data.at(0, static_cast<size_t>(ut)) : 0.0;

    // Milliseconds between output rows: 20 Hz gives 50.
    const double period = 1000.0 / target;
    TelemetryData out(data.columns());
    // One extra row for the starting point and one spare for rounding: 0 to 1000 ms at 20 Hz
    // reserves 22 and fills 21.
    out.reserve_rows(static_cast<size_t>((last - first) / period) + 2);
    // Last row at or before t, given a rising Interval. It moves forward only, so the whole
    // resampling is one pass over the rows.
    size_t cursor = 0;
    // The small slack keeps the final grid point when the summed t lands just above last.
    for (double t = first; t <= last + 1e-9; t += period) {
        while (cursor + 1 < rows && data.at(cursor + 1, ic) <= t) ++cursor;
        // Takes the next row if it is strictly closer; a tie keeps the earlier one. With rows at
        // 40 and 80, t = 60 picks 40 and t = 70 picks 80.
        size_t chosen = cursor;
        if (cursor + 1 < rows && std::abs(data.at(cursor + 1, ic) - t) < std::abs(data.at(cursor, ic) - t))
            chosen = cursor + 1;
        out.append_row(data.row(chosen));
        auto row = out.row(out.rows() - 1);
        // The copied row carries its own sample time, which is replaced by the grid time so that
        // the output is evenly spaced.
        row[ic] = clock_value(t);
        // Utc is rebuilt from the first row's value plus the same elapsed time, so it keeps step
        // with Interval.
        if (ut >= 0) row[static_cast<size_t>(ut)] = clock_value(first_utc + (t - first));
    }
    data = std::move(out);
    for (Channel& ch : table.channels) ch.convf = target;
    // At 30 Hz many grid times are fractions; write_cell tests each value, so those still get
    // their decimals despite this flag.
    table.channels[ic].whole_numbers = true;
    if (ut >= 0) table.channels[static_cast<size_t>(ut)].whole_numbers = true;
    return table;
}

// ---------------------------------------------------------------------------------------------
// Writer

void BaseTelemetryConverter::haphazard_QVN_export(IntermediateTelemetryObject& table, const QString& output_filename,
                                                  const ConvertProgressCallback& progress_callback,
                                                  std::optional<int> target_sample_rate_hz) {
    // These calls and the trimming below change the caller's table, and it stays changed after the
    // export. Resampling comes first so that finalize_output_channels works on the rows that will
    // be written.
    downsample(table, target_sample_rate_hz);
    finalize_output_channels(table);
    for (size_t i = 0; i < table.channels.size(); ++i) {
        Channel& ch = table.channels[i];
        ch.name = std::string(trim(ch.name));
        // Applies to unselected channels as well.
        if (ch.name.empty()) throw ValueError(format("Channel at index {} must have a non-empty name for export", i));
    }
    // Maps output columns to table columns; the header and the rows both follow it, which keeps
    // them aligned.
    std::vector<size_t> selected;
    for (size_t i = 0; i < table.channels.size(); ++i)
        if (table.channels[i].selected) selected.push_back(i);
    if (selected.empty()) throw ValueError("At least one channel must be selected for export");
    // Checked before the file is touched, so a refused export leaves nothing behind.
    for (size_t i : selected) {
        const Channel& ch = table.channels[i];
        // The header writes both ends as int64_t, whose largest value is about 9.223e18, so the
        // limit keeps the casts below in range.
        if (!std::isfinite(ch.min) || !std::isfinite(ch.max) || std::abs(ch.min) >= 9.2e18 || std::abs(ch.max) >= 9.2e18)
            throw ValueError(format("Channel '{}' has no finite range (min {}, max {}) and cannot be exported", ch.name,
                                    ch.min, ch.max));
    }
    const TelemetryData& data = table.data;
    // When the data does not match the channel list, the file gets its header line and no rows.
    const size_t rows = data.columns() == table.channels.size() ? data.rows() : 0;

    OutputFile file(output_filename);
    // One cell per channel, fields split by '|' in the order the reader expects: a range of 0.4 to
    // 212.6 at rate 20 and precision 2 gives "Speed|kmh|0|213|20|2".
    std::string header;
    for (size_t k = 0; k < selected.size(); ++k) {
        const Channel& ch = table.channels[selected[k]];
        if (k) header += ',';
        header += ch.name;
        header += '|';
        header += ch.unit;
        header += '|';
        // Rounded outward, floor here and ceil for the maximum, so the whole-number range still
        // encloses the values.
        append_integer(header, static_cast<int64_t>(std::floor(ch.min)));
        header += '|';
        append_integer(header, static_cast<int64_t>(std::ceil(ch.max)));
        header += '|';
        append_integer(header, ch.convf);
        header += '|';
        append_integer(header, ch.precision);
    }
    header += '\n';
    file.write(header);

    // The clock channels are milliseconds: whole values are always written as integers.
    std::vector<char> whole(selected.size());
    for (size_t k = 0; k < selected.size(); ++k) {
        const Channel& ch = table.channels[selected[k]];
        whole[k] = ch.whole_numbers || ch.name == "Interval" || ch.name == "Utc";
    }
    // About a hundred progress calls for a long table. The lower bound of 1 keeps r % step from
    // dividing by zero when there are fewer than 100 rows.
    const size_t step = std::max<size_t>(1, rows / 100);
    const size_t ncols = selected.size();
    // Longest number plus a separator for each column, and one spare. Reserving this per row lets
    // the inner loop write without checking for space.
    const size_t row_room = ncols * (MAX_NUMBER_TEXT + 1) + 1;
    for (size_t r = 0; r < rows; ++r) {
        if (progress_callback && r % step == 0) progress_callback(double(r) / double(rows));
        const double* row = data.row(r).data();
        char* out = file.reserve(row_room);
        for (size_t k = 0; k < ncols; ++k) {
            out = write_cell(out, row[selected[k]], whole[k]);
            *out++ = ',';
        }
        // The last cell's comma becomes the line break. This relies on at least one column, which
        // the check on selected ensures.
        out[-1] = '\n';
        file.commit(out);
    }
    file.close();
    // Sent after close, so completion is reported only once the file has been written without
    // error.
    if (progress_callback) progress_callback(1.0);
}

// ---------------------------------------------------------------------------------------------
// Reader

namespace {

// Written as an integer (an optional sign and digits): how the writer writes a whole-numbers
// channel's whole values.
inline bool integer_literal(std::string_view text) {
    // Looks at the characters alone, so it relies on parse_number having accepted the text first.
    // "12" and "+5" pass; "5.0" and "1e3" do not.
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == ' ')) return false;
    return true;
}

}  // namespace

// Reads the log in one pass: the first record that is neither empty nor a '#' comment defines the
// channels, and each later one adds a row. Cells without a usable number repeat their column's
// last value. Interval is required, as Utc is worked out from it at the end.
std::optional<BaseTelemetryConverter::IntermediateTelemetryObject> VexacordCsvConverter::convert(
    const QString& input_file_path, const ConvertProgressCallback& progress_callback, std::optional<int64_t> utc0_ms,
    const CancellationToken& cancel) const {
    const QFileInfo info(input_file_path);
    if (input_file_path.isEmpty() || !info.exists() || !info.isFile())
        throw ValueError(format("Invalid input file {}", input_file_path));

    TextFileReader in = open_text_file(input_file_path);
    const int64_t lines = std::max<int64_t>(in.line_count(), 0);
    const ProgressSteps progress(progress_callback, lines);
    CsvRecordReader csv(in, ',');

    IntermediateTelemetryObject table;
    std::vector<std::string_view> fields;
    // Last number read in each column, 0 until the first one. It is the row that gets appended, so
    // gaps fill forward.
    std::vector<double> held;
    std::vector<char> integer_column;  // every cell of the column was an integer literal
    std::vector<char> column_seen;
    bool have_header = false;
    size_t n = 0;
    TelemetryData& data = table.data;

    while (csv.next(fields)) {
        const int64_t r = csv.record_index();
        // The token is looked at once every 1024 records, which is why it is checked again after
        // the loop.
        if ((r & 1023) == 0 && cancel.is_cancelled()) return std::nullopt;
        progress.at(r);
        if (fields.empty() || (!fields[0].empty() && fields[0][0] == '#')) continue;

        if (!have_header) {
            for (std::string_view cell : fields) {
                // A cell reads name|unit|min|max|rate, with an optional precision as sixth field;
                // further fields are ignored.
                const std::vector<std::string> parts = split_csv_text(cell, '|');
                // Throws on every call, so the lines after a failed check can rely on the field
                // being there and parsed.
                auto fail = [&](const std::string& cause) -> void {
                    throw ValueError(format("Error parsing metadata row in {} line {}: {}", input_file_path,
                                            csv.line_number(), cause));
                };
                if (parts.size() < 5) fail(format("header cell '{}' has fewer than 5 fields", in.decode(cell)));
                double min = 0, max = 0;
                // A cell of five fields keeps the default precision.
                int64_t rate = 0, precision = DEFAULT_PRECISION;
                if (!parse_number(parts[2], min)) fail(format("min '{}' is not a number", in.decode(parts[2])));
                if (!parse_number(parts[3], max)) fail(format("max '{}' is not a number", in.decode(parts[3])));
                if (!parse_integer(parts[4], rate)) fail(format("sample rate '{}' is not an integer", in.decode(parts[4])));
                if (parts.size() > 5 && !parse_integer(parts[5], precision))
                    fail(format("precision '{}' is not an integer", in.decode(parts[5])));
                // Tested while still 64 bits wide, because the casts to int below would otherwise
                // change the value.
                if (rate < INT32_MIN || rate > INT32_MAX || precision < INT32_MIN || precision > INT32_MAX)
                    fail("sample rate or precision out of range");
                table.channels.emplace_back(in.decode(parts[0]), in.decode(parts[1]), min, max, static_cast<int>(rate),
                                            static_cast<int>(precision));
            }
            have_header = true;
            n = table.channels.size();
            // The per-column state can be sized only now that the header has given the number of
            // channels.
            held.assign(n, 0.0);
            integer_column.assign(n, 1);
            column_seen.assign(n, 0);
            data.reset(n);
            // One row per remaining line, and room for the generated Utc column when the file
            // has none directly after Interval.
            const int iv = table.get_channel_index("Interval");
            const bool utc_in_place = iv >= 0 && table.get_channel_index("Utc") == iv + 1;
            data.reserve_rows(static_cast<size_t>(std::max<int64_t>(lines - csv.line_number(), 0)), utc_in_place ? 0 : 1);
            continue;
        }

        // Cells beyond the header's columns are dropped; columns a short record does not reach
        // keep their held values.
        const size_t count = std::min(fields.size(), n);
        for (size_t c = 0; c < count; ++c) {
            const std::string_view f = fields[c];
            // Cells "5", "", "7" give 5, 5, 7. An empty cell does not count against the column
            // being whole numbers.
            if (f.empty()) continue;
            double v;
            if (parse_number(f, v)) {
                held[c] = v;
                column_seen[c] = 1;
                // One cell such as "5.0" clears the flag for the rest of the file, so the column
                // is later written in its general number form.
                if (integer_column[c] && !integer_literal(f)) integer_column[c] = 0;
            } else {
                // The bad cell is logged and the row still goes in, with the column's previous
                // value.
                log_warning("VexacordCsvConverter: Could not parse value {} for channel {} on line {}", in.decode(f),
                            table.channels[c].name, r + 1);
            }
        }
        if (n) data.append_row(held);
    }
    if (cancel.is_cancelled()) return std::nullopt;
    if (csv.record_cut()) table.read_notes.emplace_back(LAST_ROW_CUT_NOTE);

    // integer_column starts at 1, so column_seen is needed to keep a column without a single
    // number from passing as whole numbers.
    for (size_t c = 0; c < n; ++c) table.channels[c].whole_numbers = column_seen[c] && integer_column[c];
    if (const int iv = table.get_channel_index("Interval"); iv >= 0) {
        // The range that the header gave for Interval is not kept.
        table.channels[static_cast<size_t>(iv)].min = 0;
        table.channels[static_cast<size_t>(iv)].max = 0;
    } else {
        // A file without a header record has no channels and ends here too.
        throw RuntimeError(format("Interval channel missing; cannot generate Utc channel: {}", input_file_path));
    }
    // Only ValueError is rewritten; other exceptions pass through unchanged.
    try {
        ensure_utc_channel(table, utc0_ms);
    } catch (const ValueError& e) {
        // An Interval cell that is no clock value: the error names the file too.
        throw ValueError(format("{} in {}", e.what(), input_file_path));
    }
    progress.done();
    if (!finalize_output_channels(table, cancel)) return std::nullopt;
    return table;
}

}  // namespace velmor
