#include "racecalc/converters/aim_converter.h"

#include "racecalc/converters/aim_motec_csv.h"

namespace velmor {

std::vector<std::pair<std::string, std::string>> AimTelemetryConverter::cannonical_lut() {
    return {
        {"GPS Speed,GPS_Speed", "speed"},
        {"GPS Latitude,Latitude,GPS_Latitude", "latitude"},
        {"GPS Longitude,Longitude,GPS_Longitude", "longitude"},
    };
}

std::optional<IntermediateTelemetryObject> AimTelemetryConverter::convert(const QString& input_file_path,
                                                                          const ProgressCallback& progress_callback,
                                                                          std::optional<int64_t> utc0_ms,
                                                                          const CancellationToken& cancel) const {
    return detail::read_fixed_rate_csv_log(detail::FixedRateCsvDialect::Aim, input_file_path, progress_callback,
                                           utc0_ms, cancel);
}

}  // namespace velmor
