/*
 * Supplies the AiM reader's alias table, where each entry pairs comma-separated source names with
 * one canonical channel key.
 */
#include "racecalc/converters/aim_converter.h"

namespace velmor {

std::vector<std::pair<std::string, std::string>> AimTelemetryConverter::cannonical_lut() {
    return {
        {"GPS Speed,GPS_Speed", "speed"},
        {"GPS Latitude,Latitude,GPS_Latitude", "latitude"},
        {"GPS Longitude,Longitude,GPS_Longitude", "longitude"},
    };
}

}  // namespace velmor
