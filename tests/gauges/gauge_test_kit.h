#pragma once
// What the gauge tests share (one program: a file-local copy would clash in a unity batch).
#include "core/json.h"

#include <QMetaType>

Q_DECLARE_METATYPE(velmor::Json)

#include "gauges/framework/lap_cursors.h"

#include <optional>
#include <utility>
#include <vector>

namespace velmor::testing {

// The dashboard's laps (those with a cursor) and its cursor in each, as a gauge reads them (GaugeContext::cursors); a test moves it
// as the dashboard does, before telling the gauge.
struct TestLapCursors : gauges::LapCursors {
    std::vector<std::pair<SourceRef, long long>> at;
    std::vector<SourceRef> laps() const override {
        std::vector<SourceRef> out;
        for (const auto& e : at) out.push_back(e.first);
        return out;
    }
    std::optional<long long> cursor(const SourceRef& lap) const override {
        for (const auto& [l, i] : at)
            if (l == lap) return i;
        return std::nullopt;
    }
    void move(const SourceRef& lap, long long index) {
        for (auto& [l, i] : at)
            if (l == lap) {
                i = index;
                return;
            }
        at.emplace_back(lap, index);
    }
};

}  // namespace velmor::testing
