#pragma once
// One choice made in the laps list: a recorded lap, or the live stream of an event device,
// ticked or unticked. The dashboard applies these one at a time, in the order they were made.

#include "service/api/types/records.h"

#include <optional>

namespace velmor::dashboard {

struct LapSelection {
    VelmorEvent event;
    VelmorEventDevice eventdevice;
    std::optional<VelmorLap> lap;  // none: the device's live stream
    bool selected = false;

    bool is_live() const { return !lap.has_value(); }
};

// The event-device id as text ("" when it has none).
std::string eventdevice_key(const VelmorEventDevice& ed);
// The event id as text ("" when it has none).
std::string event_key(const VelmorEvent& ev);

}  // namespace velmor::dashboard
