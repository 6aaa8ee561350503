/*
 * Decides which tile shows which lap and where each tile sits. An empty tile exists only as the
 * sole tile, and both fill() and remove() keep it so, which is why the grid is never without a
 * tile.
 */
#include "gauges/tiles/tile_grid.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <limits>

namespace velmor::gauges {

int TileGrid::find(const SourceRef& lap) const {
    for (size_t i = 0; i < tiles_.size(); ++i)
        if (tiles_[i] && same_lap_key(*tiles_[i], lap))
            return int(i);
    return -1;
}

bool TileGrid::any_registered() const {
    return std::any_of(tiles_.begin(), tiles_.end(), [](const auto& t) { return t.has_value(); });
}

int TileGrid::fill(const SourceRef& lap) {
    if (const int known = find(lap); known >= 0) return known;
    // Only a sole tile can be empty, so no search for a gap among several tiles is needed.
    if (!any_registered() && tiles_.size() == 1) {
        tiles_[0] = lap;
        return 0;
    }
    if (tiles_.size() >= size_t(TILE_GRID_MAX_TILES)) {
        if (!lap.is_live()) return -1;
        // A full grid: the live lap takes the newest tile over (its recorded lap is no longer shown).
        tiles_.back() = lap;
        return int(tiles_.size()) - 1;
    }
    tiles_.push_back(lap);
    return int(tiles_.size()) - 1;
}

// The index returned is the one from before the removal, so a caller with a parallel list can
// erase the same place.
int TileGrid::remove(const SourceRef& lap, bool remove_last) {
    const int i = find(lap);
    if (i < 0) return -1;
    if (tiles_.size() > 1 || remove_last) tiles_.erase(tiles_.begin() + i);
    else tiles_[size_t(i)].reset();
    if (tiles_.empty()) tiles_.emplace_back();
    return i;
}

std::vector<QRectF> TileGrid::rects(QSizeF size, GridLayout layout, double spacing) const {
    // A stored layout of zero or less becomes one cell, which keeps the divisions below valid.
    const int cols = std::max(1, layout[0]), rows = std::max(1, layout[1]);
    const size_t n = tiles_.size();
    if (n <= 1) spacing = 0;
    // For 410 x 210, layout [2, 2] and spacing 10, a cell is 200 x 100 and tile 3 lies at (210,
    // 110).
    const double w = std::max(0.0, (size.width() - spacing * (cols - 1)) / cols);
    const double h = std::max(0.0, (size.height() - spacing * (rows - 1)) / rows);
    std::vector<QRectF> out;
    for (size_t i = 0; i < n; ++i) {
        if (n == 1) {
            out.emplace_back(0, 0, size.width(), size.height());
            break;
        }
        // The row wraps, so tiles beyond the layout's cells share earlier cells; the offered
        // layouts all have four.
        const int c = int(i) % cols, r = (int(i) / cols) % rows;
        out.emplace_back(c * (w + spacing), r * (h + spacing), w, h);
    }
    return out;
}

StyleSpec tile_layout_spec() {
    const double any = std::numeric_limits<double>::infinity();
    return style_choice({{Json::array({2, 2}), "2 columns x 2 rows"},
                         {Json::array({1, 4}), "1 column x 4 rows"},
                         {Json::array({4, 1}), "4 columns x 1 row"}},
                        style_list({style_integer(-any, any), style_integer(-any, any)}))
        .in("Multiple Selections Grouping", "gauge grouping layout");
}


}  // namespace velmor::gauges
