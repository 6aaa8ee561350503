/*
 * Turns lap-data text into entries in one forward pass, building no document tree. A scanner made
 * for each call holds a cursor and the first fault met; small steps for blanks, text, numbers and
 * unknown values serve the two entry walks, one for a line with its "values" array and one for a
 * flat sample object. The reader's public methods clear the old results, run one of these walks
 * and either return the entries or empty them and report the fault. Names are views into the input
 * or into the reader's store of decoded text, so both must outlive the entries.
 */
#include "dashboard/lapdata/lap_line_reader.h"

#include "service/lapdata/lap_data_stream.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace velmor::dashboard {

namespace {

constexpr double LAP_LINE_NAN = std::numeric_limits<double>::quiet_NaN();
// Deeper values than this inside a line are refused (a line of a lap is two levels deep).
constexpr int LAP_LINE_MAX_DEPTH = 64;

// The cursor p moves from the start of the text to end, and each step checks p against end before
// reading, since the text need not be null-terminated.
struct LapLineScanner {
    const char* p;
    const char* end;
    std::deque<std::string>& unescaped;
    const char* fault = nullptr;

    // Keeps the first fault, so the innermost reason survives while callers fail in turn: a wrong
    // escape in a key stays "bad escape" although the entry then reports "bad entry". It returns
    // false so that callers can return it directly.
    bool fail(const char* why) {
        if (!fault) fault = why;
        return false;
    }
    void ws() {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
    }
    // Skips blanks first, and the blanks stay consumed even when c is not there. A mismatch sets
    // no fault, which lets callers use it to test for optional commas and closing brackets.
    bool eat(char c) {
        ws();
        if (p < end && *p == c) {
            ++p;
            return true;
        }
        return false;
    }

    static int hex_digit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    // The first byte carries the length mark and the high bits, each later byte six more bits. For
    // example 0xE9 becomes C3 A9, and 0x1F600 becomes F0 9F 98 80.
    static void put_utf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    // Moves p only when all four digits are good; "00e9" gives 0xE9, that is 233.
    bool hex4(unsigned& v) {
        if (end - p < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = hex_digit(p[i]);
            if (d < 0) return false;
            v = v * 16 + unsigned(d);
        }
        p += 4;
        return true;
    }

    // A string at p (the opening quote already checked by the caller's ws()).
    bool string(std::string_view& out) {
        ws();
        if (p >= end || *p != '"') return fail("text expected");
        const char* start = ++p;
        // Text without escapes, the common case, ends in this loop and is returned as a view into
        // the input, with no copy.
        while (p < end && *p != '"' && *p != '\\') {
            if (static_cast<unsigned char>(*p) < 0x20) return fail("control character in text");
            ++p;
        }
        if (p >= end) return fail("unterminated text");
        if (*p == '"') {
            out = {start, size_t(p - start)};
            ++p;
            return true;
        }
        // A backslash was met: the plain part before it is copied, and the rest is decoded one
        // character at a time.
        std::string s(start, size_t(p - start));
        while (p < end && *p != '"') {
            const char c = *p++;
            if (static_cast<unsigned char>(c) < 0x20) return fail("control character in text");
            if (c != '\\') {
                s += c;
                continue;
            }
            if (p >= end) return fail("unterminated text");
            const char e = *p++;
            switch (e) {
            case '"': s += '"'; break;
            case '\\': s += '\\'; break;
            case '/': s += '/'; break;
            case 'b': s += '\b'; break;
            case 'f': s += '\f'; break;
            case 'n': s += '\n'; break;
            case 'r': s += '\r'; break;
            case 't': s += '\t'; break;
            case 'u': {
                unsigned cp = 0;
                if (!hex4(cp)) return fail("bad escape");
                // Characters above 0xFFFF come as two escapes, a high half and then a low half,
                // each giving ten bits. D83D then DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A
                // half without its partner is refused, as it has no valid UTF-8 form.
                if (cp >= 0xD800 && cp < 0xDC00) {
                    unsigned lo = 0;
                    if (end - p < 2 || p[0] != '\\' || p[1] != 'u') return fail("lone surrogate");
                    p += 2;
                    if (!hex4(lo) || lo < 0xDC00 || lo >= 0xE000) return fail("lone surrogate");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                } else if (cp >= 0xDC00 && cp < 0xE000) {
                    return fail("lone surrogate");
                }
                put_utf8(s, cp);
                break;
            }
            default: return fail("bad escape");
            }
        }
        if (p >= end) return fail("unterminated text");
        ++p;
        // Adding at the end of a deque leaves its existing strings where they are. In a vector,
        // growth would move short strings, whose characters lie inside the string object, and
        // break earlier views.
        unescaped.push_back(std::move(s));
        out = unescaped.back();
        return true;
    }

    // A JSON number at p; false (nothing consumed) when p holds none.
    bool number(double& out) {
        ws();
        // The extent is checked against JSON's grammar before conversion, because from_chars alone
        // would also take forms such as "inf" or ".5". A leading zero ends the integer part, so
        // "01" reads as 0 and the caller then stops at the 1.
        const char* s = p;
        const char* q = p;
        if (q < end && *q == '-') ++q;
        if (q >= end) return false;
        if (*q == '0') {
            ++q;
        } else if (*q >= '1' && *q <= '9') {
            while (q < end && *q >= '0' && *q <= '9') ++q;
        } else {
            return false;
        }
        if (q < end && *q == '.') {
            ++q;
            if (q >= end || *q < '0' || *q > '9') return fail("bad number");
            while (q < end && *q >= '0' && *q <= '9') ++q;
        }
        if (q < end && (*q == 'e' || *q == 'E')) {
            ++q;
            if (q < end && (*q == '+' || *q == '-')) ++q;
            if (q >= end || *q < '0' || *q > '9') return fail("bad number");
            while (q < end && *q >= '0' && *q <= '9') ++q;
        }
        const auto r = std::from_chars(s, q, out);
        if (r.ec == std::errc::result_out_of_range) {
            // from_chars leaves out unchanged when it reports a range error, so a value has to be
            // set here.
            out = (*s == '-') ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        } else if (r.ec != std::errc() || r.ptr != q) {
            return fail("bad number");
        }
        p = q;
        return true;
    }

    bool literal(std::string_view word) {
        if (size_t(end - p) < word.size() || std::string_view(p, word.size()) != word) return fail("bad value");
        p += word.size();
        return true;
    }

    // Any JSON value, read and dropped.
    bool skip_value(int depth) {
        // Bounds the recursion, and so the stack, for deeply nested input. Callers start at 1 or 2
        // according to how deep the value already lies.
        if (depth > LAP_LINE_MAX_DEPTH) return fail("nested too deeply");
        ws();
        if (p >= end) return fail("value expected");
        switch (*p) {
        case '"': {
            std::string_view s;
            return string(s);
        }
        case '{': {
            ++p;
            if (eat('}')) return true;
            // After a comma another member must follow, so a trailing comma is refused, here and
            // in the other loops of this shape.
            do {
                std::string_view key;
                if (!string(key) || !eat(':') || !skip_value(depth + 1)) return fail("bad object");
            } while (eat(','));
            return eat('}') || fail("bad object");
        }
        case '[': {
            ++p;
            if (eat(']')) return true;
            do {
                if (!skip_value(depth + 1)) return false;
            } while (eat(','));
            return eat(']') || fail("bad array");
        }
        case 't': return literal("true");
        case 'f': return literal("false");
        case 'n': return literal("null");
        default: {
            double d = 0;
            return number(d) || fail("bad value");
        }
        }
    }

    // A number, or any other value read as NaN.
    bool value_or_nan(double& out) {
        last_was_number_ = false;
        if (number(out)) return last_was_number_ = true;
        // A fault here means a malformed number such as "1."; without one, p still stands at a
        // value of another kind, which is checked and dropped.
        if (fault) return false;
        out = LAP_LINE_NAN;
        return skip_value(1);
    }

    bool entry(LapLineEntry& e) {
        if (!eat('{')) return fail("entry is not an object");
        bool has_name = false;
        bool has_lat = false;
        bool has_lon = false;
        double value = LAP_LINE_NAN;
        if (!eat('}')) {
            do {
                std::string_view key;
                if (!string(key) || !eat(':')) return fail("bad entry");
                if (key == "name") {
                    ws();
                    if (p >= end || *p != '"') return fail("entry name is not text");
                    if (!string(e.name)) return false;
                    has_name = true;
                } else if (key == "value") {
                    if (!value_or_nan(value)) return false;
                } else if (key == "latitude") {
                    if (!number(e.latitude)) return fail("latitude is not a number");
                    has_lat = true;
                } else if (key == "longitude") {
                    if (!number(e.longitude)) return fail("longitude is not a number");
                    has_lon = true;
                } else if (!skip_value(2)) {
                    return false;
                }
            } while (eat(','));
            if (!eat('}')) return fail("bad entry");
        }
        if (!has_name) return fail("entry without name");
        // Decided after the closing brace, because "name" may come after the other members. A
        // Position's own "value" is read but not kept.
        e.is_position = e.name == "Position";
        if (e.is_position) {
            if (!has_lat || !has_lon) return fail("Position without latitude and longitude");
            e.value = LAP_LINE_NAN;
        } else {
            e.value = value;
        }
        return true;
    }

    bool line(std::vector<LapLineEntry>& entries) {
        if (!eat('{')) return fail("line is not an object");
        bool has_values = false;
        if (!eat('}')) {
            do {
                std::string_view key;
                if (!string(key) || !eat(':')) return fail("bad line");
                if (key == "values") {
                    // With a repeated "values" member the last one wins; entries of the earlier
                    // array are dropped.
                    entries.clear();
                    if (!eat('[')) return fail("\"values\" is not an array");
                    if (!eat(']')) {
                        do {
                            // The reference stays good because nothing is added to entries while
                            // entry() fills it.
                            LapLineEntry& e = entries.emplace_back();
                            if (!entry(e)) return false;
                        } while (eat(','));
                        if (!eat(']')) return fail("bad \"values\" array");
                    }
                    has_values = true;
                } else if (!skip_value(1)) {
                    return false;
                }
            } while (eat(','));
            if (!eat('}')) return fail("bad line");
        }
        ws();
        if (p != end) return fail("text after the line's object");
        return has_values || fail("line without \"values\"");
    }

    // A sample object {channel: value, ...}: see LapLineReader::read_sample.
    bool sample(std::vector<LapLineEntry>& entries) {
        if (!eat('{')) return fail("sample is not a JSON object");
        // Where Latitude and Longitude stand: 0 absent or null, 1 a number, 2 anything else.
        int lat_kind = 0, lon_kind = 0;
        double lat = 0, lon = 0;
        if (!eat('}')) {
            do {
                std::string_view key;
                if (!string(key) || !eat(':')) return fail("bad sample");
                ws();
                if (key == "Position") {
                    if (!skip_value(1)) return false;
                    // In a do-while, continue goes to the eat(',') test, so the comma after the
                    // skipped member is still consumed.
                    continue;
                }
                const bool is_lat = key == "Latitude";
                const bool is_lon = key == "Longitude";
                // Null needs its own branch: value_or_nan would also give NaN, but the entry would
                // not be marked absent, and a null Latitude would count as kind 2 and fail the
                // sample.
                if (p < end && *p == 'n') {
                    if (!literal("null")) return false;
                    if (is_lat) lat_kind = 0;
                    if (is_lon) lon_kind = 0;
                    LapLineEntry& e = entries.emplace_back();
                    e.name = key;
                    e.value = LAP_LINE_NAN;
                    e.absent = true;
                    continue;
                }
                LapLineEntry& e = entries.emplace_back();
                e.name = key;
                if (!value_or_nan(e.value)) return false;
                const int kind = last_was_number_ ? 1 : 2;
                if (is_lat) {
                    lat_kind = kind;
                    lat = e.value;
                }
                if (is_lon) {
                    lon_kind = kind;
                    lon = e.value;
                }
            } while (eat(','));
            if (!eat('}')) return fail("bad sample");
        }
        ws();
        if (p != end) return fail("text after the sample's object");
        // For {"Latitude": 1.5, "Longitude": 2} the entries are Latitude, Longitude and then
        // Position with the pair 1.5 and 2. Of repeated members the last counts here, so a later
        // null Latitude means no Position.
        if (lat_kind != 0 && lon_kind != 0) {
            if (lat_kind == 2 || lon_kind == 2) return fail("Position without numeric latitude and longitude");
            LapLineEntry& e = entries.emplace_back();
            e.name = "Position";
            e.is_position = true;
            e.value = LAP_LINE_NAN;
            e.latitude = lat;
            e.longitude = lon;
        }
        return true;
    }
    bool last_was_number_ = false;
};

}  // namespace

bool LapLineReader::read_sample(std::string_view object, std::vector<LapLineEntry>& entries, std::string& error) {
    unescaped_.clear();
    entries.clear();
    // Checked over the whole text first, since the scanner passes bytes from 0x80 up through
    // unchanged.
    if (first_invalid_utf8(object) != object.size()) {
        error = "sample is not UTF-8 text";
        return false;
    }
    LapLineScanner s{object.data(), object.data() + object.size(), unescaped_};
    if (s.sample(entries)) return true;
    entries.clear();
    error = s.fault ? s.fault : "bad sample";
    return false;
}

// Clearing the store ends the decoded names of any earlier result, even one held in another
// vector. On success error is left as it was.
bool LapLineReader::read(std::string_view line, std::vector<LapLineEntry>& entries, std::string& error) {
    unescaped_.clear();
    entries.clear();
    LapLineScanner s{line.data(), line.data() + line.size(), unescaped_};
    if (s.line(entries)) return true;
    entries.clear();
    error = s.fault ? s.fault : "bad line";
    return false;
}

}  // namespace velmor::dashboard
