/*
 * Maps MoTeC channel names to the keys speed, latitude and longitude, with alternative names
 * comma-separated.
 */
#include "racecalc/converters/motec_converter.h"

namespace velmor {

std::vector<std::pair<std::string, std::string>> MotecTelemetryConverter::cannonical_lut() {
    return {
        {"GPS Speed", "speed"},
        {"GPS Latitude,Latitude", "latitude"},
        {"GPS Longitude,Longitude", "longitude"},
    };
}

}  // namespace velmor
