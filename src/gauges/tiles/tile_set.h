#pragma once
// The tiles of a tiled gauge (digital, linear) kept in step with its TileGrid: one tile object per
// grid cell in grid order, plus a spare the look reads for a cell that has none. A tile type has
// `channel_values` (ChannelDataPtr), `current_channel_value` (double) and `lap_color` (Rgba), and is
// a QObject made with the gauge as its parent.

#include "core/channels.h"
#include "core/color.h"
#include "core/sourceref.h"
#include "gauges/tiles/tile_grid.h"

#include <QObject>
#include <QVariant>
#include <QVariantList>
#include <utility>
#include <vector>

namespace velmor::gauges {

template <typename Tile>
class TileSet {
public:
    explicit TileSet(QObject* owner) : owner_(owner), spare_(new Tile(owner)) { tiles_.push_back(new Tile(owner)); }
    // The look's items go with the gauge; the tiles they read outlive them by one turn of the loop.
    ~TileSet() {
        for (Tile* t : tiles_) release(t);
        release(spare_);
    }
    TileSet(const TileSet&) = delete;
    TileSet& operator=(const TileSet&) = delete;

    const TileGrid& grid() const { return grid_; }
    const std::vector<Tile*>& tiles() const { return tiles_; }
    size_t size() const { return tiles_.size(); }
    Tile* spare() const { return spare_; }
    Tile* at_or_spare(int i) const { return i >= 0 && size_t(i) < tiles_.size() ? tiles_[size_t(i)] : spare_; }

    QVariantList objects() const {
        QVariantList out;
        for (Tile* t : tiles_) out << QVariant::fromValue<QObject*>(t);
        return out;
    }

    // data shown in its lap's tile (a tile added when the grid grows), from its first sample;
    // nullptr when every tile is taken.
    Tile* fill(const ChannelDataPtr& data, const Rgba& lap_color) {
        const size_t before = grid_.size();
        const int i = grid_.fill(data->source);
        if (i < 0) return nullptr;
        if (grid_.size() > before) tiles_.push_back(new Tile(owner_));
        moved_ = 0;
        Tile* tile = tiles_[size_t(i)];
        tile->channel_values = data;
        tile->current_channel_value = 0;
        tile->lap_color = lap_color;
        return tile;
    }

    // The sample at index made the lap's current value; true when the shown value changed. The
    // tile is then among the moved ones until take_moved().
    bool show_index(const SourceRef& lap, long long index) {
        const int i = grid_.find(lap);
        if (i < 0) return false;
        Tile* tile = tiles_[size_t(i)];
        if (!tile->channel_values || index < 0 || size_t(index) >= tile->channel_values->values.size()) return false;
        const double v = tile->channel_values->values[size_t(index)];
        if (v == tile->current_channel_value) return false;
        tile->current_channel_value = v;
        moved_ |= 1u << unsigned(i);
        return true;
    }
    // The tiles whose value moved since the last call, one bit per grid index (a grid holds at
    // most TILE_GRID_MAX_TILES); a fill or remove forgets them, as every tile is then redone.
    unsigned take_moved() { return std::exchange(moved_, 0u); }

    // The lap's tile removed. The grid's last tile is either emptied in place or replaced by a fresh
    // empty one. False for a lap without a tile.
    enum class LastTile { Emptied, Replaced };
    bool remove(const SourceRef& lap, LastTile last) {
        const size_t before = grid_.size();
        const int i = grid_.remove(lap, last == LastTile::Replaced);
        if (i < 0) return false;
        moved_ = 0;
        if (last == LastTile::Emptied && grid_.size() == before) {
            Tile* tile = tiles_[size_t(i)];
            tile->channel_values.reset();
            tile->current_channel_value = 0;
            return true;
        }
        tiles_[size_t(i)]->deleteLater();
        tiles_.erase(tiles_.begin() + i);
        if (grid_.size() == before) tiles_.push_back(new Tile(owner_));
        return true;
    }

private:
    static void release(QObject* t) {
        t->setParent(nullptr);
        t->deleteLater();
    }

    QObject* owner_;
    TileGrid grid_;
    Tile* spare_;
    std::vector<Tile*> tiles_;  // in grid order
    unsigned moved_ = 0;
};

}  // namespace velmor::gauges
