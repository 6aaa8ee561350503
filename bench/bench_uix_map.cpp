// The slippy map: a pan frame over 30 decoded tiles (the view's centre moves, the kept tile
// quads stay and the transform's matrix changes: CPU time of the item's work and of the
// scene-graph update), and a cold view of 30 tiles from the devservice, over the network and
// from the disk cache (wall time until every tile is decoded and handed to the map).
#include "devservice/devservice.h"
#include "uix/map/slippy_map_item.h"
#include "uix/map/tile_cache.h"
#include "uix/map/tile_loader.h"
#include "offscreen_bench_main.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QSGNode>
#include "bench_quick.h"

using namespace velmor::uix::map;

namespace {

constexpr double VIEW_W = 5 * TILE_SIZE - 2, VIEW_H = 6 * TILE_SIZE - 2;  // 5 x 6 tiles
constexpr int ZOOM = 15;
constexpr double LAT = 47.3, LON = 8.5;

QImage tile_picture(int i) {
    QImage image(TILE_SIZE, TILE_SIZE, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((i * 37) % 360, 120, 160));
    return image;
}

// Made once and left running to the end of the process (its thread outlives main's objects).
velmor::dev::DevServiceThread& service() {
    static auto* thread = new velmor::dev::DevServiceThread;
    return *thread;
}

TileSource street() {
    TileSource s;
    s.provider = STREET_PROVIDER;
    s.url_template = service().base_url().toString() + QStringLiteral("/tiles/street/{z}/{x}/{y}.png");
    return s;
}

std::vector<TileId> view_tiles() {
    // Centred on a tile's middle across and a tile's edge down: 5 columns and 6 rows of tiles.
    const double cx = (std::floor(lon_to_px(LON, ZOOM) / TILE_SIZE) + 0.5) * TILE_SIZE;
    const double cy = std::floor(lat_to_px(LAT, ZOOM) / TILE_SIZE) * TILE_SIZE;
    return visible_tiles(cx, cy, VIEW_W, VIEW_H, ZOOM);
}

// Loads the view's tiles through a fresh loader; wall seconds until all are decoded.
double load_view(const QString& cache_folder) {
    TileLoader loader;
    if (!cache_folder.isEmpty()) loader.set_cache_folder(cache_folder);
    loader.set_source(street());
    const auto tiles = view_tiles();
    int got = 0;
    loader.on_tile = [&](const TileId&, const QImage&) { ++got; };
    QElapsedTimer t;
    t.start();
    loader.request(tiles);
    while (got < int(tiles.size()) && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double s = t.nsecsElapsed() / 1e9;
    loader.wait_worker_idle();
    return s;
}

void BM_map_pan_frame(benchmark::State& state) {
    SlippyMapItem map;
    map.setSize({VIEW_W, VIEW_H});
    map.set_zoom(ZOOM);
    // As view_tiles: 5 columns and 6 rows of tiles.
    const double cx = (std::floor(lon_to_px(LON, ZOOM) / TILE_SIZE) + 0.5) * TILE_SIZE;
    const double cy = std::floor(lat_to_px(LAT, ZOOM) / TILE_SIZE) * TILE_SIZE;
    map.center_on(px_to_lat(cy, ZOOM), px_to_lon(cx, ZOOM));
    // Decoded: the view's tiles and a ring around them, so that the pan stays over decoded tiles.
    int i = 0;
    for (const TileId& t : visible_tiles(cx, cy, VIEW_W + 2 * TILE_SIZE, VIEW_H + 2 * TILE_SIZE, ZOOM))
        map.put_tile(t, tile_picture(i++));
    QSGNode* node = map.update_nodes_for_test(nullptr);
    double dx = 3;
    int frame = 0;
    for (auto _ : state) {
        // Back and forth, so the view stays over the decoded tiles.
        if (++frame % 20 == 0) dx = -dx;
        map.pan_by(dx, 0);
        node = map.update_nodes_for_test(node);
        benchmark::DoNotOptimize(node);
    }
    state.counters["visible_tiles"] = double(map.visible().size());
    state.counters["ready"] = map.tiles_ready();
    delete node;
}
BENCHMARK(BM_map_pan_frame)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void BM_map_cold_view_network(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(load_view(QString()));
    state.counters["tiles"] = double(view_tiles().size());
}
BENCHMARK(BM_map_cold_view_network)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(velmor::bench::iterations(10));

void BM_map_cold_view_disk_cache(benchmark::State& state) {
    QTemporaryDir dir;
    load_view(dir.path());  // fills the cache
    for (auto _ : state) state.SetIterationTime(load_view(dir.path()));
    state.counters["tiles"] = double(view_tiles().size());
}
BENCHMARK(BM_map_cold_view_disk_cache)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(velmor::bench::iterations(10));

}  // namespace

VELMOR_OFFSCREEN_BENCHMARK_MAIN()
