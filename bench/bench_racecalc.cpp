// The GPS lap timer over a long session: samples per second through the timer, driven row by
// row as the lap timing over a log drives it.
#include "racecalc/timing/lap_timer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

using namespace velmor;

namespace {

constexpr double PI = std::numbers::pi;
const GeoPoint ORIGIN(45.0, -122.0);

GeoPoint local(double x, double y) {
    const double k = 180 / PI / GeoPoint::EARTH_RADIUS_M;
    return GeoPoint(ORIGIN.latitude + y * k, ORIGIN.longitude + x * k / std::cos(ORIGIN.latitude * PI / 180));
}

// A 3.8 km circle through the origin, driven anticlockwise from the origin eastwards.
constexpr double CIRCLE_RADIUS = 600;
GeoPoint on_circuit(double s) {
    const double a = s / CIRCLE_RADIUS;
    return local(CIRCLE_RADIUS * std::sin(a), CIRCLE_RADIUS - CIRCLE_RADIUS * std::cos(a));
}

// The circuit with 19 sector points, so 20 sectors a lap.
TrackMap twenty_sector_circuit() {
    const double length = 2 * PI * CIRCLE_RADIUS;
    TrackMap track;
    track.track_id = "bench";
    track.start_finish_point = on_circuit(0);
    track.finish_point = track.start_finish_point;
    for (int i = 1; i < 20; ++i) track.sector_points.push_back(on_circuit(length * i / 20));
    for (double s = 0; s < length; s += 10) track.map_points.push_back(on_circuit(s));
    return track;
}

struct Row {
    double clock;  // ms
    GeoPoint point;
    double speed;  // km/h
};

// Two hours of fixes at `rate` Hz with +-3 ms of jitter (so that some fixes come under 40 ms
// apart), the car at 35 to 55 m/s.
std::vector<Row> session(double rate) {
    const double length = 2 * PI * CIRCLE_RADIUS;
    const double period = length / 45;  // s per lap at the mean speed
    const double amplitude = 0.2 * length / (2 * PI);
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> jitter(-3, 3);
    std::vector<Row> rows;
    const double step_ms = 1000 / rate;
    const auto count = static_cast<long>(2 * 3600 * rate);
    rows.reserve(static_cast<std::size_t>(count));
    for (long k = 0; k < count; ++k) {
        const double ms = k * step_ms + (k ? jitter(rng) : 0);
        const double t = ms / 1000;
        const double s = -200 + length / period * t + amplitude * std::sin(2 * PI * t / period);
        const double v = length / period * (1 + 0.2 * std::cos(2 * PI * t / period));
        rows.push_back({60000 + ms, on_circuit(s), v * 3.6});
    }
    return rows;
}

void BM_laptimer_session(benchmark::State& state) {
    const TrackMap track = twenty_sector_circuit();
    const std::vector<Row> rows = session(static_cast<double>(state.range(0)));
    int laps = 0;
    for (auto _ : state) {
        LapTimer timer;
        timer.set_active_track(track, 10);
        timer.set_session_time(rows.front().clock);
        timer.reset_lapstats();
        GpsSnapshot snapshot;
        double first_fix_time = 0;
        for (const Row& row : rows) {
            timer.process_incremental(row.speed, row.clock);
            timer.update_distance();
            timer.set_uptime(row.clock);
            const double previous_delta = snapshot.delta_first_fix;
            snapshot.previous_point = snapshot.sample.point;
            snapshot.previous_speed = snapshot.sample.speed;
            snapshot.sample.quality = GPS_QUALITY_3D;
            snapshot.sample.point = row.point;
            snapshot.sample.time = row.clock;
            snapshot.sample.speed = row.speed;
            if (first_fix_time == 0) first_fix_time = row.clock;
            timer.set_gps_data_is_cold(first_fix_time == 0);
            snapshot.delta_first_fix = row.clock - first_fix_time;
            snapshot.delta_last_sample = snapshot.delta_first_fix - previous_delta;
            timer.process_update(snapshot);
        }
        laps = timer.get_lap_count();
        benchmark::DoNotOptimize(timer.get_last_lap_time());
    }
    state.counters["laps"] = laps;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * rows.size()));
}
BENCHMARK(BM_laptimer_session)->ArgName("hz")->Arg(25)->Arg(10)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
