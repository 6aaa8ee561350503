#include "dashboard/data/laps_list_view.h"

#include "core/log.h"
#include "core/text.h"
#include "core/threading.h"
#include "core/viewutils.h"
#include "dashboard/placeholders/user_images.h"
#include "service/api/builders.h"
#include "service/api/registration.h"
#include "service/api/requests_members.h"
#include "uix/toast/toast.h"
#include "uix/color/qt_color.h"

#include <QColor>
#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <set>

namespace velmor::dashboard {

std::string eventdevice_key(const VelmorEventDevice& ed) {
    return ed.eventdevice_id.is_null() ? std::string() : id_text(ed.eventdevice_id);
}

std::string event_key(const VelmorEvent& ev) { return ev.event_id.is_null() ? std::string() : id_text(ev.event_id); }

namespace {

bool same_device(const LapsListRow& row, const std::string& eventdevice_id) {
    return row.eventdevice && eventdevice_key(*row.eventdevice) == eventdevice_id;
}

}  // namespace

LapsListView::LapsListView(QObject* parent) : QAbstractListModel(parent) {
    show_toast = [](const QString& text) { uix::toast(text); };
    graphql_form = [] { return use_graphql_backend(); };
}

void LapsListView::set_connection(TokenHolderPtr token) {
    token_ = std::move(token);
    ++generation_;
    beginResetModel();
    rows_.clear();
    endResetModel();
    emit selection_changed();
}

int LapsListView::selected_laps_count() const {
    return int(std::count_if(rows_.begin(), rows_.end(), [](const LapsListRow& r) { return r.selected; }));
}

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
    const std::optional<double> shown = lap_time && *lap_time != 0 ? lap_time : std::nullopt;
    return format("{} :: {}", lap_number ? std::to_string(*lap_number) : std::string(), format_laptime(shown));
}

void LapsListView::add_eventdevice(const VelmorEvent& event, const VelmorEventDevice& eventdevice) {
    const std::string ev_id = event_key(event), ed_id = eventdevice_key(eventdevice);
    EventLaps* e = find_event(ev_id);
    if (!e || e->devices.empty()) {
        beginInsertRows({}, int(rows_.size()), int(rows_.size()));
        rows_.push_back({LapsListViewType::EVENT, event, std::nullopt, event.title.value_or(""), false, std::nullopt, false});
        endInsertRows();
        if (!e) {
            events_.push_back({ev_id, {}});
            e = &events_.back();
        }
    }
    DeviceLaps* d = find_device(ev_id, ed_id);
    if (!d || d->laps.empty()) {
        if (!d) e->devices.push_back({ed_id, {}});
        beginInsertRows({}, int(rows_.size()), int(rows_.size()));
        rows_.push_back({LapsListViewType::EVENTDEVICE, event, eventdevice, eventdevice.name.value_or(""), false,
                         std::nullopt, false});
        endInsertRows();
        load_laps(event, eventdevice);
    }
    if (listed_eventdevices_callback) listed_eventdevices_callback(eventdevice, "added");
}

void LapsListView::set_laps_loading(bool loading) {
    if (laps_loading_ == loading) return;
    laps_loading_ = loading;
    emit laps_loading_changed();
}

void LapsListView::toast(const char* text) const {
    if (show_toast) show_toast(QString::fromUtf8(text));
}

void LapsListView::load_laps(const VelmorEvent& event, const VelmorEventDevice& eventdevice) {
    if (!token_) return;
    loaded_ = false;
    set_laps_loading(true);
    auto pending = std::make_shared<std::vector<LapsListRow>>();
    const quint64 generation = generation_;
    PageCallbacks<VelmorLap> callbacks;
    QPointer<LapsListView> self(this);
    callbacks.success_callback = [self, event, eventdevice, pending, generation](const VelmorPagedResponse<VelmorLap>& page) {
        if (self) self->on_laps_page(event, eventdevice, page, pending, generation);
    };
    callbacks.failure_callback = [self](const std::string& type, const Json& result, RequestData&) {
        if (self) self->on_laps_failure(type, result);
    };
    guarded(
        [&] {
            make_laps_get(token_, eventdevice.laps_uri.value_or(""), {.per_page = LAPS_PAGE_SIZE}, callbacks);
        },
        "LapsListView");
}

void LapsListView::on_laps_failure(const std::string& type, const Json& result) {
    log_error("LapsListView: Laps failure {} - {}", type, log_payload(to_compact_json(result)));
    toast(LAPS_ERROR_TOAST);
    set_laps_loading(false);
}

void LapsListView::on_laps_page(const VelmorEvent& event, const VelmorEventDevice& eventdevice,
                                const VelmorPagedResponse<VelmorLap>& page,
                                std::shared_ptr<std::vector<LapsListRow>> pending, quint64 generation) {
    DeviceLaps* d = find_device(event_key(event), eventdevice_key(eventdevice));
    if (!d) return;  // removed meanwhile
    log_debug("LapsListView: {} laps for {}", page.payload.size(), eventdevice_key(eventdevice));
    for (const VelmorLap& lap : page.payload) {
        d->laps.push_back(lap);
        pending->push_back({LapsListViewType::LAP, event, eventdevice, lap_title(lap.lap_number, lap.lap_time), false,
                            lap, false});
    }
    if (page.next_uri) {
        PageCallbacks<VelmorLap> callbacks;
        QPointer<LapsListView> self(this);
        callbacks.success_callback = [self, event, eventdevice, pending, generation](const VelmorPagedResponse<VelmorLap>& next) {
            if (self) self->on_laps_page(event, eventdevice, next, pending, generation);
        };
        callbacks.failure_callback = [self](const std::string& type, const Json& result, RequestData&) {
            if (self) self->on_laps_failure(type, result);
        };
        guarded([&] { make_laps_get(token_, *page.next_uri, {}, callbacks); }, "LapsListView");
        return;
    }
    if (generation == generation_) {
        std::vector<LapsListRow> add;
        if (d->laps.empty())
            add.push_back({LapsListViewType::NOTE, event, eventdevice, "No Laps", false, std::nullopt, false});
        add.insert(add.end(), pending->rbegin(), pending->rend());
        if (!add.empty()) {
            beginInsertRows({}, int(rows_.size()), int(rows_.size() + add.size()) - 1);
            rows_.insert(rows_.end(), add.begin(), add.end());
            endInsertRows();
        }
    }
    loaded_ = true;
    set_laps_loading(false);
}

void LapsListView::set_lap_ticked(int row, bool ticked) {
    if (row < 0 || row >= int(rows_.size()) || rows_[size_t(row)].kind != LapsListViewType::LAP) return;
    LapsListRow& r = rows_[size_t(row)];
    if (r.selected == ticked) return;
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
    if (!loaded_) return;
    emit on_lap_selected(LapSelection{event, eventdevice, lap, selected});
}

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

void LapsListView::append_new_lap_event(const std::string& eventdevice_id, std::optional<double> lap_time,
                                        const Json& message) {
    for (size_t i = 0; i < rows_.size(); ++i) {
        const LapsListRow& r = rows_[i];
        if (r.kind != LapsListViewType::EVENTDEVICE || !same_device(r, eventdevice_id)) continue;
        DeviceLaps* d = find_device(event_key(r.event), eventdevice_id);
        if (!d) continue;
        const long long n = (long long)d->laps.size() + 1;
        VelmorLap lap;
        if (graphql_form && graphql_form()) {
            lap.raw_data_uri = format("velmor://eventdevices/{}/laps?lap_number={}&data=true",
                                      QString::fromStdString(eventdevice_id).toUtf8().toPercentEncoding().toStdString(), n);
        } else {
            const std::string device = r.eventdevice->device_id.is_null() ? "" : id_text(r.eventdevice->device_id);
            lap.raw_data_uri = service_url(format("/event/{}/device/{}/lap/{}",
                                                  QUrl::toPercentEncoding(QString::fromStdString(event_key(r.event))).toStdString(),
                                                  QUrl::toPercentEncoding(QString::fromStdString(device)).toStdString(), n));
        }
        lap.lap_number = n;
        const Json* date = message.contains("timestamp") && message["timestamp"].is_object() &&
                                   message["timestamp"].contains("$date")
                               ? &message["timestamp"]["$date"]
                               : nullptr;
        if (date && date->is_string()) lap.end_time = date->get<std::string>();
        lap.aggregates = message.contains("lapStats") && message["lapStats"].is_object()
                             ? message["lapStats"].value("aggregates", Json())
                             : Json();
        lap.lap_time = lap_time;
        d->laps.push_back(lap);
        beginInsertRows({}, int(i) + 1, int(i) + 1);
        rows_.insert(rows_.begin() + std::ptrdiff_t(i) + 1,
                     LapsListRow{LapsListViewType::LAP, r.event, r.eventdevice, lap_title(n, lap_time), false, lap, false});
        endInsertRows();
        ++i;
    }
}

void LapsListView::laps_list_delete(int row) {
    if (row < 0 || row >= int(rows_.size())) return;
    const LapsListRow r = rows_[size_t(row)];
    if (r.kind == LapsListViewType::EVENT) remove_event(r.event);
    else if (r.kind == LapsListViewType::EVENTDEVICE) remove_eventdevice(r.event, *r.eventdevice);
}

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

void LapsListView::remove_eventdevice(const VelmorEvent& event, const VelmorEventDevice& eventdevice) {
    const std::string ev_id = event_key(event), ed_id = eventdevice_key(eventdevice);
    if (EventLaps* e = find_event(ev_id))
        std::erase_if(e->devices, [&](const DeviceLaps& d) { return d.eventdevice_id == ed_id; });
    std::vector<VelmorLap> deselected;
    for (size_t i = rows_.size(); i-- > 0;) {
        const LapsListRow& r = rows_[i];
        if (event_key(r.event) != ev_id || !same_device(r, ed_id)) continue;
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
    for (const VelmorLap& lap : deselected) emit on_lap_selected(LapSelection{event, eventdevice, lap, false});
    emit on_lap_selected(LapSelection{event, eventdevice, std::nullopt, false});
    if (listed_eventdevices_callback) listed_eventdevices_callback(eventdevice, "removed");
}

int LapsListView::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant LapsListView::data(const QModelIndex& idx, int role) const {
    if (!idx.isValid() || idx.row() >= int(rows_.size())) return {};
    const LapsListRow& r = rows_[size_t(idx.row())];
    switch (role) {
    case KindRole: return int(r.kind);
    case TitleRole: return QString::fromStdString(r.title);
    case LiveRole: return r.live;
    case SelectedRole: return r.selected;
    case LapColorRole: {
        if (r.kind != LapsListViewType::LAP || !r.selected || !color_sequence || !r.lap) return QColor(Qt::transparent);
        const Rgba c = color_sequence->get_color(SourceRef(r.lap->lap_number.value_or(0), eventdevice_key(*r.eventdevice)));
        return uix::to_qcolor(c);
    }
    case AvatarRole:
        if (r.kind == LapsListViewType::EVENT) return QString::fromStdString(user_avatar_url(r.event.user_avatar_url));
        if (r.kind == LapsListViewType::EVENTDEVICE && r.eventdevice)
            return QString::fromStdString(device_avatar_url(r.eventdevice->avatar_url));
        return QString();
    default: return {};
    }
}

QHash<int, QByteArray> LapsListView::roleNames() const {
    return {{KindRole, "kind"},       {TitleRole, "title"},         {LiveRole, "live"},
            {SelectedRole, "selected"}, {LapColorRole, "lap_color"}, {AvatarRole, "avatar"}};
}

}  // namespace velmor::dashboard
