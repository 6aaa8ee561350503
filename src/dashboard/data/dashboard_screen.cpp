/*
 * Keeps the set of laps the dashboard shows and feeds it from two sides: selections made in the
 * lap list and messages from the livestream. A selection goes through a serial worker, which
 * fetches a recorded lap or takes it from a small cache and hands the result to the GUI thread,
 * where shown laps, pages, colours and playback change. The worker then waits for a completion
 * text, so that selections are applied in order. Live samples are appended to the shown live lap
 * and move the cursors. The login token, listed devices and channel metadata are shared between
 * the threads under selection_lock_, the completion queue under completion_lock_.
 */
#include "dashboard/data/dashboard_screen.h"

#include "core/clock.h"
#include "core/log.h"
#include "core/text.h"
#include "core/threading.h"
#include "service/api/registration.h"
#include "service/api/requests_events.h"
#include "service/live/velmor_livestream.h"
#include "service/tracks/track_manager.h"
#include "uix/toast/toast.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace velmor::dashboard {

namespace {

std::optional<std::string> dashboard_host_of(const VelmorEventDevice& ed) { return ed.processor_instance_host; }

// Only the keys are compared, so a newer copy of a device, with other channels or another name,
// still matches the one held in a list.
bool dashboard_same_device(const VelmorEventDevice& a, const VelmorEventDevice& b) {
    return eventdevice_key(a) == eventdevice_key(b);
}

// A missing, null or textual value gives nullopt instead of an exception, which lets the callers
// fall back on the catalogue or a default.
std::optional<double> dashboard_number(const Json& v) {
    if (v.is_number()) return v.get<double>();
    return std::nullopt;
}

}  // namespace

// An empty graphql_form or show_toast is replaced by the real function, so both can be called
// without a test. The alert check, page collection and playback stay as given and may be empty,
// which is why they are tested at each use.
DashboardScreen::DashboardScreen(DashboardScreenContext context, QObject* parent)
    : QObject(parent),
      catalogue_(std::move(context.catalogue)),
      graphql_form_(context.graphql_form ? std::move(context.graphql_form) : [] { return use_graphql_backend(); }),
      show_toast_(context.show_toast ? std::move(context.show_toast) : [](const QString& text) { uix::toast(text); }),
      alert_check_(std::move(context.alert_check)),
      page_collection_(context.page_collection),
      playback_(context.playback) {
    worker_.start();
}

void DashboardScreen::set_login(TokenHolderPtr token, std::optional<std::string> user_uri) {
    {
        // The worker reads the token in select_recorded_lap while the GUI thread may replace it
        // here. The user's URI needs no lock, because get_env_metadata reads it from functions
        // that were posted to the GUI thread.
        std::lock_guard lock(selection_lock_);
        token_ = std::move(token);
    }
    current_user_uri_ = std::move(user_uri);
}

TokenHolderPtr DashboardScreen::token() const {
    std::lock_guard lock(selection_lock_);
    return token_;
}

// The order matters. The worker may be waiting for a completion that a function posted to the GUI
// thread would deliver, so stopping_ is set and the wait woken first; then the abort flag tells a
// running fetch to give up; only then is the worker stopped and its queue dropped. Stopping it
// first could hold up the destructor for the length of a wait or a download.
DashboardScreen::~DashboardScreen() {
    {
        std::lock_guard lock(completion_lock_);
        stopping_ = true;
    }
    completion_ready_.notify_all();
    fetch_abort_->store(true);
    worker_.stop(SerialWorker::Pending::Drop);
}

void DashboardScreen::toast(const char* text) const {
    show_toast_(QString::fromUtf8(text));
}

// Null detaches the current list. The list gets a pointer to colors_, so the release_color calls
// made here on a failed or removed lap act on the same sequence the list uses.
void DashboardScreen::set_laps_list(LapsListView* list) {
    if (laps_list_) disconnect(laps_list_, nullptr, this, nullptr);
    laps_list_ = list;
    if (!list) return;
    list->color_sequence = &colors_;
    list->listed_eventdevices_callback = [this](const VelmorEventDevice& ed, const std::string& action) {
        _update_listed_eventdevicess(ed, action);
    };
    connect(list, &LapsListView::on_lap_selected, this, [this](const LapSelection& s) { _on_lap_selected(s); });
}

void DashboardScreen::set_livestream(VelmorLivestream* livestream) {
    // Without dropping the old connections, setting the same stream twice would run each handler
    // twice per message and append every live sample twice. A null stream is allowed and leaves
    // the screen without live data.
    if (livestream_) disconnect(livestream_, nullptr, this, nullptr);
    livestream_ = livestream;
    if (!livestream) return;
    connect(livestream, &LivestreamEvents::on_sensor_data, this,
            guard([this](const Json& m) { on_sensor_data(m); }, "DashboardScreen"));
    connect(livestream, &LivestreamEvents::on_eventdevice, this,
            guard([this](const Json& m) { on_eventdevice(m); }, "DashboardScreen"));
    connect(livestream, &LivestreamEvents::on_list_telemetry_sessions, this,
            guard([this](const Json& m) { on_list_telemetry_sessions(m); }, "DashboardScreen"));
    connect(livestream, &LivestreamEvents::on_telemetry_stream_started, this,
            guard([this](const Json& id, const Json& dev) { on_telemetry_stream_started(id, dev); }, "DashboardScreen"));
    connect(livestream, &LivestreamEvents::on_telemetry_stream_ended, this,
            guard([this](const Json& id, const Json& dev) { on_telemetry_stream_ended(id, dev); }, "DashboardScreen"));
    connect(livestream, &LivestreamEvents::on_connection_open, this, guard([this] { on_connection_open(); }, "DashboardScreen"));
    connect(livestream, &LivestreamEvents::on_connection_close, this, guard([this] { on_connection_close(); }, "DashboardScreen"));
    connect(livestream, &LivestreamEvents::on_connection_error, this,
            guard([this](const QString& d) { on_connection_error(d); }, "DashboardScreen"));
}

// ---------------------------------------------------------------------------------------------
// Selections and the worker

void DashboardScreen::_on_lap_selected(const LapSelection& selection) {
    // The selection is captured by value because the task runs after the signal's argument may be
    // gone. Posting to the one worker also keeps quick clicks in order: a select followed by a
    // deselect of the same lap is processed in that sequence.
    worker_.post([this, selection] {
        try {
            process_selection(selection);
        } catch (const std::exception& e) {
            log_error("DashboardScreen: Error processing lap selection queue: {}", e.what());
        }
        // The completion usually comes from a function that process_selection posted to the GUI
        // thread, so this wait holds back the next selection until the current one has been
        // applied. It is bounded: after SELECTION_COMPLETE_WAIT the worker goes on without the
        // text.
        if (const auto done = take_completion(SELECTION_COMPLETE_WAIT))
            log_info("DashboardScreen: Lap selection complete: {}", *done);
        else
            log_debug("DashboardScreen: Lap Selection complete queue empty");
    });
}

// Serves two audiences: the queue releases the waiting worker, the signal tells listeners. It may
// be called on either thread; when the worker itself calls it, the signal is posted so that
// listeners still run on the GUI thread.
void DashboardScreen::put_completion(std::string text) {
    {
        std::lock_guard lock(completion_lock_);
        completions_.push_back(text);
    }
    completion_ready_.notify_all();
    if (worker_.is_current())
        post_to_gui(this, [this, text] { emit selection_complete(QString::fromStdString(text)); });
    else
        emit selection_complete(QString::fromStdString(text));
}

std::optional<std::string> DashboardScreen::take_completion(double timeout_s) {
    std::unique_lock lock(completion_lock_);
    // The predicate makes a completion that was put before the wait began count at once and
    // ignores spurious wake-ups. When stopping, a text already queued is still returned; nullopt
    // means a time-out or a stop with an empty queue.
    completion_ready_.wait_for(lock, std::chrono::duration<double>(timeout_s),
                               [this] { return stopping_ || !completions_.empty(); });
    if (completions_.empty()) return std::nullopt;
    std::string text = std::move(completions_.front());
    completions_.pop_front();
    return text;
}

// Runs on the worker. A live selection needs no fetch and goes straight to the GUI thread, a
// ticked recorded lap is fetched first, and an unticked one is taken off the shown laps. These
// paths end in a completion text, also after an error they handle; a fetch abandoned at shutdown
// is the exception.
void DashboardScreen::process_selection(const LapSelection& selection) {
    if (selection.is_live()) {
        post_to_gui(this, [this, selection] {
            update_live_list(selection.eventdevice, selection.selected);
            select_live(selection);
        });
        return;
    }
    // A recorded lap is identified by its number and its device's key. A missing number counts as
    // 0 here and in select_recorded_lap alike, so that a deselect finds the lap its select added.
    const SourceRef key(selection.lap->lap_number.value_or(0), eventdevice_key(selection.eventdevice));
    if (selection.selected) {
        log_info("DashboardScreen: Selecting lap {}", key.text());
        select_recorded_lap(selection);
        return;
    }
    // A lap that is not shown, for instance because its fetch failed, has nothing to remove, but
    // the completion is still due: without it the worker would sit out the whole
    // SELECTION_COMPLETE_WAIT.
    if (shown_.contains(key))
        post_to_gui(this, [this, key] { deselect_recorded_lap(key); });
    else
        put_completion("deselect lap " + key.text());
    post_to_gui(this, [this, key] {
        if (playback_) playback_->remove_lap_elapsed_times(key);
    });
}

void DashboardScreen::select_recorded_lap(const LapSelection& selection) {
    const VelmorLap& lap = *selection.lap;
    const SourceRef key(lap.lap_number.value_or(0), eventdevice_key(selection.eventdevice));
    const std::string address = lap.raw_data_uri.value_or("");
    LapDataPtr data;
    try {
        ChannelMetaMap meta;
        TokenHolderPtr token;
        {
            // Metadata and token are copied and the lock released before the fetch. Held through a
            // download, it would block the GUI thread in set_login, token and listed_eventdevices.
            // The rebuild makes the lap use the devices listed now, not those at the click.
            std::lock_guard lock(selection_lock_);
            rebuild_channel_meta_locked();
            meta = channel_meta_;
            token = token_;
        }
        // The cache has no lock of its own: it is changed only here, on the worker, and
        // cached_laps waits for the worker to be idle before reading it.
        const auto cached = std::find_if(cache_.begin(), cache_.end(), [&](const auto& e) { return e.first == key; });
        if (cached != cache_.end()) {
            log_info("DashboardScreen: Pulling cached lap data for {}", key.text());
            data = cached->second;
        } else {
            log_debug("DashboardScreen: fetching lap {}", log_payload(address));
            const std::string token_text = token ? token->get().token : std::string();
            data = LapData::fetch(meta, key, address, selection.eventdevice.name.value_or(""), token_text, catalogue_, nullptr,
                                 fetch_abort_);
            cache_.emplace_back(key, data);
            // The lap fetched first is purged first; a cache hit does not move a lap to the back,
            // so recent use does not protect it. Purging drops only the cache's pointer, and a lap
            // held elsewhere keeps its data.
            if (cache_.size() > MAX_CACHED_LAPS) {
                log_info("DashboardScreen: purging cached lap {}", cache_.front().first.text());
                cache_.pop_front();
            }
        }
    } catch (const std::exception& e) {
        if (fetch_abort_->load()) {
            // The dashboard is going: the lap is thrown away with it, so nothing is reported.
            log_info("DashboardScreen: lap fetch {} abandoned: {}", log_payload(address), e.what());
            return;
        }
        log_error("DashboardScreen: Error retrieving lap {}: {}", log_payload(address), e.what());
        post_to_gui(this, [this, selection, key] { fail_recorded_lap(selection, key); });
        return;
    }
    // Posted as two steps in this order because request_elapsed_times looks the lap up among the
    // shown ones and returns without doing anything if it is not there yet.
    post_to_gui(this, [this, selection, data] { apply_recorded_lap(selection, data); });
    post_to_gui(this, [this, key] { request_elapsed_times(key); });
}

void DashboardScreen::apply_recorded_lap(const LapSelection& selection, const LapDataPtr& lap) {
    const SourceRef key = lap->source_ref();
    try {
        // Set at every showing and not once per fetch, so that a lap from the cache gets hints for
        // the user logged in now.
        lap->env = get_env_metadata(selection.event, selection.eventdevice);
        // The pages are told only when shown_ reports the lap as added, so selecting a lap that is
        // already shown does not add it to them a second time.
        if (shown_.add(key, lap) && page_collection_) page_collection_->add_lap(key);
        sync_playback();
    } catch (const std::exception& e) {
        log_error("Error processing lap retrieval {} {}", key.text(), e.what());
    }
    // Outside the try block, so that the worker is released even when showing the lap failed.
    put_completion("existing lap selected " + key.text());
}

// A failed fetch puts nothing into shown_ or the pages, so only the tick and the colour, both
// taken when the user clicked, have to be given back.
void DashboardScreen::fail_recorded_lap(const LapSelection&, const SourceRef& key) {
    put_completion("existing lap selection error " + key.text());
    toast(LAP_ERROR_TOAST);
    // The row must not stay ticked: it would count toward the limit and hold its colour.
    if (laps_list_) laps_list_->lap_load_failed(key.session, key.lap_number().value_or(0));
    colors_.release_color(key);
}

// Undoes apply_recorded_lap and frees the colour. The lap's data stays in the worker's cache, so
// ticking it again needs no download until it is purged.
void DashboardScreen::deselect_recorded_lap(const SourceRef& key) {
    try {
        shown_.remove(key);
        if (page_collection_) page_collection_->remove_lap(key);
        colors_.release_color(key);
        sync_playback();
    } catch (const std::exception& e) {
        log_error("DashboardScreen: Error deselecting lap {} {}", key.text(), e.what());
    }
    put_completion("deselect lap " + key.text());
}

void DashboardScreen::request_elapsed_times(const SourceRef& key) {
    if (!playback_ || !get_selected_lap_data(key)) return;
    // The answer arrives in a later turn of the event loop, which is why playback_ is tested again
    // inside. A lap without the channel gives an empty answer, and playback then receives an empty
    // list.
    get_channel_data(key, {"ElapsedTime"}, [this, key](const ChannelAnswer& answer) {
        if (!playback_) return;
        std::vector<double> elapsed;
        if (answer.empty()) {
            log_warning("DashboardScreen: ElapsedTime channel not found for lap playback source_ref {}", key.text());
        } else {
            const auto& values = answer.front().second->values;
            elapsed.assign(values.begin(), values.end());
            // NaN has to go before the sort, since it compares false with everything and breaks
            // the ordering std::sort relies on. For example 0.2, NaN, 0.1 becomes 0.1, 0.2.
            std::erase_if(elapsed, [](double v) { return std::isnan(v); });
            std::sort(elapsed.begin(), elapsed.end());
        }
        playback_->set_lap_elapsed_times(key, std::move(elapsed));
    });
}

// ---------------------------------------------------------------------------------------------
// Live selection

void DashboardScreen::update_live_list(const VelmorEventDevice& ed, bool selected) {
    const auto it = std::find_if(listed_livestream_.begin(), listed_livestream_.end(),
                                 [&](const auto& d) { return dashboard_same_device(d, ed); });
    // Added when selected, removed when not: a device taken off the list never comes back.
    if (selected && it == listed_livestream_.end()) listed_livestream_.push_back(ed);
    else if (!selected && it != listed_livestream_.end()) listed_livestream_.erase(it);
    else return;
    emit listed_eventdevices_livestream_changed();
    // Several list changes in one turn of the event loop lead to a single sync_playback. The flag
    // is cleared before the call, so a change made during the sync queues another one.
    if (!playback_sync_pending_) {
        playback_sync_pending_ = true;
        post_to_gui(this, [this] {
            playback_sync_pending_ = false;
            sync_playback();
        });
    }
}

void DashboardScreen::select_live(const LapSelection& selection) {
    const std::string id = eventdevice_key(selection.eventdevice);
    const SourceRef key = SourceRef::live(id);
    try {
        if (selection.selected) {
            // live_streaming_ holds the ids whose samples are wanted and is what
            // register_streaming goes through after a reconnect. The test keeps an id from being
            // entered twice and asked for twice.
            if (std::find(live_streaming_.begin(), live_streaming_.end(), id) == live_streaming_.end())
                live_streaming_.push_back(id);
            if (livestream_) livestream_->register_sensor_data(selection.eventdevice.eventdevice_id, dashboard_host_of(selection.eventdevice));
            if (!shown_.contains(key)) {
                LapDataPtr lap;
                {
                    // The lock covers the constructor because the worker may rebuild channel_meta_
                    // at the same moment while it prepares a recorded lap.
                    std::lock_guard lock(selection_lock_);
                    lap = std::make_shared<LapData>(channel_meta_, key, selection.eventdevice.name.value_or(""), catalogue_);
                }
                lap->env = get_env_metadata(selection.event, selection.eventdevice);
                if (shown_.add(key, lap) && page_collection_) page_collection_->add_lap(key);
            }
        } else {
            // With the id gone, a reconnect or a later sync does not ask the stream for this car
            // again.
            std::erase(live_streaming_, id);
            if (livestream_) livestream_->unregister_sensor_data(selection.eventdevice.eventdevice_id);
            if (shown_.remove(key) && page_collection_) page_collection_->remove_lap(key);
            colors_.release_color(key);
        }
        sync_playback();
    } catch (const std::exception& e) {
        log_error("DashboardScreen: !!!Error selecting live lap {} {}", key.text(), e.what());
    }
    put_completion("live lap selected");
}

// To be called after a change to the shown laps. Playback is blocked as long as one live lap is
// shown and freed when the last one goes. With a live lap present the wanted cars are also
// registered again, so one car may be registered repeatedly.
void DashboardScreen::sync_playback() {
    const bool live = shown_.has_live();
    if (playback_) playback_->set_blocked(live);
    if (live) register_streaming();
}

void DashboardScreen::register_streaming() {
    if (!livestream_) return;
    for (const std::string& id : live_streaming_) {
        std::optional<std::string> host;
        // live_streaming_ keeps ids as text, while a device carries its id as the JSON value it
        // came with. The lookup below restores that value and the host; if neither list knows the
        // device, the text is sent without a host.
        Json raw_id = id;
        auto find = [&](const std::vector<VelmorEventDevice>& list) {
            for (const auto& ed : list)
                if (eventdevice_key(ed) == id) return std::optional<VelmorEventDevice>(ed);
            return std::optional<VelmorEventDevice>();
        };
        std::optional<VelmorEventDevice> ed = find(listed_livestream_);
        if (!ed) ed = find(listed_eventdevices());
        if (ed) {
            host = ed->processor_instance_host;
            raw_id = ed->eventdevice_id;
        }
        livestream_->register_sensor_data(raw_id, host);
    }
}

// ---------------------------------------------------------------------------------------------
// Listed event devices, metadata and hints

void DashboardScreen::_update_listed_eventdevicess(const VelmorEventDevice& ed, const std::string& action) {
    {
        // A device added twice is kept once, and removing an unknown one changes nothing. The
        // metadata is rebuilt from the whole list because a removal can narrow a channel's range.
        // The block ends before token() below takes the same lock.
        std::lock_guard lock(selection_lock_);
        const auto it = std::find_if(listed_.begin(), listed_.end(), [&](const auto& d) { return dashboard_same_device(d, ed); });
        if (action == "added" && it == listed_.end()) listed_.push_back(ed);
        else if (action == "removed" && it != listed_.end()) listed_.erase(it);
        rebuild_channel_meta_locked();
    }
    if (action == "removed") {
        const auto it = std::find_if(listed_livestream_.begin(), listed_livestream_.end(),
                                     [&](const auto& d) { return dashboard_same_device(d, ed); });
        if (it != listed_livestream_.end()) {
            listed_livestream_.erase(it);
            emit listed_eventdevices_livestream_changed();
        }
    }
    const bool graphql = graphql_form_();
    const TokenHolderPtr token = this->token();
    if (action == "added" && token && graphql) {
        const std::string id = eventdevice_key(ed);
        PageCallbacks<VelmorEventDevice> callbacks;
        // The answer may come after the dashboard is gone, so the callback holds a QPointer and
        // tests it instead of capturing this. An answer that does not contain the device sets its
        // row to not live.
        QPointer<DashboardScreen> self(this);
        callbacks.success_callback = [self, id](const VelmorPagedResponse<VelmorEventDevice>& page) {
            bool live = false;
            for (const auto& d : page.payload) live = live || eventdevice_key(d) == id;
            if (self && self->laps_list_) self->laps_list_->set_livestream_state(id, live);
        };
        callbacks.failure_callback = [](const std::string& type, const Json& result, RequestData&) {
            log_error("DashboardScreen: livestreams failure {} - {}", type, log_payload(to_compact_json(result)));
        };
        guarded([&] { make_livestreams_get(token, {}, callbacks); }, "DashboardScreen");
    } else if (action == "added" && !graphql && livestream_) {
        // The event bus names the cars streaming only when asked, which the root frame does every
        // 5 s: ask now, so that a car opened while it streams shows its live lap at once.
        guarded([&] { livestream_->list_telemetry_sessions(); }, "DashboardScreen");
    }
}

std::vector<VelmorEventDevice> DashboardScreen::listed_eventdevices() const {
    std::lock_guard lock(selection_lock_);
    return listed_;
}

// The caller must hold selection_lock_. Builds one entry per channel name over the listed devices,
// so the result depends on their order only for units and precision, which come from the first
// device naming the channel.
void DashboardScreen::rebuild_channel_meta_locked() {
    channel_meta_ = ChannelMetaMap();
    for (const VelmorEventDevice& ed : listed_) {
        if (!ed.channels.is_array()) continue;
        for (const Json& entry : ed.channels) {
            // The tests run left to right: the name is looked up only in an object and read only
            // if it is text. An entry that fails is skipped, and the device's other channels still
            // count.
            if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string()) continue;
            const std::string name = entry["name"].get<std::string>();
            std::optional<double> min = dashboard_number(entry.value("min", Json())),
                                  max = dashboard_number(entry.value("max", Json())),
                                  precision = dashboard_number(entry.value("precision", Json()));
            // The device's own limits win, the catalogue fills the gaps and the defaults come
            // last. An entry with only min 0, where the catalogue has 5 to 300 with precision 1,
            // ends as 0 to 300 with precision 1.
            if ((!min || !max || !precision) && catalogue_) {
                const ChannelMeta known = catalogue_->find_channel_meta(name);
                if (!min) min = known.min;
                if (!max) max = known.max;
                if (!precision) precision = known.precision;
            }
            const double lo = min.value_or(ChannelMeta::DEFAULT_MIN), hi = max.value_or(ChannelMeta::DEFAULT_MAX);
            // A channel found on several devices gets the widest range, so that laps of different
            // cars fit one scale: 0 to 200 and -10 to 150 become -10 to 200.
            if (ChannelMeta* m = channel_meta_.find(name)) {
                m->min = std::min(m->min, lo);
                m->max = std::max(m->max, hi);
                continue;
            }
            const Json units = entry.value("units", Json());
            channel_meta_.insert_or_assign(name, ChannelMeta{.name = name,
                                                             .units = units.is_string() ? units.get<std::string>() : "",
                                                             .min = lo,
                                                             .max = hi,
                                                             .precision = int(precision.value_or(0))});
        }
    }
}

Json DashboardScreen::get_env_metadata(const VelmorEvent& event, const VelmorEventDevice& ed) const {
    Json env = Json::object();
    if (!event.venue_id.is_null() && track_manager_) {
        if (const TrackPtr track = track_manager_->get_track_by_id(id_text(event.venue_id))) {
            env["track_id"] = track->track_id ? Json(*track->track_id) : Json();
            // A track of length 0 gets neither length nor time, so readers of env must expect both
            // keys to be missing. Otherwise the time follows from the length: 5000 gives 3000.
            if (track->length != 0) {
                env["track_length"] = track->length;
                env["track_time"] = track->length * 0.6;
                log_info("DashboardScreen: Setting hints for track {} ({}) ; length: {} ; time: {}", track->name,
                         track->configuration, track->length, track->length * 0.6);
            }
        }
    }
    // True when the device's user differs from the one logged in. With no user set, a device that
    // names one counts as different.
    env["has_third_party_sensitive_data"] = current_user_uri_ != ed.user_uri;
    return env;
}

// ---------------------------------------------------------------------------------------------
// The data store

std::vector<SourceRef> DashboardScreen::selected_laps() const { return shown_.laps(); }

void DashboardScreen::move_cursor(const SourceRef& lap, std::optional<long long> index) {
    // No index means no move: the lap's cursor and its mark in the pages stay where they are.
    if (!index) return;
    shown_.move_cursor(lap, *index);
    if (page_collection_) page_collection_->update_index_mark(lap, index);
}

std::vector<SourceRef> DashboardScreen::cached_laps() const {
    std::vector<SourceRef> out;
    // May block for as long as a fetch takes. Reading the cache while the worker is still adding
    // or purging laps would be a data race.
    const_cast<SerialWorker&>(worker_).wait_idle();
    for (const auto& e : cache_) out.push_back(e.first);
    return out;
}

// The callback is posted, so it runs after this method has returned, and it does not run at all
// when the lap is not shown. Channels the lap lacks are left out: asking for two names of which
// one exists gives one pair, so answers must be matched by name and not by position.
void DashboardScreen::get_channel_data(const SourceRef& lap, const std::vector<std::string>& channels,
                                       std::function<void(const ChannelAnswer&)> callback) {
    const LapDataPtr data = get_selected_lap_data(lap);
    if (!data) {
        log_error("DashboardScreen: could not find channel data for source_ref {}", lap.text());
        return;
    }
    ChannelAnswer answer;
    if (channels.size() == 1 && channels.front() == "*") {
        answer = data->channel_data();
    } else {
        for (const std::string& name : channels) {
            ChannelDataPtr c = data->channel(name);
            if (!c) {
                log_warning("DashboardScreen: Channel {} not found for source_ref {}", name, lap.text());
                continue;
            }
            c->env = data->env;
            answer.emplace_back(name, std::move(c));
        }
    }
    post_to_gui(this, [callback = std::move(callback), answer = std::move(answer)] {
        if (callback) callback(answer);
    });
}

std::vector<ChannelMeta> DashboardScreen::get_channel_list(const std::optional<std::string>&) const {
    std::lock_guard lock(selection_lock_);
    std::vector<ChannelMeta> out;
    for (const auto& [name, meta] : channel_meta_) out.push_back(meta);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Live telemetry

void DashboardScreen::on_sensor_data(const Json& message) {
    if (!message.is_object() || !message.contains("values")) {
        log_warning("DashboardScreen: did not find values in sensor_data: {}", log_payload(to_compact_json(message)));
        return;
    }
    const Json id = message.value("eventDeviceId", Json());
    // Ids arrive as text or as a whole number; both are brought to text so that they match the key
    // under which select_live showed the lap.
    const std::string id_str = id.is_string() || id.is_number_integer() ? id_text(id) : std::string();
    const SourceRef key = SourceRef::live(id_str);
    const LapDataPtr lap = get_selected_lap_data(key);
    if (!lap) {
        refuse_sensor_data(id, key);
        return;
    }
    const LapData::Appended a = lap->append_lapdata(message["values"]);
    // A message that added nothing (no values, or none readable) would move every cursor to -1.
    if (a.longest == 0) {
        log_debug("DashboardScreen: sensor_data without values for {}", key.text());
        return;
    }
    // The pages get the data before the cursors move, so that an index mark refers to a sample
    // they already know. With 120 samples in the longest channel the cursors go to index 119.
    if (page_collection_) page_collection_->update_data(key, 1, a.dropped);
    // Every shown lap's cursor to the newest sample, the live lap's last: a chart's one cursor
    // stands where the last lap moved it, so it follows the live lap whichever lap was shown first.
    const long long newest = (long long)a.longest - 1;
    for (const SourceRef& shown : selected_laps())
        if (!(shown == key)) move_cursor(shown, newest);
    move_cursor(key, newest);
    // The check sees only the last value of each channel once the message is appended; samples
    // earlier in the same message are not compared. Empty channels are skipped because back() on
    // them would be undefined.
    if (alert_check_) {
        std::vector<std::pair<std::string, double>> newest;
        for (const auto& [name, data] : lap->channel_data()) {
            if (data->values.empty()) continue;
            const double v = data->values.back();
            if (std::isnan(v)) continue;  // not a number: nothing to compare
            newest.emplace_back(name, v);
        }
        alert_check_(newest);
    }
}

void DashboardScreen::on_eventdevice(const Json& message) {
    // Device messages without a new lap are ignored. A new lap whose duration is missing or not a
    // number is still listed, with no lap time.
    if (!message.is_object() || !message.contains("newLap")) return;
    const Json& new_lap = message["newLap"];
    const std::optional<double> lap_time =
        new_lap.is_object() ? dashboard_number(new_lap.value("duration", Json())) : std::nullopt;
    const Json id = message.value("eventDeviceId", Json());
    const std::string id_str = id.is_string() || id.is_number_integer() ? id_text(id) : std::string();
    if (laps_list_) laps_list_->append_new_lap_event(id_str, lap_time, message);
    log_info("DashboardScreen: got new lap {}", log_payload(to_compact_json(message)));
    const SourceRef key = SourceRef::live(id_str);
    // The live lap starts over: data, cursor and pages are cleared together, because a cursor left
    // at 2999 would point past the few samples of the new lap. The lap itself stays shown and
    // selected.
    if (const LapDataPtr lap = get_selected_lap_data(key)) {
        lap->clear_lapdata();
        shown_.forget_cursor(key);
        if (page_collection_) page_collection_->clear_data(key);
    }
}

void DashboardScreen::on_list_telemetry_sessions(const Json& message) {
    std::vector<std::string> ids;
    // The message is taken as the full set of streaming cars. One without a usable values array
    // therefore counts as none streaming and empties the live list.
    if (message.is_object() && message.contains("values") && message["values"].is_array())
        for (const Json& v : message["values"])
            if (v.is_string() || v.is_number_integer()) ids.push_back(id_text(v));
    std::vector<std::string> removed;
    // Collecting ids inside the predicate works because std::erase_if applies it once per element.
    // The rows are updated only afterwards, when the list is consistent again.
    std::erase_if(listed_livestream_, [&](const VelmorEventDevice& ed) {
        const std::string id = eventdevice_key(ed);
        if (std::find(ids.begin(), ids.end(), id) != ids.end()) return false;
        removed.push_back(id);
        return true;
    });
    if (!removed.empty()) emit listed_eventdevices_livestream_changed();
    if (!laps_list_) return;
    for (const auto& id : removed) laps_list_->set_livestream_state(id, false);
    for (const auto& id : ids) laps_list_->set_livestream_state(id, true);
}

void DashboardScreen::on_telemetry_stream_started(const Json& eventdevice_id, const Json&) {
    if (laps_list_ && !eventdevice_id.is_null()) laps_list_->set_livestream_state(id_text(eventdevice_id), true);
}

void DashboardScreen::on_telemetry_stream_ended(const Json& eventdevice_id, const Json&) {
    if (eventdevice_id.is_null()) return;
    // A stream that ends because its connection dropped resumes when the connection comes
    // back; the connection's close is reported right after the end, so look once it is in.
    const std::string id = id_text(eventdevice_id);
    const quint64 closes = connection_closes_;
    post_to_gui(this, [this, id, closes] {
        // If the count was 3 when the stream ended and is 4 now, the connection went with it and
        // the row stays live. If it is still 3, only this car stopped and its row is set to not
        // live.
        if (connection_closes_ != closes) {
            log_info("DashboardScreen: stream of {} ended with its connection; kept live for the reconnect", id);
            return;
        }
        if (laps_list_) laps_list_->set_livestream_state(id, false);
    });
}

void DashboardScreen::refuse_sensor_data(const Json& id, const SourceRef& key) {
    // A car that is not shown is asked to stop once; what it still sends is only counted, and
    // the count logged once an interval, so that a stream of strange ids costs neither frames
    // nor a line a sample.
    const std::string text = key.text();
    const bool known = std::find(refused_live_ids_.begin(), refused_live_ids_.end(), text) != refused_live_ids_.end();
    // The size limit bounds both the memory and the search above. Once it is reached, a new id is
    // handled like a known one or a null one: its samples are counted, but no stop is requested.
    if (!known && refused_live_ids_.size() < MAX_REFUSED_LIVE_IDS && !id.is_null()) {
        refused_live_ids_.push_back(text);
        log_warning("DashboardScreen: No lap data available for source ref {}", text);
        if (livestream_) livestream_->unregister_sensor_data(id);
        return;
    }
    ++refused_samples_;
    const double now = Clock::instance().now();
    // The first counted sample is logged at once, as no time is set yet. Later ones add up
    // silently: after 50 within the interval, the next one past it logs 51 and the count starts
    // again from 0.
    if (refused_logged_at_ && now - *refused_logged_at_ < REFUSED_SAMPLES_LOG_INTERVAL) return;
    refused_logged_at_ = now;
    log_warning("DashboardScreen: {} live samples of cars not shown refused", refused_samples_);
    refused_samples_ = 0;
}

void DashboardScreen::forget_refused_sensor_data() {
    refused_live_ids_.clear();
    refused_samples_ = 0;
    refused_logged_at_.reset();
}

void DashboardScreen::on_connection_open() {
    log_info("DashboardScreen: Livestream connection opened");
    // A new connection knows nothing of the cars asked to stop on the last one.
    forget_refused_sensor_data();
    // live_streaming_ outlives the connection, so the cars being watched resume without the user
    // selecting them again.
    register_streaming();
}

void DashboardScreen::on_connection_close() {
    // A counter and not a flag, because on_telemetry_stream_ended compares two moments and several
    // ended streams can check the same close without anyone having to reset it.
    ++connection_closes_;
    log_info("DashboardScreen: Livestream connection closed");
}

void DashboardScreen::on_connection_error(const QString& details) {
    log_error("Error connecting to livestream: {}", details.toStdString());
}

}  // namespace velmor::dashboard
