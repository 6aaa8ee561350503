/*
 * Builds each identifier from the system clock and two random values held for the life of the
 * process. The lock covers only the timestamp step, the one place where shared state changes after
 * initialisation.
 */
#include "core/uuid.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <random>

namespace velmor {

namespace {

// 100 ns intervals between 1582-10-15T00:00:00Z and 1970-01-01T00:00:00Z.
constexpr std::uint64_t GREGORIAN_OFFSET = 0x01B21DD213814000ULL;

}  // namespace

std::string uuid1_hex() {
    static std::mutex mutex;
    static std::mt19937_64 rng{std::random_device{}()};
    static std::uint64_t last_timestamp = 0;
    // Must follow rng, which it draws from.
    static const std::uint64_t node = (rng() & 0xFFFFFFFFFFFFULL) | 0x010000000000ULL;
    static const std::uint16_t clock_seq = static_cast<std::uint16_t>(rng() & 0x3FFF);

    std::uint64_t timestamp = 0;
    {
        const std::lock_guard lock(mutex);
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        timestamp = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100) +
                    GREGORIAN_OFFSET;
        // If the clock stood still or was set back, the count moves one past the last value
        // instead, possibly running ahead of the clock.
        if (timestamp <= last_timestamp) timestamp = last_timestamp + 1;
        last_timestamp = timestamp;
    }

    const std::uint64_t time_low = timestamp & 0xFFFFFFFFULL;
    const std::uint64_t time_mid = (timestamp >> 32) & 0xFFFFULL;
    // The top 12 timestamp bits, led by the version digit 1.
    const std::uint64_t time_hi_version = ((timestamp >> 48) & 0x0FFFULL) | 0x1000ULL;
    // The two top bits become 10, so this group starts with 8, 9, a or b.
    const std::uint64_t clock_seq_variant = (clock_seq & 0x3FFFULL) | 0x8000ULL;

    static const char* hex = "0123456789abcdef";
    std::string out(32, '0');
    std::size_t at = 0;
    const auto put = [&](std::uint64_t value, int digits) {
        // Takes the highest digit first; the widths 8, 4, 4, 4 and 12 fill out exactly.
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out[at++] = hex[(value >> shift) & 0xF];
    };
    put(time_low, 8);
    put(time_mid, 4);
    put(time_hi_version, 4);
    put(clock_seq_variant, 4);
    put(node, 12);
    return out;
}

}  // namespace velmor
