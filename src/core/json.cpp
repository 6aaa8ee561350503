#include "core/json.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace velmor {

std::string number_text(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // The shortest digits that read back as the value (the standard library's to_chars), written
    // in fixed notation for decimal exponents from -4 to 15 and as "e+XX"/"e-XX" otherwise, with
    // ".0" on whole numbers.
    char sci[32];
    const auto res = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
    std::string_view text(sci, static_cast<size_t>(res.ptr - sci));
    std::string out;
    if (text.front() == '-') {
        out += '-';
        text.remove_prefix(1);
    }
    const size_t e_at = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e_at))
        if (c != '.') digits += c;
    int exponent = 0;
    std::from_chars(text.data() + e_at + 1 + (text[e_at + 1] == '+'), text.data() + text.size(), exponent);
    const int n = static_cast<int>(digits.size());
    if (exponent >= -4 && exponent < 16) {
        if (exponent < 0) {
            out += "0.";
            out.append(static_cast<size_t>(-exponent - 1), '0');
            out += digits;
        } else if (exponent + 1 >= n) {
            out += digits;
            out.append(static_cast<size_t>(exponent + 1 - n), '0');
            out += ".0";
        } else {
            out.append(digits, 0, static_cast<size_t>(exponent + 1));
            out += '.';
            out.append(digits, static_cast<size_t>(exponent + 1));
        }
        return out;
    }
    out += digits[0];
    if (n > 1) {
        out += '.';
        out.append(digits, 1);
    }
    out += exponent < 0 ? "e-" : "e+";
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
    return out;
}

namespace {

void write_string(std::string& out, const std::string& s) {
    static const char* hex = "0123456789abcdef";
    auto put_u = [&](unsigned cp) {
        out += "\\u";
        out += hex[(cp >> 12) & 0xF];
        out += hex[(cp >> 8) & 0xF];
        out += hex[(cp >> 4) & 0xF];
        out += hex[cp & 0xF];
    };
    out += '"';
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        unsigned c = *p;
        if (c < 0x80) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                default:
                    if (c < 0x20) put_u(c);
                    else out += static_cast<char>(c);
            }
            ++p;
            continue;
        }
        // Decode one UTF-8 sequence; an invalid byte becomes U+FFFD.
        unsigned cp = 0xFFFD;
        int len = 1;
        if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07;
        else len = 0;
        bool ok = len > 0 && end - p >= len;
        for (int i = 1; ok && i < len; ++i) {
            if ((p[i] & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (p[i] & 0x3F);
        }
        if (!ok) {
            cp = 0xFFFD;
            len = 1;
        }
        p += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put_u(0xD800 + (cp >> 10));
            put_u(0xDC00 + (cp & 0x3FF));
        } else {
            put_u(cp);
        }
    }
    out += '"';
}

void write_value(std::string& out, const Json& v, int depth) {
    if (depth >= MAX_JSON_DEPTH && (v.is_array() || v.is_object())) throw ValueError(json_depth_error());
    auto newline = [&](int d) {
        out += '\n';
        out.append(static_cast<size_t>(2 * d), ' ');
    };
    switch (v.type()) {
        case Json::value_t::null: out += "null"; break;
        case Json::value_t::boolean: out += v.get<bool>() ? "true" : "false"; break;
        case Json::value_t::number_integer: out += std::to_string(v.get<std::int64_t>()); break;
        case Json::value_t::number_unsigned: out += std::to_string(v.get<std::uint64_t>()); break;
        case Json::value_t::number_float: {
            const double d = v.get<double>();
            out += std::isfinite(d) ? number_text(d) : "null";
            break;
        }
        case Json::value_t::string: write_string(out, v.get_ref<const std::string&>()); break;
        case Json::value_t::array: {
            if (v.empty()) {
                out += "[]";
                break;
            }
            out += '[';
            bool first = true;
            for (const auto& item : v) {
                if (!first) out += ',';
                first = false;
                newline(depth + 1);
                write_value(out, item, depth + 1);
            }
            newline(depth);
            out += ']';
            break;
        }
        case Json::value_t::object: {
            if (v.empty()) {
                out += "{}";
                break;
            }
            std::vector<const std::pair<const std::string, Json>*> items;
            items.reserve(v.size());
            for (const auto& kv : v.get_ref<const Json::object_t&>()) items.push_back(&kv);
            std::sort(items.begin(), items.end(), [](auto* a, auto* b) { return a->first < b->first; });
            out += '{';
            bool first = true;
            for (const auto* kv : items) {
                if (!first) out += ',';
                first = false;
                newline(depth + 1);
                write_string(out, kv->first);
                out += ": ";
                write_value(out, kv->second, depth + 1);
            }
            newline(depth);
            out += '}';
            break;
        }
        case Json::value_t::binary:
        case Json::value_t::discarded:
            throw ValueError("JSON value of this kind cannot be written");
    }
}

}  // namespace

std::string to_canonical_json(const Json& value) {
    std::string out;
    write_value(out, value, 0);
    return out;
}

std::string to_compact_json(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool json_depth_exceeds(std::string_view text, int max_depth) {
    int depth = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char c = *p++;
        if (c == '"') {
            // Skip the string: an escaped character never ends it.
            while (p < end) {
                const char s = *p++;
                if (s == '\\') {
                    if (p < end) ++p;
                } else if (s == '"') {
                    break;
                }
            }
        } else if (c == '[' || c == '{') {
            if (++depth > max_depth) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

std::string json_depth_error(int max_depth) { return format("JSON nested deeper than {} levels", max_depth); }

namespace {

// Texts from this size on are looked through for long strings, and strings from this length on
// are taken out of the parse (see parse_lifting_long_strings).
constexpr size_t JSON_LIFT_MIN_TEXT = 256 * 1024;
constexpr size_t JSON_LIFT_MIN_STRING = 16 * 1024;

// Whether bytes are UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool json_utf8_valid(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* const end = p + s.size();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        size_t n;
        unsigned cp;
        if ((*p & 0xE0) == 0xC0) n = 1, cp = *p & 0x1Fu;
        else if ((*p & 0xF0) == 0xE0) n = 2, cp = *p & 0x0Fu;
        else if ((*p & 0xF8) == 0xF0) n = 3, cp = *p & 0x07u;
        else return false;
        if (size_t(end - p) <= n) return false;
        for (size_t i = 1; i <= n; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i] & 0x3Fu);
        }
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp < 0xE000))
            return false;
        p += n + 1;
    }
    return true;
}

// A large text holding long strings (a container as base64, a file's content) is parsed with its
// long strings cut out: the JSON library reads a string a character at a time and copies it more
// than once, which for a few megabytes costs tens of milliseconds. A string is cut out when it is
// a value (not a key), at least JSON_LIFT_MIN_STRING bytes long, and holds no escape, no control
// character and only UTF-8: its value is then exactly its bytes. The text is parsed with "" in
// its place and the bytes put back as the parser reaches that value (the value strings come in
// text order). nullopt when the text holds no such string, or when the shortened text does not
// parse (the caller then parses the text itself, for its own error).
std::optional<Json> parse_lifting_long_strings(std::string_view text) {
    struct Lifted {
        size_t ordinal;          // among the text's value strings
        std::string_view bytes;  // between the quotes
    };
    std::vector<Lifted> lifted;
    std::string shortened;
    size_t copied = 0;  // text before this is in shortened
    size_t value_strings = 0;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin;
    while (p < end) {
        p = static_cast<const char*>(std::memchr(p, '"', size_t(end - p)));
        if (!p) break;
        const char* const open = p++;
        bool plain = true;
        while (p < end && *p != '"') {
            if (*p == '\\') {
                plain = false;
                if (++p < end) ++p;
                continue;
            }
            if (static_cast<unsigned char>(*p) < 0x20) plain = false;
            ++p;
        }
        if (p >= end) break;  // unterminated: the parser says so
        const char* const close = p++;
        const char* after = p;
        while (after < end && (*after == ' ' || *after == '\t' || *after == '\n' || *after == '\r')) ++after;
        if (after < end && *after == ':') continue;  // a key
        const std::string_view bytes(open + 1, size_t(close - open - 1));
        if (plain && bytes.size() >= JSON_LIFT_MIN_STRING && json_utf8_valid(bytes)) {
            if (lifted.empty()) shortened.reserve(text.size() / 4);
            shortened.append(begin + copied, size_t(open + 1 - (begin + copied)));
            copied = size_t(close - begin);
            lifted.push_back({value_strings, bytes});
        }
        ++value_strings;
    }
    if (lifted.empty()) return std::nullopt;
    shortened.append(begin + copied, text.size() - copied);
    size_t seen = 0;
    size_t next = 0;
    const Json::parser_callback_t put_back = [&](int, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::value && parsed.is_string()) {
            if (next < lifted.size() && lifted[next].ordinal == seen) {
                parsed = std::string(lifted[next].bytes);
                ++next;
            }
            ++seen;
        }
        return true;
    };
    Json out = Json::parse(shortened, put_back, false);
    if (out.is_discarded() || next != lifted.size()) return std::nullopt;
    return out;
}

}  // namespace

Json parse_json(std::string_view text, int max_depth) {
    if (json_depth_exceeds(text, max_depth)) throw ValueError(json_depth_error(max_depth));
    // The JSON library ends its input at a NUL byte, whatever follows it; no JSON text holds one
    // (inside a string it must be escaped), so the text is refused instead.
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos)
        throw ValueError("syntax error at byte " + std::to_string(nul + 1) + ": a NUL byte in JSON text");
    if (text.size() >= JSON_LIFT_MIN_TEXT) {
        if (std::optional<Json> quick = parse_lifting_long_strings(text)) return std::move(*quick);
    }
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        throw ValueError(e.what());
    }
}

std::string id_text(const Json& id) {
    if (id.is_string()) return id.get<std::string>();
    if (id.is_number_unsigned()) return std::to_string(id.get<unsigned long long>());
    if (id.is_number_integer()) return std::to_string(id.get<long long>());
    if (id.is_number_float()) {
        const double d = id.get<double>();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18) {
            return std::to_string(static_cast<long long>(d));
        }
        return number_text(d);
    }
    throw ValueError(format("Not an identifier: {}", log_json_payload(id)));
}

}  // namespace velmor
