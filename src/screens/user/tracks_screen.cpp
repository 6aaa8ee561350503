/*
 * Turns a track picked in the browser, or an address assigned from outside, into a venue request
 * whose answer fills the event list. Both ways end in set_venue_uri, which looks the track up in
 * the catalogue, clears the list, brings the panel forward and calls read_venue. The connection,
 * the catalogue and the two parts can arrive in different orders, so each setter passes on what is
 * already known. A read counter shared with the request callbacks keeps an overtaken answer from
 * reaching the list.
 */
#include "screens/user/tracks_screen.h"

#include "core/log.h"
#include "core/utils.h"
#include "screens/lists/record_fields.h"
#include "service/api/requests_members.h"
#include "uix/tabs/fixed_md_tabs.h"
#include "uix/toast/toast.h"

#include <utility>

namespace velmor::screens {

TracksScreen::TracksScreen(QQuickItem* parent) : ScreenBehavior(parent) {
    // The catalogue and the connection follow the login.
    follow_services([this] {
        // The catalogue goes first because setting the connection may start a waiting venue read,
        // and that read asks track_manager_ for the address to use.
        set_track_manager(services() ? services()->track_manager() : nullptr);
        set_velmor_connection(services() ? services()->connection() : nullptr);
    });
}

QList<qreal> TracksScreen::event_list_padding() {
    if constexpr (is_mobile_platform()) return {10, 0, 10, 10};
    return {15, 0, 15, 10};
}

void TracksScreen::set_velmor_connection(VelmorConnection* connection) {
    if (connection == velmor_connection_) return;
    velmor_connection_ = connection;
    emit velmor_connectionChanged();
    if (event_list_) event_list_->set_velmor_connection(connection);
    // A venue asked for before there was a connection is read now, once.
    if (connection && venue_read_waiting_) {
        // Cleared before the call because read_venue sets the flag again when it finds no
        // connection. If the address was emptied while the read waited, read_venue returns without
        // a request.
        venue_read_waiting_ = false;
        read_venue();
    }
}

void TracksScreen::set_track_manager(TrackManager* manager) {
    if (manager == track_manager_) return;
    track_manager_ = manager;
    emit track_managerChanged();
    if (browser_) browser_->set_track_manager(manager);
    if (event_list_) event_list_->set_track_manager(manager);
}

void TracksScreen::set_browser(uix::TracksBrowser* browser) {
    if (browser == browser_) return;
    // Drops every connection from the old browser to this screen, so a replaced part can no longer
    // change the venue or the panel.
    if (browser_) disconnect(browser_, nullptr, this, nullptr);
    browser_ = browser;
    if (browser) {
        // browser_selection uses only the first id it gets, so the browser is limited to one
        // selected track.
        browser->set_multi_select(false);
        if (track_manager_) browser->set_track_manager(track_manager_);
        connect(browser, &uix::TracksBrowser::on_searching, this, &TracksScreen::browser_searching);
        connect(browser, &uix::TracksBrowser::on_selected_tracks_updated, this, &TracksScreen::browser_selection);
    }
    emit partsChanged();
}

void TracksScreen::set_event_list(EventListView* list) {
    if (list == event_list_) return;
    if (event_list_) disconnect(event_list_, nullptr, this, nullptr);
    event_list_ = list;
    if (list) {
        list->set_show_tracks(false);
        list->set_is_user_events(false);
        list->set_is_public_events(true);
        list->set_owner(list_owner_);
        // Either pointer may still be null here; set_velmor_connection and set_track_manager hand
        // the list the real one later.
        list->set_velmor_connection(velmor_connection_);
        list->set_track_manager(track_manager_);
        connect(list, &EventListView::on_event_selected, this, [this](const QString& uri, bool) { emit on_event_selected(uri); });
        connect(list, &EventListView::on_user_selected, this, &ScreenBehavior::on_user_selected);
    }
    emit partsChanged();
}

void TracksScreen::set_search_shown(bool shown) {
    if (shown == search_shown_) return;
    search_shown_ = shown;
    emit search_shownChanged();
    // Back at the browser the tab is named as before a track was shown.
    auto* tab = qobject_cast<uix::FixedMDTabsBase*>(parentItem());
    // The exchange takes the saved title and leaves tab_title_ empty in one step, so the next
    // show_track saves the tab's title afresh. With nothing saved, the title is left alone.
    if (shown && tab && tab_title_) tab->set_title(*std::exchange(tab_title_, std::nullopt));
}

void TracksScreen::show_search() { set_search_shown(true); }

void TracksScreen::hide_search() { set_search_shown(false); }

void TracksScreen::browser_searching() {
    // browser_selection ignores an empty list, so clearing the selection cannot open a venue even
    // if the browser reports it.
    if (browser_) browser_->set_selected_tracks_ids({});
    show_search();
}

void TracksScreen::browser_selection(const QStringList& ids) {
    if (ids.isEmpty() || !track_manager_) return;
    const TrackPtr track = track_manager_->get_track_by_id(ids.first().toStdString());
    if (!track || !track->URI) return;
    set_venue_uri(QString::fromStdString(*track->URI));
    hide_search();
}

void TracksScreen::show_track(TrackPtr track) {
    venue_track_ = track ? uix::TrackRecord(track) : uix::TrackRecord();
    emit venue_trackChanged();
    if (!track) return;
    if (auto* tab = qobject_cast<uix::FixedMDTabsBase*>(parentItem())) {
        // Saved only once per visit to the panel: going from track A straight to track B keeps the
        // tab's own title, not A's name, as the one to restore.
        if (!tab_title_) tab_title_ = tab->title();
        tab->set_title(QString::fromStdString(track->name));
    }
}

void TracksScreen::set_venue_uri(const QString& uri) {
    venue_uri_ = uri;
    emit venue_uriChanged();
    if (uri.isEmpty()) {
        show_search();
        return;
    }
    // 1. The track by the address's last segment.
    QString venue_id = uri;
    while (venue_id.endsWith(QLatin1Char('/'))) venue_id.chop(1);
    // The trailing slashes had to go first, or the last section would be empty: "/venues/42/"
    // becomes "/venues/42" and then "42". Text without a slash is taken whole.
    venue_id = venue_id.section(QLatin1Char('/'), -1);
    const TrackPtr track = track_manager_ ? track_manager_->get_track_by_id(venue_id.toStdString()) : nullptr;
    show_track(track);
    // A miss does not end the work: the venue is still read, and its answer gives a second chance
    // to find the track by the venue's own id.
    if (!track) {
        uix::toast(QStringLiteral("Error loading track info"));
        log_warning("TracksScreen: track not found, venue_id: {}", log_payload(venue_id));
    }
    // 2. The event list empties and waits.
    if (event_list_) {
        event_list_->set_events_uri(QString());
        event_list_->reload();
    }
    // 3.
    hide_search();
    // 4.
    read_venue();
}

void TracksScreen::read_venue() {
    if (venue_uri_.isEmpty()) return;
    if (!velmor_connection_) {
        // Only the wish to read is kept, not the address, so the later read uses whatever
        // venue_uri_ holds by then.
        venue_read_waiting_ = true;
        return;
    }
    // Each request remembers its own number. If read 1 answers after read 2 has started, its
    // callback compares 1 with 2 and leaves the list untouched.
    const int generation = ++read_generation_;
    QPointer<TracksScreen> self(this);
    // A shipped track's address is the other form's on the REST form: read where this form has it.
    const std::string address = track_manager_ ? track_manager_->venue_address(venue_uri_.toStdString())
                                               : venue_uri_.toStdString();
    make_venue_get(velmor_connection_->token_holder(), address, {.expand = true},
                   {.success_callback =
                        [self, generation](const VelmorVenue& venue) {
                            if (!self || generation != self->read_generation_) return;
                            // Runs only when the address gave no track; a track already on show is
                            // not replaced by the answer.
                            if (self->venue_track_.is_null() && self->track_manager_) {
                                const QString id = qid(venue.venue_id);
                                log_info("TracksScreen: loading track from make_venue_get, venue_id: {}", log_payload(id));
                                self->show_track(self->track_manager_->get_track_by_id(id.toStdString()));
                            }
                            if (self->event_list_) {
                                // The address must be in place before reload, which otherwise
                                // would work from the empty one set when the venue was chosen.
                                self->event_list_->set_events_uri(qtext(venue.events_uri));
                                self->event_list_->reload();
                            }
                        },
                    .failure_callback = [self, generation](const std::string& type, const Json& result, RequestData&) {
                        log_warning("TracksScreen: Venue failure {} {}", type, log_json_payload(result));
                        // The list says it could not load instead of spinning on.
                        if (!self || generation != self->read_generation_ || !self->event_list_) return;
                        self->event_list_->set_loading(false);
                        self->event_list_->set_loading_error(true);
                    }});
}

}  // namespace velmor::screens
