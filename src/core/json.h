#pragma once
// The one dictionary type of the application, and its persistent writer.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace velmor {

// Insertion order is kept, as every reader of service answers and presets expects.
using Json = nlohmann::ordered_json;

// Persistent form: keys sorted at every level, indent 2, separators "," and ": ", non-ASCII
// text as \uXXXX escapes, no trailing newline. Doubles use number_text(); a NaN or an infinity
// is written as null, since no JSON reader takes them back.
std::string to_canonical_json(const Json& value);

// Compact one-line form in insertion order (for logs and wire bodies).
std::string to_compact_json(const Json& value);

// Parses JSON text; a syntax error raises ValueError with the parser's message.
Json parse_json(std::string_view text);

// The text of an identifier as it goes into an address, a form or a subscription: texts as they
// are, whole numbers in plain decimal (no ".0"), other numbers in their shortest form. Null or any
// other kind raises ValueError.
std::string id_text(const Json& id);

}  // namespace velmor
