#pragma once
// The fast path of number parsing, parse_number's own and the log readers' (there fused with the
// field split): the plain decimal form that fills nearly every cell of a log ("-12.345",
// "+03119.09973", "5000"). Up to 19 digits whose value is at most 2^53, with at most 22
// decimals, the number is the integer of its digits divided by a power of ten, both exact
// doubles, so the one division gives the correctly rounded result: the same double a full parse
// gives. Anything else (blanks, exponents, "nan", long digit runs) is left to parse_number.

#include "racecalc/converters/text_input.h"

#include <cstdint>
#include <string_view>

namespace velmor::detail {

inline constexpr double EXACT_POWERS_OF_TEN[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The fast path fused with the field split: reads a plain decimal at p that ends at `end` or at
// the separator (with AllowQuotes, one enclosed in a pair of double quotes too) and returns where
// it ended, or nullptr when the field is not in that form (the caller then splits the field and
// parses it the general way).
template <char Separator, bool AllowQuotes>
inline const char* scan_plain_decimal(const char* p, const char* const end, double& out) {
    bool quoted = false;
    if constexpr (AllowQuotes) {
        if (p < end && *p == '"') {
            quoted = true;
            ++p;
        }
    }
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    uint64_t mantissa = 0;
    int digits = 0;
    while (p < end && static_cast<unsigned>(*p - '0') < 10) {
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        ++p;
        ++digits;
    }
    int decimals = 0;
    if (p < end && *p == '.') {
        ++p;
        while (p < end && static_cast<unsigned>(*p - '0') < 10) {
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
            ++p;
            ++decimals;
        }
        digits += decimals;
    }
    if (quoted) {
        if (p == end || *p != '"') return nullptr;
        ++p;
    }
    if (p != end && *p != Separator) return nullptr;
    if (digits == 0 || digits > 19 || decimals > 22 || mantissa > (uint64_t(1) << 53)) return nullptr;
    double v = static_cast<double>(mantissa);
    if (decimals) v /= EXACT_POWERS_OF_TEN[decimals];
    out = negative ? -v : v;
    return p;
}

// True and the value for a plain decimal in the fast form; false for anything else.
inline bool parse_plain_decimal(std::string_view text, double& out) {
    if (text.empty()) return false;
    const char* const end = text.data() + text.size();
    double v;
    // No separator can end the field early: a NUL inside the text leaves it short of `end`.
    if (scan_plain_decimal<'\0', false>(text.data(), end, v) != end) return false;
    out = v;
    return true;
}

// A number as parse_number reads it, taking the fast path where it can.
inline bool parse_cell(std::string_view text, double& out) {
    return parse_plain_decimal(text, out) || parse_number(text, out);
}

}  // namespace velmor::detail
