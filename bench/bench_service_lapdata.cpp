// Lap-data readers: MCAP messages per second (loose, plain, LZ4 and zstd chunks of small
// messages), the MCAP-to-lines conversion, and the JSON-lines reader's bytes per second on a
// REST lap-data answer.
//
// Budgets: at least 4 million small messages per second per core from the MCAP reader, and at
// least 200 MB/s from the JSON-lines reader. The conversion (one JSON parse and one JSON write
// per message) and the parse of each line are shown for scale; they have no budget.
#include "core/json.h"
#include "service/lapdata/lap_data_stream.h"
#include "service/lapdata/mcap_reader.h"
#include "support/mcap_writer.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <map>
#include <string>

using namespace velmor;
namespace mw = velmor::testing::mcap_write;

namespace {

constexpr size_t BENCH_MESSAGES = 1'000'000;

// A sample of the size a telemetry logger sends many of: a handful of channels.
std::string small_sample(size_t i) {
    return "{\"Speed\":" + std::to_string(100 + i % 50) + ".5,\"RPM\":" + std::to_string(5000 + i % 900) + "}";
}

const std::string& bench_file(const std::string& compression, size_t per_chunk) {
    static std::map<std::pair<std::string, size_t>, std::string> files;
    auto& file = files[{compression, per_chunk}];
    if (file.empty()) {
        std::vector<mw::TestMessage> messages;
        messages.reserve(BENCH_MESSAGES);
        for (size_t i = 0; i < BENCH_MESSAGES; ++i) messages.push_back({1, i * 10, small_sample(i)});
        mw::WriteOptions options;
        options.compression = compression;
        options.messages_per_chunk = per_chunk;
        file = mw::write_mcap(messages, options);
    }
    return file;
}

void run_messages(benchmark::State& state, const std::string& compression, size_t per_chunk) {
    const std::string& file = bench_file(compression, per_chunk);
    const mcap::McapReader reader(file);
    size_t total = 0;
    for (auto _ : state) {
        size_t n = 0;
        reader.for_each_message([&n](const mcap::Message& m) { n += m.data.size() > 0; });
        total += n;
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(int64_t(total));
    state.counters["file_MB"] = double(file.size()) / 1e6;
}

void BM_McapMessagesLoose(benchmark::State& s) { run_messages(s, "", 0); }
void BM_McapMessagesPlainChunks(benchmark::State& s) { run_messages(s, "", 4096); }
void BM_McapMessagesLz4(benchmark::State& s) { run_messages(s, "lz4", 4096); }
void BM_McapMessagesZstd(benchmark::State& s) { run_messages(s, "zstd", 4096); }

void BM_McapToLapLines(benchmark::State& state) {
    const std::string& file = bench_file("zstd", 4096);
    size_t total = 0;
    for (auto _ : state) {
        const JsonLines lines = mcap_to_legacy_lap_stream(file);
        total += lines.size();
        benchmark::DoNotOptimize(lines.size());
    }
    state.SetItemsProcessed(int64_t(total));
}

// A REST lap-data answer of about 100 MB in the devservice's form: nine values a line.
const QByteArray& json_lines_body() {
    static const QByteArray body = [] {
        std::string out;
        out.reserve(101'000'000);
        for (size_t i = 0; out.size() < 100'000'000; ++i) {
            Json values = Json::array();
            const char* names[] = {"Interval", "Speed", "RPM", "Throttle", "Brake", "LateralAcc", "Latitude", "Longitude"};
            for (size_t k = 0; k < 8; ++k)
                values.push_back(Json{{"name", names[k]}, {"value", std::round(std::sin(double(i + k)) * 1e5) / 100.0}});
            values.push_back(Json{{"name", "Position"}, {"latitude", 47.3}, {"longitude", 8.5}});
            out += to_compact_json(Json{{"values", values}});
            out += '\n';
        }
        return QByteArray::fromStdString(out);
    }();
    return body;
}

void BM_JsonLinesSplit(benchmark::State& state) {
    const QByteArray& body = json_lines_body();
    for (auto _ : state) {
        const JsonLines lines = split_json_lines(body);
        benchmark::DoNotOptimize(lines.size());
    }
    state.SetBytesProcessed(int64_t(body.size()) * int64_t(state.iterations()));
}

void BM_JsonLinesParseEach(benchmark::State& state) {
    const QByteArray& body = json_lines_body();
    const JsonLines lines = split_json_lines(body.left(body.lastIndexOf('\n', 10'000'000)));
    size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& line : lines) {
            const Json parsed = parse_json(line);
            benchmark::DoNotOptimize(parsed.size());
            bytes += line.size() + 1;
        }
    }
    state.SetBytesProcessed(int64_t(bytes));
}

}  // namespace

BENCHMARK(BM_McapMessagesLoose)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_McapMessagesPlainChunks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_McapMessagesLz4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_McapMessagesZstd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_McapToLapLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonLinesSplit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonLinesParseEach)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
