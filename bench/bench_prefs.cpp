// The preference store with a large prefs.json (about 1 MB: many dashboard pages and alert
// rules): loading it (read and parse on the writer thread, merge on the GUI thread) and saving
// it (snapshot and canonical text on the GUI thread, atomic write on the writer thread).
#include "core/json.h"
#include "core/prefs.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <string>

using namespace velmor;

namespace {

// Keeps alert rules in their dictionary form.
struct BenchRules : AlertRuleCollectionBase {
    BenchRules(std::string channel, Json r) : AlertRuleCollectionBase(std::move(channel)), rules(std::move(r)) {}
    Json rules;
};

class BenchCodec : public AlertRuleCodec {
public:
    AlertRuleCollectionPtr from_dict(const Json& data) const override {
        return std::make_shared<BenchRules>(data.at("channel").get<std::string>(),
                                            data.value("alert_rules", Json::array()));
    }
    Json to_dict(const AlertRuleCollectionBase& rules) const override {
        return Json{{"channel", rules.channel_name}, {"alert_rules", static_cast<const BenchRules&>(rules).rules}};
    }
    AlertRuleCollectionPtr create_empty(const std::string& channel) const override {
        return std::make_shared<BenchRules>(channel, Json::array());
    }
};

Json gauge(int page, int n) {
    return Json{{"type", n % 3 == 0 ? "AnalogGauge" : (n % 3 == 1 ? "LineChartGauge" : "DigitalGauge")},
                {"channel", "Channel_" + std::to_string((page * 7 + n) % 90)},
                {"x", 0.125 * n},
                {"y", 0.0625 * page},
                {"width", 0.25},
                {"height", 0.3333333333333333},
                {"style", {{"color", "#00C000"}, {"background_encoded_image", ""}, {"precision", n % 4},
                           {"min", -10.5}, {"max", 300.0}, {"label", "Gauge " + std::to_string(n)}}},
                {"channels", Json::array({"Speed", "RPM", "Throttle", "Brake"})}};
}

// A preference file of about target_bytes (counted at the sections' own depth; the file's
// deeper indent adds a little).
Json big_prefs(size_t target_bytes) {
    Json analysis = Json::object();
    Json alerts = Json::object();
    for (int page = 0, bytes = 0; static_cast<size_t>(bytes) < target_bytes; ++page) {
        Json gauges = Json::array();
        for (int n = 0; n < 12; ++n) gauges.push_back(gauge(page, n));
        Json config = Json{{"locked", page % 2 == 0}, {"dash_type", "analysis"},
                           {"dash_name", "Page " + std::to_string(page)}, {"dash_aspect_ratio", 1.7777777777777777},
                           {"gauges", std::move(gauges)}};
        bytes += static_cast<int>(to_canonical_json(config).size());
        analysis["page_" + std::to_string(page)] = std::move(config);
        for (int c = 0; c < 2; ++c) {
            const std::string channel = "Channel_" + std::to_string(page * 2 + c);
            Json rules = Json::array();
            for (int r = 0; r < 3; ++r) {
                rules.push_back(Json{{"range_type", "above"}, {"threshold", 100.0 + r}, {"activate_sec", 0.5},
                                     {"deactivate_sec", 1.0},
                                     {"actions", Json::array({Json{{"type", "color"}, {"color", "#FF0000"}}})}});
            }
            Json entry = Json{{"channel", channel}, {"alert_rules", std::move(rules)}};
            bytes += static_cast<int>(to_canonical_json(entry).size());
            alerts[channel] = std::move(entry);
        }
    }
    Json help = Json::object();
    for (int i = 0; i < 40; ++i) help["help_" + std::to_string(i)] = "False";
    return Json{{"alerts", std::move(alerts)},
                {"analysis", std::move(analysis)},
                {"general_prefs",
                 {{"help", std::move(help)},
                  {"dashboard_preferences", {{"alerts_dwell_time", "2"}, {"alerts_minimize_time", "5"}}},
                  {"user_prefs", {{"counter", "0"}}}}}};
}

// A data folder holding the big file, shared by the benchmarks.
struct Fixture {
    QTemporaryDir dir;
    std::string text;
    std::shared_ptr<const AlertRuleCodec> codec = std::make_shared<BenchCodec>();

    Fixture() : text(to_canonical_json(big_prefs(880'000))) { write(); }
    void write() const {
        QFile file(QDir(dir.path()).filePath("prefs.json"));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text.data(), static_cast<qint64>(text.size()));
    }
    static Fixture& get() {
        static Fixture fixture;
        return fixture;
    }
};

void BM_PrefsLoad(benchmark::State& state) {
    Fixture& f = Fixture::get();
    f.write();
    for (auto _ : state) {
        auto prefs = VelmorUserPrefs::create_instance(f.dir.path(), "/u", f.codec);
        prefs->wait_loaded();
        benchmark::DoNotOptimize(prefs->alert_rules().size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.text.size()));
    state.counters["file_bytes"] = static_cast<double>(f.text.size());
}
BENCHMARK(BM_PrefsLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// One change: the snapshot and its text on the GUI thread, then the atomic write (with its
// flush to disk) on the writer thread.
void BM_PrefsSave(benchmark::State& state) {
    Fixture& f = Fixture::get();
    f.write();
    auto prefs = VelmorUserPrefs::create_instance(f.dir.path(), "/u", f.codec);
    prefs->wait_loaded();
    long long counter = 0;
    for (auto _ : state) {
        prefs->set_pref("user_prefs", "counter", ++counter);
        prefs->flush();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.text.size()));
}
BENCHMARK(BM_PrefsSave)->Unit(benchmark::kMillisecond)->UseRealTime();

// The GUI thread's share of a save: the snapshot and its canonical text.
void BM_PrefsSnapshotText(benchmark::State& state) {
    Fixture& f = Fixture::get();
    f.write();
    auto prefs = VelmorUserPrefs::create_instance(f.dir.path(), "/u", f.codec);
    prefs->wait_loaded();
    size_t size = 0;
    for (auto _ : state) {
        const std::string text = prefs->to_json();
        size = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
    state.counters["file_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_PrefsSnapshotText)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The store logs every load and save; keep the report readable.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
