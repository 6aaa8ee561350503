#pragma once
// What a dashboard page is made with: every collaborator and key of the page in one typed value,
// given when the page is built (its constructor, or the layout factory before the page's look
// completes). The page hands the same value to each gauge host it builds, and a host reads the
// gauges' context, the data store and the gauge maker from it. Neither the page nor a host has
// a collaborator set on it later; a new collaborator of the pages is one more field here.
//
// The data store is what the hosts ask for data: a host asks it for its channels of a lap and,
// for its editor, for the channel lists of its laps (channel_list_of).

#include "core/channels.h"
#include "core/json.h"
#include "core/sourceref.h"
#include "gauges/framework/gauge_context.h"
#include "gauges/framework/lap_event.h"

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QQmlEngine;
class QQuickItem;

namespace velmor {
class UserPrefs;
}
namespace velmor::gauges {
class BaseGauge;
}

namespace velmor::dashboard {

// What the data store answers a host's data request with: the lap's channels by name, in
// request order, only those the lap has.
using ChannelDataAnswer = gauges::GaugeResults;
using ChannelDataCallback = std::function<void(const ChannelDataAnswer&)>;
using ChannelListCallback = std::function<void(const std::vector<ChannelMeta>&)>;

// What the hosts of a page ask of the dashboard, acting as its data store.
class AnalysisDataStore {
public:
    virtual ~AnalysisDataStore() = default;
    // The lap's channels (["*"]: all of them), answered on a later frame with those it has.
    virtual void get_channel_data(const SourceRef& lap, const std::vector<std::string>& channels,
                                  ChannelDataCallback callback) = 0;
    // The channel metadata of an event device, or of every selected lap with an empty session.
    virtual std::vector<ChannelMeta> get_channel_list(const std::string& session = {}) = 0;
    virtual bool is_open() const = 0;
};

// The channels a gauge editor offers for laps: with no laps every channel of the store's
// get_channel_list; otherwise the union over the laps of the list of each lap's session, one
// entry per name (a later entry of a name replaces the earlier one in its place). Empty
// without a store.
std::vector<ChannelMeta> channel_list_of(AnalysisDataStore* store, const std::vector<SourceRef>& laps);

// Makes the gauge of a type in a host with the context given to it.
using GaugeMaker =
    std::function<gauges::BaseGauge*(const std::string&, const gauges::GaugeContext&, QQuickItem*, const Json*)>;
// Asks a yes/no question (title, question, answer).
using ConfirmFunction = std::function<void(const QString&, const QString&, std::function<void(bool)>)>;
// A gauge of the page moved its cursor: the lap and the new sample index.
using PlaybackProgressFunction = std::function<void(const SourceRef&, long long)>;

struct PageContext {
    // What every gauge of the page is made with (its engine also builds the page's, the hosts'
    // and the editors' looks). Each host adds its own cursor handler and rebuild function.
    gauges::GaugeContext gauges;
    AnalysisDataStore* datastore = nullptr;
    // The key of the page's configuration in its preference section.
    std::string page_key = "analysis_page";
    std::string prefs_section = "dashboard";
    // A page configuration to build from instead of the stored one (a page from a preset).
    std::optional<Json> preset_config;
    // The preference store the configuration lives in; the settings root's when null.
    UserPrefs* prefs = nullptr;
    // Called for every cursor move a gauge of the page reports: the dashboard holds it as its
    // cursor of the lap and moves its playback bar.
    PlaybackProgressFunction update_playback_progress_cb;
    // The page's yes/no questions; the toolkit's confirm dialog when empty.
    ConfirmFunction confirm;
    // Makes the hosts' gauges; the gauge registry when empty.
    GaugeMaker gauge_maker;
};

// A page or a host of type T made with its context (defined in analysis_page.h).
template <typename T>
T* make_with_context(QQmlEngine* engine, const QString& look, PageContext context, QQuickItem* parent = nullptr);

}  // namespace velmor::dashboard
