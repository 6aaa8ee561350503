/*
 * Fills two lists from paged service calls: live devices grouped under their events, and a
 * filterable list of events with dialogs to create, edit and delete them. Both stamp a request
 * with a generation number and drop a reply whose number is no longer current. Rows carry a
 * RowOwner, whose signals bring touches back to the list. The event list waits until its owner
 * lends a connection, a track manager and an address; a successful save or delete then reloads it
 * from the first page. One editor form serves both creating and editing, and editing_uri_ tells
 * the two apart.
 */
#include "screens/lists/event_list_view.h"

#include "core/log.h"
#include "core/threading.h"
#include "core/utils.h"
#include "core/timeutil.h"
#include "screens/lists/event_editor.h"
#include "screens/lists/record_fields.h"
#include "screens/lists/record_images.h"
#include "screens/base/screen_behavior.h"
#include "service/api/api.h"
#include "service/api/requests_events.h"
#include "uix/popup/dialogs.h"
#include "uix/host/window_host.h"
#include "uix/toast/toast.h"
#include "uix/track/track_record.h"
#include "uix/track/tracks_browser.h"

#include <QQuickWindow>
#include <algorithm>
#include <map>

namespace velmor::screens {

namespace {

ListViewSettings live_event_list_settings() {
    return {QStringLiteral("LiveEventViewItem"), std::nullopt, QStringLiteral("No live events"), 0};
}

ListViewSettings event_list_settings() {
    return {QStringLiteral("EventViewItem"), 90, QStringLiteral("No events"), 5};
}

std::string event_list_failure_text(const std::string& type, const Json& result) {
    return type + " " + result.dump();
}

// An absent or unreadable start gives an invalid QDateTime, which callers test with isValid. Text
// with an offset is converted, so 15:45+02:00 becomes 13:45 UTC; Qt takes text without one as
// local time.
QDateTime event_start_utc(const VelmorEvent& event) {
    if (!event.start_time) return {};
    QDateTime start = QDateTime::fromString(QString::fromStdString(*event.start_time), Qt::ISODate);
    return start.toUTC();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// LiveEventListView

LiveEventListView::LiveEventListView(QQuickItem* parent)
    : ListViewBase(live_event_list_settings(), parent), row_owner_(new RowOwner(this)) {
    connect(row_owner_, &RowOwner::event_selected, this, &LiveEventListView::on_event_selected);
    connect(row_owner_, &RowOwner::eventdevice_selected, this, &LiveEventListView::on_eventdevice_selected);
    connect(row_owner_, &RowOwner::user_selected, this, &LiveEventListView::on_user_selected);
    set_padding(is_mobile_platform() ? QList<qreal>{10, -5, 10, 10} : QList<qreal>{15, -5, 15, 10});
    // Loading is on from construction, and refresh_livestreams turns away a refresh that is not
    // silent while loading is on, so the first one has to be silent.
    set_loading(true);
}

// A silent refresh leaves the old rows in place until the new ones are complete and may overtake a
// running refresh. One that is not silent empties the list first and does nothing while another is
// loading.
void LiveEventListView::refresh_livestreams(bool silent_refresh, bool has_streaming_devices) {
    if (!silent_refresh) {
        if (is_loading()) return;
        set_loading(true);
        clear_rows();
    }
    if (!velmor_connection_ || !track_manager_) return;
    records_.clear();
    // Replies still under way hold a smaller number and are ignored, so their pages cannot mix
    // into the emptied records_.
    const int generation = ++generation_;
    // No request is needed here, but the generation has already been raised, so a late reply of an
    // earlier refresh cannot bring rows back.
    if (!has_streaming_devices) {
        clear_rows();
        gathering_ = false;
        set_loading(false);
        update_notice();
        return;
    }
    gathering_ = true;
    fetch(std::nullopt, generation);
}

// Gets one page and calls itself with next_uri until there is none, passing the same generation
// along the chain. Rows are built only after the last page, because the devices of one event may
// be spread over several pages and must end up under one heading.
void LiveEventListView::fetch(const std::optional<std::string>& address, int generation) {
    QPointer<LiveEventListView> self(this);
    ListOptions options;
    options.endpoint = address;
    make_livestreams_get(
        velmor_connection_->token_holder(), options,
        {.success_callback =
             [self, generation](const VelmorPagedResponse<VelmorEventDevice>& page) {
                 // The reply may arrive after the view is destroyed, so self is tested before its
                 // generation is read.
                 if (!self || generation != self->generation_) return;
                 self->records_.insert(self->records_.end(), page.payload.begin(), page.payload.end());
                 // If the connection has gone between two pages, the chain stops and the records
                 // gathered so far are shown.
                 if (page.next_uri && self->velmor_connection_) {
                     self->fetch(page.next_uri, generation);
                     return;
                 }
                 self->set_rows(build_rows(self->records_, self->row_owner_));
                 self->end_refresh();
             },
         .failure_callback =
             [self, generation](const std::string& type, const Json& result, RequestData&) {
                 // Logged before the checks, so the failure of an overtaken request leaves a trace
                 // too, though it does not touch the list.
                 log_warning("LiveEventListView: livestreams failure {}", event_list_failure_text(type, result));
                 if (!self || generation != self->generation_) return;
                 // The refresh ends, so that pulling the list retries.
                 self->set_loading_error(true);
                 self->end_refresh();
             }});
}

void LiveEventListView::end_refresh() {
    gathering_ = false;
    set_loading(false);
    update_notice();
}

// Turns the flat records into a heading row per event followed by a row per device. Events keep
// the order in which they first appear: records of events A, B, A give heading A, two devices,
// heading B, one device. Records without an event address share the empty key and so one heading.
QVariantList LiveEventListView::build_rows(const std::vector<VelmorEventDevice>& records, RowOwner* manager) {
    // The map sorts by key, so the order of first appearance has to be kept separately.
    std::vector<std::string> order;
    // The groups point into records, which must not change until the rows are built.
    std::map<std::string, std::vector<const VelmorEventDevice*>> groups;
    for (const auto& record : records) {
        const std::string key = record.event_uri.value_or("");
        if (!groups.count(key)) order.push_back(key);
        groups[key].push_back(&record);
    }
    QVariantList rows;
    for (const auto& key : order) {
        const auto& group = groups[key];
        // A key enters order together with its first record, so a group is not empty and front()
        // is valid. The heading takes its title and avatar from that record.
        const VelmorEventDevice& first = *group.front();
        rows.append(QVariantMap{
            {"parent_manager", QVariant::fromValue(manager)},
            {"is_event", true},
            {"title", qtext(first.event_title)},
            {"avatar_url", user_avatar_url(qtext(first.user_avatar_url))},
            {"eventdevice", QVariant::fromValue(EventDeviceRow(first))},
            {"height", EVENT_VIEW_HEIGHT},
            {"_last_eventdevice_in_list", false},
        });
        // Only the last device of each group is flagged as last: in a group of three, i = 2 gives
        // 3 == 3. The flag is per event, not for the whole list.
        for (std::size_t i = 0; i < group.size(); ++i) {
            rows.append(QVariantMap{
                {"parent_manager", QVariant::fromValue(manager)},
                {"is_event", false},
                {"title", qtext(group[i]->name)},
                {"avatar_url", device_avatar_url(qtext(group[i]->avatar_url))},
                {"eventdevice", QVariant::fromValue(EventDeviceRow(*group[i]))},
                {"height", EVENTDEVICE_VIEW_HEIGHT},
                {"_last_eventdevice_in_list", i + 1 == group.size()},
            });
        }
    }
    return rows;
}

// ---------------------------------------------------------------------------------------------
// EventListView

EventListView::EventListView(QQuickItem* parent)
    : ListViewBase(event_list_settings(), parent), row_owner_(new RowOwner(this)) {
    // The row's signal carries the address alone, while on_event_selected is also emitted with a
    // second argument, true, for an event that has just been created.
    connect(row_owner_, &RowOwner::event_selected, this, [this](const QString& uri) { emit on_event_selected(uri); });
    connect(row_owner_, &RowOwner::venue_selected, this, &EventListView::on_venue_selected);
    connect(row_owner_, &RowOwner::user_selected, this, &EventListView::on_user_selected);
    connect(row_owner_, &RowOwner::edit_event_requested, this, &EventListView::open_edit_event_dialog);
    connect(row_owner_, &RowOwner::delete_event_requested, this, &EventListView::open_delete_event_dialog);
    request_attr_ev();
}

// The dialogs are built in the window with auto delete off, so the view has to dispose of them.
// deleteLater waits for the event loop, so a dialog is not destroyed while one of its own
// callbacks is still running.
EventListView::~EventListView() {
    if (editor_dialog_) editor_dialog_->deleteLater();
    if (track_dialog_) track_dialog_->deleteLater();
}

// Before the view is initialized the address is only stored; the startup poll then keeps it
// instead of the lent one.
void EventListView::set_events_uri(const QString& uri) {
    if (uri == events_uri_) return;
    events_uri_ = uri;
    emit events_uriChanged();
    if (initialized_) reload();
}

// Rows get their editable flag when add_page builds them, so rows already shown change only with
// the next load.
void EventListView::set_is_user_events(bool on) {
    if (on == is_user_events_) return;
    is_user_events_ = on;
    emit is_user_eventsChanged();
    emit create_buttonChanged();
}

// Checks at each interval whether the owner lends a connection, a track manager and an address
// that is not empty; returning false keeps the poll going, true ends it. Only what the view does
// not have yet is taken, so values assigned to it directly win over lent ones.
void EventListView::request_attr_ev() {
    poll_.start(this, [this] {
        if (initialized_) return true;
        if (!owner_) return false;
        // The uri below is a reference into this loan, so the loan has to stay a named local for
        // the whole step.
        const ListLoan lent = owner_->lent();
        auto* connection = lent.connection;
        auto* tracks = lent.track_manager;
        const QString& uri = lent.events_uri;
        if (!connection || !tracks || uri.isEmpty()) return false;
        if (velmor_connection_ && track_manager_ && !events_uri_.isEmpty()) return true;
        if (!velmor_connection_) {
            velmor_connection_ = connection;
            emit velmor_connectionChanged();
        }
        if (!track_manager_) {
            track_manager_ = tracks;
            emit track_managerChanged();
        }
        if (events_uri_.isEmpty()) {
            events_uri_ = uri;
            emit events_uriChanged();
        }
        // The dialog is built a frame later, after the reload below has been started. If the user
        // opens it sooner, show_editor builds it and this call finds it in place.
        if (is_user_events_) Clock::instance().next_frame(this, [this] { build_editor_dialog(); });
        initialized_ = true;
        reload();
        return true;
    }, STARTUP_POLL_INTERVAL);
}

void EventListView::reload() {
    set_loading(true);
    clear_rows();
    // Without this, _load_more could ask for a page of the old listing while the first page is
    // under way; that would raise the generation and the first page would be dropped.
    next_page_uri_.reset();
    set_more_content_to_load(false);
    load(std::nullopt);
}

// The address stays set while its page is loading, so a second call requests the same page again.
// The generation then drops the first reply, and the page is not added twice.
void EventListView::_load_more() {
    if (next_page_uri_) load(next_page_uri_);
}

// No address means the first page, which empties the list; an address of a following page adds to
// what is there. Each call makes the replies of earlier calls void.
void EventListView::load(const std::optional<std::string>& address) {
    if (!velmor_connection_ || events_uri_.isEmpty() || !track_manager_) return;
    if (!address) {
        events_.clear();
        clear_rows();
    }
    set_loading(true);
    const int generation = ++generation_;
    EventsListOptions options;
    options.endpoint = address.value_or(events_uri_.toStdString());
    options.per_page = PAGE_SIZE;
    // An empty title or time filter is left out of the options rather than sent as empty text. The
    // options are the same for a following page as for the first.
    if (!title_filter_.isEmpty()) options.title = title_filter_.toStdString();
    options.public_events = is_public_events_;
    if (!time_filter_.isEmpty()) options.time_filter = time_filter_.toStdString();
    QPointer<EventListView> self(this);
    make_events_get(
        velmor_connection_->token_holder(), options,
        {.success_callback =
             [self, generation](const VelmorPagedResponse<VelmorEvent>& page) {
                 if (!self || generation != self->generation_) return;
                 self->set_loading(false);
                 self->add_page(page.payload);
                 self->next_page_uri_ = page.next_uri;
                 self->set_more_content_to_load(page.next_uri.has_value());
                 self->update_notice();
                 emit self->on_loaded();
                 // This runs once, after the first page of a user's list has arrived; later loads
                 // and pages skip it.
                 if (self->is_user_events_ && !self->create_button_added_) {
                     self->create_button_added_ = true;
                     emit self->create_buttonChanged();
                 }
             },
         .failure_callback =
             [self, generation](const std::string& type, const Json& result, RequestData&) {
                 log_warning("EventListView: Events failure {}", event_list_failure_text(type, result));
                 if (!self || generation != self->generation_) return;
                 // next_page_uri_ is left alone, so after a failed later page _load_more can ask
                 // for that page again.
                 self->set_loading_error(true);
                 self->set_loading(false);
                 // Also emitted after a failure, so a listener must not read it as success. An
                 // overtaken reply emits nothing.
                 emit self->on_loaded();
             }});
}

// A user set on the view wins over the one the owner lends; the result is empty when neither is
// there.
std::optional<VelmorUser> EventListView::owner_user() const {
    if (user_) return user_;
    return owner_ ? owner_->lent().user : std::nullopt;
}

// Decides whether a row is editable. That takes the DEFAULT view mode, a user's own list and a
// known user who owns the event; without a known user nothing is editable.
bool EventListView::owns(const VelmorEvent& event) const {
    if (view_mode_ != QLatin1String("DEFAULT") || !is_user_events_) return false;
    const auto user = owner_user();
    if (!user) return false;
    return user_owns(*user, event.user_uri);
}

// Builds rows for the events that pass the date filters, then either appends them or, in a
// nearest-first list, merges them with the rows already shown.
void EventListView::add_page(const std::vector<VelmorEvent>& events) {
    QVariantList rows;
    for (const auto& event : events) {
        const QDateTime start = event_start_utc(event);
        // Both bounds are exclusive and compared in UTC: with a lower bound of 12:00, an event at
        // 12:00 is left out and one at 12:01 stays. An event without a readable start passes both
        // filters.
        if (filter_from_date_.isValid() && start.isValid() && start <= filter_from_date_.toUTC()) continue;
        if (filter_to_date_.isValid() && start.isValid() && start >= filter_to_date_.toUTC()) continue;
        TrackPtr track;
        if (show_tracks_ && track_manager_ && !event.venue_id.is_null()) {
            track = track_manager_->get_track_by_id(id_text(event.venue_id));
        }
        QString start_text, end_text;
        guarded([&] {
            start_text = QString::fromStdString(format_iso8601_to_local_date(event.start_time));
            end_text = QString::fromStdString(format_iso8601_to_local_date(event.end_time));
        }, "EventListView");
        rows.append(QVariantMap{
            {"view_mode", view_mode_},
            {"parent_manager", QVariant::fromValue(row_owner_)},
            {"event", QVariant::fromValue(EventRow(event))},
            {"editable", owns(event)},
            {"avatar_url", user_avatar_url(qtext(event.user_avatar_url))},
            {"title", qtext(event.title)},
            {"start_time", start_text},
            {"end_time", end_text},
            {"private", json_truthy(event.private_)},
            {"track", track ? QVariant::fromValue(uix::TrackRecord(track)) : QVariant()},
            {"venue_name", track ? QString::fromStdString(track->name).trimmed() : QString()},
        });
        // Only events that got a row are stored, so events_[i] belongs to row i. The merge below
        // depends on this pairing.
        events_.push_back(event);
    }
    if (!nearest_first() || events_.size() < 2) {
        append_rows(rows);
        return;
    }
    // A list of what is still to come reads nearest first, whatever order the pages come in:
    // the rows already shown and the new ones are merged by start (events without a start
    // last, ties in arrival order). Rows are only replaced when the merge changes their order.
    QVariantList all = this->rows() + rows;
    // order[i] is the present position of the item that belongs at place i. Starts of 10:00, 12:00
    // and 11:00 give 0, 2, 1, which differs from the identity and so counts as moved.
    std::vector<std::size_t> order(events_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::vector<QDateTime> starts;
    starts.reserve(events_.size());
    // The texts are parsed once here, so that the sort does not parse them again at each
    // comparison.
    for (const auto& e : events_) starts.push_back(event_start_utc(e));
    std::stable_sort(order.begin(), order.end(), [&starts](std::size_t a, std::size_t b) {
        // When either start is invalid, the valid one goes first; two invalid ones compare as
        // equal, which the sort needs for a consistent order and which keeps them in arrival
        // order.
        if (!starts[a].isValid() || !starts[b].isValid()) return starts[a].isValid() && !starts[b].isValid();
        return starts[a] < starts[b];
    });
    bool moved = false;
    for (std::size_t i = 0; i < order.size(); ++i) moved = moved || order[i] != i;
    // The indexes fit the rows only if there is one row per event; if the counts differ, the new
    // rows are just appended.
    if (!moved || all.size() != qsizetype(events_.size())) {
        append_rows(rows);
        return;
    }
    std::vector<VelmorEvent> sorted_events;
    QVariantList sorted_rows;
    sorted_events.reserve(events_.size());
    for (std::size_t i : order) {
        sorted_events.push_back(events_[i]);
        sorted_rows.append(all[qsizetype(i)]);
    }
    // The events take the same new order as the rows, so that positions still match when the next
    // page is merged.
    events_ = std::move(sorted_events);
    set_rows(std::move(sorted_rows));
}

bool EventListView::nearest_first() const {
    return time_filter_ == QLatin1String("UPCOMING");
}

// ---- Create, edit and delete ----------------------------------------------------------------

EventEditor* EventListView::editor() {
    // Built on first use and then kept. Without a window, or when the QML type cannot be made, a
    // plain EventEditor takes its place, so callers need not test for null.
    if (!editor_) {
        QQuickWindow* win = window();
        QQuickItem* made = win ? uix::create_in_window(win, QStringLiteral("EventEditor"), nullptr,
                                                       QStringLiteral("Velmor.Screens"))
                               : nullptr;
        editor_ = qobject_cast<EventEditor*>(made);
        if (!editor_) {
            // The cast also gives null for an item of another type, which has to be freed here;
            // deleting null does nothing.
            delete made;
            editor_ = new EventEditor();
        }
        // This sets the owner, so the form is freed with the view.
        editor_->setParent(this);
        editor_->set_velmor_connection(velmor_connection_);
        editor_->set_track_manager(track_manager_);
        connect(editor_, &EventEditor::track_selection_requested, this,
                [this] { guarded([this] { open_track_dialog(); }, "EventListView"); });
    }
    return editor_;
}

void EventListView::build_editor_dialog() {
    editor();
    // Without a window no dialog is made, and a later call tries again; show_editor tests for
    // that.
    if (editor_dialog_ || !window()) return;
    QPointer<EventListView> self(this);
    uix::EditorOptions options;
    options.size = {500, 600};
    options.ok_label = QStringLiteral("SAVE");
    options.auto_show = false;
    editor_dialog_ = uix::editor_popup(QStringLiteral("Edit Event"), editor_, [self](uix::ResponsiveDialog*, bool ok) {
        if (!self) return;
        // OK does not close the dialog. save_editor dismisses it once the service has accepted the
        // event, so the entries survive a refused time or a failed request.
        if (ok) self->save_editor();
        else self->cancel_editor();
    }, options, window());
    // The dialog is opened again for the next event, so it must outlive being dismissed.
    if (editor_dialog_) editor_dialog_->set_auto_delete(false);
}

void EventListView::build_track_dialog() {
    if (track_dialog_ || !window()) return;
    auto* browser = qobject_cast<uix::TracksBrowser*>(
        uix::create_in_window(window(), QStringLiteral("TracksBrowser"), nullptr, QStringLiteral("Velmor.Uix")));
    // track_dialog_ is still null here, so the next call tries again.
    if (!browser) {
        log_warning("EventListView: the track browser could not be built");
        return;
    }
    track_browser_ = browser;
    QPointer<EventListView> self(this);
    uix::EditorOptions options;
    options.size = {500, 600};
    options.ok_label = QStringLiteral("SAVE");
    options.auto_show = false;
    track_dialog_ = uix::editor_popup(QStringLiteral("Select Track"), browser, [self](uix::ResponsiveDialog* dialog, bool ok) {
        if (!self) return;
        // Unlike the editor dialog, this one closes on either answer, since the choice only goes
        // into the form and nothing is sent until the event is saved.
        guarded([&] {
            // The first selected id is the venue; none removes the track.
            if (ok && self->track_browser_) self->editor()->apply_track_selection(self->track_browser_->selected_tracks_ids());
            dialog->dismiss();
        }, "EventListView");
    }, options, window());
    if (track_dialog_) track_dialog_->set_auto_delete(false);
}

void EventListView::open_track_dialog() {
    build_track_dialog();
    if (!track_dialog_ || !track_browser_) return;
    // The browser is reused, so manager and selection are set before each opening; otherwise it
    // would show the choice made for an earlier event. A form without a track passes an empty
    // list, which clears the selection.
    track_browser_->set_track_manager(track_manager_);
    const QVariant track = editor()->track();
    track_browser_->update_selected_tracks(track.isValid() && !track.isNull() ? QVariantList{track} : QVariantList{});
    track_dialog_->open();
}

void EventListView::show_editor(const QString& title) {
    build_editor_dialog();
    if (!editor_dialog_) return;
    // The result is not tested: if the track dialog cannot be built, the editor still opens, and
    // open_track_dialog tries again.
    build_track_dialog();
    editor_dialog_->set_title(title);
    editor_dialog_->open();
}

void EventListView::open_create_event_dialog() {
    guarded([this] {
        // An empty editing_uri_ makes save_editor create an event instead of updating one.
        editing_uri_.reset();
        // Has to come before set_title, because assigning no event restores the form's defaults
        // and would wipe the suggested name.
        editor()->set_event({});
        editor()->set_title(suggested_event_name_);
        editor()->build_pickers();
        show_editor(QStringLiteral("Create Event"));
    }, "EventListView");
}

void EventListView::open_edit_event_dialog(const EventRow& event) {
    guarded([&] {
        if (event.is_null()) return;
        // Kept apart from the form, which does not hand back the address; save_editor uses it as
        // the target of the update.
        editing_uri_ = event.uri().toStdString();
        editor()->set_event(event);
        editor()->build_pickers();
        show_editor(QStringLiteral("Edit Event"));
    }, "EventListView");
}

void EventListView::cancel_editor() {
    if (editor_dialog_) editor_dialog_->dismiss();
    QPointer<EventEditor> editor = editor_;
    // The form keeps its text for half a second after the dismissal instead of going blank at
    // once. The QPointer covers a form that is gone by then.
    Clock::instance().schedule_once(this, 0.5, [editor] {
        if (editor) editor->set_event({});
    });
}

void EventListView::save_editor() {
    guarded([this] {
        if (!velmor_connection_) return;
        EventEditor* form = editor();
        const QString start = form->start_datetime();
        const QString end = form->end_datetime();
        const QDateTime start_at = QDateTime::fromString(start, Qt::ISODate);
        const QDateTime end_at = QDateTime::fromString(end, Qt::ISODate);
        // The form returns empty text for a field it cannot read, and empty text parses to an
        // invalid date, so one test covers both unreadable and misordered input. Equal times are
        // refused as well: 03:45 PM to 03:45 PM fails, to 03:46 PM passes.
        if (!start_at.isValid() || !end_at.isValid() || end_at <= start_at) {
            uix::toast(QStringLiteral("The end time must be greater than the start time"));
            return;
        }
        // No venue is passed on as JSON null, not as empty text.
        const Json venue_id = form->venue_id().isEmpty() ? Json(nullptr) : Json(form->venue_id().toStdString());
        QPointer<EventListView> self(this);
        if (!editing_uri_) {
            EventCreateOptions options;
            options.venue_id = venue_id;
            options.private_ = form->is_private();
            make_event_create(
                velmor_connection_->token_holder(), form->title().toStdString(), start.toStdString(),
                end.toStdString(), options,
                {.redirect_callback =
                     [self](const VelmorRedirect& redirect) {
                         // A created event is answered with a redirect, and its location is the
                         // new event's address. The list is reloaded and the address is passed on,
                         // with true marking it as just created.
                         if (!self) return;
                         if (self->editor_dialog_) self->editor_dialog_->dismiss();
                         self->reload();
                         emit self->on_event_selected(QString::fromStdString(redirect.location), true);
                     },
                 .failure_callback =
                     [](const std::string& type, const Json& result, RequestData&) {
                         // The dialog stays open with its entries, so the user can save again.
                         // This callback does not use the view, so the message appears even if the
                         // view is gone.
                         uix::toast(QStringLiteral("Error creating Event - ") +
                                    QString::fromStdString(VelmorAPI::extract_api_error(result)));
                         log_warning("EventListView: Events failure {}", event_list_failure_text(type, result));
                     }});
        } else {
            // Every field of the form is set here, whether or not the user changed it.
            EventUpdateOptions options;
            options.title = form->title().toStdString();
            options.start_time = start.toStdString();
            options.end_time = end.toStdString();
            options.venue_id = venue_id;
            options.private_ = form->is_private();
            make_event_update(
                velmor_connection_->token_holder(), *editing_uri_, options,
                {.success_callback =
                     [self](const Json&, const std::string&) {
                         if (!self) return;
                         if (self->editor_dialog_) self->editor_dialog_->dismiss();
                         self->reload();
                     },
                 .failure_callback =
                     [](const std::string& type, const Json& result, RequestData&) {
                         uix::toast(QStringLiteral("Error updating Event - ") +
                                    QString::fromStdString(VelmorAPI::extract_api_error(result)));
                         log_warning("EventListView: Events failure {}", event_list_failure_text(type, result));
                     }});
        }
    }, "EventListView");
}

void EventListView::open_delete_event_dialog(const EventRow& event) {
    guarded([&] {
        if (event.is_null()) return;
        // Copied now, because the answer comes after this call has returned and the event
        // reference may no longer be valid.
        const QString uri = event.uri();
        // An earlier question is closed first, so that two deletions are not being asked about at
        // once.
        if (delete_dialog_) delete_dialog_->dismiss();
        QPointer<EventListView> self(this);
        uix::ConfirmOptions options;
        // The title is the service's text: the label shows it as plain text.
        delete_dialog_ = uix::confirm_popup(
            QStringLiteral("Are you sure you want to delete?"), uix::DialogText(event.title()),
            [self, uri](uix::ResponsiveDialog* dialog, bool ok) {
                if (!ok) {
                    if (dialog) dialog->dismiss();
                    return;
                }
                // OK leaves the dialog open; confirm_delete closes it when the service has deleted
                // the event, and after a failure the user can press OK again.
                if (self) self->confirm_delete(uri);
            },
            options, window());
    }, "EventListView");
}

void EventListView::confirm_delete(const QString& event_uri) {
    if (!velmor_connection_) return;
    QPointer<EventListView> self(this);
    make_event_delete(velmor_connection_->token_holder(), event_uri.toStdString(),
                      {.success_callback =
                           [self](const std::string&) {
                               if (!self) return;
                               // The row is not taken out by hand; it goes because the list is
                               // emptied and loaded anew.
                               self->reload();
                               if (self->delete_dialog_) self->delete_dialog_->dismiss();
                           },
                       .failure_callback =
                           [](const std::string& type, const Json& result, RequestData&) {
                               uix::toast(QStringLiteral("An error occurred while trying to delete the event!"));
                               log_warning("EventListView: Events failure {}", event_list_failure_text(type, result));
                           }});
}

}  // namespace velmor::screens
