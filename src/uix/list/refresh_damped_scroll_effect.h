#pragma once
// The scroll rule of the pull-to-reload lists, run on each change of the list's scroll
// position (dp from the content's top; negative beyond the top):
// - beyond the top with no touch on the list: back to the top at once (a fling that reaches the
//   top stops there, without a bounce);
// - beyond the top under a touch: the content follows the finger for up to min_refresh_distance
//   and is held there, which arms the reload; the progress is the pull over that distance;
//   once armed the reload stays armed until the touch ends, even if the finger moves back;
// - within the content with no touch: the progress goes back to 0.
// Beyond the bottom the flickable's own bounce runs.

#include <optional>

namespace velmor::uix {

class RefreshDampedScrollEffect {
public:
    static constexpr double kMinRefreshDistance = 100;  // dp
    // The spring constants of the two ends (the top never springs: it is reset).
    static constexpr double SPRING_CONSTANT_TOP = 0.1;
    static constexpr double SPRING_CONSTANT_BOTTOM = 2.0;

    double min_refresh_distance = kMinRefreshDistance;

    // One change of the scroll position; the position the list must take instead, if any.
    std::optional<double> update(double position, double bottom, bool touch_active);
    // The touch ended: whether a reload was armed (then cleared, with the progress).
    bool touch_up();

    double progress() const { return progress_; }
    bool armed() const { return armed_; }
    // Beyond the top (negative) or the bottom (positive), 0 within the content.
    double overscroll() const { return overscroll_; }
    double spring_constant() const { return spring_constant_; }

private:
    double progress_ = 0;
    bool armed_ = false;
    double overscroll_ = 0;
    double spring_constant_ = SPRING_CONSTANT_TOP;
};

}  // namespace velmor::uix
