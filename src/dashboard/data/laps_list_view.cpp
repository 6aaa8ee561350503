/*
 * Keeps a flat list of event, device, lap and note rows, and turns ticks, live-stream changes and
 * removals into LapSelection signals. The laps known per device live in events_, and what the view
 * shows lives in rows_. Adding a device starts a paged load whose pages gather in one shared
 * LapsLoad and become rows after the last page. Ticks and live changes made while a load runs wait
 * in held_ and go out in order once no load is left. Loaded laps are shown only while the load's
 * generation and its device's load number still match.
 */
#include "dashboard/data/laps_list_view.h"

#include "core/log.h"
#include "core/resources.h"
#include "core/text.h"
#include "core/threading.h"
#include "core/viewutils.h"
#include "dashboard/placeholders/user_images.h"
#include "service/api/builders.h"
#include "service/api/registration.h"
#include "service/api/requests_members.h"
#include "uix/host/picture_network.h"
#include "uix/toast/toast.h"
#include "uix/color/qt_color.h"

#include <QColor>
#include <QDir>
#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <set>
#include <utility>

namespace velmor::dashboard {

// Ids are compared as text throughout, so two devices without an id share the empty key and count
// as the same device.
std::string eventdevice_key(const VelmorEventDevice& ed) {
    return ed.eventdevice_id.is_null() ? std::string() : id_text(ed.eventdevice_id);
}

std::string event_key(const VelmorEvent& ev) { return ev.event_id.is_null() ? std::string() : id_text(ev.event_id); }

namespace {

// False for event rows, which carry no device. The event is not compared, so a caller that means
// one event's device must check event_key as well.
bool same_device(const LapsListRow& row, const std::string& eventdevice_id) {
    return row.eventdevice && eventdevice_key(*row.eventdevice) == eventdevice_id;
}

// What a row's picture loads: the connection rule's (uix::picture_source).
QUrl laps_list_image_source(const std::string& address) {
    return uix::picture_source(QString::fromStdString(address));
}

}  // namespace

// Both hooks are members that can be replaced after construction. Their callers test for an empty
// one: no toast is shown then, and the non-GraphQL address form is used.
LapsListView::LapsListView(QObject* parent) : QAbstractListModel(parent) {
    show_toast = [](const QString& text) { uix::toast(text); };
    graphql_form = [] { return use_graphql_backend(); };
}

// Answers to earlier requests may still arrive. The raised generation makes them return before
// they touch loads_running_, which counts only the new connection's loads from here. loaded_ goes
// back to true because no counted load is left that could release held choices.
void LapsListView::set_connection(TokenHolderPtr token) {
    token_ = std::move(token);
    ++generation_;  // loads under way are forgotten
    loads_running_ = 0;
    held_.clear();
    held_rows_.clear();  // the rows go; the laps stay in their devices' lists
    for (auto& e : events_)
        for (auto& d : e.devices) d.load = 0;
    beginResetModel();
    rows_.clear();
    endResetModel();
    loaded_ = true;
    set_laps_loading(false);
    emit selection_changed();
}

int LapsListView::selected_laps_count() const {
    return int(std::count_if(rows_.begin(), rows_.end(), [](const LapsListRow& r) { return r.selected; }));
}

// The pointer refers into events_, so use it only until that list next changes.
LapsListView::EventLaps* LapsListView::find_event(const std::string& event_id) {
    for (auto& e : events_)
        if (e.event_id == event_id) return &e;
    return nullptr;
}

LapsListView::DeviceLaps* LapsListView::find_device(const std::string& event_id, const std::string& eventdevice_id) {
    EventLaps* e = find_event(event_id);
    if (!e) return nullptr;
    for (auto& d : e->devices)
        if (d.eventdevice_id == eventdevice_id) return &d;
    return nullptr;
}

std::string LapsListView::lap_title(std::optional<long long> lap_number, std::optional<double> lap_time) {
    // A time of 0 is treated as no time. Lap 7 with time 0 gets "7 :: " followed by whatever
    // format_laptime gives for an empty value; a lap without a number starts directly with " :: ".
    const std::optional<double> shown = lap_time && *lap_time != 0 ? lap_time : std::nullopt;
    return format("{} :: {}", lap_number ? std::to_string(*lap_number) : std::string(), format_laptime(shown));
}

// Appends the missing rows and starts a load in either case. The callback reports "added" each
// time, also for a device that is already listed, so its receiver must accept repeats.
void LapsListView::add_eventdevice(const VelmorEvent& event, const VelmorEventDevice& eventdevice) {
    const std::string ev_id = event_key(event), ed_id = eventdevice_key(eventdevice);
    EventLaps* e = find_event(ev_id);
    // remove_eventdevice takes away the event's row with its last device but leaves the entry in
    // events_. An entry without devices therefore needs a new row just as an unknown event does.
    if (!e || e->devices.empty()) {
        beginInsertRows({}, int(rows_.size()), int(rows_.size()));
        rows_.push_back({LapsListViewType::EVENT, event, std::nullopt, event.title.value_or(""), false, std::nullopt, false});
        endInsertRows();
        if (!e) {
            events_.push_back({ev_id, {}});
            // Taken after the push_back, because growing the list can move its entries.
            e = &events_.back();
        }
    }
    DeviceLaps* d = find_device(ev_id, ed_id);
    // A load number of 0 means no load is under way. A device still waiting for its first laps has
    // no laps but a nonzero number, so it takes the other branch and keeps the row it has.
    if (!d || (d->laps.empty() && d->load == 0)) {
        if (!d) e->devices.push_back({ed_id, {}});
        // A device listed before whose laps never came keeps its row and loads them again.
        if (device_row(ev_id, ed_id) < 0) {
            beginInsertRows({}, int(rows_.size()), int(rows_.size()));
            rows_.push_back({LapsListViewType::EVENTDEVICE, event, eventdevice, eventdevice.name.value_or(""), false,
                             std::nullopt, false});
            endInsertRows();
        }
        load_laps(event, eventdevice);
    } else {
        // A device listed with its laps, chosen again: its laps are read again (a read still
        // under way gives way to this one), and those the service has made since (an uploaded
        // log's) join the list.
        load_laps(event, eventdevice);
    }
    if (listed_eventdevices_callback) listed_eventdevices_callback(eventdevice, "added");
}

int LapsListView::device_row(const std::string& event_id, const std::string& eventdevice_id) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].kind == LapsListViewType::EVENTDEVICE && event_key(rows_[i].event) == event_id &&
            same_device(rows_[i], eventdevice_id))
            return int(i);
    return -1;
}

// Signals only a real change, so several overlapping loads show up as one start and one end.
void LapsListView::set_laps_loading(bool loading) {
    if (laps_loading_ == loading) return;
    laps_loading_ = loading;
    emit laps_loading_changed();
}

void LapsListView::toast(const char* text) const {
    if (show_toast) show_toast(QString::fromUtf8(text));
}

// Without a token nothing is sent and the device's load number stays as it was, so the device can
// be loaded later by adding it again.
void LapsListView::load_laps(const VelmorEvent& event, const VelmorEventDevice& eventdevice) {
    if (!token_) return;
    DeviceLaps* d = find_device(event_key(event), eventdevice_key(eventdevice));
    if (!d) return;
    // Replaces the number of an earlier load of this device. If load 5 is under way and this one
    // becomes 6, the answer to 5 no longer matches in device_of and its laps are dropped, though
    // loads_running_ counts both until each has ended.
    d->load = ++last_load_;
    ++loads_running_;
    loaded_ = false;
    set_laps_loading(true);
    auto load = std::make_shared<LapsLoad>(LapsLoad{event, eventdevice, {}, generation_, d->load});
    request_laps_page(load, eventdevice.laps_uri.value_or(""), true);
}

void LapsListView::request_laps_page(const LapsLoadPtr& load, const std::string& address, bool first) {
    PageCallbacks<VelmorLap> callbacks;
    // An answer can come after the view is destroyed; the guarded pointer is then null and the
    // answer is ignored.
    QPointer<LapsListView> self(this);
    callbacks.success_callback = [self, load](const VelmorPagedResponse<VelmorLap>& page) {
        if (self) self->on_laps_page(load, page);
    };
    callbacks.failure_callback = [self, load](const std::string& type, const Json& result, RequestData&) {
        if (self) self->on_laps_failure(load, type, result);
    };
    bool sent = false;
    guarded(
        [&] {
            // Only the first request states a page size. Later ones use the address from the
            // previous page's next_uri without adding options.
            if (first) make_laps_get(token_, address, {.per_page = LAPS_PAGE_SIZE}, callbacks);
            else make_laps_get(token_, address, {}, callbacks);
            sent = true;
        },
        "LapsListView");
    // If the request throws, neither callback can be relied on to end the load. Ending it here
    // keeps loads_running_ from staying above zero, which would hold back ticks for good.
    if (!sent) on_laps_failure(load, "exception", Json());
}

void LapsListView::on_laps_failure(const LapsLoadPtr& load, const std::string& type, const Json& result) {
    log_error("LapsListView: Laps failure {} - {}", type, log_payload(to_compact_json(result)));
    // set_connection has already reset the counter, so calling end_load for an old load would take
    // one away from the new connection's loads.
    if (load->generation != generation_) return;
    toast(LAPS_ERROR_TOAST);
    // The device keeps its row, without laps: listing it again loads them again.
    end_load(*load);
}

// Collects pages until one has no next_uri: three pages mean two further requests and a single
// call of show_loaded_laps. If a later page fails, the laps gathered so far are not shown.
void LapsListView::on_laps_page(const LapsLoadPtr& load, const VelmorPagedResponse<VelmorLap>& page) {
    if (load->generation != generation_) return;
    DeviceLaps* d = device_of(*load);
    if (!d) {  // removed meanwhile
        // The load still counts in loads_running_ although its device is gone or has a newer load,
        // so it has to be ended here too.
        end_load(*load);
        return;
    }
    log_debug("LapsListView: {} laps for {}", page.payload.size(), eventdevice_key(load->eventdevice));
    load->laps.insert(load->laps.end(), page.payload.begin(), page.payload.end());
    if (page.next_uri) {
        request_laps_page(load, *page.next_uri, false);
        return;
    }
    // Rows come before end_load, because ending the last load sends out the held choices and their
    // receivers should find the list complete.
    show_loaded_laps(*load, *d);
    end_load(*load);
}

// Merges a finished load into the device by lap number. Loading a device that already lists laps 1
// to 3 and now gets 1 to 4 adds only lap 4. A repeated load that again finds no laps replaces the
// note instead of adding a second one.
void LapsListView::show_loaded_laps(const LapsLoad& load, DeviceLaps& device) {
    const std::string ev_id = event_key(load.event), ed_id = device.eventdevice_id;
    // Of a device listed with laps, only the laps it does not list yet are new; they are the
    // newest and come first, right below the device's row, as laps completed live do.
    const bool listed_before = !device.laps.empty();
    std::vector<VelmorLap> fresh;
    for (const VelmorLap& lap : load.laps) {
        const bool known = std::any_of(device.laps.begin(), device.laps.end(), [&](const VelmorLap& l) {
            return l.lap_number == lap.lap_number;
        });
        if (!known) fresh.push_back(lap);
    }
    if (listed_before && fresh.empty()) return;
    device.laps.insert(device.laps.begin(), fresh.begin(), fresh.end());
    // An earlier "No Laps" of the device goes; the new rows follow the device's own rows.
    for (size_t i = rows_.size(); i-- > 0;) {
        if (rows_[i].kind != LapsListViewType::NOTE || event_key(rows_[i].event) != ev_id || !same_device(rows_[i], ed_id))
            continue;
        beginRemoveRows({}, int(i), int(i));
        rows_.erase(rows_.begin() + std::ptrdiff_t(i));
        endRemoveRows();
    }
    int at = device_row(ev_id, ed_id);
    if (at < 0) return;
    ++at;
    while (!listed_before && at < int(rows_.size()) && rows_[size_t(at)].kind == LapsListViewType::LAP &&
           same_device(rows_[size_t(at)], ed_id))
        ++at;
    std::vector<LapsListRow> add;
    if (device.laps.empty())
        add.push_back({LapsListViewType::NOTE, load.event, load.eventdevice, "No Laps", false, std::nullopt, false});
    // Reversed, so laps loaded as 1, 2, 3 become rows 3, 2, 1 from top to bottom.
    for (auto lap = fresh.rbegin(); lap != fresh.rend(); ++lap)
        add.push_back({LapsListViewType::LAP, load.event, load.eventdevice, lap_title(lap->lap_number, lap->lap_time),
                       false, *lap, false});
    if (add.empty()) return;
    // Qt expects the last row inclusively: three rows inserted at 2 are announced as 2 to 4.
    beginInsertRows({}, at, at + int(add.size()) - 1);
    rows_.insert(rows_.begin() + at, add.begin(), add.end());
    endInsertRows();
}

// Null when the device was removed or a newer load has taken over, which lets an outdated load end
// without touching the newer one's number.
LapsListView::DeviceLaps* LapsListView::device_of(const LapsLoad& load) {
    DeviceLaps* d = find_device(event_key(load.event), eventdevice_key(load.eventdevice));
    return d && d->load == load.id ? d : nullptr;
}

// Must run exactly once for each load counted by load_laps under the current generation. Only the
// end of the last running load releases the held choices; with two devices loading, the first to
// finish releases nothing.
void LapsListView::end_load(const LapsLoad& load) {
    if (DeviceLaps* d = device_of(load)) d->load = 0;
    if (loads_running_ > 0) --loads_running_;
    if (loads_running_ > 0) return;
    loaded_ = true;
    set_laps_loading(false);
    // What was chosen meanwhile, in the order it was chosen.
    const std::vector<LapSelection> held = std::exchange(held_, {});
    for (const LapSelection& s : held) emit on_lap_selected(s);
}

// Ignores rows that are not laps and ticks that change nothing, so setting the same state twice
// emits one selection.
void LapsListView::set_lap_ticked(int row, bool ticked) {
    if (row < 0 || row >= int(rows_.size()) || rows_[size_t(row)].kind != LapsListViewType::LAP) return;
    LapsListRow& r = rows_[size_t(row)];
    if (r.selected == ticked) return;
    // Counts the laps ticked before this one, so the limit can be reached but not passed.
    // Unticking is not limited, and live streams do not count because they set live, not selected.
    if (ticked && selected_laps_count() >= MAX_SELECTED_LAPS) {
        toast(MAX_LAPS_TOAST);
        emit dataChanged(index(row), index(row));  // the box goes back to unticked
        return;
    }
    r.selected = ticked;
    emit dataChanged(index(row), index(row));
    emit selection_changed();
    lap_selected(r.event, *r.eventdevice, r.lap, ticked);
}

void LapsListView::lap_selected(const VelmorEvent& event, const VelmorEventDevice& eventdevice,
                                const std::optional<VelmorLap>& lap, bool selected) {
    LapSelection selection{event, eventdevice, lap, selected};
    if (!loaded_) held_.push_back(std::move(selection));
    else emit on_lap_selected(selection);
}

// Takes back the tick only. Unlike set_lap_ticked it emits no on_lap_selected, so no deselection
// is queued for a lap that failed to load. Rows already unticked are left alone.
void LapsListView::lap_load_failed(const std::string& eventdevice_id, long long lap_number) {
    for (size_t i = 0; i < rows_.size(); ++i) {
        LapsListRow& r = rows_[i];
        if (r.kind == LapsListViewType::LAP && r.selected && same_device(r, eventdevice_id) && r.lap &&
            r.lap->lap_number == lap_number) {
            r.selected = false;
            emit dataChanged(index(int(i)), index(int(i)));
            emit selection_changed();
        }
    }
}

// Repeated reports of the same state emit no further selection, because only a row whose live flag
// differs is changed. A change goes through lap_selected with no lap, which marks it as the live
// stream and lets it wait like a tick.
void LapsListView::set_livestream_state(const std::string& eventdevice_id, bool active) {
    bool listed = false;
    for (const auto& e : events_)
        for (const auto& d : e.devices) listed = listed || d.eventdevice_id == eventdevice_id;
    if (!listed) return;
    for (size_t i = 0; i < rows_.size(); ++i) {
        LapsListRow& r = rows_[i];
        if (r.kind == LapsListViewType::EVENTDEVICE && same_device(r, eventdevice_id) && r.live != active) {
            r.live = active;
            emit dataChanged(index(int(i)), index(int(i)));
            lap_selected(r.event, *r.eventdevice, std::nullopt, active);
            break;
        }
    }
    // One live stream at a time: every live device above the bottom-most live one goes.
    std::vector<std::pair<VelmorEvent, VelmorEventDevice>> upper;
    bool seen_live = false;
    for (size_t i = rows_.size(); i-- > 0;) {
        const LapsListRow& r = rows_[i];
        if (r.kind != LapsListViewType::EVENTDEVICE || !r.live) continue;
        if (seen_live) upper.emplace_back(r.event, *r.eventdevice);
        seen_live = true;
    }
    for (const auto& [ev, ed] : upper) {
        toast(ONE_LIVE_TOAST);
        remove_eventdevice(ev, ed);
    }
}

// Builds the lap from the live message for each listed row of the device; a device that is not
// listed gets nothing.
void LapsListView::append_new_lap_event(const std::string& eventdevice_id, std::optional<double> lap_time,
                                        const Json& message) {
    for (size_t i = 0; i < rows_.size(); ++i) {
        const LapsListRow& r = rows_[i];
        if (r.kind != LapsListViewType::EVENTDEVICE || !same_device(r, eventdevice_id)) continue;
        DeviceLaps* d = find_device(event_key(r.event), eventdevice_id);
        if (!d) continue;
        // The number follows from how many laps the device holds, not from the message: after
        // three laps the next is 4. Changing what goes into laps therefore changes the numbers and
        // the addresses built from them.
        const long long n = (long long)d->laps.size() + 1;
        VelmorLap lap;
        if (graphql_form && graphql_form()) {
            // Ids are percent-encoded so that reserved characters stay part of the id: "a/b"
            // becomes "a%2Fb" and does not add a path segment.
            lap.raw_data_uri = format("velmor://eventdevices/{}/laps?lap_number={}&data=true",
                                      QString::fromStdString(eventdevice_id).toUtf8().toPercentEncoding().toStdString(), n);
        } else {
            const std::string device = r.eventdevice->device_id.is_null() ? "" : id_text(r.eventdevice->device_id);
            lap.raw_data_uri = service_url(format("/event/{}/device/{}/lap/{}",
                                                  QUrl::toPercentEncoding(QString::fromStdString(event_key(r.event))).toStdString(),
                                                  QUrl::toPercentEncoding(QString::fromStdString(device)).toStdString(), n));
        }
        lap.lap_number = n;
        // Each level is checked before it is read. A message without a timestamp object or with a
        // date that is not text leaves end_time unset.
        const Json* date = message.contains("timestamp") && message["timestamp"].is_object() &&
                                   message["timestamp"].contains("$date")
                               ? &message["timestamp"]["$date"]
                               : nullptr;
        if (date && date->is_string()) lap.end_time = date->get<std::string>();
        lap.aggregates = message.contains("lapStats") && message["lapStats"].is_object()
                             ? message["lapStats"].value("aggregates", Json())
                             : Json();
        lap.lap_time = lap_time;
        // Stored at once even while rows are held, so the count stays right: two laps finished
        // during a hold after lap 3 are numbered 4 and 5 before either has a row.
        d->laps.push_back(lap);
        HeldLapRow row{r.event, *r.eventdevice, lap, lap_time};
        if (rows_held_) {
            held_rows_.push_back(std::move(row));
            continue;
        }
        insert_lap_row(row);
        // Steps over the row just inserted below the device. The reference r must not be used
        // after the insertion, which moves rows.
        ++i;
    }
}

void LapsListView::insert_lap_row(const HeldLapRow& held) {
    // Directly below its device's row: the newest lap first. A device gone meanwhile takes none.
    const int device = device_row(event_key(held.event), eventdevice_key(held.eventdevice));
    if (device < 0) return;
    const LapsListRow& r = rows_[size_t(device)];
    // Copied in full before the insertion, because r points into the list that is about to grow.
    LapsListRow row{LapsListViewType::LAP, r.event, r.eventdevice, lap_title(held.lap.lap_number, held.lap_time), false,
                    held.lap, false};
    beginInsertRows({}, device + 1, device + 1);
    rows_.insert(rows_.begin() + std::ptrdiff_t(device) + 1, std::move(row));
    endInsertRows();
}

// While held, finished laps wait without rows, so the rows do not shift for new laps. On release,
// waiting laps 4 and 5 go in one after the other, each directly below the device, and end up as 5
// above 4.
void LapsListView::set_rows_held(bool held) {
    if (held == rows_held_) return;
    rows_held_ = held;
    emit rows_held_changed();
    if (held) return;
    // In the order the laps came, each on top of its device's laps.
    const std::vector<HeldLapRow> waiting = std::exchange(held_rows_, {});
    for (const HeldLapRow& row : waiting) insert_lap_row(row);
}

void LapsListView::laps_list_delete(int row) {
    if (row < 0 || row >= int(rows_.size())) return;
    // A copy, not a reference: the removals erase this very row while still using its event and
    // device. Lap and note rows cannot be deleted on their own.
    const LapsListRow r = rows_[size_t(row)];
    if (r.kind == LapsListViewType::EVENT) remove_event(r.event);
    else if (r.kind == LapsListViewType::EVENTDEVICE) remove_eventdevice(r.event, *r.eventdevice);
}

void LapsListView::row_released(int row) {
    if (row < 0 || row >= int(rows_.size())) return;
    const LapsListRow& r = rows_[size_t(row)];
    if (r.kind == LapsListViewType::EVENT)
        emit on_event_selected(QString::fromStdString(r.event.uri.value_or("")));
    else if (r.kind == LapsListViewType::EVENTDEVICE && r.eventdevice)
        emit on_eventdevice_selected(QString::fromStdString(r.eventdevice->user_uri.value_or("")));
}

// The devices are gathered before any is removed, as each removal edits rows_. A device with three
// laps has four rows with the same id, and the set keeps it to one entry.
void LapsListView::remove_event(const VelmorEvent& event) {
    const std::string ev_id = event_key(event);
    std::vector<VelmorEventDevice> devices;
    std::set<std::string> seen;
    for (const auto& r : rows_)
        if (r.eventdevice && event_key(r.event) == ev_id && seen.insert(eventdevice_key(*r.eventdevice)).second)
            devices.push_back(*r.eventdevice);
    for (const auto& ed : devices) remove_eventdevice(event, ed);
    std::erase_if(events_, [&](const EventLaps& e) { return e.event_id == ev_id; });
}

// The arguments must not refer into rows_, because they are still used for the signals after the
// rows are gone; the callers here pass copies. The device leaves events_ first, so a load still
// under way finds no device and shows nothing.
void LapsListView::remove_eventdevice(const VelmorEvent& event, const VelmorEventDevice& eventdevice) {
    const std::string ev_id = event_key(event), ed_id = eventdevice_key(eventdevice);
    if (EventLaps* e = find_event(ev_id))
        std::erase_if(e->devices, [&](const DeviceLaps& d) { return d.eventdevice_id == ed_id; });
    // Choices still waiting for this device are dropped; otherwise a held tick would go out after
    // the deselections below and select a lap that is no longer listed.
    std::erase_if(held_, [&](const LapSelection& held) {
        return event_key(held.event) == ev_id && eventdevice_key(held.eventdevice) == ed_id;
    });
    std::vector<VelmorLap> deselected;
    for (size_t i = rows_.size(); i-- > 0;) {
        const LapsListRow& r = rows_[i];
        if (event_key(r.event) != ev_id || !same_device(r, ed_id)) continue;
        // Inserted at the front because the walk runs upwards, which restores the order shown in
        // the list.
        if (r.kind == LapsListViewType::LAP && r.lap) deselected.insert(deselected.begin(), *r.lap);
        beginRemoveRows({}, int(i), int(i));
        rows_.erase(rows_.begin() + std::ptrdiff_t(i));
        endRemoveRows();
    }
    const EventLaps* e = find_event(ev_id);
    if (!e || e->devices.empty()) {
        for (size_t i = rows_.size(); i-- > 0;) {
            if (rows_[i].kind != LapsListViewType::EVENT || event_key(rows_[i].event) != ev_id) continue;
            beginRemoveRows({}, int(i), int(i));
            rows_.erase(rows_.begin() + std::ptrdiff_t(i));
            endRemoveRows();
        }
    }
    emit selection_changed();
    // Every removed lap row is reported as deselected, ticked or not, and the live stream too, so
    // receivers must accept deselections of laps they do not show. These signals do not wait in
    // held_.
    for (const VelmorLap& lap : deselected) emit on_lap_selected(LapSelection{event, eventdevice, lap, false});
    emit on_lap_selected(LapSelection{event, eventdevice, std::nullopt, false});
    if (listed_eventdevices_callback) listed_eventdevices_callback(eventdevice, "removed");
}

// NOTE is returned after the switch, so a value outside the listed kinds also gets a name.
QString LapsListView::kind_name(LapsListViewType kind) {
    switch (kind) {
    case LapsListViewType::LAP: return QStringLiteral("LAP");
    case LapsListViewType::EVENT: return QStringLiteral("EVENT");
    case LapsListViewType::EVENTDEVICE: return QStringLiteral("EVENTDEVICE");
    case LapsListViewType::NOTE: break;
    }
    return QStringLiteral("NOTE");
}

// A flat list: a valid parent is a row, and rows have no children.
int LapsListView::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant LapsListView::data(const QModelIndex& idx, int role) const {
    if (!idx.isValid() || idx.row() >= int(rows_.size())) return {};
    const LapsListRow& r = rows_[size_t(idx.row())];
    switch (role) {
    case KindRole: return kind_name(r.kind);
    case TitleRole: return QString::fromStdString(r.title);
    case LiveRole: return r.live;
    case SelectedRole: return r.selected;
    case LapColorRole: {
        // Only a ticked lap asks the colour sequence; other rows get transparent, so reading them
        // does not request a colour.
        if (r.kind != LapsListViewType::LAP || !r.selected || !color_sequence || !r.lap) return QColor(Qt::transparent);
        // The colour is keyed by lap number and device id, with 0 standing in for a lap without a
        // number.
        const Rgba c = color_sequence->get_color(SourceRef(r.lap->lap_number.value_or(0), eventdevice_key(*r.eventdevice)));
        return uix::to_qcolor(c);
    }
    case AvatarRole:
        if (r.kind == LapsListViewType::EVENT) return laps_list_image_source(user_avatar_url(r.event.user_avatar_url));
        if (r.kind == LapsListViewType::EVENTDEVICE && r.eventdevice)
            return laps_list_image_source(device_avatar_url(r.eventdevice->avatar_url));
        return QUrl();
    default: return {};
    }
}

// QML delegates reach the values by these names, so renaming one here also means changing the
// delegates that use it.
QHash<int, QByteArray> LapsListView::roleNames() const {
    return {{KindRole, "kind"},       {TitleRole, "title"},         {LiveRole, "live"},
            {SelectedRole, "selected"}, {LapColorRole, "lap_color"}, {AvatarRole, "avatar"}};
}

}  // namespace velmor::dashboard
