// The video widget's decoder on a 1080p H.264 clip at 30 frames a second (written once with
// the devservice's clip writer, a key frame every second): a frame decoded and converted to
// the RGBA picture handed to the scene graph, then uploaded as a texture through the
// latest-frame slot, on one core (real time is 30 frames a second, so 60 is twice real time);
// and a precise seek to a random time (the key frame before it, then decoding on to it).
#include "devservice/video_clip.h"
#include "offscreen_bench_main.h"
#include "uix/kit/texture_nodes.h"
#include "uix/video/video_decoder.h"

#include <QQuickWindow>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace velmor::uix;

constexpr int VB_FPS = 30;
constexpr int VB_FRAMES = 150;  // five seconds

const QString& bench_clip() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath("bench_1080p.mp4");
        const QString error = velmor::devservice::write_numbered_clip(p, {1920, 1080, VB_FRAMES, VB_FPS, VB_FPS});
        if (!error.isEmpty()) qFatal("%s", qPrintable(error));
        return p;
    }();
    return path;
}

void BM_Decode1080pAndUpload(benchmark::State& state) {
    VideoDecoder decoder;
    if (const QString error = decoder.open(bench_clip()); !error.isEmpty()) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    QQuickWindow window;
    window.resize(1920, 1080);
    LatestFrameSlot slot;
    FrameNode node;
    long long frames = 0;
    for (auto _ : state) {
        DecodedFrame f = decoder.decode_next();
        if (!f.valid) {
            state.PauseTiming();
            decoder.seek(0, false);
            state.ResumeTiming();
            continue;
        }
        slot.offer(decoder.convert());
        node.update_from(&window, slot, QRectF(0, 0, 1920, 1080));
        ++frames;
    }
    state.counters["uploaded"] = node.has_texture() ? 1 : 0;
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["x_real_time"] = benchmark::Counter(double(frames) / VB_FPS, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Decode1080pAndUpload)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PreciseSeek1080p(benchmark::State& state) {
    VideoDecoder decoder;
    if (const QString error = decoder.open(bench_clip()); !error.isEmpty()) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    std::mt19937 random(7);
    std::uniform_real_distribution<double> when(0.0, decoder.duration() - 0.1);
    for (auto _ : state) {
        DecodedFrame f = decoder.seek(when(random), true);
        benchmark::DoNotOptimize(f);
        benchmark::DoNotOptimize(decoder.convert());
    }
}
BENCHMARK(BM_PreciseSeek1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

VELMOR_OFFSCREEN_BENCHMARK_MAIN();
