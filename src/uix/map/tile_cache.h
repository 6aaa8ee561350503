#pragma once
// The map's tile cache on disk: one file per tile, <folder>/<provider>/<z>/<x>/<y>.tile, each
// written whole to a temporary file and renamed into place (so a reader sees an old tile or the
// new one, never a part). The folder is bounded in size: past the limit the least recently used
// tiles go (use is a read or a write; across runs the files' modification times, which a read
// renews). A tile that does not decode is dropped by its reader and fetched again. The
// temporary files a crash left are removed when the folder is first read (at the first use).
//
// Not thread-safe: one owner uses it (the map's tile worker).

#include "uix/map/tile_math.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

namespace velmor::uix::map {

inline constexpr const char* TILE_CACHE_FOLDER = "mapview_cache";

class TileDiskCache {
public:
    static constexpr qint64 DEFAULT_MAX_BYTES = 200LL * 1024 * 1024;

    explicit TileDiskCache(QString folder, qint64 max_bytes = DEFAULT_MAX_BYTES);

    const QString& folder() const { return folder_; }
    // The tile's bytes, none when it is not cached (or the provider key is not a plain name).
    std::optional<QByteArray> read(const std::string& provider, const TileId& tile);
    // Stores the tile, then removes the least recently used tiles while over the limit.
    void write(const std::string& provider, const TileId& tile, const QByteArray& bytes);
    // Removes a tile (one that did not decode).
    void drop(const std::string& provider, const TileId& tile);

    qint64 size_bytes();
    int tile_count();
    // The path of a tile, empty for a provider key other than letters, digits, '-', '_' and '.'.
    QString path_for(const std::string& provider, const TileId& tile) const;

private:
    struct Entry {
        qint64 size = 0;
        std::uint64_t tick = 0;
    };
    void load_index();
    void touch(const QString& path, qint64 size);
    void forget(const QString& path);

    QString folder_;
    qint64 max_bytes_;
    bool indexed_ = false;
    std::unordered_map<QString, Entry> entries_;
    std::map<std::uint64_t, QString> by_use_;
    qint64 total_ = 0;
    std::uint64_t tick_ = 0;
};

}  // namespace velmor::uix::map
