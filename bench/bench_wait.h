#pragma once
// Bounded waits for the benchmarks: a benchmark that waits for an answer, a frame or a sample
// runs the event loop until it comes or the limit passes, and then fails with a message naming
// what did not come, instead of waiting for ever.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <string>

namespace velmor::bench {

// The longest any benchmark waits for one thing.
inline constexpr int WAIT_LIMIT_MS = 60000;

// Runs the event loop until done() holds; false (and the benchmark marked failed with
// "<what> did not come within <limit> s") when limit_ms passed first.
template <typename Done>
bool wait_for(benchmark::State& state, Done done, const std::string& what, int limit_ms = WAIT_LIMIT_MS) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limit_ms) {
            state.SkipWithError((what + " did not come within " + std::to_string(limit_ms / 1000) + " s").c_str());
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

}  // namespace velmor::bench
