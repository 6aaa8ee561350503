/*
 * Keeps map tiles as files under one folder, together with an in-memory index that says which were
 * used least recently. A public call turns provider and tile into a path first, and an empty path
 * ends it there. The index is two maps kept in step, path to size and tick and tick to path, with
 * total_ as the sum of the indexed sizes; touch() and forget() are where they change. It is filled
 * from the folder once, on first need, and write() is where the size limit is applied.
 */
#include "uix/map/tile_cache.h"

#include "core/log.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <algorithm>
#include <vector>

namespace velmor::uix::map {

namespace {

// The key becomes one folder name in a tile's path, so a separator must not get through. "." and
// ".." consist of allowed characters and would still lead out of the provider's own folder, hence
// their separate test.
bool plain_provider(const std::string& provider) {
    if (provider.empty() || provider == "." || provider == "..") return false;
    return std::all_of(provider.begin(), provider.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.';
    });
}

}  // namespace

TileDiskCache::TileDiskCache(QString folder, qint64 max_bytes) : folder_(std::move(folder)), max_bytes_(max_bytes) {}

// With folder "/c", provider "osm" and tile z 3, x 4, y 2 this gives "/c/osm/3/4/2.tile". The same
// string is the tile's key in the index, so the form must match what the folder scan yields.
QString TileDiskCache::path_for(const std::string& provider, const TileId& tile) const {
    if (!plain_provider(provider) || !valid_tile(tile) || folder_.isEmpty()) return {};
    return QStringLiteral("%1/%2/%3/%4/%5.tile")
        .arg(folder_, QString::fromStdString(provider))
        .arg(tile.z)
        .arg(tile.x)
        .arg(tile.y);
}

void TileDiskCache::load_index() {
    if (indexed_) return;
    indexed_ = true;
    struct Found {
        QString path;
        qint64 size;
        qint64 mtime;
    };
    std::vector<Found> found;
    QDirIterator it(folder_, {QStringLiteral("*.tile"), QStringLiteral("*.tile.tmp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // A tile's temporary file that a crash left before its rename: never a tile, and outside
        // the bound, so it goes.
        if (info.fileName().endsWith(QLatin1String(".tmp"))) {
            if (!QFile::remove(info.filePath())) log_warning("TileDiskCache: cannot remove {}", info.filePath().toStdString());
            continue;
        }
        found.push_back({info.filePath(), info.size(), info.lastModified().toMSecsSinceEpoch()});
    }
    // Oldest first, because touch() hands out rising ticks: files modified at 100, 50 and 70 get
    // ticks 3, 1 and 2, so the one from 50 is the first to go.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.mtime < b.mtime; });
    for (const Found& f : found) touch(f.path, f.size);
}

// The old entry is taken out before the new one is added, so a path is never counted twice: a tile
// of 10 bytes rewritten with 12 raises total_ by 2.
void TileDiskCache::touch(const QString& path, qint64 size) {
    forget(path);
    const std::uint64_t tick = ++tick_;
    entries_[path] = {size, tick};
    by_use_[tick] = path;
    total_ += size;
}

// Changes the index only; the file is the caller's business. An unknown path is ignored.
void TileDiskCache::forget(const QString& path) {
    const auto it = entries_.find(path);
    if (it == entries_.end()) return;
    total_ -= it->second.size;
    by_use_.erase(it->second.tick);
    entries_.erase(it);
}

std::optional<QByteArray> TileDiskCache::read(const std::string& provider, const TileId& tile) {
    const QString path = path_for(provider, tile);
    if (path.isEmpty()) return std::nullopt;
    load_index();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // The file may have gone since it was indexed; its size must then leave total_ too.
        forget(path);
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    // Renewed so that the next run's order knows it was used.
    file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    touch(path, bytes.size());
    return bytes;
}

void TileDiskCache::write(const std::string& provider, const TileId& tile, const QByteArray& bytes) {
    const QString path = path_for(provider, tile);
    if (path.isEmpty() || bytes.isEmpty()) return;
    load_index();
    const QString dir = QFileInfo(path).path();
    if (!QDir().mkpath(dir)) {
        log_warning("TileDiskCache: cannot make {}", dir.toStdString());
        return;
    }
    // Whole or not at all: the tile is written aside and renamed over the old one. No fsync: a
    // tile lost in a crash is fetched again.
    const QString tmp = path + QStringLiteral(".tmp");
    {
        // The block closes the file, and so flushes it, before the rename below.
        QFile out(tmp);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size()) {
            out.remove();
            log_warning("TileDiskCache: cannot write {}", tmp.toStdString());
            return;
        }
    }
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(tmp);
        log_warning("TileDiskCache: cannot store {}", path.toStdString());
        return;
    }
    touch(path, bytes.size());
    // With a limit of 100 and 120 stored, removing tiles of 15 and 10 leaves 95 and ends the loop.
    // The tile just written has the newest tick and stays, even if it alone exceeds the limit.
    while (total_ > max_bytes_ && by_use_.size() > 1) {
        const QString oldest = by_use_.begin()->second;
        if (oldest == path) break;
        QFile::remove(oldest);
        forget(oldest);
    }
}

// Needs no index: before the scan forget() finds nothing, and the scan will not see a removed
// file.
void TileDiskCache::drop(const std::string& provider, const TileId& tile) {
    const QString path = path_for(provider, tile);
    if (path.isEmpty()) return;
    QFile::remove(path);
    forget(path);
}

qint64 TileDiskCache::size_bytes() {
    load_index();
    return total_;
}

int TileDiskCache::tile_count() {
    load_index();
    return int(entries_.size());
}

}  // namespace velmor::uix::map
