#pragma once
// The tile grid of the digital and linear gauges: one tile per lap, up to four, laid out as
// [columns, rows] cells 10 dp apart. The grid starts with one empty tile; the first lap takes it and
// each further lap adds one; a lap delivered again keeps its tile, and the live lap on a full
// grid takes the newest tile over.

#include "core/color.h"
#include "core/json.h"
#include "core/sourceref.h"
#include "gauges/framework/style_descriptor.h"
#include "gauges/framework/style_values.h"

#include <QRectF>
#include <QSizeF>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace velmor::gauges {

inline constexpr int TILE_GRID_MAX_TILES = 4;
inline constexpr double TILE_GRID_SPACING_DP = 10;

using GridLayout = std::array<int, 2>;  // columns, rows

// The lap each tile shows, in grid order. A tile without a lap is empty ("No data").
class TileGrid {
public:
    TileGrid() : tiles_(1) {}

    size_t size() const { return tiles_.size(); }
    const std::optional<SourceRef>& lap_of(size_t tile) const { return tiles_[tile]; }
    // The tile that shows lap, or -1.
    int find(const SourceRef& lap) const;
    bool any_registered() const;
    // The tile lap is filled into (added when the rules ask for one), or -1 when the grid is full.
    int fill(const SourceRef& lap);
    // The lap's tile forgotten: removed when more than one tile is left (or always, with
    // remove_last), else emptied; an empty grid gets one empty tile again. The removed tile's
    // index, or -1 for an unknown lap.
    int remove(const SourceRef& lap, bool remove_last = false);

    // Cell rectangles of the tiles inside size (the grid's own frame), spacing apart when there
    // is more than one tile.
    std::vector<QRectF> rects(QSizeF size, GridLayout layout, double spacing = TILE_GRID_SPACING_DP) const;

private:
    std::vector<std::optional<SourceRef>> tiles_;
};

// The style row's spec of a grid layout: one of the layouts the editors offer, by their names;
// anything else falls back to the default.
StyleSpec tile_layout_spec();


}  // namespace velmor::gauges
