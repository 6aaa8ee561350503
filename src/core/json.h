#pragma once
// The one dictionary type of the application, and its persistent writer.

#include "core/input_limits.h"

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace velmor {

// Insertion order is kept, as every reader of service answers and presets expects.
using Json = nlohmann::ordered_json;

// Persistent form: keys sorted at every level, indent 2, separators "," and ": ", non-ASCII
// text as \uXXXX escapes, no trailing newline. Doubles use number_text(); a NaN or an infinity
// is written as null, since no JSON reader takes them back. A value nested deeper than
// MAX_JSON_DEPTH raises ValueError: parse_json would not read it back.
std::string to_canonical_json(const Json& value);

// Compact one-line form in insertion order (for logs and wire bodies).
std::string to_compact_json(const Json& value);

// Parses JSON text; a syntax error raises ValueError with the parser's message, and so does
// text whose arrays and objects nest deeper than max_depth ([[1]] nests 2 deep). The depth is
// checked before the value is built, so no deeper value ever exists (the JSON library copies,
// writes and compares recursively). Every reader of outside text goes through here or through
// json_depth_exceeds.
Json parse_json(std::string_view text, int max_depth = MAX_JSON_DEPTH);

// True when the arrays and objects of JSON text nest deeper than max_depth, counting brackets
// outside strings (one pass, no value built). For text that is valid JSON the count is exact;
// for other text it may say false, and the parser then refuses the text anyway.
bool json_depth_exceeds(std::string_view text, int max_depth = MAX_JSON_DEPTH);

// The ValueError text of a refused nesting depth: "JSON nested deeper than 128 levels".
std::string json_depth_error(int max_depth = MAX_JSON_DEPTH);

// The text of an identifier as it goes into an address, a form or a subscription: texts as they
// are, whole numbers in plain decimal (no ".0"), other numbers in their shortest form. Null or any
// other kind raises ValueError.
std::string id_text(const Json& id);

}  // namespace velmor
