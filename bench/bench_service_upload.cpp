// A 100 MB log upload end to end against the devservice on 127.0.0.1 (slot, streamed PUT to the
// upload host, registration): throughput, and the process's resident memory while the body is
// sent, sampled at every progress report, as growth over the resident size before the upload.
// The body is streamed in 1 MiB chunks, so the growth stays a few MiB whatever the file's size
// (the upload host only hashes what it reads). Fails when the percentage ever goes down or the
// upload does not end in success.
#include "devservice/devservice.h"
#include "service/api/api.h"
#include "service/api/registration.h"
#include "service/upload/velmor_uploader.h"

#include <benchmark/benchmark.h>
#include "bench_wait.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <fstream>
#include <string>
#include "bench_quick.h"

using namespace velmor;

namespace {

constexpr qint64 UPLOAD_BENCH_BYTES = 100LL * 1000 * 1000;

// Resident set size in bytes (VmRSS of /proc/self/status).
qint64 resident_bytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    }
    return 0;
}

QString make_upload_file(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("upload.log"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i) block[i] = char('0' + i % 10);
    for (qint64 left = UPLOAD_BENCH_BYTES; left > 0; left -= block.size())
        f.write(block.constData(), std::min<qint64>(left, block.size()));
    return path;
}

void BM_Upload100MB(benchmark::State& state) {
    dev::DevServiceThread dev;
    register_velmor_application("bench", "", dev.base_url().toString().toStdString(), BACKEND_REST);
    VelmorToken token;
    token.token = dev.service().valid_token().toStdString();
    token.token_type = "Bearer";
    VelmorAPI api(token);
    QTemporaryDir dir;
    const QString path = make_upload_file(dir);

    qint64 worst_growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QCoreApplication::processEvents();
        const qint64 baseline = resident_bytes();
        std::atomic<qint64> peak{baseline};
        std::atomic<int> last_pct{-1};
        std::atomic<bool> fell{false};
        std::atomic<int> final_status{-1};
        state.ResumeTiming();

        VelmorUploader::upload_logfile(api, 3, 1, "Quorvane_CSV", "1.0.0", path, [&](const UploadProgress& p) {
            if (p.pct) {
                if (*p.pct < last_pct.load()) fell = true;
                last_pct = *p.pct;
                const qint64 rss = resident_bytes();
                qint64 seen = peak.load();
                while (rss > seen && !peak.compare_exchange_weak(seen, rss)) {
                }
            }
            if (p.upload_status == VelmorUploadStatus::SUCCESS || p.upload_status == VelmorUploadStatus::FAILURE ||
                p.upload_status == VelmorUploadStatus::CANCELED)
                final_status = int(p.upload_status);
        });
        if (!velmor::bench::wait_for(state, [&] { return final_status.load() >= 0; }, "the upload's end", 300000)) return;

        state.PauseTiming();
        if (final_status.load() != int(VelmorUploadStatus::SUCCESS)) state.SkipWithError("the upload did not succeed");
        if (fell) state.SkipWithError("the percentage went down");
        if (last_pct.load() != 100) state.SkipWithError("the percentage did not reach 100");
        worst_growth = std::max(worst_growth, peak.load() - baseline);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * UPLOAD_BENCH_BYTES);
    state.counters["rss_growth_MiB"] = double(worst_growth) / (1024.0 * 1024.0);
    unregister_velmor_application();
}
BENCHMARK(BM_Upload100MB)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(3))->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
