// Throughput and peak memory of the AiM, MoTeC and VBOX readers on a generated 200 MB log of each
// format (written at run time into a temporary folder and removed afterwards).
//
// Counters: bytes_per_second (the file's size over the conversion time), table_MB (the numbers of
// the converted log), and on the cold runs peak_MB (the highest resident memory during the
// conversion above what the process held before it) and peak_per_table (peak_MB / table_MB).
// Budget: 300 MB/s and a peak of at most twice the table.
// BM_AimWideHeader: an AiM log of that many columns, a third of them of one name and the rest of
// seven names that share their first eleven characters, and one data row: the time of the
// header and the channel names, which must grow in step with the columns (budget: 16 000
// columns in 100 ms).
#include "racecalc/converters/aim_converter.h"
#include "racecalc/converters/motec_converter.h"
#include "racecalc/converters/vbox_converter.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <limits>
#include <malloc.h>
#include <memory>
#include <random>
#include <string>
#include "bench_quick.h"

using namespace velmor;

namespace {

constexpr int64_t TARGET_BYTES = 200LL * 1000 * 1000;

// Resident and peak resident memory of the process in bytes (from /proc/self/status).
int64_t status_kb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) return std::stoll(line.substr(prefix.size()));
    return -1;
}

// Sets the peak resident memory back to the current one.
void reset_peak() {
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

void put_number(std::string& out, double v, int decimals) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    out.append(buf, r.ptr);
}

enum class Format { Aim, Motec, Vbox };

// Writes a log of about TARGET_BYTES at `path` and returns its size.
int64_t generate(Format format, const QString& path) {
    std::ofstream out(path.toStdString(), std::ios::binary);
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::string chunk;
    int64_t written = 0;
    const auto flush = [&] {
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        written += static_cast<int64_t>(chunk.size());
        chunk.clear();
    };

    if (format == Format::Vbox) {
        chunk += "File created on 22/01/2023 @ 03:11\n\n[header]\nsatellites\ntime\nlatitude\nlongitude\n"
                 "velocity kmh\nheading\nheight\nvertical velocity kmh\nlateral accel g\n\n[channel units]\n\n"
                 "[comments]\nLog Rate (Hz) : 20.00\n\n[column names]\nsats time lat long velocity heading height "
                 "vertvel latacc\n\n[data]\n";
        int64_t ms = 10 * 3600000;  // from 10:00:00
        for (int64_t i = 0; written + int64_t(chunk.size()) < TARGET_BYTES; ++i, ms += 50) {
            const int64_t h = (ms / 3600000) % 24, m = (ms / 60000) % 60, s = (ms / 1000) % 60, cs = (ms % 1000) / 10;
            char clock[32];
            std::snprintf(clock, sizeof clock, "%02lld%02lld%02lld.%02lld", (long long)h, (long long)m, (long long)s,
                          (long long)cs);
            chunk += "012 ";
            chunk += clock;
            chunk += " +0";
            put_number(chunk, 3090.0 + 0.5 * noise(rng), 5);
            chunk += " +000";
            put_number(chunk, 60.0 + 0.5 * noise(rng), 5);
            chunk += ' ';
            put_number(chunk, 120.0 + 20 * noise(rng), 3);
            chunk += ' ';
            put_number(chunk, 180.0 + 90 * noise(rng), 2);
            chunk += " +00";
            put_number(chunk, 152.0 + noise(rng), 2);
            chunk += ' ';
            put_number(chunk, noise(rng), 3);
            chunk += ' ';
            put_number(chunk, noise(rng), 3);
            chunk += '\n';
            if (chunk.size() > (1 << 20)) flush();
        }
        flush();
        return written;
    }

    const bool quoted = format == Format::Motec;
    const char* names[] = {"Time",      "GPS Speed", "GPS Latitude", "GPS Longitude", "RPM",     "Throttle",
                           "Brake",     "Water Temp", "Oil Temp",    "Lat Acc",       "Lon Acc", "Gear"};
    const char* units[] = {"s", "km/h", "deg", "deg", "rpm", "%", "bar", "C", "C", "g", "g", ""};
    const auto row_of = [&](const char* const* cells) {
        for (int i = 0; i < 12; ++i) {
            if (i) chunk += ',';
            if (quoted) chunk += '"';
            chunk += cells[i];
            if (quoted) chunk += '"';
        }
        chunk += '\n';
    };
    if (format == Format::Aim) {
        chunk += "\"Format\",\"AiM CSV File\"\n\"Date\",\"06/01/2019\"\n\"Time\",\"10:51:22 AM\"\n"
                 "\"Sample Rate\",\"20\"\n\n";
        row_of(names);
        row_of(units);
        chunk += "\n";
    } else {
        chunk += "\"Format\",\"MoTeC CSV File\",,,\"Workbook\",\"Untitled\"\n\"Log Date\",\"06/01/2019\",,,\"Origin "
                 "Time\",\"0.000\",\"s\"\n\"Log Time\",\"10:51:22\",,,\"Start Time\",\"0.000\",\"s\"\n"
                 "\"Sample Rate\",\"20.000\",\"Hz\",,\"End Time\",\"0.000\",\"s\"\n\"\"\n\"\"\n";
        row_of(names);
        row_of(units);
        chunk += "\"\"\n\"\"\n";
    }
    for (int64_t i = 0; written + int64_t(chunk.size()) < TARGET_BYTES; ++i) {
        const double t = double(i) * 0.05;
        const double values[] = {t,
                                 120 + 20 * noise(rng),
                                 51.5 + 0.001 * noise(rng),
                                 -1.0 + 0.001 * noise(rng),
                                 6000 + 1500 * noise(rng),
                                 50 + 50 * noise(rng),
                                 10 + 10 * noise(rng),
                                 90 + noise(rng),
                                 100 + noise(rng),
                                 1.5 * noise(rng),
                                 1.2 * noise(rng),
                                 double(3 + int(2 * noise(rng)))};
        const int decimals[] = {3, 2, 7, 7, 0, 1, 2, 1, 1, 3, 3, 0};
        for (int c = 0; c < 12; ++c) {
            if (c) chunk += ',';
            if (quoted) chunk += '"';
            put_number(chunk, values[c], decimals[c]);
            if (quoted) chunk += '"';
        }
        chunk += '\n';
        if (chunk.size() > (1 << 20)) flush();
    }
    flush();
    return written;
}

// Cold: the first conversion of the process, into fresh memory, as a user meets it; the time
// includes the system's page faults on the table's memory, and the peak is measured here.
// Warm: the allocator keeps freed memory, so that after one untimed conversion the table's pages
// are already resident and the time is the reader's own work.
void run_reader(benchmark::State& state, Format format, const BaseTelemetryConverter& reader, const char* ext) {
    const bool warm = state.range(0) == 1;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.%1").arg(QString::fromLatin1(ext)));
    const int64_t size = generate(format, path);
    if (warm) {
        mallopt(M_MMAP_MAX, 0);  // every block from the heap, which keeps it when freed
        mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
        benchmark::DoNotOptimize(reader.convert(path, no_callback, int64_t(0), CancellationToken::never()));
    }

    double peak_mb = 0, table_mb = 0;
    size_t rows = 0;
    for (auto _ : state) {
        reset_peak();
        const int64_t before_kb = status_kb("VmRSS");
        auto table = reader.convert(path, no_callback, int64_t(0), CancellationToken::never());
        const int64_t peak_kb = status_kb("VmHWM");
        if (!table) {
            state.SkipWithError("conversion was cancelled");
            break;
        }
        rows = table->data.rows();
        table_mb = double(table->data.byte_size()) / 1e6;
        peak_mb = std::max(peak_mb, double(peak_kb - before_kb) * 1024 / 1e6);
        benchmark::DoNotOptimize(table->data.values().data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
    state.counters["file_MB"] = double(size) / 1e6;
    state.counters["rows"] = double(rows);
    state.counters["table_MB"] = table_mb;
    if (!warm) {
        state.counters["peak_MB"] = peak_mb;
        state.counters["peak_per_table"] = table_mb > 0 ? peak_mb / table_mb : 0;
    }
    QFile::remove(path);
}

void BM_AimReader(benchmark::State& state) { run_reader(state, Format::Aim, AimTelemetryConverter(), "csv"); }
void BM_MotecReader(benchmark::State& state) { run_reader(state, Format::Motec, MotecTelemetryConverter(), "csv"); }
void BM_VboxReader(benchmark::State& state) { run_reader(state, Format::Vbox, VBoxTelemetryConverter(), "vbo"); }

void BM_AimWideHeader(benchmark::State& state) {
    const int columns = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.csv"));
    {
        std::string names = "\"Time\"", units = "\"s\"", row = "0";
        for (int i = 1; i < columns; ++i) {
            names += i % 3 == 0 ? ",\"Oil Temp\"" : ",\"Water Temperature " + std::to_string(i % 7) + "\"";
            units += ",\"C\"";
            row += "," + std::to_string(i);
        }
        std::ofstream out(path.toStdString(), std::ios::binary);
        out << "\"Sample Rate\",\"10\"\n\n" << names << "\n" << units << "\n\n" << row << "\n";
    }
    const AimTelemetryConverter reader;
    for (auto _ : state) {
        auto table = reader.convert(path, no_callback, int64_t(0), CancellationToken::never());
        if (!table) {
            state.SkipWithError("conversion was cancelled");
            break;
        }
        benchmark::DoNotOptimize(table->channels.data());
    }
    state.counters["columns"] = double(columns);
}

}  // namespace

// Argument 0: cold (one conversion), 1: warm. The cold runs come first, before any warm run
// changes the allocator's settings.
BENCHMARK(BM_AimReader)->ArgName("warm")->Arg(0)->Iterations(bench::iterations(1))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MotecReader)->ArgName("warm")->Arg(0)->Iterations(bench::iterations(1))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VboxReader)->ArgName("warm")->Arg(0)->Iterations(bench::iterations(1))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AimReader)->ArgName("warm")->Arg(1)->Iterations(bench::iterations(3))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MotecReader)->ArgName("warm")->Arg(1)->Iterations(bench::iterations(3))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VboxReader)->ArgName("warm")->Arg(1)->Iterations(bench::iterations(3))->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_AimWideHeader)->ArgName("columns")->Arg(4000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
