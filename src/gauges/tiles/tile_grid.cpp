#include "gauges/tiles/tile_grid.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>

namespace velmor::gauges {

int TileGrid::find(const SourceRef& lap) const {
    for (size_t i = 0; i < tiles_.size(); ++i)
        if (tiles_[i] && *tiles_[i] == lap) return int(i);
    return -1;
}

bool TileGrid::any_registered() const {
    return std::any_of(tiles_.begin(), tiles_.end(), [](const auto& t) { return t.has_value(); });
}

int TileGrid::fill(const SourceRef& lap) {
    if (const int known = find(lap); known >= 0) return known;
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

int TileGrid::remove(const SourceRef& lap, bool remove_last) {
    const int i = find(lap);
    if (i < 0) return -1;
    if (tiles_.size() > 1 || remove_last) tiles_.erase(tiles_.begin() + i);
    else tiles_[size_t(i)].reset();
    if (tiles_.empty()) tiles_.emplace_back();
    return i;
}

std::vector<QRectF> TileGrid::rects(QSizeF size, GridLayout layout, double spacing) const {
    const int cols = std::max(1, layout[0]), rows = std::max(1, layout[1]);
    const size_t n = tiles_.size();
    if (n <= 1) spacing = 0;
    const double w = std::max(0.0, (size.width() - spacing * (cols - 1)) / cols);
    const double h = std::max(0.0, (size.height() - spacing * (rows - 1)) / rows);
    std::vector<QRectF> out;
    for (size_t i = 0; i < n; ++i) {
        if (n == 1) {
            out.emplace_back(0, 0, size.width(), size.height());
            break;
        }
        const int c = int(i) % cols, r = (int(i) / cols) % rows;
        out.emplace_back(c * (w + spacing), r * (h + spacing), w, h);
    }
    return out;
}

bool tile_layout_offered(const GridLayout& l) {
    return l == GridLayout{2, 2} || l == GridLayout{1, 4} || l == GridLayout{4, 1};
}

bool tile_style_read(const Json& j, double& out) {
    if (!j.is_number()) return false;
    const double v = j.get<double>();
    if (!std::isfinite(v)) return false;
    out = v;
    return true;
}
bool tile_style_read(const Json& j, int& out) {
    double d = 0;
    if (!tile_style_read(j, d)) return false;
    out = int(std::clamp(std::trunc(d), -1e6, 1e6));
    return true;
}
bool tile_style_read(const Json& j, bool& out) {
    if (j.is_boolean()) out = j.get<bool>();
    else if (j.is_number_integer() && (j.get<long long>() == 0 || j.get<long long>() == 1)) out = j.get<long long>() == 1;
    else return false;
    return true;
}
bool tile_style_read(const Json& j, std::string& out) {
    if (!j.is_string()) return false;
    out = j.get<std::string>();
    return true;
}
bool tile_style_read(const Json& j, Rgba& out) {
    if (!j.is_array() || j.size() < 3 || j.size() > 4) return false;
    Rgba c{1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!tile_style_read(j[i], c[i])) return false;
        c[i] = std::clamp(c[i], 0.0, 1.0);
    }
    out = c;
    return true;
}
bool tile_style_read(const Json& j, GridLayout& out) {
    if (!j.is_array() || j.size() != 2) return false;
    GridLayout l{};
    for (size_t i = 0; i < 2; ++i)
        if (!tile_style_read(j[i], l[i])) return false;
    out = l;
    return true;
}
namespace {
template <typename T, size_t N>
bool tile_read_array(const Json& j, std::array<T, N>& out) {
    if (!j.is_array() || j.size() != N) return false;
    std::array<T, N> v = out;
    for (size_t i = 0; i < N; ++i)
        if (!tile_style_read(j[i], v[i])) return false;
    out = v;
    return true;
}
}  // namespace
bool tile_style_read(const Json& j, std::array<double, 2>& out) { return tile_read_array(j, out); }
bool tile_style_read(const Json& j, std::array<double, 3>& out) { return tile_read_array(j, out); }
bool tile_style_read(const Json& j, std::array<Rgba, 2>& out) { return tile_read_array(j, out); }
bool tile_style_read(const Json& j, std::array<Rgba, 3>& out) { return tile_read_array(j, out); }
bool tile_style_read(const Json& j, std::array<std::array<double, 2>, 2>& out) { return tile_read_array(j, out); }
bool tile_style_read(const Json& j, Json& out) {
    if (!j.is_object()) return false;
    Json hashes = out.is_object() ? out : Json::object();
    for (const auto& [k, v] : j.items())
        if (hashes.contains(k) && v.is_string()) hashes[k] = v;
    out = hashes;
    return true;
}

Json tile_style_write(double v) { return v; }
Json tile_style_write(int v) { return v; }
Json tile_style_write(bool v) { return v; }
Json tile_style_write(const std::string& v) { return v; }
Json tile_style_write(const Json& v) { return v; }
Json tile_style_write(const Rgba& c) { return Json::array({c[0], c[1], c[2], c[3]}); }
Json tile_style_write(const GridLayout& v) { return Json::array({v[0], v[1]}); }

std::string tile_base64_of(const std::string& text) {
    return QByteArray(text.data(), qsizetype(text.size())).toBase64().toStdString();
}
std::string tile_unbase64_of(const std::string& text) {
    return QByteArray::fromBase64(QByteArray(text.data(), qsizetype(text.size()))).toStdString();
}

}  // namespace velmor::gauges
