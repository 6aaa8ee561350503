#include "core/time_limits.h"

// Given to this file alone by the build (src/core/CMakeLists.txt), so that a change of the factor
// compiles one file.
#ifndef VELMOR_TIME_LIMIT_FACTOR
#define VELMOR_TIME_LIMIT_FACTOR 1
#endif
static_assert(VELMOR_TIME_LIMIT_FACTOR >= 1, "the time limit factor is a positive whole number");

namespace velmor {

int time_limit_factor() { return VELMOR_TIME_LIMIT_FACTOR; }

}  // namespace velmor
