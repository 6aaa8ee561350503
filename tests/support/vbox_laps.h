#pragma once
// Laps driven along a track's outline for the upload tests, 600 positions a lap: as positions, or
// as a VBOX log at 10 Hz (a lap a minute) with no lap channels of its own (the service or the
// wizard times it against a circuit).
#include "racecalc/track/track_map.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace velmor::testing {

// The positions of laps driven along a track's outline, LAP_SAMPLES a lap.
inline constexpr int LAP_SAMPLES = 600;
inline std::vector<GeoPoint> positions_along(const TrackMap& track, int laps) {
    std::vector<GeoPoint> out;
    const auto& pts = track.map_points;
    for (int lap = 0; lap < laps; ++lap) {
        for (int i = 0; i < LAP_SAMPLES; ++i) {
            const double pos = double(i) * double(pts.size()) / LAP_SAMPLES;
            const size_t a = size_t(pos) % pts.size(), b = (a + 1) % pts.size();
            const double t = pos - std::floor(pos);
            out.emplace_back(pts[a].latitude + (pts[b].latitude - pts[a].latitude) * t,
                             pts[a].longitude + (pts[b].longitude - pts[a].longitude) * t);
        }
    }
    return out;
}

inline QString vbox_laps_along(const QString& path, const TrackMap& track, int laps) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    QByteArray out = "File created on 15/12/2026 @ 10:00\r\n\r\n[header]\r\nsatellites\r\ntime\r\nlatitude\r\n"
                     "longitude\r\nvelocity kmh\r\n\r\n[column names]\r\nsats time lat long velocity\r\n\r\n[data]\r\n";
    int tick = 0;
    for (const GeoPoint& p : positions_along(track, laps)) {
        const double lat = p.latitude, lon = p.longitude;
        const int s = 36000 * 10 + tick++;  // tenths of a second from 10:00:00
        const QString time = QStringLiteral("%1%2%3.%4")
                                 .arg(s / 36000, 2, 10, QLatin1Char('0'))
                                 .arg((s / 600) % 60, 2, 10, QLatin1Char('0'))
                                 .arg((s / 10) % 60, 2, 10, QLatin1Char('0'))
                                 .arg((s % 10) * 10, 2, 10, QLatin1Char('0'));
        out += QStringLiteral("012 %1 %2%3 %4%5 080.000\r\n")
                   .arg(time)
                   .arg(lat < 0 ? '-' : '+')
                   .arg(std::abs(lat) * 60, 11, 'f', 5, QLatin1Char('0'))
                   .arg(lon > 0 ? '-' : '+')
                   .arg(std::abs(lon) * 60, 11, 'f', 5, QLatin1Char('0'))
                   .toLatin1();
    }
    f.write(out);
    return path;
}

}  // namespace velmor::testing
