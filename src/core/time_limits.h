#pragma once
// The factor of the application's own limits on how long another party may take to answer (the
// service's status check, a lap's data, a GraphQL exchange, a catalogue document). Each such
// limit is a named constant beside the code it bounds and is applied through scaled_limit_ms or
// scaled_limit_s, so that a build whose own code runs several times slower (the instrumented
// build of scripts/sanitize) waits as many times longer instead of taking its own slowness for a
// silent peer. Limits measured on the application's clock (core/clock.h), which tests drive by
// hand, are not scaled. time_limit_factor() is 1 in every other build: the limits then hold
// exactly as written.

namespace velmor {

// How many times slower than the ordinary build this build runs: fixed when the build is
// configured (the CMake setting VELMOR_TEST_WAIT_FACTOR), 1 unless the build is instrumented.
int time_limit_factor();

inline int scaled_limit_ms(int ms) { return ms * time_limit_factor(); }
inline double scaled_limit_s(double s) { return s * time_limit_factor(); }

}  // namespace velmor
