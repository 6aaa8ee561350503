#pragma once
// The reader of one lap-data line: {"values": [{"name": ..., "value": ...}, {"name": "Position",
// "latitude": ..., "longitude": ...}, ...]}. A scanner made for this one shape, because a
// recorded lap is hundreds of thousands of such lines and a general JSON parse of each costs
// several times the budget. Any valid JSON reads the same as through the JSON library: members
// in any order and with white space, unknown members skipped, escaped names decoded.

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace velmor::dashboard {

// One entry of a line. value is NaN for a value that is not a number (null, text, ...) and for a
// Position entry, whose pair is latitude and longitude.
struct LapLineEntry {
    std::string_view name;  // points into the line, or into the reader's own storage when escaped
    double value = 0;
    double latitude = 0;
    double longitude = 0;
    bool is_position = false;
    bool absent = false;  // a sample's member that is null: named, with no value to take
};

class LapLineReader {
public:
    // Reads one line into entries (cleared first). False, with error naming the fault, for a line
    // that is not one JSON object with a "values" array of entry objects each with a text
    // "name", or for a "Position" entry without numeric "latitude" and "longitude". An entry
    // without "value" reads as NaN.
    bool read(std::string_view line, std::vector<LapLineEntry>& entries, std::string& error);

    // Reads one sample as the GraphQL service stores it, a JSON object from channel name to
    // value, into the entries its lap-data line would hold: every member in the object's order
    // (a value that is not a number reads as NaN; a null one is an `absent` entry, which only
    // tells that the member was named) but one named "Position", which is no channel, then a
    // Position entry when "Latitude" and "Longitude" are both there and not null. False, with
    // error naming the fault, for text that is no JSON object (ill-formed UTF-8 included); the
    // entries are then empty. A Latitude or Longitude that is neither null nor a number also
    // gives false (error "Position ..."), as its line would be dropped.
    bool read_sample(std::string_view object, std::vector<LapLineEntry>& entries, std::string& error);

private:
    std::deque<std::string> unescaped_;  // stable: entries point into it
};

}  // namespace velmor::dashboard
