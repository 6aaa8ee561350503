#pragma once
// Text helpers: the "{}" placeholder formatting used by every log line and error text, and the
// text form of the values that go into them.

#include <QString>
#include <QByteArray>
#include <string>
#include <string_view>
#include <type_traits>
#include <optional>

namespace velmor {

// s without leading and trailing white space (space, tab, line feed, vertical tab, form feed,
// carriage return).
constexpr bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline std::string_view trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && is_blank(s[b])) ++b;
    while (e > b && is_blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}
inline std::string trimmed(std::string_view s) { return std::string(trim(s)); }

// s with the ASCII letters in lower case; every other byte (UTF-8 included) as it was.
inline std::string lower_ascii(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// Shortest text that reads back as the same double, in the form the JSON writer uses
// ("12.0", "0.1", "0.0001", "1e-05", "1e+16"); "inf", "-inf" and "nan" for the others.
std::string number_text(double value);

inline std::string to_text(const std::string& s) { return s; }
inline std::string to_text(std::string_view s) { return std::string(s); }
inline std::string to_text(const char* s) { return s ? std::string(s) : std::string("None"); }
inline std::string to_text(const QString& s) { return s.toStdString(); }
inline std::string to_text(const QByteArray& s) { return s.toStdString(); }
inline std::string to_text(bool b) { return b ? "True" : "False"; }
inline std::string to_text(char c) { return std::string(1, c); }
template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
std::string to_text(T v) { return std::to_string(v); }
template <typename T>
    requires std::is_floating_point_v<T>
std::string to_text(T v) { return number_text(static_cast<double>(v)); }
template <typename T>
std::string to_text(const std::optional<T>& v) { return v ? to_text(*v) : std::string("None"); }
// Any type with a member text(): its own text form.
template <typename T>
    requires requires(const T& t) { { t.text() } -> std::convertible_to<std::string>; }
std::string to_text(const T& v) { return v.text(); }

namespace detail {
inline void format_into(std::string& out, std::string_view pattern) { out.append(pattern); }
template <typename A, typename... Rest>
void format_into(std::string& out, std::string_view pattern, const A& a, const Rest&... rest) {
    const auto at = pattern.find("{}");
    if (at == std::string_view::npos) {
        out.append(pattern);
        return;
    }
    out.append(pattern.substr(0, at));
    out.append(to_text(a));
    format_into(out, pattern.substr(at + 2), rest...);
}
}  // namespace detail

// format("Histogram value out of range: {} min, max: {},{}", v, lo, hi): each "{}" takes the
// next argument's text form; extra placeholders stay as they are, extra arguments are dropped.
template <typename... Args>
std::string format(std::string_view pattern, const Args&... args) {
    std::string out;
    out.reserve(pattern.size() + 16 * sizeof...(Args));
    detail::format_into(out, pattern, args...);
    return out;
}

}  // namespace velmor
