#pragma once
// The version of the log-conversion library (the readers, the converted-log framework and the
// own CSV export). Uploads carry it as their source version, so raise it whenever a change
// alters what a reader or the export produces.

namespace velmor {

inline constexpr const char* TELEMETRY_INTEGRATION_VERSION = "1.0.0";

}  // namespace velmor
