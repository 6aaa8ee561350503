/*
 * Ties each text read-out's gauge class to the channels it asks for, with "*" standing for every
 * channel in the raw list.
 */
#include "gauges/readouts/readout_rows.h"

namespace velmor::gauges::readouts {

std::vector<GaugeType> kind_rows() {
    return {
        {"Lap Time", "Lap Time", "LapTimeGauge", {}, {"ElapsedTime", "PredTime", "LapTime", "CurrentLap", "LapCount"}, {}},
        {"Time Delta", "Time Delta", "TimeDeltaGauge", {}, {"LapDelta"}, {}},
        {"Raw Channels", "Raw Channels", "RawChannelsGauge", {}, {"*"}, {}},
    };
}

}  // namespace velmor::gauges::readouts
