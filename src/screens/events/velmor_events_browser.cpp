/*
 * Carries a choice made in either event list through to an upload dialog for one event device.
 * Each list's selection signal ends in event_chosen, which builds one event screen and its dialog
 * on demand and reuses them for later choices. The connection, track manager and settings are held
 * in QPointers; they reach the event screen when it is built and again through the setters
 * whenever they change. The join step waits for the dialog's on_open signal, with join_pending_
 * carrying the request from the choice to that moment.
 */
#include "screens/events/velmor_events_browser.h"

#include "core/log.h"
#include "core/threading.h"
#include "screens/events/event_screen.h"
#include "screens/events/events_screen.h"
#include "screens/base/view_mode.h"
#include "uix/host/window_host.h"
#include "uix/popup/dialog_factory.h"
#include "uix/popup/responsive_dialog.h"

#include <QQuickWindow>

namespace velmor::screens {

VelmorEventsBrowser::VelmorEventsBrowser(QQuickItem* parent) : QQuickItem(parent) {
    // If this comes back empty, update_user_data asks for it again.
    other_events_uri_ = public_events_uri();
}

VelmorEventsBrowser::~VelmorEventsBrowser() {
    // The QPointer reads null once the dialog is gone, so nothing is deleted twice. deleteLater
    // leaves the deletion to the event loop.
    if (event_dialog_) event_dialog_->deleteLater();
}

void VelmorEventsBrowser::set_velmor_connection(VelmorConnection* connection) {
    if (!set_property(this, velmor_connection_, connection, &VelmorEventsBrowser::velmor_connectionChanged)) return;
    // Before the first choice there is no event screen; build_event_dialog then hands it the value
    // stored here.
    if (event_screen_) event_screen_->set_velmor_connection(connection);
}

void VelmorEventsBrowser::set_track_manager(TrackManager* tracks) {
    if (!set_property(this, track_manager_, tracks, &VelmorEventsBrowser::track_managerChanged)) return;
    if (event_screen_) event_screen_->set_track_manager(tracks);
}

void VelmorEventsBrowser::set_settings(SystemSettings* settings) {
    if (!set_property(this, settings_, settings, &VelmorEventsBrowser::settingsChanged)) return;
    if (event_screen_) event_screen_->set_settings(settings);
}

void VelmorEventsBrowser::update_user_data() {
    if (other_events_uri_.isEmpty()) {
        other_events_uri_ = public_events_uri();
        // The list keeps its own copy of the address from set_other_events_list, so it has to be
        // told as well.
        if (other_events_) other_events_->set_events_uri(other_events_uri_);
        emit other_events_uriChanged();
    }
    // Without a connection events_uri keeps its last value; an account without a collection sets
    // it to an empty string.
    if (!velmor_connection_) return;
    set_events_uri(QString::fromStdString(velmor_connection_->account().events_uri.value_or("")));
}

void VelmorEventsBrowser::setup_list(EventListView* list) {
    // The owner's callback reads the browser's members each time it runs, so a list set up before
    // the connection arrives can still get it later.
    list->set_owner(list_owner_);
    list->set_view_mode(QString::fromLatin1(ViewMode::UPLOAD));
    connect(list, &EventListView::on_event_selected, this, [this](const QString& uri, bool from_creation) {
        guarded([&] { event_chosen(uri, from_creation); }, "VelmorEventsBrowser");
    });
}

void VelmorEventsBrowser::set_my_events_list(EventListView* list) {
    // Setting the same list again must stop here: a second pass through setup_list would connect
    // the signal twice and run event_chosen twice for one selection.
    if (list == my_events_) return;
    my_events_ = list;
    if (list) {
        list->set_is_user_events(true);
        setup_list(list);
    }
    emit listsChanged();
}

void VelmorEventsBrowser::set_other_events_list(EventListView* list) {
    if (list == other_events_) return;
    other_events_ = list;
    if (list) {
        list->set_is_user_events(false);
        list->set_is_public_events(true);
        list->set_events_uri(other_events_uri_);
        setup_list(list);
    }
    emit listsChanged();
}

void VelmorEventsBrowser::search(const QString& page, const QString& text) {
    // An unknown page name gives null, and so does a list that is not set; the search then does
    // nothing.
    EventListView* list = page == QLatin1String("my_events")      ? my_events_.data()
                          : page == QLatin1String("other_events") ? other_events_.data()
                                                                  : nullptr;
    if (!list) return;
    list->set_title_filter(text);
    list->reload();
}

void VelmorEventsBrowser::build_event_dialog() {
    if (event_dialog_) return;
    // An item has no window until it is placed in one. Returning here leaves event_dialog_ null,
    // so the next choice tries again.
    QQuickWindow* win = window();
    if (!win) return;
    QQuickItem* made = uix::create_in_window(win, QStringLiteral("EventScreen"), nullptr, QStringLiteral("Velmor.Screens"));
    auto* screen = qobject_cast<EventScreen*>(made);
    if (!screen) {
        delete made;
        log_warning("VelmorEventsBrowser: the event screen could not be built");
        return;
    }
    event_screen_ = screen;
    screen->set_view_mode(QString::fromLatin1(ViewMode::UPLOAD));
    screen->set_settings(settings_);
    screen->set_track_manager(track_manager_);
    screen->set_velmor_connection(velmor_connection_);
    connect(screen, &ScreenBehavior::on_eventdevice_selected, this, [this](const QVariant& record) {
        guarded([&] { upload_for(record.value<EventDeviceRow>()); }, "VelmorEventsBrowser");
    });
    // A newly added device arrives as two ids, while one picked among the competitors arrives as a
    // whole record; hence the two upload methods.
    connect(screen, &EventScreen::on_eventdevice_added, this, [this](const QString& event_id, const QString& device_id) {
        guarded([&] { upload_for_ids(event_id, device_id); }, "VelmorEventsBrowser");
    });
    // The destructor only schedules the dialog's deletion, so the CLOSE button can outlive the
    // browser and has to check for it.
    QPointer<VelmorEventsBrowser> self(this);
    event_dialog_ = uix::create_dialog({.title = QStringLiteral("Join this event or upload to your existing device"),
                                        .size = {600, 800},
                                        .content = screen,
                                        .buttons = {{QStringLiteral("CLOSE"),
                                                     [self](QQuickItem*) {
                                                         if (self && self->event_dialog_) self->event_dialog_->dismiss();
                                                     }}}},
                                       win);
    if (!event_dialog_) return;
    connect(event_dialog_, &uix::ResponsiveDialogBase::on_open, this,
            [this] { guarded([this] { event_dialog_opened(); }, "VelmorEventsBrowser"); });
}

void VelmorEventsBrowser::event_chosen(const QString& event_uri, bool from_creation) {
    build_event_dialog();
    if (!event_dialog_ || !event_screen_) return;
    // The address and the flag are set before open(), because the on_open handler reads them.
    // Assigning the flag also clears a join left pending by an earlier choice.
    event_screen_->set_event_uri(event_uri);
    join_pending_ = from_creation;
    event_dialog_->open();
}

void VelmorEventsBrowser::event_dialog_opened() {
    if (!join_pending_ || !event_screen_) return;
    // Cleared first so that one creation opens the join dialog once, and a later plain opening
    // does not.
    join_pending_ = false;
    event_screen_->open_add_device_dialog();
}

void VelmorEventsBrowser::upload_for(const EventDeviceRow& eventdevice) {
    if (!event_screen_) return;
    // The event screen is used again right after the dismissal, so dismissing the dialog must not
    // destroy its content.
    if (event_dialog_) event_dialog_->dismiss();
    event_screen_->open_upload_logfile_dialog(eventdevice);
}

void VelmorEventsBrowser::upload_for_ids(const QString& event_id, const QString& device_id) {
    if (!event_screen_) return;
    if (event_dialog_) event_dialog_->dismiss();
    event_screen_->open_upload_logfile_dialog(event_id, device_id);
}

}  // namespace velmor::screens
