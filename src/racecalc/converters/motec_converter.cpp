#include "racecalc/converters/motec_converter.h"

#include "racecalc/converters/aim_motec_csv.h"

namespace velmor {

std::vector<std::pair<std::string, std::string>> MotecTelemetryConverter::cannonical_lut() {
    return {
        {"GPS Speed", "speed"},
        {"GPS Latitude,Latitude", "latitude"},
        {"GPS Longitude,Longitude", "longitude"},
    };
}

std::optional<IntermediateTelemetryObject> MotecTelemetryConverter::convert(const QString& input_file_path,
                                                                            const ProgressCallback& progress_callback,
                                                                            std::optional<int64_t> utc0_ms,
                                                                            const CancellationToken& cancel) const {
    return detail::read_fixed_rate_csv_log(detail::FixedRateCsvDialect::Motec, input_file_path, progress_callback,
                                           utc0_ms, cancel);
}

}  // namespace velmor
