#pragma once
// The laps the dashboard shows, held once: each shown lap's data (its LapData, whose channels the
// gauges read in place) and the dashboard's cursor in it. The dashboard owns it; its pages, hosts
// and gauges keep no list of their own: they read it (as gauges::LapCursors, their context's
// cursors) whenever they need the laps or a cursor, and are told of changes by LapEvent, so a page
// shown late, a host built late or a panel built after the cursor moved shows the present state.
// There is one cursor per lap, whoever moved it: the playback bar, a gauge (a click on a chart)
// or the newest live sample.
//
// Threads: the laps and their data are read by the lap-selection worker too and are held under
// the model's lock; the cursors are the GUI thread's.

#include "core/sourceref.h"
#include "dashboard/lapdata/lap_data.h"
#include "gauges/framework/lap_cursors.h"

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace velmor::dashboard {

class ShownLaps : public gauges::LapCursors {
public:
    using LapDataPtr = std::shared_ptr<LapData>;

    // The shown laps in the order they were added.
    std::vector<SourceRef> laps() const override {
        std::lock_guard lock(lock_);
        std::vector<SourceRef> out;
        out.reserve(laps_.size());
        for (const auto& e : laps_) out.push_back(e.first);
        return out;
    }
    // The lap's data; null for a lap not shown.
    LapDataPtr data(const SourceRef& lap) const {
        std::lock_guard lock(lock_);
        for (const auto& [key, data] : laps_)
            if (key == lap) return data;
        return nullptr;
    }
    bool contains(const SourceRef& lap) const {
        std::lock_guard lock(lock_);
        for (const auto& e : laps_)
            if (e.first == lap) return true;
        return false;
    }
    bool has_live() const {
        std::lock_guard lock(lock_);
        for (const auto& e : laps_)
            if (e.first.is_live()) return true;
        return false;
    }
    // False (nothing changes) for a lap shown already.
    bool add(const SourceRef& lap, LapDataPtr data) {
        std::lock_guard lock(lock_);
        for (const auto& e : laps_)
            if (e.first == lap) return false;
        laps_.emplace_back(lap, std::move(data));
        return true;
    }
    // The lap and its cursor go; false for a lap not shown.
    bool remove(const SourceRef& lap) {
        std::erase_if(cursors_, [&](const auto& c) { return c.first == lap; });
        std::lock_guard lock(lock_);
        return std::erase_if(laps_, [&](const auto& e) { return e.first == lap; }) > 0;
    }

    // ---- the cursors (GUI thread) ----
    std::optional<long long> cursor(const SourceRef& lap) const override {
        for (const auto& [key, index] : cursors_)
            if (key == lap) return index;
        return std::nullopt;
    }
    // The lap's cursor at index; a lap not shown keeps none.
    void move_cursor(const SourceRef& lap, long long index) {
        if (!contains(lap)) return;
        for (auto& [key, at] : cursors_)
            if (key == lap) {
                at = index;
                return;
            }
        cursors_.emplace_back(lap, index);
    }
    // The lap's samples were emptied (a new live lap): its cursor goes with them.
    void forget_cursor(const SourceRef& lap) {
        std::erase_if(cursors_, [&](const auto& c) { return c.first == lap; });
    }
    const std::vector<std::pair<SourceRef, long long>>& cursors() const { return cursors_; }

private:
    mutable std::mutex lock_;
    std::vector<std::pair<SourceRef, LapDataPtr>> laps_;
    std::vector<std::pair<SourceRef, long long>> cursors_;
};

}  // namespace velmor::dashboard
