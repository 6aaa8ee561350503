// Throughput and peak memory of the own CSV log: export of a 2 h, 100 Hz, 40-channel log
// (about 200 MB of text, generated into a temporary folder at run time) and its import back
// into a converted log. Counters: MB/s of file text, the table's size and the peak memory the
// operation added (resident set high-water mark over the resident size before it).
//
// A fresh table's memory costs the kernel's first touch of every page (zeroing), which on a
// virtual machine can outweigh the reading itself. The timed import runs therefore reuse memory
// the process already holds (freed blocks stay in the heap, as in an application that has
// converted a log before); "cold_ms" is the first import into fresh memory, for comparison.
#include "racecalc/converters/vexacord_csv_converter.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include "bench_quick.h"

using namespace velmor;

namespace {

constexpr size_t ROWS = 2 * 3600 * 100;  // 2 h at 100 Hz
constexpr size_t CHANNELS = 40;

// Resident set size and its high-water mark, bytes (from /proc/self/status).
struct Rss {
    double now = 0, peak = 0;
};
Rss read_rss() {
    Rss r;
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        double kb = 0;
        if (key == "VmRSS:") {
            status >> kb;
            r.now = kb * 1024;
        } else if (key == "VmHWM:") {
            status >> kb;
            r.peak = kb * 1024;
        }
        status.ignore(1 << 12, '\n');
    }
    return r;
}
// Resets the high-water mark to the present resident size; false where the kernel refuses.
bool reset_peak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return bool(clear);
}

IntermediateTelemetryObject generate_table() {
    IntermediateTelemetryObject t;
    t.channels.emplace_back("Interval", "ms", 0, 0, 100, 2);
    t.channels.emplace_back("Utc", "ms", 0, 0, 100, 0);
    t.channels.emplace_back("Latitude", "Degrees", 45, 46, 100, 6);
    t.channels.emplace_back("Longitude", "Degrees", -123, -122, 100, 6);
    t.channels.emplace_back("Speed", "kmh", 0, 250, 100, 1);
    for (size_t c = t.channels.size(); c < CHANNELS; ++c)
        t.channels.emplace_back("Ch" + std::to_string(c), "x", -100, 100, 100, 2);
    t.channels[0].whole_numbers = t.channels[1].whole_numbers = true;
    t.data.reset(CHANNELS);
    t.data.reserve_rows(ROWS);
    for (size_t r = 0; r < ROWS; ++r) {
        auto row = t.data.append_row();
        const double s = double(r) / 100.0;
        row[0] = double(r * 10);
        row[1] = 1700000000000.0 + double(r * 10);
        row[2] = std::round((45.5 + 0.001 * std::sin(s / 30)) * 1e6) / 1e6;
        row[3] = std::round((-122.5 + 0.001 * std::cos(s / 30)) * 1e6) / 1e6;
        row[4] = std::round((120 + 80 * std::sin(s / 7)) * 10) / 10;
        for (size_t c = 5; c < CHANNELS; ++c)
            row[c] = std::round((50 * std::sin(s * double(c) / 50 + double(c))) * 100) / 100;
    }
    return t;
}

struct Fixture {
    QTemporaryDir dir;
    QString log_path;
    double file_bytes = 0;
};
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_ExportOwnCsv(benchmark::State& state) {
    Fixture& f = fixture();
    f.log_path = f.dir.filePath("generated.log");
    IntermediateTelemetryObject table = generate_table();
    const double table_bytes = double(table.data.byte_size());
    double added_peak = 0;
    for (auto _ : state) {
        const bool peak_ok = reset_peak();
        const Rss before = read_rss();
        BaseTelemetryConverter::haphazard_QVN_export(table, f.log_path);
        const Rss after = read_rss();
        added_peak = peak_ok ? after.peak - before.now : -1;
    }
    f.file_bytes = double(QFileInfo(f.log_path).size());
    state.SetBytesProcessed(int64_t(f.file_bytes) * state.iterations());
    state.counters["file_MB"] = f.file_bytes / 1e6;
    state.counters["table_MB"] = table_bytes / 1e6;
    state.counters["added_peak_MB"] = added_peak / 1e6;
}

void BM_ExportOwnCsvAt10Hz(benchmark::State& state) {
    QTemporaryDir dir;
    const IntermediateTelemetryObject source = generate_table();
    const double table_bytes = double(source.data.byte_size());
    double added_peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        IntermediateTelemetryObject table = source;
        state.ResumeTiming();
        const bool peak_ok = reset_peak();
        const Rss before = read_rss();
        BaseTelemetryConverter::haphazard_QVN_export(table, dir.filePath("upload.log"), no_callback,
                                                     UPLOAD_TARGET_SAMPLE_RATE_HZ);
        const Rss after = read_rss();
        added_peak = peak_ok ? after.peak - before.now : -1;
    }
    // Rate over the table's own text size (the 100 Hz file it stands for).
    state.SetBytesProcessed(int64_t(fixture().file_bytes) * state.iterations());
    state.counters["table_MB"] = table_bytes / 1e6;
    state.counters["added_peak_MB"] = added_peak / 1e6;
}

void BM_ImportOwnCsv(benchmark::State& state) {
    Fixture& f = fixture();
    double table_bytes = 0, added_peak = 0;
    size_t rows = 0;
    // Freed blocks stay in the process (see the top of the file); the first import is timed on
    // its own, into fresh memory.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    const bool peak_ok = reset_peak();
    const Rss before = read_rss();
    const auto cold_start = std::chrono::steady_clock::now();
    {
        auto table = VexacordCsvConverter().convert(f.log_path, no_callback, 0, CancellationToken::never());
        const double cold = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - cold_start).count();
        state.counters["cold_ms"] = cold;
        state.counters["cold_MB_per_s"] = f.file_bytes / 1e6 / (cold / 1000);
        const Rss after = read_rss();
        added_peak = peak_ok ? after.peak - before.now : -1;
        table_bytes = double(table->data.byte_size());
        rows = table->data.rows();
    }
    for (auto _ : state) {
        auto table = VexacordCsvConverter().convert(f.log_path, no_callback, 0, CancellationToken::never());
        benchmark::DoNotOptimize(table);
    }
    state.SetBytesProcessed(int64_t(f.file_bytes) * state.iterations());
    state.counters["rows"] = double(rows);
    state.counters["table_MB"] = table_bytes / 1e6;
    state.counters["cold_added_peak_MB"] = added_peak / 1e6;
    state.counters["peak_over_table"] = table_bytes > 0 ? added_peak / table_bytes : 0;
}

}  // namespace

BENCHMARK(BM_ExportOwnCsv)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(2));
BENCHMARK(BM_ExportOwnCsvAt10Hz)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(2));
BENCHMARK(BM_ImportOwnCsv)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(3));

BENCHMARK_MAIN();
