#pragma once
// The test tracks of the track views (tests/fixtures/tracks, made by scripts/make-test-tracks)
// and small helpers for points.
#include "core/fileio.h"
#include "core/json.h"
#include "racecalc/track/track_map.h"
#include "support/testkit.h"

#include <vector>

namespace velmor::testing {

inline TrackMap load_test_track(const QString& name) {
    const QByteArray text = read_file(fixture_path(QStringLiteral("tracks/") + name));
    return TrackMap::from_dict(parse_json(std::string_view(text.constData(), static_cast<size_t>(text.size()))));
}

// n points due east of (lat, lon), step_deg degrees of longitude apart.
inline std::vector<GeoPoint> points_east(double lat, double lon, int n, double step_deg) {
    std::vector<GeoPoint> out;
    for (int i = 0; i < n; ++i) out.emplace_back(lat, lon + i * step_deg);
    return out;
}

}  // namespace velmor::testing
