#pragma once
// The service's events as lists. LiveEventListView: the event devices streaming now, each
// under a header row of its event. EventListView: the events behind one events address, paged,
// with optional start-time and title filters; on lists of the user's own events a create button,
// and edit and delete on the rows the user owns.

#include "core/property.h"
#include "screens/lists/list_view_base.h"
#include "screens/lists/row_owner.h"
#include "screens/base/owner_poll.h"
#include "screens/lists/list_owner.h"
#include "screens/base/velmor_connection.h"
#include "service/api/types/records.h"
#include "service/tracks/track_manager.h"
#include "uix/track/tracks_browser.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <vector>

namespace velmor::uix {
class ResponsiveDialog;
}

namespace velmor::screens {

class EventEditor;

class LiveEventListView : public velmor::screens::ListViewBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmor::screens::VelmorConnection* velmor_connection MEMBER velmor_connection_ NOTIFY velmor_connectionChanged)
    Q_PROPERTY(velmor::TrackManager* track_manager MEMBER track_manager_ NOTIFY track_managerChanged)

public:
    static constexpr qreal EVENT_VIEW_HEIGHT = 85;
    static constexpr qreal EVENTDEVICE_VIEW_HEIGHT = 55;

    explicit LiveEventListView(QQuickItem* parent = nullptr);

    void set_velmor_connection(VelmorConnection* connection) {
        set_property(this, velmor_connection_, connection, &LiveEventListView::velmor_connectionChanged);
    }
    void set_track_manager(TrackManager* manager) {
        set_property(this, track_manager_, manager, &LiveEventListView::track_managerChanged);
    }

    Q_INVOKABLE void refresh_livestreams(bool silent_refresh = false, bool has_streaming_devices = true);
    const std::vector<VelmorEventDevice>& live_eventdevices_list() const { return records_; }
    // null, true while pages are gathered, false once a refresh ended.
    QVariant gathering() const { return gathering_; }

    // The rows of records: per event a header, then its devices, in order of first appearance.
    static QVariantList build_rows(const std::vector<VelmorEventDevice>& records, RowOwner* manager);
    // What the rows ask of the list.
    RowOwner* row_owner() const { return row_owner_; }

signals:
    void velmor_connectionChanged();
    void track_managerChanged();
    void on_event_selected(const QString& event_uri);
    void on_eventdevice_selected(const velmor::screens::EventDeviceRow& eventdevice);
    void on_user_selected(const QString& user_uri);

protected:
    void _reload() override { refresh_livestreams(); }
    bool records_empty() const override { return records_.empty(); }

private:
    void fetch(const std::optional<std::string>& address, int generation);
    void end_refresh();

    QPointer<VelmorConnection> velmor_connection_;
    QPointer<TrackManager> track_manager_;
    std::vector<VelmorEventDevice> records_;
    QVariant gathering_;
    int generation_ = 0;
    RowOwner* row_owner_ = nullptr;
};

class EventListView : public velmor::screens::ListViewBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString events_uri READ events_uri WRITE set_events_uri NOTIFY events_uriChanged)
    Q_PROPERTY(velmor::screens::VelmorConnection* velmor_connection MEMBER velmor_connection_ NOTIFY velmor_connectionChanged)
    Q_PROPERTY(velmor::TrackManager* track_manager MEMBER track_manager_ NOTIFY track_managerChanged)
    // The owner: lends the connection, the catalogue and the events address at start-up and its
    // user to the ownership test.
    Q_PROPERTY(velmor::screens::ListOwner* owner MEMBER owner_ NOTIFY ownerChanged)
    Q_PROPERTY(bool is_user_events READ is_user_events WRITE set_is_user_events NOTIFY is_user_eventsChanged)
    Q_PROPERTY(bool is_public_events MEMBER is_public_events_ NOTIFY filtersChanged)
    Q_PROPERTY(QString time_filter MEMBER time_filter_ NOTIFY filtersChanged)
    Q_PROPERTY(QString title_filter MEMBER title_filter_ NOTIFY filtersChanged)
    Q_PROPERTY(QDateTime filter_from_date MEMBER filter_from_date_ NOTIFY filtersChanged)
    Q_PROPERTY(QDateTime filter_to_date MEMBER filter_to_date_ NOTIFY filtersChanged)
    Q_PROPERTY(bool show_tracks MEMBER show_tracks_ NOTIFY filtersChanged)
    Q_PROPERTY(QString view_mode MEMBER view_mode_ NOTIFY filtersChanged)
    Q_PROPERTY(QString suggested_event_name MEMBER suggested_event_name_ NOTIFY filtersChanged)
    Q_PROPERTY(bool create_button_shown READ create_button_shown NOTIFY create_buttonChanged)

public:
    static constexpr int PAGE_SIZE = 50;

    explicit EventListView(QQuickItem* parent = nullptr);
    ~EventListView() override;

    QString events_uri() const { return events_uri_; }
    void set_events_uri(const QString& uri);
    bool is_user_events() const { return is_user_events_; }
    void set_is_user_events(bool on);
    bool create_button_shown() const { return create_button_added_ && is_user_events_; }
    const std::vector<VelmorEvent>& event_list() const { return events_; }
    std::optional<std::string> next_page_uri() const { return next_page_uri_; }
    // The user of the ownership test (else the owner's "user").
    void set_user(std::optional<VelmorUser> user) { user_ = std::move(user); }

    // The start-up poll of the owner, faster than the screens' (every 0.1 s).
    static constexpr double STARTUP_POLL_INTERVAL = 0.1;

    Q_INVOKABLE void reload();
    Q_INVOKABLE void request_attr_ev() override;
    // What the rows ask of the list.
    RowOwner* row_owner() const { return row_owner_; }
    // The typed setters of the owner's wiring (the same change signals as a write from a look).
    void set_velmor_connection(VelmorConnection* connection) {
        set_property(this, velmor_connection_, connection, &EventListView::velmor_connectionChanged);
    }
    void set_track_manager(TrackManager* manager) {
        set_property(this, track_manager_, manager, &EventListView::track_managerChanged);
    }
    void set_owner(ListOwner* owner) {
        set_property(this, owner_, owner, &EventListView::ownerChanged);
    }
    void set_is_public_events(bool on) { set_property(this, is_public_events_, on, &EventListView::filtersChanged); }
    void set_time_filter(const QString& filter) { set_property(this, time_filter_, filter, &EventListView::filtersChanged); }
    void set_title_filter(const QString& filter) { set_property(this, title_filter_, filter, &EventListView::filtersChanged); }
    void set_filter_from_date(const QDateTime& date) {
        set_property(this, filter_from_date_, date, &EventListView::filtersChanged);
    }
    void set_filter_to_date(const QDateTime& date) { set_property(this, filter_to_date_, date, &EventListView::filtersChanged); }
    void set_show_tracks(bool on) { set_property(this, show_tracks_, on, &EventListView::filtersChanged); }
    void set_view_mode(const QString& mode) { set_property(this, view_mode_, mode, &EventListView::filtersChanged); }
    Q_INVOKABLE void open_create_event_dialog();
    Q_INVOKABLE void open_edit_event_dialog(const velmor::screens::EventRow& event);
    Q_INVOKABLE void open_delete_event_dialog(const velmor::screens::EventRow& event);

    // The editor of the create and edit dialogs (made on first use).
    EventEditor* editor();
    // SAVE of the editor dialog; CANCEL.
    Q_INVOKABLE void save_editor();
    Q_INVOKABLE void cancel_editor();
    // OK of the delete confirmation.
    void confirm_delete(const QString& event_uri);
    uix::ResponsiveDialog* editor_dialog() const { return editor_dialog_; }
    uix::ResponsiveDialog* delete_dialog() const { return delete_dialog_; }
    // The editor's "Select Track" dialog around a track browser (built with the editor dialog).
    uix::ResponsiveDialog* track_dialog() const { return track_dialog_; }
    uix::TracksBrowser* track_browser() const { return track_browser_; }

    // Whether the row of an event is editable for this list.
    bool owns(const VelmorEvent& event) const;

signals:
    void events_uriChanged();
    void velmor_connectionChanged();
    void track_managerChanged();
    void ownerChanged();
    void is_user_eventsChanged();
    void filtersChanged();
    void create_buttonChanged();
    void on_event_selected(const QString& event_uri, bool from_creation = false);
    void on_venue_selected(const QString& venue_uri);
    void on_user_selected(const QString& user_uri);
    void on_loaded();

protected:
    void _reload() override { reload(); }
    void _load_more() override;
    bool records_empty() const override { return events_.empty(); }
    // An "UPCOMING" list keeps its rows nearest first.
    bool nearest_first() const;

private:
    void load(const std::optional<std::string>& address);
    void add_page(const std::vector<VelmorEvent>& events);
    std::optional<VelmorUser> owner_user() const;
    void build_editor_dialog();
    void show_editor(const QString& title);
    void build_track_dialog();
    // The editor's edit button: the browser gets the catalogue and the editor's track as its
    // selection, then the dialog opens.
    void open_track_dialog();

    QString events_uri_;
    QPointer<VelmorConnection> velmor_connection_;
    QPointer<TrackManager> track_manager_;
    QPointer<ListOwner> owner_;
    bool is_user_events_ = false;
    bool is_public_events_ = false;
    QString time_filter_;
    QString title_filter_;
    QDateTime filter_from_date_;
    QDateTime filter_to_date_;
    bool show_tracks_ = true;
    QString view_mode_ = QStringLiteral("DEFAULT");
    QString suggested_event_name_;
    std::vector<VelmorEvent> events_;
    std::optional<std::string> next_page_uri_;
    std::optional<VelmorUser> user_;
    bool initialized_ = false;
    bool create_button_added_ = false;
    int generation_ = 0;
    OwnerPoll poll_;
    RowOwner* row_owner_ = nullptr;
    EventEditor* editor_ = nullptr;
    QPointer<uix::ResponsiveDialog> editor_dialog_;
    QPointer<uix::ResponsiveDialog> delete_dialog_;
    QPointer<uix::ResponsiveDialog> track_dialog_;
    QPointer<uix::TracksBrowser> track_browser_;
    // What SAVE does: create (empty) or update this address.
    std::optional<std::string> editing_uri_;
};

}  // namespace velmor::screens
