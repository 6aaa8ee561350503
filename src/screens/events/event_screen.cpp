/*
 * Shows one event with its owner, track and competitors, and lets the user add, edit and withdraw
 * devices or upload a log. Entering the screen polls for the track manager and the connection; the
 * connection or a new address starts fetch_event(), whose reply lands in set_event(), and that
 * fans out to the list, track, owner, competitors and the user's devices. Replies arrive later, so
 * they check a guarded pointer to the screen, and the reads also compare a generation or address
 * to drop outdated answers. Dialogs are built on first use and then reused, except the withdraw
 * confirmation, which is made anew for each request.
 */
#include "screens/events/event_screen.h"

#include "core/log.h"
#include "core/threading.h"
#include "core/timeutil.h"
#include "screens/lists/eventdevice_editor.h"
#include "screens/lists/record_images.h"
#include "screens/lists/record_fields.h"
#include "screens/base/screen_behavior.h"
#include "screens/upload/log_uploader.h"
#include "service/api/api.h"
#include "service/api/requests_events.h"
#include "service/api/requests_members.h"
#include "uix/host/window_host.h"
#include "uix/popup/dialog_factory.h"
#include "uix/popup/dialogs.h"
#include "uix/toast/toast.h"
#include "uix/track/track_record.h"

#include <QQuickWindow>
#include <QRegularExpression>

namespace velmor::screens {

namespace {

std::string event_screen_failure_text(const std::string& type, const Json& result) {
    return type + " " + result.dump();
}

void event_screen_error_toast(const Json& result) {
    uix::toast(QStringLiteral("Error: ") + QString::fromStdString(VelmorAPI::extract_api_error(result)),
               EventScreen::ERROR_TOAST_DURATION);
}

// match() also accepts a hit inside a longer text, so rejecting an entry such as "12 A" depends on
// the pattern carrying its own anchors. The expression is static and therefore built once.
bool event_screen_valid_number(const QString& text) {
    static const QRegularExpression alphanumeric(EventScreen::ALPHANUMERIC_REGEX);
    return alphanumeric.match(text).hasMatch();
}

// An id made of blanks counts as missing, just like an empty one.
bool event_screen_id_missing(const QString& id) { return id.trimmed().isEmpty(); }

// Does not return null: if there is no window, or the created item is not an EventdeviceEditor, a
// plain editor is made instead. An item of the wrong type is deleted first, and deleting a null
// pointer is harmless.
EventdeviceEditor* event_screen_make_editor(QQuickWindow* window) {
    QQuickItem* made =
        window ? uix::create_in_window(window, QStringLiteral("EventdeviceEditor"), nullptr, QStringLiteral("Velmor.Screens"))
               : nullptr;
    auto* editor = qobject_cast<EventdeviceEditor*>(made);
    if (!editor) {
        delete made;
        editor = new EventdeviceEditor();
    }
    return editor;
}

}  // namespace

// The row owner is a child of the screen. Rows of the list report to it, and its signals are
// turned here into the screen's own signal or into one of the dialogs.
EventScreen::EventScreen(QQuickItem* parent) : ScreenBehavior(parent), row_owner_(new RowOwner(this)) {
    set_title(QStringLiteral("Event"));
    connect(row_owner_, &RowOwner::eventdevice_selected, this,
            [this](const EventDeviceRow& record) { emit on_eventdevice_selected(QVariant::fromValue(record)); });
    // open_upload_logfile_dialog has two overloads, so the one taking a row has to be picked
    // explicitly.
    connect(row_owner_, &RowOwner::upload_logfile_requested, this,
            qOverload<const EventDeviceRow&>(&EventScreen::open_upload_logfile_dialog));
    connect(row_owner_, &RowOwner::edit_eventdevice_requested, this, &EventScreen::open_edit_device_dialog);
    connect(row_owner_, &RowOwner::delete_eventdevice_requested, this, &EventScreen::open_delete_device_dialog);
}

EventScreen::~EventScreen() {
    // The dialogs belong to the window's overlay; they go with the screen.
    for (uix::ResponsiveDialog* dialog :
         {join_dialog_.data(), edit_dialog_.data(), withdraw_dialog_.data(), upload_dialog_.data()}) {
        // Dialogs that were not built are null. deleteLater() waits for the event loop, so a
        // dialog whose button handler is still running is not destroyed under it.
        if (dialog) dialog->deleteLater();
    }
}

// ---- Start-up and attributes ----------------------------------------------------------------

void EventScreen::handle_enter() { start_poll(); }

void EventScreen::start_poll() {
    // Entering again is cheap: poll_owner() reports true at once when both services are already
    // set.
    owner_ready([this] { return poll_owner(); });
}

bool EventScreen::poll_owner() {
    if (velmor_connection_ && track_manager_) return true;
    if (!services()) return false;
    auto* connection = services()->connection();
    auto* tracks = services()->track_manager();
    // Nothing is stored until both services exist, so the screen does not start with just one of
    // them.
    if (!connection || !tracks) return false;
    // The track manager goes first because setting the connection starts the event fetch, and the
    // reply needs the manager to find the venue.
    set_track_manager(tracks);
    set_velmor_connection(connection);
    return true;
}

void EventScreen::set_track_manager(TrackManager* tracks) {
    if (!set_property(this, track_manager_, tracks, &EventScreen::track_managerChanged)) return;
    // The event may have arrived before the manager, in which case its track is still unresolved.
    update_track();
}

void EventScreen::set_velmor_connection(VelmorConnection* connection) {
    if (connection == velmor_connection_) return;
    velmor_connection_ = connection;
    // The list gets the new connection before listeners hear of it and before the event is fetched
    // again.
    if (eventdevice_list_) eventdevice_list_->set_velmor_connection(connection);
    emit velmor_connectionChanged();
    fetch_event();
}

void EventScreen::set_event_uri(const QString& uri) {
    if (!set_property(this, event_uri_, uri, &EventScreen::event_uriChanged)) return;
    fetch_event();
}

void EventScreen::set_view_mode(const QString& mode) {
    if (!set_property(this, view_mode_, mode, &EventScreen::view_modeChanged)) return;
    if (eventdevice_list_) eventdevice_list_->set_view_mode(mode);
}

void EventScreen::set_eventdevice_list(EventdeviceListView* list) {
    if (list == eventdevice_list_) return;
    eventdevice_list_ = list;
    if (list) {
        // The list can be attached before or after the data arrives. Whatever is already known is
        // passed on here, and later changes reach it through the setters and set_event().
        list->set_parent_manager(row_owner_);
        list->set_view_mode(view_mode_);
        connect(list, &EventdeviceListView::on_user_selected, this, &ScreenBehavior::on_user_selected);
        if (!event_.is_null()) list->set_event(event_);
        if (velmor_connection_) list->set_velmor_connection(velmor_connection_);
    }
    emit eventdevice_listChanged();
}

// ---- The event and its owner ----------------------------------------------------------------

void EventScreen::fetch_event() {
    // Called when either the address or the connection changes; the first call that finds both
    // sends the request.
    if (!velmor_connection_ || event_uri_.isEmpty()) return;
    // The newest request wins. If two fetches get generations 5 and 6, the reply to 5 no longer
    // matches event_generation_ and is dropped, even when it arrives last.
    const int generation = ++event_generation_;
    // The reply can come after the screen is deleted; the guarded pointer is then null and the
    // callback returns.
    QPointer<EventScreen> self(this);
    make_event_get(velmor_connection_->token_holder(), event_uri_.toStdString(), {},
                   {.success_callback =
                        [self, generation](const VelmorEvent& event) {
                            if (!self || generation != self->event_generation_) return;
                            guarded([&] { self->set_event(event); }, "EventScreen");
                        },
                    .failure_callback =
                        [](const std::string& type, const Json& result, RequestData&) {
                            log_warning("EventScreen: Event failure {}", event_screen_failure_text(type, result));
                        }});
}

void EventScreen::set_event(const VelmorEvent& event) {
    // Stored before anything else, because update_track() and read_competitors() below read event_
    // and not the argument.
    event_ = EventRow(event);
    event_name_ = qtext(event.title);
    set_title(event_name_.isEmpty() ? QStringLiteral("Event") : event_name_);
    // The record's own address, without a second fetch.
    const QString uri = qtext(event.uri);
    // Assigned directly since set_event_uri() would fetch again. An event without an address keeps
    // the one that was asked for.
    if (!uri.isEmpty() && uri != event_uri_) {
        event_uri_ = uri;
        emit event_uriChanged();
    }
    event_date_ = QString::fromStdString(format_iso8601_to_local_date(event.start_time));
    emit eventChanged();
    if (eventdevice_list_) eventdevice_list_->set_event(event_);
    update_track();
    emit headerChanged();
    // Fetches the owner only when the address differs from the last one, so refreshing the same
    // event does not request the user again.
    set_event_user_uri(qtext(event.user_uri));
    read_competitors();
    // Both lists are emptied: the published one and the one that collects pages.
    user_devices_.clear();
    devices_read_.clear();
    // The new generation makes replies of an earlier page chain stop, so their devices cannot be
    // mixed into this read.
    if (velmor_connection_) read_user_devices(std::nullopt, ++devices_generation_);
}

void EventScreen::set_event_user_uri(const QString& uri) {
    if (!set_property(this, event_user_uri_, uri, &EventScreen::event_user_uriChanged)) return;
    fetch_owner();
}

void EventScreen::fetch_owner() {
    if (!velmor_connection_ || event_user_uri_.isEmpty()) return;
    QPointer<EventScreen> self(this);
    // The asked address serves as the check for late replies: if the event's owner changed from A
    // to B meanwhile, the picture of A is ignored.
    const QString asked = event_user_uri_;
    make_user_get(velmor_connection_->token_holder(), asked.toStdString(), {},
                  {.success_callback =
                       [self, asked](const VelmorUser& user) {
                           if (!self || asked != self->event_user_uri_) return;
                           const QString url = user_profile_image_url(qtext(user.profile_image_url));
                           set_property(self.data(), self->event_image_url_, url, &EventScreen::event_image_urlChanged);
                       },
                   .failure_callback =
                       [](const std::string& type, const Json& result, RequestData&) {
                           log_warning("EventScreen: User failure {}", event_screen_failure_text(type, result));
                       }});
}

// Called when either the event or the track manager changes, since both are needed for the lookup.
// If one is missing, the event has no venue id or no track is found, the track stays null and the
// venue name becomes empty, which also clears what a previous event left behind.
void EventScreen::update_track() {
    TrackPtr track;
    const VelmorEvent* event = event_.get();
    if (event && track_manager_ && !event->venue_id.is_null()) track = track_manager_->get_track_by_id(id_text(event->venue_id));
    track_ = track;
    venue_name_ = track ? QString::fromStdString(track->name) : QString();
    emit headerChanged();
}

QString EventScreen::blank_image_url() { return user_profile_image_url(QString()); }

// Without a track the result is an invalid QVariant, which QML sees as undefined.
QVariant EventScreen::track() const { return track_ ? QVariant::fromValue(uix::TrackRecord(track_)) : QVariant(); }

void EventScreen::track_released() {
    if (!track_) return;
    emit on_venue_selected(uix::TrackRecord(track_).uri());
}

void EventScreen::read_competitors() {
    const VelmorEvent* event = event_.get();
    if (!velmor_connection_ || !event) return;
    EventDevicesListOptions options;
    // The event's own device address is preferred; the event id is the fallback when there is
    // none.
    options.endpoint = event->devices_uri;
    if (!options.endpoint) options.event_id = event->event_id;
    // Reads the generation without raising it, so a newer fetch_event() also makes this reply
    // outdated.
    const int generation = event_generation_;
    QPointer<EventScreen> self(this);
    make_eventdevices_get(velmor_connection_->token_holder(), options,
                          {.success_callback =
                               [self, generation](const VelmorPagedResponse<VelmorEventDevice>& page) {
                                   if (!self || generation != self->event_generation_) return;
                                   self->competitors_ = page.payload;
                               },
                           .failure_callback =
                               [](const std::string& type, const Json& result, RequestData&) {
                                   uix::toast(QStringLiteral("There was an error loading participants for this event"));
                                   log_warning("EventScreen: eventdevices failure {}",
                                               event_screen_failure_text(type, result));
                               }});
}

// Reads the devices page by page: no address means the first page, and each reply with a next
// address calls this again. Pages of 50, 50 and 12 devices end as one list of 112. Callers must
// have checked velmor_connection_, which is used here without a test.
void EventScreen::read_user_devices(const std::optional<std::string>& address, int generation) {
    ListOptions options;
    options.endpoint = address;
    options.per_page = USER_DEVICES_PAGE_SIZE;
    QPointer<EventScreen> self(this);
    make_devices_get(velmor_connection_->token_holder(), options,
                     {.success_callback =
                          [self, generation](const VelmorPagedResponse<VelmorDevice>& page) {
                              if (!self || generation != self->devices_generation_) return;
                              // Pages gather in devices_read_ and are copied to user_devices_
                              // after the last one, so the editors are not given a partial list.
                              // If a page fails, the chain ends and user_devices_ stays as it was.
                              self->devices_read_.insert(self->devices_read_.end(), page.payload.begin(),
                                                         page.payload.end());
                              if (page.next_uri && self->velmor_connection_) {
                                  // The generation is passed on unchanged, so all pages of one
                                  // read are valid or outdated together.
                                  self->read_user_devices(page.next_uri, generation);
                                  return;
                              }
                              self->user_devices_ = self->devices_read_;
                              self->hand_devices_to_editors();
                          },
                      .failure_callback =
                          [](const std::string& type, const Json& result, RequestData&) {
                              uix::toast(QStringLiteral("There was an error loading your devices"));
                              log_warning("EventScreen: userdevices failure {}", event_screen_failure_text(type, result));
                          }});
}

// Called when the devices arrive and when the dialogs are built, because either can happen first.
// Editors not yet made are skipped and get the list from build_dialogs().
void EventScreen::hand_devices_to_editors() {
    if (join_editor_) join_editor_->set_user_devices_list(user_devices_);
    if (edit_editor_) edit_editor_->set_user_devices_list(user_devices_);
}

std::optional<VelmorDevice> EventScreen::user_device(const QString& device_id) const {
    for (const auto& device : user_devices_) {
        // An empty id matches nothing, so a row without a device is not paired with a record whose
        // id is empty too.
        if (!device_id.isEmpty() && qid(device.device_id) == device_id) return device;
    }
    return std::nullopt;
}

void EventScreen::reload_competitors() {
    if (eventdevice_list_) eventdevice_list_->reload();
}

// ---- Join, edit and withdraw ----------------------------------------------------------------

void EventScreen::build_dialogs() {
    QQuickWindow* win = window();
    // Without a window the dialogs stay null, and the methods that open them test for that
    // afterwards.
    if (!win) return;
    QPointer<EventScreen> self(this);
    // Each dialog has its own check, so a later call makes just the one that is missing.
    if (!join_dialog_) {
        join_editor_ = event_screen_make_editor(win);
        join_dialog_ = uix::create_dialog(
            {.title = QStringLiteral("Add device to event"),
             .size = {450, 350},
             .content = join_editor_,
             .buttons = {{QStringLiteral("CANCEL"),
                          [self](QQuickItem*) {
                              // The button handlers live in a dialog that belongs to the window's
                              // overlay, so they test the screen before using it.
                              if (self && self->join_dialog_) self->join_dialog_->dismiss();
                          }},
                         {QStringLiteral("ADD DEVICE"),
                          [self](QQuickItem*) {
                              if (self) guarded([&] { self->add_device(); }, "EventScreen");
                          }}}},
            win);
    }
    if (!edit_dialog_) {
        edit_editor_ = event_screen_make_editor(win);
        // Editing changes the competitor number; the device itself is fixed.
        edit_editor_->set_allow_device_selection(false);
        edit_dialog_ = uix::create_dialog(
            {.title = QStringLiteral("Edit device"),
             .size = {450, 250},
             .content = edit_editor_,
             .buttons = {{QStringLiteral("CANCEL"),
                          [self](QQuickItem*) {
                              if (self && self->edit_dialog_) self->edit_dialog_->dismiss();
                          }},
                         {QStringLiteral("SAVE"),
                          [self](QQuickItem*) {
                              if (self) guarded([&] { self->save_device(); }, "EventScreen");
                          }}}},
            win);
    }
    // Runs on each call, so newly made editors receive devices that were read before they existed.
    hand_devices_to_editors();
}

void EventScreen::open_add_device_dialog() {
    guarded([this] {
        build_dialogs();
        if (!join_dialog_ || !join_editor_) return;
        // The editor is reused, so the entry left from the last opening is cleared first.
        join_editor_->reset_form(QString(), QString(), std::nullopt);
        join_dialog_->open();
    }, "EventScreen");
}

void EventScreen::add_device() {
    if (!join_editor_) return;
    // The checks run in order, device before number, and the first that fails shows its toast and
    // leaves the dialog open.
    const auto& device = join_editor_->selected_user_device();
    if (!device) {
        uix::toast(QStringLiteral("You need to choose a device"));
        return;
    }
    if (!event_screen_valid_number(join_editor_->comp_number_text())) {
        uix::toast(QStringLiteral("Only alphanumerics without spaces are accepted for the competitor number"));
        return;
    }
    if (!velmor_connection_ || event_.is_null()) return;
    // The ids are copied because the reply comes later, when the editor's selection or the current
    // event may have changed. The signal then names the pair that was really sent.
    const Json event_id = event_.get()->event_id;
    const Json device_id = device->device_id;
    EventDeviceCreateOptions options;
    options.comp_number = join_editor_->eventdevice_comp_number().toStdString();
    QPointer<EventScreen> self(this);
    make_eventdevice_create(velmor_connection_->token_holder(), event_id, device_id, options,
                            {.redirect_callback =
                                 [self, event_id, device_id](const VelmorRedirect&) {
                                     if (!self) return;
                                     self->reload_competitors();
                                     if (self->join_dialog_) self->join_dialog_->dismiss();
                                     emit self->on_eventdevice_added(qid(event_id), qid(device_id));
                                 },
                             .failure_callback =
                                 [](const std::string& type, const Json& result, RequestData&) {
                                     log_warning("EventScreen: eventdevices failure {}",
                                                 event_screen_failure_text(type, result));
                                     // The dialog is not dismissed on failure, so the user's entry
                                     // remains and can be sent again.
                                     event_screen_error_toast(result);
                                 }});
}

// The name comes from the user's own device first, then from the event's record, and at last the
// id stands in. For device 42 named "Car A" in the user's list the title is Edit device "Car A"
// for this event; with no name in either place it shows 42.
QString EventScreen::edit_title(const EventDeviceRow& eventdevice, const std::vector<VelmorDevice>& user_devices) {
    const QString device_id = eventdevice.device_id();
    QString name;
    for (const auto& device : user_devices) {
        if (!device_id.isEmpty() && qid(device.device_id) == device_id) name = qtext(device.name);
    }
    if (name.isEmpty()) name = eventdevice.name();
    if (name.isEmpty()) name = device_id;
    return QStringLiteral("Edit device \"%1\" for this event").arg(name);
}

void EventScreen::open_edit_device_dialog(const EventDeviceRow& eventdevice) {
    guarded([&] {
        build_dialogs();
        if (!edit_dialog_ || !edit_editor_) return;
        // Stores the record's address in the editor, where save_device() reads it back. The device
        // is empty when it is not among those read for the user so far.
        edit_editor_->reset_form(eventdevice.uri(), eventdevice.comp_number(), user_device(eventdevice.device_id()));
        edit_dialog_->set_title(edit_title(eventdevice, user_devices_));
        edit_dialog_->open();
    }, "EventScreen");
}

void EventScreen::save_device() {
    if (!edit_editor_) return;
    // The same number rule as in add_device(); no device check is needed since the selection is
    // locked.
    if (!event_screen_valid_number(edit_editor_->comp_number_text())) {
        uix::toast(QStringLiteral("Only alphanumerics without spaces are accepted for the competitor number"));
        return;
    }
    if (!velmor_connection_) return;
    EventDeviceUpdateOptions options;
    options.comp_number = edit_editor_->eventdevice_comp_number().toStdString();
    QPointer<EventScreen> self(this);
    // The target is the address last put in by reset_form(), not a row kept by the screen.
    make_eventdevice_update(velmor_connection_->token_holder(), edit_editor_->eventdevice_uri().toStdString(),
                            options,
                            {.success_callback =
                                 [self](const Json&, const std::string&) {
                                     if (!self) return;
                                     // The list is read again from the service, so the row shows
                                     // the stored number and not a local copy.
                                     self->reload_competitors();
                                     if (self->edit_dialog_) self->edit_dialog_->dismiss();
                                 },
                             .failure_callback =
                                 [](const std::string& type, const Json& result, RequestData&) {
                                     log_warning("EventScreen: eventdevices failure {}",
                                                 event_screen_failure_text(type, result));
                                     event_screen_error_toast(result);
                                 }});
}

void EventScreen::open_delete_device_dialog(const EventDeviceRow& eventdevice) {
    guarded([&] {
        // Copied out of the row, because the answer comes later and the reference may no longer be
        // valid by then.
        const QString uri = eventdevice.uri();
        // A confirmation still open for another row is closed, so at most one question is waiting.
        if (withdraw_dialog_) withdraw_dialog_->dismiss();
        QPointer<EventScreen> self(this);
        // The name is the service's text: the label shows it as plain text.
        withdraw_dialog_ = uix::confirm_popup(
            QStringLiteral("Are you sure you want to delete??"), uix::DialogText(eventdevice.name()),
            [self, uri](uix::ResponsiveDialog* dialog, bool ok) {
                // The dialog is closed for either answer, but the deletion needs both an OK and a
                // screen that still exists.
                if (ok && self) guarded([&] { self->withdraw_device(uri); }, "EventScreen");
                if (dialog) dialog->dismiss();
            },
            {}, window());
    }, "EventScreen");
}

void EventScreen::withdraw_device(const QString& eventdevice_uri) {
    // Does nothing without an address, as a record that has none cannot be named to the service.
    if (!velmor_connection_ || eventdevice_uri.isEmpty()) return;
    QPointer<EventScreen> self(this);
    make_eventdevice_delete(velmor_connection_->token_holder(), eventdevice_uri.toStdString(),
                            {.success_callback =
                                 [self](const std::string&) {
                                     // The row disappears through the reload; the list is not
                                     // edited here.
                                     if (self) self->reload_competitors();
                                 },
                             .failure_callback =
                                 [](const std::string& type, const Json& result, RequestData&) {
                                     log_warning("EventScreen: eventdevices failure {}",
                                                 event_screen_failure_text(type, result));
                                     event_screen_error_toast(result);
                                 }});
}

// ---- Upload race data -----------------------------------------------------------------------

bool EventScreen::open_upload_logfile_dialog(const EventDeviceRow& eventdevice) {
    // Takes the ids from the row; the checks are made in the other overload.
    return open_upload_logfile_dialog(eventdevice.event_id(), eventdevice.device_id());
}

bool EventScreen::open_upload_logfile_dialog(const QString& event_id, const QString& device_id) {
    // A log is uploaded to one event device: both ids are needed.
    QStringList missing;
    // Both ids are tested before returning, so the log names all that are missing. A blank event
    // id with device "7" logs event_id and gives false.
    if (event_screen_id_missing(event_id)) missing << QStringLiteral("event_id");
    if (event_screen_id_missing(device_id)) missing << QStringLiteral("device_id");
    if (!missing.isEmpty()) {
        log_error("EventScreen: Missing parameters {}", missing.join(QStringLiteral(", ")));
        return false;
    }
    // Turns true as the last step below, so an early return for want of a window or a wizard
    // reports false.
    bool opened = false;
    guarded([&] {
        build_upload_dialog();
        if (!upload_dialog_ || !uploader_) return;
        // The wizard is reused between uploads, so it is reset before the new services and target
        // are set; the other order could wipe them.
        uploader_->reset_to_initial_state();
        uploader_->set_track_manager(track_manager_);
        uploader_->set_velmor_connection(velmor_connection_);
        uploader_->set_settings(settings());
        uploader_->set_upload_target({.event_id = event_id, .device_id = device_id});
        QPointer<EventScreen> self(this);
        // An earlier upload may have left the DISMISS button or hidden the row, see
        // apply_upload_status(), so CANCEL and its visibility are restored on each opening.
        upload_dialog_->clear_buttons();
        upload_dialog_->set_buttons({{QStringLiteral("CANCEL"), [self](QQuickItem*) {
                                          if (self && self->upload_dialog_) self->upload_dialog_->dismiss();
                                      }}});
        upload_dialog_->set_buttons_visibility(true);
        upload_dialog_->open();
        opened = true;
    }, "EventScreen");
    return opened;
}

void EventScreen::build_upload_dialog() {
    // Built once, which also keeps the status signal connected a single time.
    if (upload_dialog_) return;
    QQuickWindow* win = window();
    if (!win) return;
    QQuickItem* made = uix::create_in_window(win, QStringLiteral("LogUploader"), nullptr, QStringLiteral("Velmor.Screens"));
    uploader_ = qobject_cast<LogUploader*>(made);
    // Unlike the device editors there is no plain substitute. The wrong item is deleted and
    // upload_dialog_ stays null, so the next opening tries again.
    if (!uploader_) {
        delete made;
        log_warning("EventScreen: the upload wizard could not be built");
        return;
    }
    // The screen is the context object, so Qt drops the connection when the screen is destroyed.
    connect(uploader_, &LogUploader::upload_statusChanged, this,
            [this] { guarded([this] { apply_upload_status(uploader_->upload_status()); }, "EventScreen"); });
    upload_dialog_ = uix::create_dialog({.title = QStringLiteral("Upload race data"), .size = {560, 680}, .content = uploader_}, win);
}

// Follows the wizard's status: "preparing" hides the buttons and already swaps CANCEL for DISMISS,
// and "canceled", "failure" or "success" shows the row again. The user therefore sees CANCEL
// before the upload and DISMISS after it. Other statuses change nothing.
void EventScreen::apply_upload_status(const QString& status) {
    if (!upload_dialog_) return;
    QPointer<EventScreen> self(this);
    const auto close = [self](QQuickItem*) {
        if (self && self->upload_dialog_) self->upload_dialog_->dismiss();
    };
    if (status == QLatin1String("preparing")) {
        upload_dialog_->set_buttons_visibility(false);
        upload_dialog_->clear_buttons();
        upload_dialog_->set_buttons({{QStringLiteral("DISMISS"), close}});
    } else if (status == QLatin1String("canceled") || status == QLatin1String("failure") ||
               status == QLatin1String("success")) {
        upload_dialog_->set_buttons_visibility(true);
    }
}

}  // namespace velmor::screens
