/*
 * Turns lap samples into JSON lines, either by splitting a text body or by unpacking an MCAP
 * container. For a lap given by number, the number is resolved to an id, the supplied query
 * fetches that lap, its base64 text is decoded, and each message of the container is rewritten as
 * one line. The split path records offsets into one shared buffer, while the container path
 * appends freshly built lines to it. Malformed input raises an exception rather than giving
 * partial lines.
 */
#include "service/lapdata/lap_data_stream.h"

#include "core/errors.h"
#include "core/text.h"
#include "service/lapdata/mcap_reader.h"

#include <QByteArray>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace velmor {

// The index returned for a broken sequence is that of its lead byte, not of the offending
// continuation byte: for "a", C3, "(" it is 1.
size_t first_invalid_utf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        // Eight ASCII bytes at a time.
        if (i + 8 <= n) {
            uint64_t word;
            // memcpy avoids an unaligned read through a cast pointer. The mask tests the top bit
            // of each byte, so byte order does not matter.
            std::memcpy(&word, p + i, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        // The range allowed for the second byte. Narrowing it after certain lead bytes is what
        // rejects overlong forms (E0, F0), surrogates (ED) and values above U+10FFFF (F4): E0 80
        // 80 fails because 80 is below A0.
        unsigned lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return i;
        }
        // A sequence cut off by the end of the text is invalid, and this test must come before the
        // reads of the following bytes.
        if (i + len > n) return i;
        if (p[i + 1] < lo || p[i + 1] > hi) return i;
        for (size_t k = 2; k < len; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return i;
        i += len;
    }
    return n;
}

namespace {


// White space as a line test sees it: the ASCII blanks and the separators 0x1C to 0x1F.
bool json_line_blank(std::string_view line) {
    // An empty line passes through the loop untouched and counts as blank.
    for (char ch : line) {
        const auto c = static_cast<unsigned char>(ch);
        if (!(c == ' ' || (c >= '\t' && c <= '\r') || (c >= 0x1C && c <= 0x1F))) return false;
    }
    return true;
}

std::string lap_line_of_message(std::string_view data) {
    // Encoding and nesting depth are both checked before the parser sees the data.
    if (const size_t bad = first_invalid_utf8(data); bad != data.size())
        throw ValueError(format("lap data message is not UTF-8 text (byte {})", bad));
    if (json_depth_exceeds(data)) throw ValueError(format("lap data message nested deeper than {}", MAX_JSON_DEPTH));
    // The members named at the top, to find one named twice (the parsed object keeps only the
    // last).
    std::vector<std::string> keys;
    Json sample;
    try {
        sample = Json::parse(data.begin(), data.end(), [&keys](int depth, Json::parse_event_t event, Json& parsed) {
            // Depth 1 is the outer object, so names inside nested values are not collected.
            // Returning true keeps every parsed value.
            if (depth == 1 && event == Json::parse_event_t::key) keys.push_back(parsed.get<std::string>());
            return true;
        });
    } catch (const Json::exception& e) {
        throw ValueError(e.what());
    }
    if (!sample.is_object()) throw ValueError("lap data message is not a JSON object");
    Json values = Json::array();
    // (Members named "Position" are no channel: they are left out before anything else.)
    std::erase(keys, std::string("Position"));
    // The parsed object holds each name once, so more collected keys than members means a repeat.
    // For {"Speed":1,"Speed":2} there are 2 keys against 1 member.
    if (keys.size() != sample.size() - (sample.contains("Position") ? 1 : 0)) {
        // A sample naming a member twice: its line names that channel twice, and is dropped.
        std::sort(keys.begin(), keys.end());
        // Sorting has put equal names side by side, and the count mismatch guarantees a pair, so
        // the result can be dereferenced.
        const auto twice = std::adjacent_find(keys.begin(), keys.end());
        values.push_back(Json{{"name", *twice}});
        values.push_back(Json{{"name", *twice}});
        Json line = Json::object();
        line["values"] = std::move(values);
        return to_compact_json(line);
    }
    for (const auto& [name, value] : sample.items()) {
        // The position is made of Latitude and Longitude alone.
        if (value.is_null() || name == "Position") continue;
        Json element = Json::object();
        element["name"] = name;
        element["value"] = value;
        values.push_back(std::move(element));
    }
    const auto lat = sample.find("Latitude");
    const auto lon = sample.find("Longitude");
    if (lat != sample.end() && lon != sample.end() && !lat->is_null() && !lon->is_null()) {
        Json position = Json::object();
        position["name"] = "Position";
        position["latitude"] = *lat;
        position["longitude"] = *lon;
        values.push_back(std::move(position));
    }
    Json line = Json::object();
    line["values"] = std::move(values);
    return to_compact_json(line);
}

// The wanted lap number as a whole number: a JSON number, or text read as a decimal, with any
// fraction cut off.
double whole_lap_number(const Json& lap_number) {
    double value = 0;
    if (lap_number.is_number() && !lap_number.is_boolean()) {
        value = lap_number.get<double>();
        // Integers need neither the finite test nor the truncation below.
        if (lap_number.is_number_integer()) return value;
    } else if (lap_number.is_string()) {
        const std::string text = trimmed(lap_number.get<std::string>());
        std::string_view digits = text;
        // from_chars does not accept a leading plus sign, so "+3" is reduced to "3" first.
        if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
        const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // The end pointer must reach the end of the text, so "3x" is refused instead of being read
        // as 3.
        if (digits.empty() || res.ec != std::errc() || res.ptr != digits.data() + digits.size())
            throw ValueError(format("lap number {} is not a number", text));
    } else {
        throw ValueError(format("lap number {} is not a number", to_compact_json(lap_number)));
    }
    // from_chars also reads "inf" and "nan", which have no whole part to use.
    if (!std::isfinite(value)) throw ValueError("lap number is not a finite number");
    return std::trunc(value);
}

std::string whole_number_text(double value) {
    char buf[400];
    // Negative zero is replaced by zero, so "-0.5", truncated to -0.0, prints as "0". The largest
    // double has 309 digits before the point, which fits the buffer.
    const auto res = std::to_chars(buf, buf + sizeof buf, value == 0 ? 0.0 : value, std::chars_format::fixed, 0);
    return std::string(buf, res.ptr);
}

}  // namespace

JsonLines split_json_lines(const QByteArray& bytes) {
    const std::string_view body(bytes.constData(), size_t(bytes.size()));
    const size_t bad = first_invalid_utf8(body);
    if (bad != body.size()) throw ValueError(format("lap data is not UTF-8 text (byte {})", bad));
    // Counting the breaks first lets the span list be reserved once; blank lines make it an upper
    // bound.
    size_t breaks = 0;
    for (const char* p = body.data(); (p = static_cast<const char*>(std::memchr(p, '\n', body.data() + body.size() - p)));
         ++p)
        ++breaks;
    JsonLines lines;
    lines.text_ = bytes;
    lines.spans_.reserve(breaks + 1);
    size_t at = 0;
    // The loop also runs with at equal to the size, for the piece after a final break. For
    // "a\n\nb" the pieces are {0,1}, an empty one that is dropped, and {3,1}; at then becomes 5
    // and the loop ends.
    while (at <= body.size()) {
        const void* hit = std::memchr(body.data() + at, '\n', body.size() - at);
        const size_t end = hit ? static_cast<size_t>(static_cast<const char*>(hit) - body.data()) : body.size();
        if (!json_line_blank(body.substr(at, end - at))) lines.spans_.push_back({at, end - at});
        at = end + 1;
    }
    return lines;
}

JsonLines split_json_lines(std::string_view body) {
    // The deep copy gives the returned lines a buffer of their own, so the caller's view may end
    // after the call.
    return split_json_lines(QByteArray(body.data(), qsizetype(body.size())));
}

JsonLines mcap_to_legacy_lap_stream(std::string_view mcap) {
    const mcap::McapReader reader(mcap, mcap::LAP_READER_LIMITS);
    JsonLines lines;
    // Each line is copied into the lines' own buffer, so the result does not depend on the
    // container bytes.
    reader.for_each_message([&lines](const mcap::Message& message) { lines.push_back(lap_line_of_message(message.data)); });
    return lines;
}

McapLap mcap_base64_lap(const Json& lap_data) {
    if (lap_data.is_null()) return {};
    if (!lap_data.is_string()) throw ValueError("lap data is not base64 text");
    const std::string& text = lap_data.get_ref<const std::string&>();
    if (text.empty()) return {};
    // fromRawData wraps the JSON string without copying it; it stays alive through lap_data while
    // the decoder runs.
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromRawData(text.data(), qsizetype(text.size())),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) throw ValueError("lap data is not valid base64");
    return {true, std::move(decoded.decoded)};
}

JsonLines mcap_base64_to_legacy_lap_stream(const Json& lap_data) {
    const McapLap lap = mcap_base64_lap(lap_data);
    if (!lap.has_data) return {};
    return mcap_to_legacy_lap_stream(lap.view());
}

std::string lap_id_by_number(const Json& laps_data, const Json& lap_number) {
    // The number is validated first, so a malformed one is reported even when the answer has no
    // "laps".
    const double wanted = whole_lap_number(lap_number);
    if (!laps_data.is_object() || !laps_data.contains("laps")) throw KeyError("laps");
    const Json& laps = laps_data["laps"];
    // A "laps" member that is not an array counts as zero laps, so any lap number ends as not
    // found.
    const size_t count = laps.is_array() ? laps.size() : 0;
    // The range is tested as a double before the cast, since converting an out-of-range double to
    // size_t is undefined. With 5 laps, number 2 gives laps[3] and number 5 gives laps[0].
    if (wanted >= 1 && wanted <= static_cast<double>(count)) {
        const Json& lap = laps[count - static_cast<size_t>(wanted)];
        if (!lap.is_object() || !lap.contains("id")) throw KeyError("id");
        return id_text(lap["id"]);
    }
    throw ValueError(format("lap number {} not found", whole_number_text(wanted)));
}

McapLap lap_mcap_by_number(const Json& laps_data, const std::string& access_token, const Json& lap_number,
                           const LapDataQuery& query) {
    // The id is resolved before the query, so a wrong lap number costs no exchange with the
    // service.
    const std::string id = lap_id_by_number(laps_data, lap_number);
    const Json data = query(id, access_token);
    if (!data.is_object() || !data.contains("lapById")) throw KeyError("lapById");
    const Json& lap = data["lapById"];
    if (!lap.is_object() || !lap.contains("lapData")) throw KeyError("lapData");
    // Decoding fills a buffer of its own, so the result outlives the local answer.
    return mcap_base64_lap(lap["lapData"]);
}

JsonLines lap_data_by_number_to_legacy(const Json& laps_data, const std::string& access_token,
                                       const Json& lap_number, const LapDataQuery& query) {
    const McapLap lap = lap_mcap_by_number(laps_data, access_token, lap_number, query);
    if (!lap.has_data) return {};
    return mcap_to_legacy_lap_stream(lap.view());
}

}  // namespace velmor
