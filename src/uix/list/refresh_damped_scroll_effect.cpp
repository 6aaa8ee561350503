/*
 * Decides from one position sample whether the list may stay there, and returns a replacement
 * position if not. The armed flag and the progress persist between samples until touch_up reads
 * and clears them.
 */
#include "uix/list/refresh_damped_scroll_effect.h"

#include <algorithm>

namespace velmor::uix {

std::optional<double> RefreshDampedScrollEffect::update(double position, double bottom, bool touch_active) {
    bottom = std::max(0.0, bottom);
    if (position < 0) {
        overscroll_ = position;
        if (!touch_active) {
            spring_constant_ = SPRING_CONSTANT_TOP;
            overscroll_ = 0;
            return 0.0;
        }
        // With a distance of 100, a pull to -130 is held at -100 and arms; exactly -100 does not
        // arm.
        if (-position > min_refresh_distance) {
            overscroll_ = -min_refresh_distance;
            armed_ = true;
            progress_ = 1;
            return -min_refresh_distance;
        }
        // A pull to -40 gives 0.4. Once armed, the progress stays at 1. A distance of 0 never
        // reaches this division.
        if (!armed_) progress_ = -position / min_refresh_distance;
        return std::nullopt;
    }
    if (position > bottom) {
        overscroll_ = position - bottom;
        spring_constant_ = SPRING_CONSTANT_BOTTOM;
        return std::nullopt;
    }
    overscroll_ = 0;
    if (!touch_active) progress_ = 0;
    return std::nullopt;
}

bool RefreshDampedScrollEffect::touch_up() {
    const bool was = armed_;
    progress_ = 0;
    armed_ = false;
    return was;
}

}  // namespace velmor::uix
