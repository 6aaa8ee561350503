// libFuzzer target: an MCAP container straight into a lap's channels (LapData::from_mcap) and
// the same container through its lap-data lines (from_lines of mcap_to_legacy_lap_stream). The
// two roads promise the same lap: both refuse the container (a velmor::Error), or both give the
// same channels in the same order with the same values and longitudes sample for sample, and
// the same extremes. Any difference, a crash, a sanitizer report or another exception is a
// finding.
#include "core/errors.h"
#include "dashboard/lapdata/lap_data.h"
#include "service/lapdata/lap_data_stream.h"

#include <QtGlobal>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace {

void quiet_lap_messages(QtMsgType, const QMessageLogContext&, const QString&) {}

// NaN equals NaN here; every other value is compared by its bits' meaning.
bool same_value(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

bool same_optional(const std::optional<double>& a, const std::optional<double>& b) {
    return a.has_value() == b.has_value() && (!a || same_value(*a, *b));
}

bool same_lap(const velmor::dashboard::LapData& a, const velmor::dashboard::LapData& b) {
    const auto& x = a.channel_data();
    const auto& y = b.channel_data();
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i) {
        if (x[i].first != y[i].first) return false;
        const auto& p = *x[i].second;
        const auto& q = *y[i].second;
        if (p.values.size() != q.values.size() || p.longitudes.size() != q.longitudes.size()) return false;
        for (size_t k = 0; k < p.values.size(); ++k)
            if (!same_value(p.values[k], q.values[k])) return false;
        for (size_t k = 0; k < p.longitudes.size(); ++k)
            if (!same_value(p.longitudes[k], q.longitudes[k])) return false;
    }
    return same_optional(a.min_time, b.min_time) && same_optional(a.max_time, b.max_time) &&
           same_optional(a.min_distance, b.min_distance) && same_optional(a.max_distance, b.max_distance);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        qInstallMessageHandler(quiet_lap_messages);
        return true;
    }();
    (void)quiet;
    using velmor::dashboard::LapData;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    static const velmor::ChannelMetaMap meta = [] {
        velmor::ChannelMetaMap m;
        m.insert_or_assign("Speed", velmor::ChannelMeta{.name = "Speed"});
        return m;
    }();
    std::unique_ptr<LapData> direct, via_lines;
    try {
        direct = LapData::from_mcap(meta, velmor::SourceRef(1, 1), bytes);
    } catch (const velmor::Error&) {
    }
    try {
        via_lines = LapData::from_lines(meta, velmor::SourceRef(1, 1), velmor::mcap_to_legacy_lap_stream(bytes));
    } catch (const velmor::Error&) {
    }
    if (bool(direct) != bool(via_lines)) std::abort();
    if (direct && !same_lap(*direct, *via_lines)) std::abort();
    return 0;
}
