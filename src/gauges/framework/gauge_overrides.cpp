/*
 * Works out how a channel is shown and turns its values into text. select_overrides lays the
 * user's stored overrides over the channel's own range and precision and picks a colour.
 * get_value_formatter chooses a formatter by channel type, and its plain numbers end in
 * format_fixed_to, which writes into a caller's buffer so that a value drawn often need not build
 * a string. Malformed numbers and colours count as absent instead of raising an error.
 */
#include "gauges/framework/gauge_overrides.h"

#include "core/viewutils.h"
#include "uix/color/color_sequence.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace velmor::gauges {

namespace {

std::optional<double> override_number(const Json& entry, const char* key) {
    if (!entry.is_object()) return std::nullopt;
    const auto it = entry.find(key);
    if (it == entry.end() || !it->is_number()) return std::nullopt;
    const double v = it->get<double>();
    return std::isfinite(v) ? std::optional(v) : std::nullopt;
}

std::optional<Rgba> override_color(const Json& entry) {
    if (!entry.is_object()) return std::nullopt;
    const auto it = entry.find("base_color");
    if (it == entry.end() || !it->is_array() || it->size() < 3 || it->size() > 4) return std::nullopt;
    // Three components leave alpha at 1. [2, 0.5, 0] becomes (1, 0.5, 0, 1), while one component
    // that is no number rejects the whole colour.
    Rgba c{1, 1, 1, 1};
    for (size_t i = 0; i < it->size(); ++i) {
        if (!(*it)[i].is_number()) return std::nullopt;
        c[i] = std::clamp((*it)[i].get<double>(), 0.0, 1.0);
    }
    return c;
}

}  // namespace

GaugeOverrides select_overrides(const Json& config, const ChannelData& data, const std::string& group_key,
                                uix::ColorSequence* colors, bool allocate) {
    const Json* entry = nullptr;
    if (config.is_object()) {
        const auto tab = config.find(group_key);
        if (tab != config.end() && tab->is_object()) {
            const auto overrides = tab->find("overrides");
            if (overrides != tab->end() && overrides->is_object()) {
                const auto e = overrides->find(data.channel);
                if (e != overrides->end()) entry = &*e;
            }
        }
    }
    static const Json empty_entry = Json::object();
    const Json& e = entry ? *entry : empty_entry;

    GaugeOverrides o;
    o.minval = override_number(e, "min_value").value_or(data.min);
    o.maxval = override_number(e, "max_value").value_or(data.max);
    const double precision = override_number(e, "precision").value_or(data.precision);
    // Cut and clamped while still a double, because converting an out-of-range double to int is
    // undefined: 2.9 gives 2, -1 gives 0 and 40 gives 15.
    o.precision = int(std::clamp(std::trunc(precision), 0.0, 15.0));
    o.autoselect_color = true;
    if (e.is_object()) {
        const auto a = e.find("autoselect_color");
        // Missing or null keeps automatic colour; any value that is not a boolean, such as 1,
        // turns it off.
        if (a != e.end() && !a->is_null()) o.autoselect_color = a->is_boolean() && a->get<bool>();
    }
    // Without allocate the colour sequence is not asked, and a stored base_color is passed over
    // too.
    if (!allocate) {
        o.base_color = WHITE_RGBA;
    } else if (o.autoselect_color) {
        o.base_color = colors ? colors->get_color(data.channel) : WHITE_RGBA;
    } else {
        o.base_color = override_color(e).value_or(WHITE_RGBA);
    }
    return o;
}

// out needs room for FORMAT_FIXED_CAPACITY characters. The text has no terminating null, so the
// caller must use the returned length.
size_t format_fixed_to(char* out, double value, int precision) {
    if (!std::isfinite(value)) {
        std::memcpy(out, "---", 3);
        return 3;
    }
    precision = std::clamp(precision, 0, 15);
    // A whole number below 2^53 is exact as an integer; nearbyint rounds a tie to even, as the
    // general path does (the live page's usual case, at a fraction of its cost).
    if (precision == 0 && std::abs(value) < 9007199254740992.0) {
        // With the default rounding mode 2.5 gives "2" and 3.5 gives "4". -0.4 becomes integer 0,
        // so this path writes no "-0".
        const auto end = std::to_chars(out, out + 24, (long long)std::nearbyint(value));
        return size_t(end.ptr - out);
    }
    // to_chars rounds as printf does, at a fraction of its cost (it runs per value and sample).
    const auto end = std::to_chars(out, out + FORMAT_FIXED_CAPACITY, value, std::chars_format::fixed, precision);
    if (end.ec != std::errc()) return 0;
    size_t n = size_t(end.ptr - out);
    // "-0", "-0.00": a value that rounds to zero has no sign.
    if (n > 1 && out[0] == '-' && std::all_of(out + 1, out + n, [](char c) { return c == '0' || c == '.'; })) {
        // -0.004 at precision 2 arrives as "-0.00" and leaves as "0.00"; memmove is needed since
        // source and target overlap.
        std::memmove(out, out + 1, n - 1);
        --n;
    }
    return n;
}

std::string format_fixed(double value, int precision) {
    char buf[FORMAT_FIXED_CAPACITY];
    return std::string(buf, format_fixed_to(buf, value, precision));
}

ValueFormatter ValueFormatter::of_kind(Kind kind, int precision) {
    ValueFormatter f;
    // A Custom formatter needs a function, which is not given here, so that kind becomes Empty.
    f.kind_ = kind == Custom ? Empty : kind;
    f.precision_ = precision;
    return f;
}

std::string ValueFormatter::operator()(double v) const {
    switch (kind_) {
    case Empty: return {};
    case Fixed: return format_fixed(v, precision_);
    case LapTime: return format_laptime(v);
    case ClockTime: return format_utc_millis(v);
    case Hidden: return "---";
    case Custom: return custom_(v);
    }
    return {};
}

// Returns the full length even when it exceeds room, in which case nothing is written; the caller
// must compare the two before reading out.
size_t ValueFormatter::write(double v, char* out, size_t room) const {
    if (kind_ == Fixed && room >= FORMAT_FIXED_CAPACITY) return format_fixed_to(out, v, precision_);
    const std::string s = (*this)(v);
    if (s.size() <= room) std::memcpy(out, s.data(), s.size());
    return s.size();
}

ValueFormatter get_value_formatter(const SystemChannels* catalogue, const std::string& channel, int precision) {
    const int type = catalogue ? catalogue->find_channel_meta(channel).type : SystemChannels::CHANNEL_TYPE_UNKNOWN;
    switch (type) {
    case SystemChannels::CHANNEL_TYPE_TIME: return ValueFormatter::of_kind(ValueFormatter::LapTime);
    case SystemChannels::CHANNEL_TYPE_UTC: return ValueFormatter::of_kind(ValueFormatter::ClockTime);
    case SystemChannels::CHANNEL_TYPE_GPS: return ValueFormatter::of_kind(ValueFormatter::Hidden);
    default: return ValueFormatter::of_kind(ValueFormatter::Fixed, precision);
    }
}

// Keeps the order of first arrival and returns the same list, so calls can be chained.
std::vector<ChannelDataPtr>& append_channel_data(std::vector<ChannelDataPtr>& list, const ChannelDataPtr& data) {
    if (std::find(list.begin(), list.end(), data) == list.end()) list.push_back(data);
    return list;
}

}  // namespace velmor::gauges
