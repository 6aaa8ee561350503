/*
 * Builds lap keys from text or numbers, reads the lap number back and hashes a key. The numeric
 * constructors turn their numbers into text and delegate to the text one, so that 3 and "3" give
 * equal keys. The hash leaves env out, as equality does, so equal keys hash alike whatever hints
 * they carry.
 */
#include "core/sourceref.h"

#include <charconv>
#include <utility>

namespace velmor {

namespace {
// A null env becomes an empty object, so readers of a newly built key find an object there.
Json object_or_empty(Json env) { return env.is_null() ? Json::object() : std::move(env); }
}  // namespace

SourceRef::SourceRef(std::string lap_, std::string session_, Json env_)
    : lap(std::move(lap_)), session(std::move(session_)), env(object_or_empty(std::move(env_))) {}

SourceRef::SourceRef(long long lap_, std::string session_, Json env_)
    : SourceRef(std::to_string(lap_), std::move(session_), std::move(env_)) {}

SourceRef::SourceRef(std::string lap_, long long session_, Json env_)
    : SourceRef(std::move(lap_), std::to_string(session_), std::move(env_)) {}

SourceRef::SourceRef(long long lap_, long long session_, Json env_)
    : SourceRef(std::to_string(lap_), std::to_string(session_), std::move(env_)) {}

SourceRef SourceRef::live(std::string session, Json env) { return {LIVE, std::move(session), std::move(env)}; }

SourceRef SourceRef::live(long long session, Json env) { return {LIVE, session, std::move(env)}; }

std::optional<long long> SourceRef::lap_number() const {
    long long number = 0;
    const char* first = lap.data();
    const char* last = first + lap.size();
    const auto [end, ec] = std::from_chars(first, last, number);
    // The whole text must be consumed: "12" gives 12, while "12a" and "live" give none.
    if (ec != std::errc() || end != last || first == last) return std::nullopt;
    return number;
}

size_t hash_value(const SourceRef& ref) noexcept {
    // Combine the two parts so that ("1_2", "3") and ("1", "2_3"), whose text forms are alike,
    // still hash apart.
    const size_t a = std::hash<std::string>{}(ref.lap);
    const size_t b = std::hash<std::string>{}(ref.session);
    return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
}

}  // namespace velmor
