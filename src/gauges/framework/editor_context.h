#pragma once
// What the gauge editor is given when it is made: the host's GaugeContext (settings, track
// manager, the Customize Channel opener, the map's tile source, the engine of the looks), the
// gauge being edited, the channels the host offers and whether the gauge's type is fixed. The
// editor keeps its own copy for as long as it lives and hands it to each of its tabs and their
// views by reference (EditorContextHolder), so a tab reads the editor's collaborators and never
// has them copied into it; a new collaborator of the editor is one more field here.

#include "core/channels.h"
#include "core/json.h"
#include "gauges/framework/gauge_context.h"

#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

namespace velmor::gauges {

class BaseGauge;

// The channels a host offers its editor's pickers (the channels of its laps when it opened it).
using ChannelListFn = std::function<std::vector<ChannelMeta>()>;

struct EditorContext {
    // The host's context: settings, track_manager, channel_customizer, tile_source and the engine
    // the editor builds its tabs' looks with.
    GaugeContext gauge;
    // The gauge the editor was opened on. Guarded: a SAVE replaces that gauge while the editor is
    // still being taken down, and no tab may reach it afterwards.
    QPointer<BaseGauge> selected_gauge;
    // The channels the pickers list; none: the pickers are never filled.
    ChannelListFn channels;
    // A static host's gauge keeps its type: the editor shows no "Gauge Type" tab.
    bool static_gauge = false;

    std::vector<ChannelMeta> channel_list() const { return channels ? channels() : std::vector<ChannelMeta>{}; }
};

// The configuration's "Channel" tab's channel among channels (the last record of that name) with
// its override's range and precision: a copy, the records stay as they are; none without a
// record or a choice.
std::optional<ChannelMeta> editor_channel_meta(const Json& config, const std::vector<ChannelMeta>& channels);

// Holds an editor's context by reference: the editor's tabs and their views. Before one is given
// it reads an empty context (a view made on its own, as the tests make them).
class EditorContextHolder {
public:
    // Kept by reference: the context outlives the holder (the editor owns it and takes its tabs
    // down first).
    void set_editor_context(const EditorContext& context) { context_ = &context; }
    const EditorContext& editor_context() const { return *context_; }

private:
    static const EditorContext& empty();
    const EditorContext* context_ = &empty();
};

}  // namespace velmor::gauges
