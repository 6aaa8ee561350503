#pragma once
// One event: the owner's picture, the title, date, venue and track outline, the competitors,
// and the dialogs to join the event with one of the user's devices, to change a competitor
// number, to withdraw a device and to upload race data for a competitor ("Upload race data",
// around the log upload wizard). The events browser shows it in a dialog in "UPLOAD" view mode.
//
// The screen copies the connection and the track catalogue from its services (given by the
// root frame) by a 0.5 s poll started on every on_enter, unless its owner sets them. The look
// (EventScreen.qml) declares the competitor list and hands it over through eventdevice_list;
// the competitor rows call the open_* methods on the screen as their parent manager.
//
// An upload target always names both the event and the device: a call without either is
// refused before the wizard opens.

#include "core/clock.h"
#include "core/json.h"
#include "core/property.h"
#include "screens/lists/device_list_views.h"
#include "screens/base/velmor_connection.h"
#include "screens/base/screen_behavior.h"
#include "screens/lists/list_owner.h"
#include "screens/lists/record_rows.h"
#include "service/api/types/records.h"
#include "service/tracks/track_manager.h"

#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

namespace velmor::uix {
class ResponsiveDialog;
}

namespace velmor::screens {

class EventdeviceEditor;
class LogUploader;

class EventScreen : public velmor::screens::ScreenBehavior {
    Q_OBJECT
    QML_ELEMENT
    // Hand-written setters: a new connection or address fetches the event.
    Q_PROPERTY(velmor::screens::VelmorConnection* velmor_connection READ velmor_connection WRITE set_velmor_connection NOTIFY velmor_connectionChanged)
    Q_PROPERTY(velmor::TrackManager* track_manager READ track_manager WRITE set_track_manager NOTIFY track_managerChanged)
    Q_PROPERTY(QString event_uri READ event_uri WRITE set_event_uri NOTIFY event_uriChanged)
    // The loaded record (null before it has loaded).
    Q_PROPERTY(velmor::screens::EventRow event READ event_row NOTIFY eventChanged)
    // Hand-written setter: a new owner address fetches the owner.
    Q_PROPERTY(QString event_user_uri READ event_user_uri WRITE set_event_user_uri NOTIFY event_user_uriChanged)
    Q_PROPERTY(QString event_image_url READ event_image_url NOTIFY event_image_urlChanged)
    // What the look shows while the owner's picture is missing or cannot be read.
    Q_PROPERTY(QString blank_image_url READ blank_image_url CONSTANT)
    Q_PROPERTY(QString event_name READ event_name NOTIFY headerChanged)
    Q_PROPERTY(QString event_date READ event_date NOTIFY headerChanged)
    Q_PROPERTY(QString venue_name READ venue_name NOTIFY headerChanged)
    // A TrackRecord, or null without a track.
    Q_PROPERTY(QVariant track READ track NOTIFY headerChanged)
    Q_PROPERTY(bool has_track READ has_track NOTIFY headerChanged)
    // Hand-written setter: handed on to the competitor list.
    Q_PROPERTY(QString view_mode READ view_mode WRITE set_view_mode NOTIFY view_modeChanged)
    // Set by the look.
    Q_PROPERTY(velmor::screens::EventdeviceListView* eventdevice_list READ eventdevice_list WRITE set_eventdevice_list NOTIFY eventdevice_listChanged)

public:
    static inline const QString ALPHANUMERIC_REGEX = QStringLiteral("^[A-Za-z0-9]*$");
    static constexpr int USER_DEVICES_PAGE_SIZE = 100;
    static constexpr double STARTUP_POLL_INTERVAL = OwnerPoll::INTERVAL;
    static constexpr double ERROR_TOAST_DURATION = 5.0;

    explicit EventScreen(QQuickItem* parent = nullptr);
    ~EventScreen() override;

    VelmorConnection* velmor_connection() const { return velmor_connection_; }
    void set_velmor_connection(VelmorConnection* connection);
    TrackManager* track_manager() const { return track_manager_; }
    void set_track_manager(TrackManager* tracks);
    QString event_uri() const { return event_uri_; }
    void set_event_uri(const QString& uri);
    // The loaded record; null before it has loaded.
    const VelmorEvent* event() const { return event_.get(); }
    EventRow event_row() const { return event_; }
    void set_event(const VelmorEvent& event);
    QString event_user_uri() const { return event_user_uri_; }
    void set_event_user_uri(const QString& uri);
    QString event_image_url() const { return event_image_url_; }
    static QString blank_image_url();
    QString event_name() const { return event_name_; }
    QString event_date() const { return event_date_; }
    QString venue_name() const { return venue_name_; }
    QVariant track() const;
    bool has_track() const { return bool(track_); }
    QString view_mode() const { return view_mode_; }
    void set_view_mode(const QString& mode);
    EventdeviceListView* eventdevice_list() const { return eventdevice_list_; }
    void set_eventdevice_list(EventdeviceListView* list);
    bool startup_poll_active() const { return owner_poll_active(); }

    // The user's devices as last read (every page), and the first page of the competitors the
    // screen asked for itself.
    const std::vector<VelmorDevice>& user_devices() const { return user_devices_; }
    const std::vector<VelmorEventDevice>& competitors_first_page() const { return competitors_; }
    // What the competitor rows ask of the screen.
    RowOwner* row_owner() const { return row_owner_; }

    // The join dialog (the Join Event button and the events browser).
    Q_INVOKABLE void open_add_device_dialog();
    // What the competitor rows ask, each with the competitor's record.
    Q_INVOKABLE void open_edit_device_dialog(const velmor::screens::EventDeviceRow& eventdevice);
    Q_INVOKABLE void open_delete_device_dialog(const velmor::screens::EventDeviceRow& eventdevice);
    Q_INVOKABLE bool open_upload_logfile_dialog(const velmor::screens::EventDeviceRow& eventdevice);
    // The same for an event id and a device id (the events browser). False, logged, when
    // either is missing or blank.
    Q_INVOKABLE bool open_upload_logfile_dialog(const QString& event_id, const QString& device_id);
    // The upload dialog's buttons for the wizard's upload status: "preparing" hides the row
    // and offers DISMISS instead of CANCEL; "canceled", "failure" and "success" show it again.
    void apply_upload_status(const QString& status);
    // The track outline released.
    Q_INVOKABLE void track_released();

    // The dialogs' buttons: ADD DEVICE, SAVE, and OK of the withdraw question.
    void add_device();
    void save_device();
    void withdraw_device(const QString& eventdevice_uri);

    // The dialogs and their contents (null before first use).
    uix::ResponsiveDialog* join_dialog() const { return join_dialog_; }
    uix::ResponsiveDialog* edit_dialog() const { return edit_dialog_; }
    uix::ResponsiveDialog* withdraw_dialog() const { return withdraw_dialog_; }
    uix::ResponsiveDialog* upload_dialog() const { return upload_dialog_; }
    EventdeviceEditor* join_editor() const { return join_editor_; }
    EventdeviceEditor* edit_editor() const { return edit_editor_; }
    LogUploader* uploader() const { return uploader_; }

    // "Edit device "NAME" for this event": the user's device name, else the record's name,
    // else the device id.
    static QString edit_title(const EventDeviceRow& eventdevice, const std::vector<VelmorDevice>& user_devices);

signals:
    void velmor_connectionChanged();
    void track_managerChanged();
    void event_uriChanged();
    void eventChanged();
    void event_user_uriChanged();
    void event_image_urlChanged();
    void headerChanged();
    void view_modeChanged();
    void eventdevice_listChanged();
    // A join succeeded.
    void on_eventdevice_added(const QString& event_id, const QString& device_id);

protected:
    void handle_enter() override;

private:
    void start_poll();
    bool poll_owner();
    void fetch_event();
    void fetch_owner();
    void read_competitors();
    void read_user_devices(const std::optional<std::string>& address, int generation);
    void hand_devices_to_editors();
    void update_track();
    void build_dialogs();
    void build_upload_dialog();
    void reload_competitors();
    std::optional<VelmorDevice> user_device(const QString& device_id) const;

    QPointer<VelmorConnection> velmor_connection_;
    QPointer<TrackManager> track_manager_;
    QPointer<EventdeviceListView> eventdevice_list_;
    QString event_uri_;
    EventRow event_;
    QString event_user_uri_;
    QString event_image_url_;
    QString event_name_;
    QString event_date_;
    QString venue_name_;
    TrackPtr track_;
    QString view_mode_ = QStringLiteral("DEFAULT");
    std::vector<VelmorDevice> user_devices_;
    std::vector<VelmorDevice> devices_read_;
    std::vector<VelmorEventDevice> competitors_;
    int event_generation_ = 0;
    int devices_generation_ = 0;
    QPointer<uix::ResponsiveDialog> join_dialog_;
    QPointer<uix::ResponsiveDialog> edit_dialog_;
    QPointer<uix::ResponsiveDialog> withdraw_dialog_;
    QPointer<uix::ResponsiveDialog> upload_dialog_;
    QPointer<EventdeviceEditor> join_editor_;
    QPointer<EventdeviceEditor> edit_editor_;
    QPointer<LogUploader> uploader_;
    RowOwner* row_owner_ = nullptr;
};

}  // namespace velmor::screens
