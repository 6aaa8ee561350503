#pragma once
// The content of the dialog behind the home screen's "Upload logfile" button: the user's events
// ("My Events") and the other public events ("Other Events"), each list searchable. Choosing an
// event opens its event screen in "UPLOAD" view mode in a dialog; there the user picks one of
// the own devices among the competitors, or joins the event with one, and the event's "Upload
// race data" dialog opens for that event device. An event just created in "My Events" opens
// with its join dialog on top.
//
// The look (VelmorEventsBrowser.qml) declares the two lists and hands them over through
// my_events_list and other_events_list.

#include "core/property.h"
#include "core/system_settings.h"
#include "screens/lists/event_list_view.h"
#include "screens/base/velmor_connection.h"
#include "screens/lists/list_owner.h"
#include "screens/lists/record_rows.h"
#include "service/tracks/track_manager.h"

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace velmor::uix {
class ResponsiveDialog;
}

namespace velmor::screens {

class EventScreen;

class VelmorEventsBrowser : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmor::screens::VelmorConnection* velmor_connection READ velmor_connection WRITE set_velmor_connection NOTIFY velmor_connectionChanged)
    Q_PROPERTY(velmor::TrackManager* track_manager READ track_manager WRITE set_track_manager NOTIFY track_managerChanged)
    Q_PROPERTY(velmor::SystemSettings* settings READ settings WRITE set_settings NOTIFY settingsChanged)
    // The signed-in user's events collection (update_user_data).
    Q_PROPERTY(QString events_uri READ events_uri WRITE set_events_uri NOTIFY events_uriChanged)
    // The service's public events collection, listed under "Other Events".
    Q_PROPERTY(QString other_events_uri READ other_events_uri NOTIFY other_events_uriChanged)
    // Set by the look.
    Q_PROPERTY(velmor::screens::EventListView* my_events_list READ my_events_list WRITE set_my_events_list NOTIFY listsChanged)
    Q_PROPERTY(velmor::screens::EventListView* other_events_list READ other_events_list WRITE set_other_events_list NOTIFY listsChanged)

public:
    explicit VelmorEventsBrowser(QQuickItem* parent = nullptr);
    ~VelmorEventsBrowser() override;

    VelmorConnection* velmor_connection() const { return velmor_connection_; }
    void set_velmor_connection(VelmorConnection* connection);
    TrackManager* track_manager() const { return track_manager_; }
    void set_track_manager(TrackManager* tracks);
    SystemSettings* settings() const { return settings_; }
    void set_settings(SystemSettings* settings);
    QString events_uri() const { return events_uri_; }
    void set_events_uri(const QString& uri) {
        set_property(this, events_uri_, uri, &VelmorEventsBrowser::events_uriChanged);
    }
    QString other_events_uri() const { return other_events_uri_; }
    EventListView* my_events_list() const { return my_events_; }
    void set_my_events_list(EventListView* list);
    EventListView* other_events_list() const { return other_events_; }
    void set_other_events_list(EventListView* list);

    // events_uri becomes the connection's account's events collection (before each opening).
    Q_INVOKABLE void update_user_data();
    // Enter in a search field: "my_events" or "other_events" lists the events matching text.
    Q_INVOKABLE void search(const QString& page, const QString& text);
    // An event chosen in either list; from_creation: it was just created there.
    void event_chosen(const QString& event_uri, bool from_creation);

    uix::ResponsiveDialog* event_dialog() const { return event_dialog_; }
    EventScreen* event_screen() const { return event_screen_; }
    // Whether the event screen opens its join dialog once its dialog has opened.
    bool join_pending() const { return join_pending_; }

signals:
    void velmor_connectionChanged();
    void track_managerChanged();
    void settingsChanged();
    void events_uriChanged();
    void other_events_uriChanged();
    void listsChanged();
    // Declared for the home screen; the browser itself does not emit it.
    void on_eventdevice_selected(const QVariant& eventdevice);

private:
    void setup_list(EventListView* list);
    void build_event_dialog();
    void event_dialog_opened();
    void upload_for(const EventDeviceRow& eventdevice);
    void upload_for_ids(const QString& event_id, const QString& device_id);

    QPointer<VelmorConnection> velmor_connection_;
    QPointer<TrackManager> track_manager_;
    QPointer<SystemSettings> settings_;
    QString events_uri_;
    QString other_events_uri_;
    QPointer<EventListView> my_events_;
    QPointer<EventListView> other_events_;
    QPointer<uix::ResponsiveDialog> event_dialog_;
    QPointer<EventScreen> event_screen_;
    bool join_pending_ = false;
    // What the lists on this browser read from it while they wait for their collaborators.
    ListOwner* list_owner_ = new ListOwner(
        [this] {
            return ListLoan{.connection = velmor_connection_, .track_manager = track_manager_, .events_uri = events_uri_};
        },
        this);
};

}  // namespace velmor::screens
