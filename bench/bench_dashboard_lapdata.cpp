// Lap data from a REST lap-data answer: the JSON lines of one lap turned into its channels'
// columns (split into lines, each line read, sample and hold, the columns handed to the lap);
// and from the GraphQL form's MCAP container, decoded straight into the columns.
//
// Budgets: at least 200 MB/s of answer on one core; at least 5 million small messages a second
// from MCAP bytes to the lap (BM_McapToLapData). The way through lap-data lines is shown for
// scale.
#include "core/channels.h"
#include "core/json.h"
#include "dashboard/lapdata/lap_data.h"
#include "service/lapdata/lap_data_stream.h"
#include "support/mcap_writer.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <string>

using namespace velmor;
using namespace velmor::dashboard;
namespace mw = velmor::testing::mcap_write;

namespace {

// An answer of about 100 MB in the devservice's form: nine values a line, the position as a
// pair, numbers written as the service writes them.
const QByteArray& lapdata_bench_body() {
    static const QByteArray body = [] {
        std::string out;
        out.reserve(101'000'000);
        const char* names[] = {"Interval", "Speed", "RPM", "Throttle", "Brake", "LateralAcc", "Latitude", "Longitude"};
        for (size_t i = 0; out.size() < 100'000'000; ++i) {
            Json values = Json::array();
            for (size_t k = 0; k < 8; ++k)
                values.push_back(Json{{"name", names[k]}, {"value", std::round(std::sin(double(i + k)) * 1e5) / 100.0}});
            values.push_back(Json{{"name", "Position"}, {"latitude", 47.3 + double(i % 1000) * 1e-6}, {"longitude", 8.5}});
            out += to_compact_json(Json{{"values", values}});
            out += '\n';
        }
        return QByteArray::fromStdString(out);
    }();
    return body;
}

ChannelMetaMap lapdata_bench_meta() {
    ChannelMetaMap meta;
    for (const char* n : {"Speed", "RPM", "Throttle"}) meta.insert_or_assign(n, ChannelMeta{.name = n});
    return meta;
}

void BM_JsonLinesToLapData(benchmark::State& state) {
    const QByteArray& body = lapdata_bench_body();
    const ChannelMetaMap meta = lapdata_bench_meta();
    for (auto _ : state) {
        const JsonLines lines = split_json_lines(body);
        const auto lap = LapData::from_lines(meta, SourceRef(1, 1), lines, "Bench");
        benchmark::DoNotOptimize(lap->channel("RPM")->values.size());
    }
    state.SetBytesProcessed(int64_t(body.size()) * int64_t(state.iterations()));
}

// The lines already split: the reading and the columns alone.
void BM_LapDataFromLines(benchmark::State& state) {
    const QByteArray& body = lapdata_bench_body();
    const JsonLines lines = split_json_lines(body);
    const ChannelMetaMap meta = lapdata_bench_meta();
    for (auto _ : state) {
        const auto lap = LapData::from_lines(meta, SourceRef(1, 1), lines, "Bench");
        benchmark::DoNotOptimize(lap->channel("RPM")->values.size());
    }
    state.SetBytesProcessed(int64_t(body.size()) * int64_t(state.iterations()));
}

// One live message of nine values into a full live lap (the window slides).
void BM_LiveAppendAtTheCap(benchmark::State& state) {
    LapData live(lapdata_bench_meta(), SourceRef::live(1));
    Json message = Json::array();
    for (const char* n : {"Interval", "Speed", "RPM", "Throttle", "Brake", "LateralAcc", "Latitude", "Longitude"})
        message.push_back(Json{{"name", n}, {"value", 1.5}});
    message.push_back(Json{{"name", "Position"}, {"latitude", 47.3}, {"longitude", 8.5}});
    for (size_t i = 0; i < MAX_DATA_SAMPLES; ++i) live.append_lapdata(message);
    for (auto _ : state) benchmark::DoNotOptimize(live.append_lapdata(message));
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// A lap of a million small samples (two channels, as a logger sends many of): loose (as the
// devservice writes them), in zstd chunks and in lz4 chunks of 4096 messages.
const char* const LAPDATA_BENCH_FORMS[] = {"", "zstd", "lz4"};

const std::string& lapdata_bench_mcap(int form = 1) {
    static const auto files = [] {
        std::vector<mw::TestMessage> messages;
        messages.reserve(1'000'000);
        for (size_t i = 0; i < 1'000'000; ++i)
            messages.push_back({1, i * 10,
                                "{\"Speed\":" + std::to_string(100 + i % 50) + ".5,\"RPM\":" + std::to_string(5000 + i % 900) + "}"});
        std::vector<std::string> out;
        for (const char* compression : LAPDATA_BENCH_FORMS) {
            mw::WriteOptions options;
            options.compression = compression;
            options.messages_per_chunk = *compression ? 4096 : 0;
            out.push_back(mw::write_mcap(messages, options));
        }
        return out;
    }();
    return files[size_t(form)];
}

// From the container's bytes to the lap: the walk, the samples read, the columns filled.
void BM_McapToLapData(benchmark::State& state) {
    const std::string& file = lapdata_bench_mcap(int(state.range(0)));
    const ChannelMetaMap meta = lapdata_bench_meta();
    state.SetLabel(*LAPDATA_BENCH_FORMS[state.range(0)] ? LAPDATA_BENCH_FORMS[state.range(0)] : "loose");
    for (auto _ : state) {
        const auto lap = LapData::from_mcap(meta, SourceRef(1, 1), file, "Bench");
        benchmark::DoNotOptimize(lap->channel("RPM")->values.size());
    }
    state.SetItemsProcessed(int64_t(1'000'000) * int64_t(state.iterations()));
}

void BM_McapToLapDataThroughLines(benchmark::State& state) {
    const std::string& file = lapdata_bench_mcap();
    const ChannelMetaMap meta = lapdata_bench_meta();
    for (auto _ : state) {
        const auto lap = LapData::from_lines(meta, SourceRef(1, 1), mcap_to_legacy_lap_stream(file), "Bench");
        benchmark::DoNotOptimize(lap->channel("RPM")->values.size());
    }
    state.SetItemsProcessed(int64_t(1'000'000) * int64_t(state.iterations()));
}

}  // namespace

BENCHMARK(BM_McapToLapData)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_McapToLapDataThroughLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonLinesToLapData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LapDataFromLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveAppendAtTheCap)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
