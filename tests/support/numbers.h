#pragma once
// Constants the geometry and timing tests share (one definition, so that the tests of a folder
// compile together).

#include <limits>
#include <numbers>

inline constexpr double PI = std::numbers::pi;
inline constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
