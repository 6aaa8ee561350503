#pragma once
// The data side of the dashboard: lap selections from the laps list become shown laps, applied
// one at a time on the lap-selection worker (recorded laps fetched there, blocking, and kept in
// a cache of MAX_CACHED_LAPS); the dashboard serves channel data to its pages' gauge hosts as
// their data store; live telemetry is appended to the live lap and fanned out to the visible
// page with cursor moves; the alert check runs after each live sample; and the dashboard follows
// which listed event devices stream live.
//
// Threads: everything runs on the GUI thread except the worker's jobs. The worker owns the lap
// cache alone; the selected laps, the listed event devices and the channel metadata map are
// shared under one selection lock, the shown laps under their model's own. Every change of shown
// state is posted to the GUI thread.
// Destroying the dashboard stops the worker and waits for it: a fetch under way ends first
// (within the blocking request's time-out), and nothing it posts reaches the dashboard.

#include "core/channels.h"
#include "core/serial_worker.h"
#include "core/sourceref.h"
#include "dashboard/data/lap_selection.h"
#include "dashboard/host/analysis_page.h"
#include "dashboard/data/laps_list_view.h"
#include "dashboard/data/shown_laps.h"
#include "dashboard/lapdata/lap_data.h"
#include "gauges/framework/dashboard_state.h"
#include "service/api/token_holder.h"
#include "service/api/types/records.h"

#include <QObject>
#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmor {
class TrackManager;
class VelmorLivestream;
}  // namespace velmor

namespace velmor::dashboard {

using LapDataPtr = std::shared_ptr<LapData>;
using ChannelAnswer = std::vector<std::pair<std::string, ChannelDataPtr>>;

// What the dashboard tells its playback bar.
class PlaybackBarCalls {
public:
    virtual ~PlaybackBarCalls() = default;
    // A recorded lap's "ElapsedTime" values, sorted ascending (empty without the channel).
    virtual void set_lap_elapsed_times(const SourceRef& lap, std::vector<double> elapsed) = 0;
    virtual void remove_lap_elapsed_times(const SourceRef& lap) = 0;
    // True exactly while a live lap is selected.
    virtual void set_blocked(bool blocked) = 0;
};

// The alert check after each live sample: the live lap's newest number of every channel that
// has one, in the lap's channel order.
using AlertCheckHook = std::function<void(const std::vector<std::pair<std::string, double>>& newest)>;

// What the dashboard is made with; none of it changes afterwards. The page collection and the
// playback bar, when given, outlive the dashboard.
struct DashboardScreenContext {
    // The channel catalogue units and ranges come from (read on the lap-selection worker too).
    std::shared_ptr<const SystemChannels> catalogue;
    // Whether the service speaks its GraphQL form (use_graphql_backend when empty).
    std::function<bool()> graphql_form;
    // Shows a toast (the window's toast when empty).
    std::function<void(const QString&)> show_toast;
    // Runs after each live sample; nothing when empty.
    AlertCheckHook alert_check;
    // Where laps, live samples, clears and cursor moves are fanned out; none when null.
    PageCollectionCalls* page_collection = nullptr;
    // Told the recorded laps' elapsed times and whether a live lap is shown; none when null.
    PlaybackBarCalls* playback = nullptr;
};

// The dashboard's data side; the pages and hosts read it as their AnalysisDataStore, and it fans
// out to an AnalysisPageCollection (or any PageCollectionCalls).
class DashboardScreen : public QObject, public AnalysisDataStore {
    Q_OBJECT

public:
    static constexpr size_t MAX_CACHED_LAPS = 100;
    // How long the worker gives the GUI thread to apply a selection.
    static constexpr double SELECTION_COMPLETE_WAIT = 1.0;
    static constexpr const char* LAP_ERROR_TOAST = "Error selecting lap";

    explicit DashboardScreen(DashboardScreenContext context = {}, QObject* parent = nullptr);
    ~DashboardScreen() override;

    // What comes and goes with the login and the root frame, set on the GUI thread (the shell
    // sets them from the root frame): the laps list, the login's token (sent with lap-data
    // fetches) and the signed-in user's address, the track catalogue and the live-stream client,
    // whose events are bound here.
    void set_laps_list(LapsListView* list);
    void set_login(TokenHolderPtr token, std::optional<std::string> user_uri);
    TokenHolderPtr token() const;
    void set_track_manager(TrackManager* manager) { track_manager_ = manager; }
    TrackManager* track_manager() const { return track_manager_; }
    void set_livestream(VelmorLivestream* livestream);

    gauges::DashboardState& dashboard_state() { return state_; }
    gauges::DashboardColorSequence& color_sequence() { return colors_; }

    // The laps list's on_lap_selected: queues the selection for the worker.
    void _on_lap_selected(const LapSelection& selection);
    // The laps list's listed callback: "added" or "removed".
    void _update_listed_eventdevicess(const VelmorEventDevice& eventdevice, const std::string& action);

    // The data store of the pages and hosts.
    void get_channel_data(const SourceRef& lap, const std::vector<std::string>& channels,
                          std::function<void(const ChannelAnswer&)> callback) override;
    std::vector<ChannelMeta> get_channel_list(const std::optional<std::string>& eventdevice_id = std::nullopt) const;
    std::vector<ChannelMeta> get_channel_list(const std::string& session) override {
        return get_channel_list(session.empty() ? std::nullopt : std::optional<std::string>(session));
    }
    bool is_open() const override { return true; }
    LapDataPtr get_selected_lap_data(const SourceRef& lap) const { return shown_.data(lap); }
    // Offered with the lookup above; it does nothing.
    void get_session_by_id(const Json& session_id) const { Q_UNUSED(session_id); }

    // The shown laps, their data and the dashboard's cursor in each (what pages, hosts and
    // gauges read when they are built or shown).
    const ShownLaps& shown_laps() const { return shown_; }
    // Moves the dashboard's cursor of a shown lap and tells the visible pages (a page shown later
    // reads it); a null index (past a lap's end) leaves the cursor where it was.
    void move_cursor(const SourceRef& lap, std::optional<long long> index);
    // A gauge of a page moved the cursor: held here; the page moves its own hosts.
    void gauge_moved_cursor(const SourceRef& lap, long long index) { shown_.move_cursor(lap, index); }

    // Live-stream events (bound by set_livestream; callable directly).
    void on_sensor_data(const Json& message);
    void on_eventdevice(const Json& message);
    void on_list_telemetry_sessions(const Json& message);
    void on_telemetry_stream_started(const Json& eventdevice_id, const Json& device_id);
    void on_telemetry_stream_ended(const Json& eventdevice_id, const Json& device_id);
    void on_connection_open();
    void on_connection_close();
    // The cars asked to stop their live samples since the connection opened, at most
    // MAX_REFUSED_LIVE_IDS; later samples of cars not shown are counted and logged once every
    // REFUSED_SAMPLES_LOG_INTERVAL seconds.
    static constexpr size_t MAX_REFUSED_LIVE_IDS = 64;
    static constexpr double REFUSED_SAMPLES_LOG_INTERVAL = 10.0;
    const std::vector<std::string>& refused_live_ids() const { return refused_live_ids_; }
    void on_connection_error(const QString& details);

    // State, for the shell and for tests.
    std::vector<SourceRef> selected_laps() const;
    std::vector<SourceRef> cached_laps() const;
    std::vector<std::string> live_streaming() const { return live_streaming_; }
    const std::vector<VelmorEventDevice>& listed_eventdevices_livestream() const { return listed_livestream_; }
    std::vector<VelmorEventDevice> listed_eventdevices() const;
    // Blocks until the worker has applied every selection queued so far (tests, shutdown).
    void wait_worker_idle() { worker_.wait_idle(); }

signals:
    // One completion text per applied selection ("live lap selected", "existing lap selected 3_12", ...).
    void selection_complete(const QString& text);
    void listed_eventdevices_livestream_changed();

private:
    void refuse_sensor_data(const Json& id, const SourceRef& key);
    void forget_refused_sensor_data();
    void process_selection(const LapSelection& selection);
    void select_recorded_lap(const LapSelection& selection);
    void apply_recorded_lap(const LapSelection& selection, const LapDataPtr& lap);
    void fail_recorded_lap(const LapSelection& selection, const SourceRef& key);
    void deselect_recorded_lap(const SourceRef& key);
    void update_live_list(const VelmorEventDevice& eventdevice, bool selected);
    void select_live(const LapSelection& selection);
    void sync_playback();
    void request_elapsed_times(const SourceRef& key);
    void rebuild_channel_meta_locked();
    Json get_env_metadata(const VelmorEvent& event, const VelmorEventDevice& eventdevice) const;
    void register_streaming();
    void put_completion(std::string text);
    std::optional<std::string> take_completion(double timeout_s);
    void toast(const char* text) const;

    // What the dashboard was made with; its page collection and playback bar.
    const std::shared_ptr<const SystemChannels> catalogue_;
    const std::function<bool()> graphql_form_;
    const std::function<void(const QString&)> show_toast_;
    const AlertCheckHook alert_check_;
    PageCollectionCalls* const page_collection_ = nullptr;
    PlaybackBarCalls* const playback_ = nullptr;

    // Shared under selection_lock_ (the worker sends the token with its fetches).
    mutable std::mutex selection_lock_;
    std::vector<VelmorEventDevice> listed_;
    ChannelMetaMap channel_meta_;
    TokenHolderPtr token_;

    // The worker's own.
    std::deque<std::pair<SourceRef, LapDataPtr>> cache_;
    // Raised by the destructor: abandons the lap fetch under way so the worker stops at once.
    std::shared_ptr<std::atomic<bool>> fetch_abort_ = std::make_shared<std::atomic<bool>>(false);

    // Completion hand-over (GUI thread and worker put, worker takes).
    std::mutex completion_lock_;
    std::condition_variable completion_ready_;
    std::deque<std::string> completions_;
    bool stopping_ = false;

    // The shown laps (under their own lock) and their cursors (GUI thread).
    ShownLaps shown_;

    // GUI thread only.
    std::vector<std::string> live_streaming_;
    std::vector<VelmorEventDevice> listed_livestream_;
    std::vector<std::string> refused_live_ids_;
    long long refused_samples_ = 0;
    std::optional<double> refused_logged_at_;
    bool playback_sync_pending_ = false;
    quint64 connection_closes_ = 0;
    std::optional<std::string> current_user_uri_;
    TrackManager* track_manager_ = nullptr;
    QPointer<LapsListView> laps_list_;
    QPointer<VelmorLivestream> livestream_;
    gauges::DashboardState state_;
    gauges::DashboardColorSequence colors_;

    SerialWorker worker_{"LapSelection"};
};

}  // namespace velmor::dashboard
