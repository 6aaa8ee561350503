#pragma once
// The lists and forms of data-logger devices. EventdeviceListView: the competitors of one event,
// with live flags, and edit, upload and delete on those the user owns. UserDeviceListView: the
// user's own devices, with add, edit and delete through the device form (UserDeviceEditor).
// EventdeviceEditor: the join form's choice of one of the user's devices and the competitor
// number.

#include "core/property.h"
#include "screens/lists/record_fields.h"
#include "screens/lists/record_rows.h"
#include "screens/lists/list_view_base.h"
#include "screens/lists/row_owner.h"
#include "screens/base/owner_poll.h"
#include "screens/lists/list_owner.h"
#include "screens/base/velmor_connection.h"

#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QUrl>
#include <QStringList>
#include <optional>
#include <vector>

namespace velmor {
class UserPrefs;
}
namespace velmor::uix {
class ResponsiveDialog;
}

namespace velmor::screens {

class EventdeviceListView : public velmor::screens::ListViewBase {
    Q_OBJECT
    QML_ELEMENT
    // What the rows ask of the screen the list sits on (the event screen's RowOwner).
    Q_PROPERTY(velmor::screens::RowOwner* parent_manager READ parent_manager WRITE set_parent_manager NOTIFY parent_managerChanged)
    Q_PROPERTY(velmor::screens::VelmorConnection* velmor_connection READ velmor_connection WRITE set_velmor_connection NOTIFY velmor_connectionChanged)
    Q_PROPERTY(QString view_mode MEMBER view_mode_ NOTIFY view_modeChanged)

public:
    static constexpr int USER_DEVICES_PAGE_SIZE = 100;

    explicit EventdeviceListView(QQuickItem* parent = nullptr);

    RowOwner* parent_manager() const { return parent_manager_; }
    void set_parent_manager(RowOwner* manager) {
        set_property(this, parent_manager_, manager, &EventdeviceListView::parent_managerChanged);
    }
    VelmorConnection* velmor_connection() const { return velmor_connection_; }
    void set_velmor_connection(VelmorConnection* connection);
    void set_view_mode(const QString& mode) { set_property(this, view_mode_, mode, &EventdeviceListView::view_modeChanged); }
    void set_event(EventRow event);
    const std::vector<VelmorEventDevice>& eventdevices_list() const { return records_; }
    QStringList telemetry_eventdevice_ids() const { return telemetry_ids_; }

    Q_INVOKABLE void reload();
    // The live stream's session list ("values": the streaming event-device ids). The rows' live
    // flags follow the last list, also through a reload and for a list that came while loading.
    void telemetry_sessions(const Json& payload);

signals:
    void parent_managerChanged();
    void velmor_connectionChanged();
    void view_modeChanged();
    void on_user_selected(const QString& user_uri);

protected:
    void _reload() override { reload(); }
    bool records_empty() const override { return records_.empty(); }

private:
    void read_user_devices(const std::optional<std::string>& address, int generation);
    void read_competitors(const std::optional<std::string>& address, int generation);
    void apply_live_flags();

    QPointer<RowOwner> parent_manager_;
    QPointer<VelmorConnection> velmor_connection_;
    QString view_mode_ = QStringLiteral("DEFAULT");
    EventRow event_;
    std::vector<VelmorEventDevice> records_;
    QSet<QString> user_device_ids_;
    QStringList telemetry_ids_;
    QMetaObject::Connection live_connection_;
    int generation_ = 0;
};

// The device form: streaming key (masked until revealed), avatar picture, name, private flag.
class UserDeviceEditor : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmor::screens::VelmorConnection* velmor_connection MEMBER velmor_connection_ NOTIFY velmor_connectionChanged)
    Q_PROPERTY(bool private READ is_private NOTIFY formChanged)
    Q_PROPERTY(QString device_name MEMBER device_name_ NOTIFY formChanged)
    Q_PROPERTY(bool has_streaming_key READ has_streaming_key NOTIFY formChanged)
    // The key as shown: dots until revealed.
    Q_PROPERTY(QString streaming_key_text READ streaming_key_text NOTIFY formChanged)
    Q_PROPERTY(bool streaming_key_revealed MEMBER key_revealed_ NOTIFY formChanged)
    Q_PROPERTY(QString avatar_url READ avatar_url NOTIFY formChanged)
    Q_PROPERTY(QUrl avatar_source READ avatar_source NOTIFY formChanged)
    Q_PROPERTY(QString avatar_name READ avatar_name NOTIFY formChanged)

public:
    static constexpr int MAX_FILE_SIZE = 25;
    static constexpr int THUMBNAIL_SIZE = 500;
    static constexpr int THUMBNAIL_QUALITY = 90;

    explicit UserDeviceEditor(QQuickItem* parent = nullptr);
    void set_velmor_connection(VelmorConnection* connection) {
        set_property(this, velmor_connection_, connection, &UserDeviceEditor::velmor_connectionChanged);
    }

    void set_prefs(UserPrefs* prefs) { prefs_ = prefs; }
    // A fresh form, or one filled from a device.
    void reset();
    void fill(const VelmorDevice& device);

    bool is_private() const { return private_; }
    QString device_name() const { return device_name_; }
    void set_device_name(const QString& name);
    bool has_streaming_key() const { return !streaming_key_.isEmpty(); }
    QString streaming_key_text() const;
    QString streaming_key() const { return streaming_key_; }
    QString device_uri() const { return device_uri_; }
    QString avatar_url() const { return avatar_url_; }
    QUrl avatar_source() const;
    QString avatar_name() const { return avatar_name_; }
    std::optional<QString> avatar_image_encoded() const { return avatar_image_encoded_; }

    Q_INVOKABLE bool request_private(bool on);
    // The picked file: unsuitable names are ignored, a file over MAX_FILE_SIZE MB toasts, a
    // file that cannot be decoded leaves the form as it was. True when the picture was taken.
    Q_INVOKABLE bool pick_image(const QString& path);
    Q_INVOKABLE void open_image_chooser();
    Q_INVOKABLE void copy_streaming_key();

    // Base64 of a JPEG of the picture shrunk to fit size x size; none when it cannot be read.
    static std::optional<QString> encode_image(const QString& path, int size, int quality);

signals:
    void velmor_connectionChanged();
    void formChanged();

private:
    QPointer<VelmorConnection> velmor_connection_;
    UserPrefs* prefs_ = nullptr;
    bool private_ = false;
    QString device_name_;
    QString streaming_key_;
    bool key_revealed_ = false;
    QString device_uri_;
    QString avatar_url_;
    QString avatar_name_;
    std::optional<QString> avatar_image_encoded_;
};

class UserDeviceListView : public velmor::screens::ListViewBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmor::screens::VelmorConnection* velmor_connection READ velmor_connection WRITE set_velmor_connection NOTIFY velmor_connectionChanged)
    Q_PROPERTY(velmor::screens::ListOwner* owner MEMBER owner_ NOTIFY ownerChanged)

public:
    static constexpr int PAGE_SIZE = 25;

    explicit UserDeviceListView(QQuickItem* parent = nullptr);

    VelmorConnection* velmor_connection() const { return velmor_connection_; }
    void set_velmor_connection(VelmorConnection* connection);
    void set_prefs(UserPrefs* prefs) { prefs_ = prefs; }
    const std::vector<VelmorDevice>& user_devices_list() const { return devices_; }
    // What the rows ask of the list.
    RowOwner* row_owner() const { return row_owner_; }
    void set_owner(ListOwner* screen) { set_property(this, owner_, screen, &UserDeviceListView::ownerChanged); }
    std::optional<std::string> next_page_uri() const { return next_page_uri_; }
    QString action() const { return action_; }

    Q_INVOKABLE void request_attr_ev() override;
    Q_INVOKABLE void reload();
    Q_INVOKABLE void open_add_device_dialog();
    Q_INVOKABLE void open_edit_device_dialog(const velmor::screens::DeviceRow& device);
    Q_INVOKABLE void open_delete_device_dialog(const velmor::screens::DeviceRow& device);
    // The answer of either dialog: false for CANCEL.
    void answer(bool ok);

    UserDeviceEditor* editor();
    uix::ResponsiveDialog* device_dialog() const { return device_dialog_; }
    uix::ResponsiveDialog* confirm_dialog() const { return confirm_dialog_; }

signals:
    void velmor_connectionChanged();
    void ownerChanged();
    // The request of the current action ended well (the list reloads).
    void action_done(const QString& action);

protected:
    void _reload() override { reload(); }
    void _load_more() override;
    bool records_empty() const override { return devices_.empty(); }

private:
    void load(const std::optional<std::string>& address);
    void rebuild_rows();
    void open_device_dialog(const QString& title);
    void close_dialogs();
    void action_failed(const std::string& type, const Json& result);

    QPointer<VelmorConnection> velmor_connection_;
    QPointer<ListOwner> owner_;
    UserPrefs* prefs_ = nullptr;
    std::vector<VelmorDevice> devices_;
    std::optional<std::string> next_page_uri_;
    QString action_;
    std::string delete_uri_;
    UserDeviceEditor* editor_ = nullptr;
    QPointer<uix::ResponsiveDialog> device_dialog_;
    QPointer<uix::ResponsiveDialog> confirm_dialog_;
    int generation_ = 0;
    OwnerPoll poll_;
    RowOwner* row_owner_ = nullptr;
};

}  // namespace velmor::screens
