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
#include <array>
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
        take_cursors();
        return tile;
    }

    // The sample at index made the lap's current value; true when the shown value changed. The
    // tile is then among the moved ones until take_moved().
    bool show_index(const SourceRef& lap, long long index) {
        const int i = grid_.find(lap);
        if (i < 0) return false;
        // Read from the cursors (one line for every tile), so a lap whose value stays leaves
        // its tile object alone.
        Cursor& c = cursors_[size_t(i)];
        if (!c.data || index < 0 || size_t(index) >= c.data->values.size()) return false;
        const double v = c.data->values[size_t(index)];
        if (v == c.value) return false;
        c.value = v;
        tiles_[size_t(i)]->current_channel_value = v;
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
            take_cursors();
            return true;
        }
        tiles_[size_t(i)]->deleteLater();
        tiles_.erase(tiles_.begin() + i);
        if (grid_.size() == before) tiles_.push_back(new Tile(owner_));
        take_cursors();
        return true;
    }

private:
    static void release(QObject* t) {
        t->setParent(nullptr);
        t->deleteLater();
    }

    // Each tile's samples and shown value, as the tile holds them, side by side for the cursor.
    struct Cursor {
        const ChannelData* data = nullptr;
        double value = 0;
    };
    void take_cursors() {
        cursors_ = {};
        for (size_t i = 0; i < tiles_.size() && i < cursors_.size(); ++i)
            cursors_[i] = {tiles_[i]->channel_values.get(), tiles_[i]->current_channel_value};
    }

    QObject* owner_;
    TileGrid grid_;
    Tile* spare_;
    std::vector<Tile*> tiles_;  // in grid order
    unsigned moved_ = 0;
    std::array<Cursor, TILE_GRID_MAX_TILES> cursors_{};
};

}  // namespace velmor::gauges
