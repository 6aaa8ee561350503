// Hot paths of the core library that the gauges run on every frame or every sample: the
// display formatters, the number text, the live histogram and the smoothing filter.
#include "core/mathutil.h"
#include "core/text.h"
#include "core/timeutil.h"
#include "core/viewutils.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <random>
#include <vector>

using namespace velmor;

namespace {

constexpr std::size_t LIVE_WINDOW = 6000;  // samples of one lap on a chart gauge
constexpr int HISTOGRAM_BINS = 20;         // the histogram gauge's default

// Lap times in minutes, as a lap list shows them.
std::vector<double> lap_times(std::size_t n) {
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> minutes(0.8, 3.5);
    std::vector<double> out(n);
    for (auto& v : out) v = minutes(rng);
    return out;
}

// Channel values as dialogs and value gauges show them: whole numbers, fractions of every
// size, and a few infinities.
std::vector<double> mixed_numbers(std::size_t n) {
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> kind(0, 9);
    std::vector<double> out(n);
    for (auto& v : out) {
        switch (kind(rng)) {
            case 0: v = std::round(unit(rng) * 10000); break;
            case 1: v = -std::round(unit(rng) * 300); break;
            case 2: v = unit(rng) * 1e-5; break;
            case 3: v = std::numeric_limits<double>::infinity(); break;
            case 4: v = std::round(unit(rng) * 1000) / 10; break;
            default: v = (unit(rng) - 0.5) * 500; break;
        }
    }
    return out;
}

// A noisy signal bounded to [-1, 1] with its extremes present, like a channel on a chart.
std::vector<double> signal(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 0.05);
    std::vector<double> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = std::clamp(0.9 * std::sin(static_cast<double>(i) * 0.01) + noise(rng), -1.0, 1.0);
    }
    return out;
}

void BM_format_laptime(benchmark::State& state) {
    const auto times = lap_times(1000);
    const bool pad = state.range(0) != 0;
    for (auto _ : state) {
        for (double t : times) benchmark::DoNotOptimize(format_laptime(t, pad));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * times.size()));
}
BENCHMARK(BM_format_laptime)->ArgName("pad")->Arg(0)->Arg(1);

void BM_autoformat_number(benchmark::State& state) {
    const auto values = mixed_numbers(10000);
    for (auto _ : state) {
        for (double v : values) benchmark::DoNotOptimize(autoformat_number(v));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_autoformat_number);

void BM_number_text(benchmark::State& state) {
    const auto values = mixed_numbers(10000);
    for (auto _ : state) {
        for (double v : values) benchmark::DoNotOptimize(number_text(v));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_number_text);

void BM_format_utc_millis(benchmark::State& state) {
    // One telemetry sample every 100 ms over a day.
    std::vector<double> millis(1000);
    for (std::size_t i = 0; i < millis.size(); ++i) millis[i] = 1734006896000.0 + 86400000.0 * i / millis.size();
    for (auto _ : state) {
        for (double ms : millis) benchmark::DoNotOptimize(format_utc_millis(ms));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * millis.size()));
}
BENCHMARK(BM_format_utc_millis);

void BM_time_to_epoch(benchmark::State& state) {
    const std::vector<std::string> stamps = {"2024-12-12T12:34:56Z", "2019-05-01T10:00:00.123456Z",
                                             "2023-07-01T08:15:00"};
    for (auto _ : state) {
        for (const auto& s : stamps) benchmark::DoNotOptimize(time_to_epoch(s));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * stamps.size()));
}
BENCHMARK(BM_time_to_epoch);

// Rebuilding the histogram from the whole window, as the gauge does after a value fell outside
// the bins.
void BM_histogram_generate(benchmark::State& state) {
    const auto values = signal(LIVE_WINDOW, 3);
    Histogram h;
    for (auto _ : state) {
        auto bins = h.generate_histogram(values, HISTOGRAM_BINS);
        benchmark::DoNotOptimize(bins);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_histogram_generate);

// The live path: each new sample is appended and the sample leaving the window removed.
void BM_histogram_live_window(benchmark::State& state) {
    const auto initial = signal(LIVE_WINDOW, 4);
    const auto incoming = signal(1 << 16, 5);
    std::deque<double> window(initial.begin(), initial.end());
    Histogram h;
    h.generate_histogram(initial, HISTOGRAM_BINS);
    std::size_t next = 0;
    for (auto _ : state) {
        const double v = incoming[next++ & (incoming.size() - 1)];
        try {
            h.remove_histogram(window.front());
            h.append_histogram(v);
        } catch (const HistogramException&) {
            window.pop_front();
            window.push_back(v);
            h.generate_histogram(std::vector<double>(window.begin(), window.end()), HISTOGRAM_BINS);
            continue;
        }
        window.pop_front();
        window.push_back(v);
        benchmark::DoNotOptimize(h.bin_counts().data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_histogram_live_window);

void BM_ema_filter(benchmark::State& state) {
    const auto values = signal(LIVE_WINDOW, 6);
    const double alpha = 1.0 / static_cast<double>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(ema_filter(values, alpha));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_ema_filter)->ArgName("1/alpha")->Arg(1)->Arg(20);

}  // namespace

BENCHMARK_MAIN();
