/*
 * Hands out palette colours by key, giving a new key the index that the fewest keys hold. The
 * palette is parsed once at construction; get_color() then acquires an index in the pool of its
 * key type, and release_color() gives it back. In each pool the map and the counts change
 * together, so the counts add up to the number of keys held.
 */
#include "uix/color/color_sequence.h"

#include "core/errors.h"

#include <algorithm>

namespace velmor::uix {

template <typename Key>
size_t ColorSequence::Pool<Key>::acquire(const Key& key) {
    // A known key is not counted again, so a single release frees it however often its colour was
    // asked for.
    if (const auto found = indexes.find(key); found != indexes.end()) return found->second;
    // Fewest holders, lowest index on a tie: min_element keeps the first of equal minima.
    const size_t index = static_cast<size_t>(std::min_element(counts.begin(), counts.end()) - counts.begin());
    // With counts 1, 0, 1 the key takes index 1; the next new key finds all equal and takes index
    // 0.
    ++counts[index];
    indexes.emplace(key, index);
    return index;
}

template <typename Key>
void ColorSequence::Pool<Key>::release(const Key& key) {
    const auto found = indexes.find(key);
    // Leaving here for an unknown key keeps the unsigned count from wrapping below zero.
    if (found == indexes.end()) return;
    --counts[found->second];
    indexes.erase(found);
}

template <typename Key>
int ColorSequence::Pool<Key>::index_of(const Key& key) const {
    const auto found = indexes.find(key);
    return found == indexes.end() ? -1 : static_cast<int>(found->second);
}

ColorSequence::ColorSequence(std::vector<std::string> colors) : colors_(std::move(colors)) {
    // acquire() needs at least one count, or its index would point past the end.
    if (colors_.empty()) throw ValueError("ColorSequence: the palette holds no colours");
    rgba_.reserve(colors_.size());
    for (const std::string& text : colors_) {
        Rgba color = get_color_from_hex(text);
        color[3] = 1.0;
        rgba_.push_back(color);
    }
    lap_colors_.counts.assign(colors_.size(), 0);
    other_colors_.counts.assign(colors_.size(), 0);
}

Rgba ColorSequence::get_color(const SourceRef& key) { return rgba_[lap_colors_.acquire(key)]; }
Rgba ColorSequence::get_color(const std::string& key) { return rgba_[other_colors_.acquire(key)]; }

void ColorSequence::release_color(const SourceRef& key) { lap_colors_.release(key); }
void ColorSequence::release_color(const std::string& key) { other_colors_.release(key); }

int ColorSequence::color_index(const SourceRef& key) const { return lap_colors_.index_of(key); }
int ColorSequence::color_index(const std::string& key) const { return other_colors_.index_of(key); }

}  // namespace velmor::uix
