/*
 * Prepares the channel table a log reader has filled for output: it gives source columns their
 * canonical names, applies requested changes, makes names and units fit the output limits and
 * builds the "Utc" clock column. A reader fills the table, calls channel_match so that an
 * "Interval" channel exists, then ensure_utc_channel, which needs that channel, and finally
 * finalize_output_channels. Changes are made in place, and the channel list and the data columns
 * must move together. The start of the clock comes from the caller, the file's own Utc values, its
 * header dates or the current time, in that order. Cancellation is the only state shared between
 * threads and rests on two atomics.
 */
#include "racecalc/converters/base_converter.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/text.h"

#include <QDateTime>
#include <QString>
#include <algorithm>
#include <cmath>
#include <regex>

namespace velmor {

namespace {

// Counts cancel requests and is never lowered. A token keeps the count it saw when it was taken,
// so a request cancels the tokens taken before it and leaves later ones alone.
std::atomic<uint64_t> g_cancel_generation{0};
// Separate from the generation: this is the one-shot answer for is_cancellation_flag_set, and
// tokens do not look at it.
std::atomic<bool> g_cancel_flag{false};

// Own ASCII tests instead of std::isalnum and the like, which depend on the locale and are
// undefined for the negative char values that UTF-8 bytes can have.
bool is_ascii_alnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string us(const QString& s) { return s.toStdString(); }

// The first n code points of a UTF-8 text.
std::string cut_code_points(const std::string& s, size_t n) {
    size_t count = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a code point, so only other bytes are counted. The
        // cut falls just before the start of code point n + 1, which keeps a multi-byte character
        // whole.
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (count == n) return s.substr(0, i);
            ++count;
        }
    }
    return s;
}


// Integer part of a clock value; ValueError for a value that has none or one beyond the range
// an Interval may take.
int64_t whole_ms(double v, const char* what, size_t row) {
    // Must come before the cast below: converting NaN or an infinity to an integer is undefined
    // behaviour.
    if (!std::isfinite(v)) throw ValueError(format("{} value {} on row {} is not a number", what, v, row));
    if (std::abs(v) > BaseTelemetryConverter::MAX_INTERVAL_MS)
        throw ValueError(format("{} value {} on row {} is out of range", what, v, row));
    // Rounds towards zero, so 12.9 gives 12 and -1.7 gives -1.
    return static_cast<int64_t>(std::trunc(v));
}

// A value of a file's Utc column that can be the recording's start: whole milliseconds from 1
// to MAX_START_UTC_MS (the integer part counts, as for every clock value).
std::optional<int64_t> valid_start_ms(double v) {
    // The upper bound is one past the maximum because the fraction is dropped afterwards:
    // 253402300799999.5 still counts as the last valid millisecond. Writing the test as a negated
    // "in range" is what makes NaN fail it.
    if (!(v >= 1 && v < double(BaseTelemetryConverter::MAX_START_UTC_MS) + 1)) return std::nullopt;  // NaN too
    return static_cast<int64_t>(std::trunc(v));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Cancellation

CancellationToken CancellationToken::current() {
    return CancellationToken(g_cancel_generation.load(std::memory_order_acquire));
}

bool CancellationToken::is_cancelled() const {
    // UINT64_MAX marks the token from never(). For other tokens any difference from the current
    // count means a cancel request came after the token was taken.
    return generation_ != UINT64_MAX && g_cancel_generation.load(std::memory_order_acquire) != generation_;
}

void BaseTelemetryConverter::set_cancellation_flag(bool value) {
    if (value) {
        g_cancel_generation.fetch_add(1, std::memory_order_acq_rel);
        g_cancel_flag.store(true, std::memory_order_release);
    } else {
        // Clears only the one-shot flag. The generation stays as it is, so tokens that were
        // already cancelled remain cancelled.
        g_cancel_flag.store(false, std::memory_order_release);
    }
}

// Reading and clearing are one atomic exchange, so two threads polling at once cannot both get
// true for the same request.
bool BaseTelemetryConverter::is_cancellation_flag_set() { return g_cancel_flag.exchange(false, std::memory_order_acq_rel); }

// ---------------------------------------------------------------------------------------------
// Contract

std::string BaseTelemetryConverter::name() const { throw NotImplementedError("This function should be implemented"); }

std::optional<BaseTelemetryConverter::IntermediateTelemetryObject> BaseTelemetryConverter::convert(
    const QString&, const ConvertProgressCallback&, std::optional<int64_t>, const CancellationToken&) const {
    // Throws instead of being pure virtual, so the class itself can be instantiated and a reader
    // that lacks an override fails only when called.
    throw NotImplementedError("This function should be implemented");
}

bool BaseTelemetryConverter::is_reserved_channel_name(std::string_view name) {
    return std::find(RESERVED_CHANNEL_NAMES.begin(), RESERVED_CHANNEL_NAMES.end(), name) != RESERVED_CHANNEL_NAMES.end();
}

const BaseTelemetryConverter::CanonicalChannel* BaseTelemetryConverter::canonical_channel(std::string_view key) {
    for (const auto& c : CANNONICAL_CHANNELS)
        if (c.key == key) return &c;
    // A found record lies in the static constant array, so the pointer stays valid for the whole
    // run. Keys are compared exactly, in lower case as the array has them.
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Table

int BaseTelemetryConverter::IntermediateTelemetryObject::get_channel_index(std::string_view name) const {
    // Case counts, and with duplicate names the leftmost column wins.
    for (size_t i = 0; i < channels.size(); ++i)
        if (channels[i].name == name) return static_cast<int>(i);
    return -1;
}

void BaseTelemetryConverter::IntermediateTelemetryObject::widen_ranges(size_t first_column) {
    // Takes the smaller count, so a table whose columns and channels differ in number is not read
    // past either end.
    const size_t cols = std::min(data.columns(), channels.size());
    if (first_column >= cols) return;
    const size_t rows = data.rows();
    std::vector<double> lo(cols), hi(cols);
    for (size_t c = first_column; c < cols; ++c) {
        // Starts from the range the channel already has. A matched "Interval" begins at 0 to 0, so
        // values from 100 to 5000 give 0 to 5000, while a channel at INF to -INF takes exactly the
        // extremes of its values.
        lo[c] = channels[c].min;
        hi[c] = channels[c].max;
    }
    for (size_t r = 0; r < rows; ++r) {
        const auto row = data.row(r);
        for (size_t c = first_column; c < cols; ++c) {
            const double v = row[c];
            // NaN fails both comparisons and so leaves the range alone.
            if (v < lo[c]) lo[c] = v;
            if (v > hi[c]) hi[c] = v;
        }
    }
    for (size_t c = first_column; c < cols; ++c) {
        channels[c].min = lo[c];
        channels[c].max = hi[c];
    }
}

void BaseTelemetryConverter::IntermediateTelemetryObject::insert_channel(size_t index, Channel channel, double fill) {
    // An index past the end appends. The same clamped index is used for the channel list and the
    // data below, which keeps them parallel.
    index = std::min(index, channels.size());
    channels.insert(channels.begin() + static_cast<std::ptrdiff_t>(index), std::move(channel));
    // Without rows there is no column to insert into, so only the column count is set again, from
    // the channel list that has just grown.
    if (data.rows() == 0) data.reset(channels.size());
    else data.insert_column(index, fill);
}

void BaseTelemetryConverter::IntermediateTelemetryObject::remove_channel(size_t index) {
    if (index >= channels.size()) return;
    channels.erase(channels.begin() + static_cast<std::ptrdiff_t>(index));
    if (data.rows() == 0) data.reset(channels.size());
    else data.remove_column(index);
}

// ---------------------------------------------------------------------------------------------
// Channel operations

void BaseTelemetryConverter::channel_match(IntermediateTelemetryObject& table) {
    if (table.channels.empty()) throw RuntimeError("no channels to match, check file");
    // Remembers which channels an entry has claimed. A channel that has just been renamed to a
    // canonical name cannot be taken again by a later entry that lists this name as a source.
    std::vector<bool> matched(table.channels.size(), false);
    std::vector<std::string_view> names;
    for (const auto& [sources, key] : table.cannonical_channels) {
        const CanonicalChannel* canonical = canonical_channel(key);
        // Thrown while the table is being worked through, so matches made by earlier entries stay
        // in place.
        if (!canonical) throw KeyError(format("Unknown canonical channel '{}'", key));
        split_fields(sources, ',', names);
        for (size_t i = 0; i < table.channels.size(); ++i) {
            if (matched[i]) continue;
            Channel& ch = table.channels[i];
            if (std::find(names.begin(), names.end(), std::string_view(ch.name)) == names.end()) continue;
            ch.name = std::string(canonical->name);
            if (canonical->unit != "X") ch.unit = std::string(canonical->unit);
            ch.min = canonical->min;
            ch.max = canonical->max;
            matched[i] = true;
            // One entry renames one channel. Further columns that fit the same entry keep their
            // source names unless a later entry claims them.
            break;
        }
    }
}

BaseTelemetryConverter::IntermediateTelemetryObject& BaseTelemetryConverter::apply_channel_adjustments(
    IntermediateTelemetryObject& table, const std::vector<ChannelAdjustment>& adjustments) {
    for (const ChannelAdjustment& adj : adjustments) {
        size_t index;
        // An index takes precedence over current_name, which is then not looked at. The name is
        // looked up in the table as earlier adjustments left it, so after renaming "A" to "B" the
        // next adjustment must say "B".
        if (adj.channel_index) {
            const int i = *adj.channel_index;
            if (i < 0 || i >= static_cast<int>(table.channels.size()))
                throw IndexError(format("Channel index {} is out of range", i));
            index = static_cast<size_t>(i);
        } else {
            const std::string current = trimmed(adj.current_name);
            if (current.empty()) throw ValueError("Channel adjustment current_name cannot be empty");
            const int i = table.get_channel_index(current);
            if (i < 0) throw KeyError(format("Channel '{}' not found", current));
            index = static_cast<size_t>(i);
        }
        Channel& ch = table.channels[index];
        // A name or unit that is blank after trimming counts as absent, so an adjustment cannot
        // empty either of them.
        const std::string new_name = adj.new_name ? trimmed(*adj.new_name) : std::string();
        const std::string new_unit = adj.unit ? trimmed(*adj.unit) : std::string();
        if (!new_name.empty() && new_name != ch.name) {
            // The clash check runs before any field of this adjustment is written, so a refused
            // rename leaves this channel untouched. Swapping two names therefore needs a temporary
            // third one.
            for (size_t j = 0; j < table.channels.size(); ++j)
                if (j != index && table.channels[j].name == new_name)
                    throw ValueError(format("Channel name '{}' already exists", new_name));
            ch.name = new_name;
        }
        if (!new_unit.empty()) ch.unit = new_unit;
        if (adj.minv) ch.min = *adj.minv;
        if (adj.maxv) ch.max = *adj.maxv;
        if (adj.convf) ch.convf = *adj.convf;
        if (adj.precision) ch.precision = *adj.precision;
    }
    return table;
}

BaseTelemetryConverter::IntermediateTelemetryObject& BaseTelemetryConverter::configure_output_channels(
    IntermediateTelemetryObject& table, const ChannelConfigurator& configurator) {
    if (configurator) {
        // The configurator gets the table by mutable reference and may also change it directly;
        // the list it returns is applied after that.
        const std::vector<ChannelAdjustment> adjustments = configurator(table);
        if (!adjustments.empty()) apply_channel_adjustments(table, adjustments);
    }
    return table;
}

bool BaseTelemetryConverter::finalize_output_channels(IntermediateTelemetryObject& table, const CancellationToken& cancel) {
    // When cancelled here the units are left as they were and some names may already be changed,
    // so the caller should discard the table.
    if (!sanitize_channel_names(table, cancel)) return false;
    sanitize_channel_units(table);
    return true;
}

// Tries three routes in order: a fitting name as it stands, camel case, then splitting into words.
// "RPM1" stays, "throttlePos" becomes "ThrottlePos" and "oil temp" becomes "OilTemp". The result
// may still be too long or already in use; UniqueChannelNames::take settles both.
std::string BaseTelemetryConverter::sanitized_channel_base(std::string_view name, size_t index) {
    std::string base;
    const bool all_ascii_alnum = std::all_of(name.begin(), name.end(), is_ascii_alnum);
    // A name over the limit does not qualify even if its characters do. "EngineSpeedMax" has 14,
    // goes on to the word route as one word and becomes "Enginespeedmax", which take then cuts to
    // "Enginespeed".
    if (!name.empty() && name.size() <= MAX_CHANNEL_LEN && all_ascii_alnum &&
        (is_ascii_upper(name[0]) || is_ascii_digit(name[0]))) {
        base = std::string(name);
    } else {
        // A lower-case first letter, letters and digits only, an upper-case letter later
        // (camel case): upper-case the first letter.
        const QString q = qs(name);
        bool camel = !q.isEmpty() && q[0].isLower();
        bool has_upper = false;
        for (qsizetype i = 0; camel && i < q.size(); ++i) {
            if (!q[i].isLetterOrNumber()) camel = false;
            else if (i > 0 && q[i].isUpper()) has_upper = true;
        }
        if (camel && has_upper) {
            base = us(q.left(1).toUpper() + q.mid(1));
        } else {
            // Words at runs of anything but ASCII letters and digits; "4WD"-like parts stay.
            size_t i = 0;
            while (i < name.size()) {
                while (i < name.size() && !is_ascii_alnum(name[i])) ++i;
                size_t j = i;
                while (j < name.size() && is_ascii_alnum(name[j])) ++j;
                if (j > i) {
                    const std::string_view part = name.substr(i, j - i);
                    size_t k = 0;
                    while (k < part.size() && is_ascii_digit(part[k])) ++k;
                    // True for digits followed by upper-case letters alone: "4WD" is kept, while
                    // "4Wd" fails the test and becomes "4wd".
                    const bool digits_then_upper = k > 0 && k < part.size() &&
                                                   std::all_of(part.begin() + static_cast<std::ptrdiff_t>(k), part.end(), is_ascii_upper);
                    if (digits_then_upper) {
                        base += part;
                    } else {
                        base += ascii_upper(part[0]);
                        for (size_t m = 1; m < part.size(); ++m) base += ascii_lower(part[m]);
                    }
                }
                i = j;
            }
        }
    }
    // Reached when the name is empty or holds nothing usable: "%%" in column 5 becomes "Ch5".
    if (base.empty()) base = format("{}{}", CHANNEL_FALLBACK_PREFIX, index);
    return base;
}

// A name n > 0 makes of base is base cut to leave room for n's digits, then n: every base with
// the same cut stem makes the same names for every n of that many digits. So the next number
// to try is kept per stem and width, and only ever goes up: each (stem, n) is tried at most
// once over the whole table, however many channels share a name.
std::string BaseTelemetryConverter::UniqueChannelNames::take(const std::string& base) {
    // Example with the 11-character base "Temperature": the first call returns it whole, the next
    // nine give "Temperatur1" to "Temperatur9", and the eleventh gives "Temperatu10", as two
    // digits leave room for nine characters.
    std::string candidate = cut_code_points(base, MAX_CHANNEL_LEN);
    if (used_.insert(candidate).second) return candidate;
    std::uint64_t low = 1;
    for (size_t digits = 1; digits <= MAX_CHANNEL_LEN; ++digits, low *= 10) {
        const std::uint64_t high = digits >= 19 ? UINT64_MAX : low * 10;  // n < high has these digits
        std::string stem = cut_code_points(base, MAX_CHANNEL_LEN - digits);
        std::string key = stem;
        // The zero byte and the width character after the stem keep the counters of different
        // widths apart, even where the stems are the same because the base is short.
        key += '\0';
        key += char('0' + digits);
        std::uint64_t& next = next_[std::move(key)];
        // A new counter starts at 0, so max lifts it to the first number of this width. Numbered
        // names already in the set, whether reserved or made from another base, are passed over.
        for (std::uint64_t n = std::max(next, low); n < high; ++n) {
            candidate = stem + std::to_string(n);
            if (used_.insert(candidate).second) {
                next = n + 1;
                return candidate;
            }
        }
        // Marks this width as used up, so later calls with the same stem go straight on to the
        // next one.
        next = high;
    }
    throw RuntimeError(format("No free channel name for {}", base));
}

std::string BaseTelemetryConverter::sanitized_channel_name(std::string_view name, size_t index, UniqueChannelNames& used) {
    return used.take(sanitized_channel_base(name, index));
}

bool BaseTelemetryConverter::sanitize_channel_names(IntermediateTelemetryObject& table, const CancellationToken& cancel) {
    UniqueChannelNames used;
    // Reserved names are entered first, so no other channel can be turned into one. A source
    // column "speed" that channel_match did not claim has the base "Speed", finds it taken and
    // becomes "Speed1".
    for (std::string_view reserved : RESERVED_CHANNEL_NAMES) used.reserve_name(std::string(reserved));
    for (size_t i = 0; i < table.channels.size(); ++i) {
        // Also polls at channel 0, so a request that is already cancelled changes no name.
        if (i % CANCEL_POLL_CHANNELS == 0 && cancel.is_cancelled()) return false;
        Channel& ch = table.channels[i];
        if (is_reserved_channel_name(ch.name)) continue;
        ch.name = sanitized_channel_name(ch.name, i, used);
    }
    return true;
}

std::string BaseTelemetryConverter::sanitized_unit(std::string_view unit) {
    const QString q = qs(unit);
    QString out;
    size_t kept = 0;
    // Works on code points, so a character outside the basic plane, which takes two QChars, counts
    // once towards the limit.
    for (char32_t cp : q.toUcs4()) {
        // Only kept characters count, so the dropped ones use up no room: "deg C, raw" becomes
        // "degCraw", exactly 7.
        if (kept == MAX_UNITS_LEN) break;
        if (cp == ',' || cp == '|') continue;
        const QString ch = QString::fromUcs4(&cp, 1);
        if (QChar::isSpace(cp) || !QChar::isPrint(cp)) continue;
        out += ch;
        ++kept;
    }
    return us(out);
}

void BaseTelemetryConverter::sanitize_channel_units(IntermediateTelemetryObject& table) {
    for (Channel& ch : table.channels) ch.unit = sanitized_unit(ch.unit);
}

// ---------------------------------------------------------------------------------------------
// Utc

void BaseTelemetryConverter::ensure_utc_channel(IntermediateTelemetryObject& table, std::optional<int64_t> utc0_ms) {
    const int interval_index = table.get_channel_index("Interval");
    if (interval_index < 0) throw RuntimeError("Interval channel missing; cannot generate Utc channel");
    TelemetryData& data = table.data;
    const size_t rows = data.rows();
    // Cells are touched only when columns and channels agree. Otherwise just the channel entry is
    // put in place and the method returns before filling values.
    const bool has_rows = rows > 0 && data.columns() == table.channels.size();

    std::optional<int64_t> own_start;  // the recording's start, anchored at its first row
    const int old_utc = table.get_channel_index("Utc");
    if (old_utc >= 0) {
        // The old column has to be read here, before it is overwritten or removed below. Calling
        // the method again without utc0_ms thus keeps the clock, as long as the generated first
        // value is itself a valid start.
        for (size_t r = 0; has_rows && r < rows; ++r) {
            const std::optional<int64_t> start = valid_start_ms(data.at(r, static_cast<size_t>(old_utc)));
            if (!start) continue;
            const int64_t whole = *start;
            table.source_start_utc_ms = whole;
            // The row that carried it keeps its clock: the first row lies that much earlier.
            const int64_t first = whole_ms(data.at(0, static_cast<size_t>(interval_index)), "Interval", 0);
            const int64_t here = whole_ms(data.at(r, static_cast<size_t>(interval_index)), "Interval", r);
            // For example, a first valid Utc of 1000000 at Interval 300, in a log that begins at
            // Interval 100, gives a start of 999800.
            own_start = whole - (here - first);
            break;
        }
    }

    Channel utc("Utc", "ms", 0, 0, 1, 0);
    utc.whole_numbers = true;
    size_t utc_index;
    if (old_utc >= 0 && old_utc == interval_index + 1) {
        // Already in its place: replaced in place, no column moves.
        utc_index = static_cast<size_t>(old_utc);
        table.channels[utc_index] = utc;
    } else {
        if (old_utc >= 0) table.remove_channel(static_cast<size_t>(old_utc));
        // Looked up again because removing an old Utc column that lay before Interval moves
        // Interval one place to the left.
        const int interval_now = table.get_channel_index("Interval");
        utc_index = static_cast<size_t>(interval_now + 1);
        table.insert_channel(utc_index, utc, 0.0);
    }
    if (!has_rows) return;

    int64_t utc0;
    if (utc0_ms) utc0 = *utc0_ms;
    else if (own_start) utc0 = *own_start;
    else if (const auto start = source_start_utc_ms(table)) utc0 = *start;
    else utc0 = QDateTime::currentMSecsSinceEpoch();

    const size_t iv = static_cast<size_t>(table.get_channel_index("Interval"));
    const int64_t first = whole_ms(data.at(0, iv), "Interval", 0);
    // Each row is the start plus its distance from the first Interval: with a start of 5000,
    // Intervals 100 and 150 give 5000 and 5050. A bad Interval throws midway, when the column is
    // already in place and earlier rows are filled.
    for (size_t r = 0; r < rows; ++r) {
        auto row = data.row(r);
        // Intervals within MAX_INTERVAL_MS keep the difference in range; a given utc0_ms may not.
        int64_t utc;
        if (__builtin_add_overflow(utc0, whole_ms(row[iv], "Interval", r) - first, &utc))
            throw ValueError(format("Utc value on row {} is out of range", r));
        row[utc_index] = static_cast<double>(utc);
    }
    table.channels[utc_index].min = 0;
    table.channels[utc_index].max = 0;
}

namespace {

struct DateTimeParts {
    // These values stand for whatever a format leaves out, so a time-only format yields 1900-01-01
    // with that time.
    int year = 1900, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// strptime for the few directives header dates use (%d %m %y %Y %H %I %M %S %p); the whole
// text must match; white space in the format matches any run of white space.
bool strptime_c(std::string_view text, std::string_view fmt, DateTimeParts& out) {
    DateTimeParts p;
    int hour12 = -1;
    int pm = -1;
    size_t i = 0;
    // Reads as many digits as it may, up to max_n, and reports whether there were at least min_n.
    // The small widths used here keep the value far from overflow.
    auto digits = [&](int min_n, int max_n, int& value) {
        int n = 0;
        value = 0;
        while (n < max_n && i < text.size() && text[i] >= '0' && text[i] <= '9') {
            value = value * 10 + (text[i] - '0');
            ++i;
            ++n;
        }
        return n >= min_n;
    };
    for (size_t f = 0; f < fmt.size(); ++f) {
        const char c = fmt[f];
        if (c == '%' && f + 1 < fmt.size()) {
            const char d = fmt[++f];
            int v = 0;
            switch (d) {
                case 'd': if (!digits(1, 2, v) || v < 1 || v > 31) return false; p.day = v; break;
                case 'm': if (!digits(1, 2, v) || v < 1 || v > 12) return false; p.month = v; break;
                case 'Y': if (!digits(4, 4, v) || v < 1) return false; p.year = v; break;
                // Two-digit years turn at 69: "68" is 2068 and "69" is 1969.
                case 'y': if (!digits(2, 2, v)) return false; p.year = v < 69 ? 2000 + v : 1900 + v; break;
                case 'H': if (!digits(1, 2, v) || v > 23) return false; p.hour = v; break;
                case 'I': if (!digits(1, 2, v) || v < 1 || v > 12) return false; hour12 = v; break;
                case 'M': if (!digits(1, 2, v) || v > 59) return false; p.minute = v; break;
                // Accepts up to 61 to allow for leap seconds. date_time_ms simply adds the
                // seconds, so 60 runs into the next minute.
                case 'S': if (!digits(1, 2, v) || v > 61) return false; p.second = v; break;
                case 'p': {
                    if (i + 2 > text.size()) return false;
                    const char a = ascii_upper(text[i]);
                    const char b = ascii_upper(text[i + 1]);
                    if (b != 'M' || (a != 'A' && a != 'P')) return false;
                    pm = a == 'P';
                    i += 2;
                    break;
                }
                default: return false;
            }
        } else if (c == ' ') {
            if (i >= text.size() || !std::isspace(static_cast<unsigned char>(text[i]))) return false;
            while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        } else {
            if (i >= text.size() || text[i] != c) return false;
            ++i;
        }
    }
    // Text left over means no match. This is how "%m/%d/%y" refuses "03/04/2024": it takes "20" as
    // the year and "24" remains.
    if (i != text.size()) return false;
    if (hour12 >= 0) p.hour = pm == 1 ? (hour12 % 12) + 12 : hour12 % 12;
    static const int mdays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (p.year % 4 == 0 && p.year % 100 != 0) || p.year % 400 == 0;
    if (p.day > mdays[p.month - 1] || (p.month == 2 && p.day == 29 && !leap)) return false;
    // Written only on a full match, so a failed attempt leaves the caller's value as it was for
    // the next format.
    out = p;
    return true;
}

// Days since 1970-01-01 in the Gregorian calendar. Years are counted from March, which puts the
// leap day last, and grouped into 400-year eras of 146097 days. For 1970-01-01, y becomes 1969,
// era 4, yoe 369, doy 306 and doe 135080, and 584388 + 135080 - 719468 is 0.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// A header value as text ("" when absent); numbers in their text form.
std::string header_text(const Json& metadata, const char* key) {
    if (!metadata.is_object()) return {};
    const auto it = metadata.find(key);
    if (it == metadata.end() || it->is_null()) return {};
    if (it->is_string()) return trimmed(it->get<std::string>());
    return trimmed(it->dump());
}

std::optional<int64_t> date_time_ms(const std::string& date, const std::vector<const char*>& date_formats,
                                    const std::string& time, const std::vector<const char*>& time_formats) {
    DateTimeParts d;
    bool found = false;
    // The first format that fits wins, so the order settles ambiguous dates. With day first,
    // "03/04/2024" is 3 April, while "03/25/2024" fails there, as no month is 25, and is read
    // month first.
    for (const char* f : date_formats) {
        if (strptime_c(date, f, d)) {
            found = true;
            break;
        }
    }
    if (!found) return std::nullopt;
    if (!time.empty()) {
        // A time that fits none of the formats is no error: the date stands and the start is
        // midnight.
        for (const char* f : time_formats) {
            DateTimeParts t;
            if (strptime_c(time, f, t)) {
                d.hour = t.hour;
                d.minute = t.minute;
                d.second = t.second;
                break;
            }
        }
    }
    const int64_t days = days_from_civil(d.year, static_cast<unsigned>(d.month), static_cast<unsigned>(d.day));
    return ((days * 24 + d.hour) * 60 + d.minute) * 60000LL + d.second * 1000LL;
}

}  // namespace

std::optional<int64_t> BaseTelemetryConverter::header_start_ms(const Json& metadata) {
    // The first of the three fields that is not empty decides alone. A "Log Date" that does not
    // parse gives nullopt, without a try at "Date" or "Datecode".
    if (const std::string log_date = header_text(metadata, "Log Date"); !log_date.empty())
        return date_time_ms(log_date, {"%m/%d/%Y", "%Y-%m-%d"}, header_text(metadata, "Log Time"),
                            {"%I:%M:%S %p", "%H:%M:%S"});
    if (const std::string date = header_text(metadata, "Date"); !date.empty())
        return date_time_ms(date, {"%m/%d/%y", "%m/%d/%Y", "%Y-%m-%d"}, header_text(metadata, "Time"),
                            {"%H:%M:%S", "%I:%M:%S %p"});
    if (const std::string datecode = header_text(metadata, "Datecode"); !datecode.empty()) {
        static const std::regex date_re(R"((\d{1,2}/\d{1,2}/\d{2,4}))");
        static const std::regex time_re(R"((\d{1,2}:\d{2}:\d{2}))");
        std::smatch dm;
        if (!std::regex_search(datecode, dm, date_re)) return std::nullopt;
        std::string time;
        // The time is searched only in the text after the date; when none follows, midnight is
        // used.
        const std::string rest = dm.suffix().str();
        std::smatch tm;
        if (std::regex_search(rest, tm, time_re)) time = tm[1].str();
        return date_time_ms(dm[1].str(), {"%d/%m/%Y", "%m/%d/%Y"}, time, {"%H:%M:%S"});
    }
    return std::nullopt;
}

std::optional<int64_t> BaseTelemetryConverter::source_start_utc_ms(const IntermediateTelemetryObject& table) {
    // The range is checked again because the field is public and a reader may have set it
    // directly. A value outside it is ignored in favour of the header dates.
    if (const auto& own = table.source_start_utc_ms; own && *own > 0 && *own <= MAX_START_UTC_MS) return *own;
    return header_start_ms(table.metadata);
}

std::string BaseTelemetryConverter::detect_text_file_encoding(const QString& path,
                                                              const std::vector<TextEncoding>& encodings) {
    const TextFileScan scan = scan_text_file(path, encodings);
    if (scan.error_offset >= 0)
        log_warning("telemetry-integration: Falling back to {} for {}", encoding_name(scan.encoding), path);
    return std::string(encoding_name(scan.encoding));
}

}  // namespace velmor
