// Lap data from a REST lap-data answer: the JSON lines of one lap turned into its channels'
// columns (split into lines, each line read, sample and hold, the columns handed to the lap);
// and from the GraphQL form's MCAP container, decoded straight into the columns.
//
// Budgets: at least 200 MB/s of answer on one core; at least 5 million small messages a second
// from MCAP bytes to the lap (BM_McapToLapData). The way through lap-data lines is shown for
// scale. One lap of the demo car (every sensor it logs, as the devservice answers it) from
// each form's answer body to the lap is shown for what a selected lap costs.
#include "core/channels.h"
#include "core/json.h"
#include "dashboard/lapdata/lap_data.h"
#include "devservice/graphql_api.h"
#include "devservice/lap_timing.h"
#include "devservice/live_replay.h"
#include "service/graphql/graphql_client.h"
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

// A flying lap of the demo car around the live replay's circuit, as the REST form answers it.
const QByteArray& demo_lap_lines() {
    static const QByteArray lines = [] {
        dev::SessionPlan plan;
        plan.venue = dev::live_replay_venue();
        plan.lap_seconds = {101.3, 99.8, 100.4};
        return dev::session_lap_lines(plan, 1);
    }();
    return lines;
}

// The demo car's channels as its device lists them (the lap's own, but the position).
ChannelMetaMap demo_lap_meta() {
    ChannelMetaMap meta;
    const QByteArray& lines = demo_lap_lines();
    const Json first = parse_json(lines.left(lines.indexOf('\n')).toStdString());
    for (const Json& v : first["values"]) {
        const std::string name = v["name"].get<std::string>();
        if (name != "Position") meta.insert_or_assign(name, ChannelMeta{.name = name});
    }
    return meta;
}

void demo_lap_counters(benchmark::State& state, const QByteArray& body, const LapData& lap) {
    state.SetBytesProcessed(int64_t(body.size()) * int64_t(state.iterations()));
    state.counters["channels"] = double(lap.channel_data().size());
    state.counters["samples"] = double(lap.channel("Speed")->values.size());
    state.counters["answer_MB"] = double(body.size()) / 1e6;
}

// The REST answer's body to the lap: split into lines, each read, the columns filled.
void BM_DemoLapRestToLapData(benchmark::State& state) {
    const QByteArray& body = demo_lap_lines();
    const ChannelMetaMap meta = demo_lap_meta();
    std::unique_ptr<LapData> lap;
    for (auto _ : state) {
        lap = LapData::from_lines(meta, SourceRef(1, 1), split_json_lines(body), "Bench");
        benchmark::DoNotOptimize(lap->channel("RPM")->values.size());
    }
    demo_lap_counters(state, body, *lap);
}

// The GraphQL answer's body to the lap: the answer read, its base64 container decoded, the
// samples decoded into the columns.
void BM_DemoLapGraphqlToLapData(benchmark::State& state) {
    const QByteArray body = dev::graphql_lap_data_body(demo_lap_lines());
    const ChannelMetaMap meta = demo_lap_meta();
    std::unique_ptr<LapData> lap;
    for (auto _ : state) {
        const Json data = graphql_answer_data(body);
        const McapLap mcap = mcap_base64_lap(data["lapById"]["lapData"]);
        lap = LapData::from_mcap(meta, SourceRef(1, 1), mcap.view(), "Bench");
        benchmark::DoNotOptimize(lap->channel("RPM")->values.size());
    }
    demo_lap_counters(state, body, *lap);
}

// The GraphQL answer's body read alone (the first step above).
void BM_DemoLapGraphqlAnswerRead(benchmark::State& state) {
    const QByteArray body = dev::graphql_lap_data_body(demo_lap_lines());
    for (auto _ : state) benchmark::DoNotOptimize(graphql_answer_data(body));
    state.SetBytesProcessed(int64_t(body.size()) * int64_t(state.iterations()));
}

}  // namespace

BENCHMARK(BM_DemoLapRestToLapData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoLapGraphqlToLapData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoLapGraphqlAnswerRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_McapToLapData)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_McapToLapDataThroughLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonLinesToLapData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LapDataFromLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveAppendAtTheCap)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
