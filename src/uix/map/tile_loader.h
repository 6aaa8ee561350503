#pragma once
// Loads the tiles a map view shows: from the disk cache first, else from the source's host,
// with at most MAX_IN_FLIGHT requests at once, the tiles asked for first going first. Each
// request() names the tiles wanted now, nearest the centre first; a tile no longer wanted is
// dropped, its request aborted, so a view that moves on never waits for tiles it left behind.
// Disk reads, decoding and cache writes run on the loader's worker; requests and answers on
// the GUI thread, where the decoded pictures are handed over.
//
// A request carries the source's headers only when its address is on the registered service's
// own origin (TileSource::credentials_allowed_for); redirects are not followed.
// A tile's body is bounded (FetchLimits: its bytes and its whole time; past either the request
// is aborted), and its picture is checked before it is decoded: only a PNG or JPEG of the
// source's tile size (TileSource::tile_pixels) is delivered. Anything else is a failed tile.

#include "core/input_limits.h"
#include "core/serial_worker.h"
#include "uix/map/tile_math.h"
#include "uix/map/tile_source.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace velmor::uix::map {

class TileLoader : public QObject {
    Q_OBJECT
public:
    static constexpr int MAX_IN_FLIGHT = 6;
    // How long the source's headers are reused before they are asked again (seconds).
    static constexpr int HEADERS_REUSE_S = 30;
    static constexpr int TRANSFER_TIMEOUT_MS = 15000;
    struct FetchLimits {
        qint64 max_bytes = MAX_TILE_BYTES;     // of one tile's body
        int timeout_ms = TILE_FETCH_TIMEOUT_MS;  // from the request to the last byte
    };

    explicit TileLoader(QObject* parent = nullptr);
    ~TileLoader() override;

    // A new source: everything pending is dropped.
    void set_source(std::optional<TileSource> source);
    const std::optional<TileSource>& source() const { return source_; }
    // The cache folder (empty: no disk cache).
    void set_cache_folder(const QString& folder);
    QString cache_folder() const { return cache_folder_; }

    // The tiles wanted now, in priority order.
    void request(const std::vector<TileId>& tiles);
    // The limits of the requests started from now on (tests shorten them).
    void set_fetch_limits(FetchLimits limits) { limits_ = limits; }
    // Where decoded pictures go (GUI thread).
    std::function<void(const TileId&, const QImage&)> on_tile;

    int in_flight() const { return in_flight_; }
    int pending() const { return int(states_.size()); }
    // Network requests started so far.
    long long network_requests() const { return network_requests_; }
    // Tiles of this source that failed (refused, cut off, not decoded); not asked for again.
    int failed_tiles() const { return int(failed_.size()); }
    // Waits until the worker has run every job posted so far (tests, benchmarks).
    void wait_worker_idle();

private:
    enum class Stage { disk, queued, network, decoding };
    struct State {
        Stage stage = Stage::disk;
        QPointer<QNetworkReply> reply;
    };
    struct Shared;

    void pump();
    void start_network(const TileId& tile);
    void disk_result(const TileId& tile, std::uint64_t generation, std::optional<QImage> image, bool skipped);
    void network_result(const TileId& tile, QNetworkReply* reply);
    void deliver(const TileId& tile, const QImage& image);
    void drop_all();
    Json headers_for(const QUrl& url);

    std::optional<TileSource> source_;
    QString cache_folder_;
    std::uint64_t generation_ = 0;
    std::vector<TileId> wanted_;
    std::unordered_map<std::uint64_t, State> states_;
    // Tiles that failed in this source (no retry until the source changes).
    std::unordered_map<std::uint64_t, int> failed_;
    FetchLimits limits_;
    int in_flight_ = 0;
    long long network_requests_ = 0;
    QNetworkAccessManager* network_ = nullptr;
    std::shared_ptr<Shared> shared_;
    SerialWorker worker_{"TileWorker"};
    Json headers_;
    QElapsedTimer headers_age_;
};

}  // namespace velmor::uix::map
