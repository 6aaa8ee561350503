/*
 * Turns lap times in minutes into video seconds and guards the length that the seek fractions
 * divide by.
 */
#include "gauges/video/video_seek_plan.h"

#include <algorithm>

namespace velmor::gauges {

// A duration of 0 gives 1/60, so min_seek() and seek_at() never divide by zero.
double VideoSeekPlan::d() const { return std::max(duration / 60.0, 1.0 / 60.0); }

bool VideoSeekPlan::available_at(double seconds_into_lap) const {
    const double video_time = lap_start() * 60 + seconds_into_lap;
    return video_time >= 0 && video_time < duration - 2;
}

}  // namespace velmor::gauges
