#pragma once
// General helpers that the rest of the system does not call: a value held inside a range, the
// elements of a list that are or are not in another (in the first list's order), a function
// with its first arguments fixed, a number or a list moved a step of the way to another, a
// value scaled by the scale-independent pixel, a mark on a deprecated function that logs its
// first call from each calling place, and a list with clear.

#include <algorithm>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace velmor {

// value limited to minvalue .. maxvalue.
template <typename T>
constexpr T boundary(T value, T minvalue, T maxvalue) {
    return std::max(minvalue, std::min(value, maxvalue));
}

// The elements of set1 that are in set2, in set1's order.
template <typename T>
std::vector<T> intersection(const std::vector<T>& set1, const std::vector<T>& set2) {
    std::vector<T> out;
    for (const T& v : set1)
        if (std::find(set2.begin(), set2.end(), v) != set2.end()) out.push_back(v);
    return out;
}

// The elements of set1 that are not in set2, in set1's order.
template <typename T>
std::vector<T> difference(const std::vector<T>& set1, const std::vector<T>& set2) {
    std::vector<T> out;
    for (const T& v : set1)
        if (std::find(set2.begin(), set2.end(), v) == set2.end()) out.push_back(v);
    return out;
}

// A function that calls fn with the fixed arguments first, then the ones it is given.
template <typename F, typename... Fixed>
auto curry(F fn, Fixed... fixed) {
    return [fn = std::move(fn), fixed = std::make_tuple(std::move(fixed)...)](auto&&... rest) {
        return std::apply([&](const auto&... f) { return fn(f..., std::forward<decltype(rest)>(rest)...); }, fixed);
    };
}

// value_from moved one step-th of the way towards value_to.
inline double interpolate(double value_from, double value_to, double step = 10) {
    return value_from + (value_to - value_from) / step;
}
// Each element moved the same way (the lists' common length).
inline std::vector<double> interpolate(const std::vector<double>& value_from, const std::vector<double>& value_to,
                                       double step = 10) {
    std::vector<double> out;
    for (size_t i = 0; i < std::min(value_from.size(), value_to.size()); ++i)
        out.push_back(interpolate(value_from[i], value_to[i], step));
    return out;
}

// pct scaled by one scale-independent pixel (sp_scale, physical pixels per sp), taking 90
// percent of that scale when it is above 1.
inline double spct(double pct, double sp_scale = 1.0) { return pct * (sp_scale > 1 ? sp_scale * 0.9 : sp_scale); }

// A place in the source: the file, line and function a default argument of current() names
// (CallSite without the library support clang 14 lacks).
struct CallSite {
    const char* file = "";
    unsigned line = 0;
    const char* function = "";
    static constexpr CallSite current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                      const char* function = __builtin_FUNCTION()) {
        return CallSite{file, line, function};
    }
};

// A deprecated function holds one and calls note_call with its caller's place: the first call
// from each place logs "Call to deprecated function <name> in <file> line <n>.Called from <file>
// line <n> by <caller>()." and the description.
class DeprecatedFunction {
public:
    explicit DeprecatedFunction(std::string name, std::string description,
                                CallSite defined = CallSite::current())
        : name_(std::move(name)), description_(std::move(description)), defined_(defined) {}
    // True when this call logged (the first from its place).
    bool note_call(CallSite caller = CallSite::current());
    // The line the first call from a place logs.
    std::string message(const CallSite& caller) const;

private:
    std::string name_;
    std::string description_;
    CallSite defined_;
    std::mutex mutex_;
    std::set<std::pair<std::string, unsigned>> places_;
};

// A list with clear (every vector has it).
template <typename T>
using SafeList = std::vector<T>;

}  // namespace velmor
