#pragma once
// Stable display colours per key: each shown lap and each channel keeps the colour it was first
// given until it is released, so a lap has the same colour in every gauge. Lap keys and all other
// keys (channel names, axes, "Position") are counted in separate pools over the same palette, so
// channel colours never take colours away from laps. Used on the GUI thread only.

#include "core/color.h"
#include "core/sourceref.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace velmor::uix {

inline const std::vector<std::string> DEFAULT_COLOR_SEQUENCE{
    "5AB4F0", "FF8A4C", "3DDC97", "F49AC2", "FFC857", "7DD3FC", "F6E96B", "F8FAFC", "A78BFA", "CBD5E1",
};

class ColorSequence {
public:
    // colors: hex texts (see get_color_from_hex). An empty palette or a text that is not a hex
    // colour raises ValueError.
    explicit ColorSequence(std::vector<std::string> colors = DEFAULT_COLOR_SEQUENCE);
    virtual ~ColorSequence() = default;

    ColorSequence(const ColorSequence&) = default;
    ColorSequence& operator=(const ColorSequence&) = default;

    // The key's colour [red, green, blue, 1]. A key new to its pool takes the palette index held
    // by the fewest keys of that pool, the lowest index on a tie, and keeps it until released.
    // A subclass may answer some keys itself (the dashboard's live keys); it should bring the
    // other overloads in with `using ColorSequence::get_color;`.
    virtual Rgba get_color(const SourceRef& key);
    virtual Rgba get_color(const std::string& key);
    Rgba get_color(const char* key) { return get_color(std::string(key)); }

    // Forgets the key's colour in its pool; nothing happens when it holds none.
    virtual void release_color(const SourceRef& key);
    virtual void release_color(const std::string& key);
    void release_color(const char* key) { release_color(std::string(key)); }

    const std::vector<std::string>& colors() const { return colors_; }

    // The palette index a key holds in its pool, or -1.
    int color_index(const SourceRef& key) const;
    int color_index(const std::string& key) const;

private:
    template <typename Key>
    struct Pool {
        std::unordered_map<Key, size_t> indexes;
        std::vector<size_t> counts;  // keys holding each palette index

        size_t acquire(const Key& key);
        void release(const Key& key);
        int index_of(const Key& key) const;
    };

    std::vector<std::string> colors_;
    std::vector<Rgba> rgba_;
    Pool<SourceRef> lap_colors_;
    Pool<std::string> other_colors_;
};

}  // namespace velmor::uix
