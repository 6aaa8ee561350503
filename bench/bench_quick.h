#pragma once
// The quick pass: with VELMOR_BENCH_QUICK=1 in the environment every benchmark runs a single
// iteration, so that the whole set can be run on every change to see that each benchmark still
// runs to its end (the figures of such a run mean nothing). Benchmarks with a fixed count of
// iterations register it through iterations(); the others follow --benchmark_min_time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

namespace velmor::bench {

inline bool quick_pass() {
    const char* v = std::getenv("VELMOR_BENCH_QUICK");
    return v && std::strcmp(v, "0") != 0 && *v != '\0';
}

// n, or 1 in the quick pass.
inline benchmark::IterationCount iterations(benchmark::IterationCount n) { return quick_pass() ? 1 : n; }

}  // namespace velmor::bench
