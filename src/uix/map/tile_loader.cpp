/*
 * Takes each wanted tile through the stages disk, queued, network and decoding, kept by tile key
 * in states_, and hands the picture to on_tile. request() posts the disk reads, disk_result()
 * queues what the cache lacked, pump() starts transfers in the order of wanted_, and
 * network_result() sends the body back to the worker for decoding. states_, failed_ and in_flight_
 * belong to the GUI thread; the worker gets copies and the Shared block. Answers carry the
 * generation they were asked under, and set_source() raises it, so answers for an earlier source
 * are ignored. A delivered tile leaves no state behind, so naming it again loads it again.
 */
#include "uix/map/tile_loader.h"

#include "core/log.h"
#include "core/threading.h"
#include "uix/kit/picture_decode.h"
#include "uix/map/tile_cache.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <mutex>
#include <unordered_set>

namespace velmor::uix::map {

// What the GUI side and the worker share: the tiles wanted now (a waiting disk read of a tile
// no longer wanted is skipped) and the disk cache, used on the worker only.
struct TileLoader::Shared {
    // Guards wanted and generation, which the GUI thread writes and the worker reads.
    std::mutex mutex;
    std::unordered_set<std::uint64_t> wanted;
    std::uint64_t generation = 0;
    std::unique_ptr<TileDiskCache> cache;  // worker only
    std::string provider;                  // worker only

    // The key names a tile but not its source, so after a change of source an old job could find
    // its key wanted again; the generation tells the two apart.
    bool still_wanted(std::uint64_t key, std::uint64_t gen) {
        std::lock_guard lock(mutex);
        return gen == generation && wanted.count(key);
    }
};

namespace {

// A tile's picture: PNG or JPEG of exactly pixels x pixels, its size read before it is decoded
// (a larger one is refused unread); null, logged, for anything else.
QImage decode_tile(const QByteArray& bytes, int pixels, const TileId& t) {
    uix::DecodeLimits limits;
    limits.max_bytes = MAX_TILE_BYTES;
    limits.max_pixels = qint64(pixels) * pixels;
    uix::DecodedPicture picture = uix::decode_picture(bytes, limits);
    if (!picture.ok()) {
        log_warning("TileLoader: tile {}/{}/{} refused: {}", t.z, t.x, t.y, picture.error.toStdString());
        return {};
    }
    // The limit above bounds only the product: for 256 pixels it is 65,536, which a picture of 128
    // x 512 also meets.
    if (picture.image.size() != QSize(pixels, pixels)) {
        log_warning("TileLoader: tile {}/{}/{} refused: {} x {} pixels, not the source's {} x {}", t.z, t.x, t.y,
                    picture.image.width(), picture.image.height(), pixels, pixels);
        return {};
    }
    return std::move(picture.image);
}

// Ends a tile's transfer early; its finished() then reports it as failed, with why.
void cut_off(QNetworkReply* reply, const char* why) {
    if (reply->isFinished()) return;
    // The reason is set before abort(), since that can emit finished() at once and
    // network_result() reads the property there.
    reply->setProperty("velmor_cut_off", QString::fromLatin1(why));
    reply->abort();
}

}  // namespace

TileLoader::TileLoader(QObject* parent)
    : QObject(parent), network_(new QNetworkAccessManager(this)), shared_(std::make_shared<Shared>()) {}

// The callback goes first, so nothing is delivered during the teardown. Answers still on their way
// to the GUI thread find their QPointer null and do nothing.
TileLoader::~TileLoader() {
    on_tile = nullptr;
    drop_all();
    worker_.stop(SerialWorker::Pending::Drop);
}

void TileLoader::wait_worker_idle() { worker_.wait_idle(); }

void TileLoader::drop_all() {
    for (auto& [key, state] : states_)
        if (state.reply) {
            QNetworkReply* reply = state.reply;
            state.reply = nullptr;
            // Disconnected before the abort: otherwise finished() would run network_result(),
            // which changes states_ during this loop. That method would also have deleted the
            // reply, so it is done here.
            reply->disconnect(this);
            reply->abort();
            reply->deleteLater();
        }
    states_.clear();
    in_flight_ = 0;
    wanted_.clear();
}

void TileLoader::set_source(std::optional<TileSource> source) {
    drop_all();
    failed_.clear();
    // A null value makes headers_for() ask the new source instead of reusing the old one's
    // headers.
    headers_ = Json();
    source_ = std::move(source);
    ++generation_;
    const std::string provider = source_ ? source_->provider : std::string();
    const QString folder = cache_folder_;
    const std::uint64_t gen = generation_;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->wanted.clear();
        shared_->generation = gen;
    }
    std::shared_ptr<Shared> shared = shared_;
    // Set by a job, not directly: jobs posted earlier still run with the old provider and store
    // their tiles under its name.
    worker_.post([shared, provider] { shared->provider = provider; });
}

// The cache is made and replaced on the worker, the thread that uses it. An unchanged folder
// returns early and so keeps the cache's index.
void TileLoader::set_cache_folder(const QString& folder) {
    if (folder == cache_folder_) return;
    cache_folder_ = folder;
    std::shared_ptr<Shared> shared = shared_;
    worker_.post([shared, folder] {
        shared->cache = folder.isEmpty() ? nullptr : std::make_unique<TileDiskCache>(folder);
    });
}

// Duplicates and invalid tiles are left out, and the first mention of a tile sets its place in the
// order. Tiles already under way keep their stage; without a source the list is stored but nothing
// starts.
void TileLoader::request(const std::vector<TileId>& tiles) {
    wanted_.clear();
    std::unordered_set<std::uint64_t> keys;
    for (const TileId& t : tiles)
        if (valid_tile(t) && keys.insert(t.key()).second) wanted_.push_back(t);
    // Stale tiles: their requests are aborted and forgotten.
    for (auto it = states_.begin(); it != states_.end();) {
        if (keys.count(it->first)) {
            ++it;
            continue;
        }
        if (it->second.reply) {
            QNetworkReply* reply = it->second.reply;
            reply->disconnect(this);
            reply->abort();
            reply->deleteLater();
            // The disconnected reply no longer reaches network_result(), so its slot is given back
            // here.
            --in_flight_;
        }
        it = states_.erase(it);
    }
    {
        // Published before the jobs are posted, or the worker could find a new tile unwanted and
        // skip it.
        std::lock_guard lock(shared_->mutex);
        shared_->wanted = keys;
    }
    if (!source_) return;
    const std::uint64_t gen = generation_;
    const int pixels = source_->tile_pixels();
    std::shared_ptr<Shared> shared = shared_;
    QPointer<TileLoader> self(this);
    for (const TileId& t : wanted_) {
        if (states_.count(t.key()) || failed_.count(t.key())) continue;
        states_[t.key()] = State{};
        worker_.post([shared, self, t, gen, pixels] {
            if (!shared->still_wanted(t.key(), gen)) {
                post_to_gui(self, [self, t, gen] {
                    if (self) self->disk_result(t, gen, std::nullopt, true);
                });
                return;
            }
            std::optional<QImage> image;
            // No cache, a missing file and an undecodable one all leave image empty, which
            // disk_result() answers by queueing the tile for the network.
            if (shared->cache) {
                if (auto bytes = shared->cache->read(shared->provider, t)) {
                    QImage decoded = decode_tile(*bytes, pixels, t);
                    if (decoded.isNull()) {
                        log_warning("TileLoader: cached tile {}/{}/{} does not decode; fetching it again", t.z, t.x, t.y);
                        shared->cache->drop(shared->provider, t);
                    } else {
                        image = std::move(decoded);
                    }
                }
            }
            post_to_gui(self, [self, t, gen, image = std::move(image)] {
                if (self) self->disk_result(t, gen, image, false);
            });
        });
    }
    // The order may have changed and aborted requests may have freed slots, so tiles queued
    // earlier get their chance now.
    pump();
}

void TileLoader::disk_result(const TileId& tile, std::uint64_t generation, std::optional<QImage> image, bool skipped) {
    if (generation != generation_) return;
    const auto it = states_.find(tile.key());
    // A tile dropped and wanted again can have two reads under way; once the first has been
    // handled, the second finds no state, or a later stage, and is ignored.
    if (it == states_.end() || it->second.stage != Stage::disk) return;
    if (image) {
        // Erased before delivery, as on_tile is free to call request(), which changes states_.
        states_.erase(it);
        deliver(tile, *image);
        return;
    }
    if (skipped) {
        states_.erase(it);
        return;
    }
    it->second.stage = Stage::queued;
    pump();
}

// With 4 requests in flight and 5 tiles queued, the first 2 start and 3 wait for the next call.
// The loop walks wanted_ and looks each state up afresh, because start_network() may erase one.
void TileLoader::pump() {
    if (!source_) return;
    for (const TileId& t : wanted_) {
        if (in_flight_ >= MAX_IN_FLIGHT) return;
        const auto it = states_.find(t.key());
        if (it != states_.end() && it->second.stage == Stage::queued) start_network(t);
    }
}

Json TileLoader::headers_for(const QUrl& url) {
    // Asked for each address, before any reused headers are handed out.
    if (!source_ || !source_->credentials_allowed_for(url)) return Json::object();
    if (headers_.is_null() || !headers_age_.isValid() || headers_age_.elapsed() > HEADERS_REUSE_S * 1000) {
        try {
            headers_ = source_->request_headers();
        } catch (const std::exception& e) {
            log_warning("TileLoader: no headers for the tile source: {}", e.what());
            headers_ = Json::object();
        }
        // Started after a failure too: the empty object is then reused for the same 30 seconds, so
        // a failing source is not asked again for every tile.
        headers_age_.start();
    }
    return headers_.is_object() ? headers_ : Json::object();
}

void TileLoader::start_network(const TileId& tile) {
    State& state = states_[tile.key()];
    const std::optional<QString> address =
        tile_url(source_->url_template, tile, source_->min_zoom, source_->max_zoom);
    const QUrl url = address ? QUrl(*address) : QUrl();
    // A tile without a usable address counts as failed and takes no slot, so pump() goes on to the
    // next one.
    if (!url.isValid()) {
        failed_[tile.key()] = 1;
        states_.erase(tile.key());
        return;
    }
    QNetworkRequest request(url);
    // A redirect thus arrives with its own status, which network_result() fails because it is not
    // 200.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(TRANSFER_TIMEOUT_MS);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Velmor map tiles"));
    const Json headers = headers_for(url);
    for (auto it = headers.begin(); it != headers.end(); ++it)
        if (it.value().is_string())
            request.setRawHeader(QByteArray::fromStdString(it.key()), QByteArray::fromStdString(it.value().get<std::string>()));
    QNetworkReply* reply = network_->get(request);
    const qint64 max_bytes = limits_.max_bytes;
    // The body is read only once it has ended: a buffer one byte past the bound stops the
    // transfer there, so a longer body is seen (and aborted) before it has all arrived.
    reply->setReadBufferSize(max_bytes + 1);
    // A declared length ends the transfer before the body is taken in; a body without one is
    // caught by the check on readyRead.
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, max_bytes] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > max_bytes) cut_off(reply, "the tile is too large");
    });
    // With a limit of 1000 the buffer holds 1001 bytes: a body of exactly 1000 passes, and the
    // next byte cuts it off.
    connect(reply, &QIODevice::readyRead, reply, [reply, max_bytes] {
        if (reply->bytesAvailable() > max_bytes) cut_off(reply, "the tile is too large");
    });
    // The transfer timeout above covers only a stall, so a slow trickle would outlast it; this
    // timer bounds the whole transfer. As the reply's child it goes away with it.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [reply] { cut_off(reply, "no whole tile in time"); });
    deadline->start(limits_.timeout_ms);
    state.stage = Stage::network;
    state.reply = reply;
    ++in_flight_;
    ++network_requests_;
    // The loader is the receiver here, unlike in the connections above, so disconnect(this) in
    // request() and drop_all() silences just this one.
    connect(reply, &QNetworkReply::finished, this, [this, tile, reply] {
        guarded([&] { network_result(tile, reply); }, "TileLoader");
    });
}

void TileLoader::network_result(const TileId& tile, QNetworkReply* reply) {
    reply->deleteLater();
    const auto it = states_.find(tile.key());
    // Only the reply that the state still holds may free a slot; a replaced one was counted off
    // when it was dropped.
    if (it == states_.end() || it->second.reply != reply) return;
    --in_flight_;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString cut = reply->property("velmor_cut_off").toString();
    if (!cut.isEmpty() || reply->error() != QNetworkReply::NoError || status != 200) {
        log_warning("TileLoader: tile {}/{}/{} failed: {} {}", tile.z, tile.x, tile.y, status,
                    (cut.isEmpty() ? reply->errorString() : cut).toStdString());
        // The key's presence is what stops a retry. The status is 0 when no HTTP answer came.
        failed_[tile.key()] = status;
        states_.erase(it);
        pump();
        return;
    }
    QByteArray bytes = reply->readAll();
    // The state stays while the worker decodes, so request() does not start the tile a second
    // time, but its network slot is already free for the pump() below.
    it->second.stage = Stage::decoding;
    it->second.reply = nullptr;
    const std::uint64_t gen = generation_;
    const int pixels = source_ ? source_->tile_pixels() : TILE_SIZE;
    std::shared_ptr<Shared> shared = shared_;
    QPointer<TileLoader> self(this);
    worker_.post([shared, self, tile, gen, pixels, bytes = std::move(bytes)] {
        QImage image = decode_tile(bytes, pixels, tile);
        // Posted before the cache write, so the picture does not wait for the disk.
        post_to_gui(self, [self, tile, gen, image] {
            if (!self || gen != self->generation_) return;
            const auto s = self->states_.find(tile.key());
            // A tile dropped and wanted again during the decoding has a new state in another
            // stage, which is left alone. The picture is delivered even if the tile has no state
            // any more.
            if (s != self->states_.end() && s->second.stage == Stage::decoding) self->states_.erase(s);
            if (image.isNull()) {
                self->failed_[tile.key()] = 0;
                return;
            }
            self->deliver(tile, image);
        });
        // The bytes are stored as received, and only once they have decoded, so a refused body
        // never enters the cache.
        if (!image.isNull() && shared->cache) shared->cache->write(shared->provider, tile, bytes);
    });
    pump();
}

// Without a callback the picture is discarded.
void TileLoader::deliver(const TileId& tile, const QImage& image) {
    if (on_tile) on_tile(tile, image);
}

}  // namespace velmor::uix::map
