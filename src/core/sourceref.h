#pragma once
// The lap key: identifies one shown lap (a recorded lap or the live stream of an event device).
// Everything that belongs to a shown lap (channel data, colour, track path, plot lines, cursor)
// is keyed by it. MarkerEvent is a gauge's report of where its cursor stands in one lap.

#include "core/json.h"

#include <QHashFunctions>
#include <QMetaType>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace velmor {

class SourceRef {
public:
    // The lap text of the live stream of an event device.
    static constexpr const char* LIVE = "live";

    // The lap number as text ("3"), or "live".
    std::string lap;
    // The event-device id the lap belongs to, as text.
    std::string session;
    // Hints about the lap (track id, length, ...). Ignored by equality and hash.
    Json env = Json::object();

    SourceRef() = default;
    SourceRef(std::string lap, std::string session, Json env = Json::object());
    SourceRef(long long lap, std::string session, Json env = Json::object());
    SourceRef(std::string lap, long long session, Json env = Json::object());
    SourceRef(long long lap, long long session, Json env = Json::object());

    static SourceRef live(std::string session, Json env = Json::object());
    static SourceRef live(long long session, Json env = Json::object());

    bool is_live() const { return lap == LIVE; }
    // The lap number, or none for the live key (or any lap text that is not a whole number).
    std::optional<long long> lap_number() const;

    // "{lap}_{session}": "3_12", "live_12".
    std::string text() const { return lap + "_" + session; }

    bool operator==(const SourceRef& other) const { return lap == other.lap && session == other.session; }
};

// The same lap of the same session, as ==, with the few characters of each text compared in line
// rather than through memcmp: the gauges look a lap up so at every cursor move.
inline bool same_lap_key(const SourceRef& a, const SourceRef& b) {
    const auto same = [](const std::string& x, const std::string& y) {
        if (x.size() != y.size()) return false;
        const char *p = x.data(), *q = y.data();
        for (size_t i = 0, n = x.size(); i < n; ++i)
            if (p[i] != q[i]) return false;
        return true;
    };
    return same(a.lap, b.lap) && same(a.session, b.session);
}

// The cursor of one gauge in one lap: the index into that lap's channel values, or none when
// the gauge has no position in it.
struct MarkerEvent {
    std::optional<long long> data_index;
    SourceRef sourceref;

    bool operator==(const MarkerEvent& other) const = default;
};

size_t hash_value(const SourceRef& ref) noexcept;

inline size_t qHash(const SourceRef& ref, size_t seed = 0) noexcept {
    return ::qHash(static_cast<quint64>(hash_value(ref)), seed);
}

}  // namespace velmor

template <>
struct std::hash<velmor::SourceRef> {
    size_t operator()(const velmor::SourceRef& ref) const noexcept { return velmor::hash_value(ref); }
};

Q_DECLARE_METATYPE(velmor::SourceRef)
Q_DECLARE_METATYPE(velmor::MarkerEvent)
