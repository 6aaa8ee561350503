#pragma once
// A recorded lap's samples as lap-data lines: one JSON object {"values": [...]} per sample, the
// form of the REST service's "application/x-json-stream" answer that the dashboard's lap-data
// reader takes. The REST answer is split into its lines here; the GraphQL service sends the lap
// as an MCAP container (base64 text), which the dashboard decodes itself (McapLap) and which
// can be turned into the very same lines.

#include "core/json.h"

#include <QByteArray>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

// The lines of a lap-data answer, in order, each the text of one JSON object. The texts share one
// buffer (a lap holds hundreds of thousands of lines; one allocation each would cost more than
// reading them), which may be the answer's own body; a line is handed out as a view that lives
// as long as the JsonLines.
class JsonLines {
public:
    JsonLines() = default;
    JsonLines(std::initializer_list<std::string_view> lines) {
        for (std::string_view l : lines) push_back(l);
    }

    void reserve(size_t lines, size_t bytes) {
        spans_.reserve(lines);
        text_.reserve(qsizetype(bytes));
    }
    void push_back(std::string_view line) {
        spans_.push_back({size_t(text_.size()), line.size()});
        text_.append(line.data(), qsizetype(line.size()));
    }

    size_t size() const { return spans_.size(); }
    bool empty() const { return spans_.empty(); }
    std::string_view operator[](size_t i) const { return {text_.constData() + spans_[i].first, spans_[i].second}; }
    std::string_view front() const { return (*this)[0]; }
    std::string_view back() const { return (*this)[size() - 1]; }

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;
        const_iterator() = default;
        const_iterator(const JsonLines* lines, size_t i) : lines_(lines), i_(i) {}
        std::string_view operator*() const { return (*lines_)[i_]; }
        const_iterator& operator++() { ++i_; return *this; }
        const_iterator operator++(int) { auto old = *this; ++i_; return old; }
        difference_type operator-(const const_iterator& o) const { return difference_type(i_) - difference_type(o.i_); }
        bool operator==(const const_iterator& o) const { return i_ == o.i_; }
    private:
        const JsonLines* lines_ = nullptr;
        size_t i_ = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    bool operator==(const JsonLines& o) const {
        if (size() != o.size()) return false;
        for (size_t i = 0; i < size(); ++i)
            if ((*this)[i] != o[i]) return false;
        return true;
    }

private:
    friend JsonLines split_json_lines(const QByteArray& body);
    QByteArray text_;
    std::vector<std::pair<size_t, size_t>> spans_;  // offset and length in text_
};

// Index of the first byte that breaks UTF-8 in `s`, or s.size() when it is all valid (no
// overlong forms, no surrogates, nothing above U+10FFFF).
size_t first_invalid_utf8(std::string_view s);

// The JSON-lines reader: the body as UTF-8 text split at "\n", keeping (in order and untrimmed)
// every line that holds more than white space. Bytes that are not UTF-8 raise ValueError. The
// lines share the body's bytes (no copy).
JsonLines split_json_lines(const QByteArray& body);
// The same over bytes that are copied once.
JsonLines split_json_lines(std::string_view body);

// A lap's samples as the GraphQL service sends them: the MCAP container, decoded from the
// answer's base64 text and not read further (the dashboard decodes it straight into its
// channels). A lap without data (null or "" in the answer) has no container at all.
struct McapLap {
    bool has_data = false;
    QByteArray bytes;
    std::string_view view() const { return {bytes.constData(), size_t(bytes.size())}; }
};

// The lap-data lines of an MCAP container: every message, whatever its channel or schema, in
// log-time order, one line each. A message's data is a UTF-8 JSON object from channel name to
// value; its line lists {"name": member, "value": value} for every non-null member in the
// object's order but a member named "Position" (the position is made of the other two), then,
// when "Latitude" and "Longitude" are both there and not null, {"name": "Position", "latitude":
// ..., "longitude": ...}. The line of an object naming a member twice names that channel twice
// (the lap reader drops such a line). Raises McapError (a ValueError) for a container it cannot
// read and ValueError for a message that is no JSON object (ill-formed UTF-8 included).
JsonLines mcap_to_legacy_lap_stream(std::string_view mcap);

// The same for the GraphQL answer's lapData: null or "" gives no lines; otherwise base64 text
// (strictly decoded: anything outside the alphabet and its padding raises ValueError) of an
// MCAP container.
JsonLines mcap_base64_to_legacy_lap_stream(const Json& lap_data);
// The container itself from the same text, decoded the same way (null or "": no data).
McapLap mcap_base64_lap(const Json& lap_data);

// The id of a lap of an event device by its number, from the data of the `Laps` answer
// ({"laps": [...]}, newest first): with n laps the first listed is lap n and the last lap 1,
// whatever numbers the service gave them. The number may be a JSON number or decimal text ("3",
// 3 and "3.0" all mean lap 3; a fraction is cut off). Raises ValueError "lap number {n} not
// found" when no lap has it, ValueError for a number that is no decimal, KeyError when the
// answer has no "laps".
std::string lap_id_by_number(const Json& laps_data, const Json& lap_number);

// Runs the `LapData` operation for one lap id with the caller's access token and returns the
// answer's data object ({"lapById": {"lapData": ...}}); supplied by the GraphQL layer.
using LapDataQuery = std::function<Json(const std::string& lap_id, const std::string& access_token)>;

// The lap-data lines of a lap given by number: its id from the `Laps` answer as above, then its
// data through `query` (a second, blocking exchange), converted as mcap_base64_to_legacy_lap_stream
// does. A data object without lapById raises KeyError.
JsonLines lap_data_by_number_to_legacy(const Json& laps_data, const std::string& access_token,
                                       const Json& lap_number, const LapDataQuery& query);
// The same lap's container, as mcap_base64_lap gives it.
McapLap lap_mcap_by_number(const Json& laps_data, const std::string& access_token, const Json& lap_number,
                           const LapDataQuery& query);

}  // namespace velmor
