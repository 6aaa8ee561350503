#pragma once
// The form of the join and edit dialogs of an event: the choice of one of the user's devices
// (a single selection that never deselects; one device alone is chosen at once) and the
// competitor number, letters and digits only.

#include "service/api/types/records.h"

#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

namespace velmor::screens {

class EventdeviceEditor : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString eventdevice_uri MEMBER eventdevice_uri_ NOTIFY formChanged)
    Q_PROPERTY(QString eventdevice_comp_number READ eventdevice_comp_number NOTIFY formChanged)
    Q_PROPERTY(bool allow_device_selection READ allow_device_selection WRITE set_allow_device_selection NOTIFY formChanged)
    // The picker's rows (one map per device, its DeviceRow under "device").
    Q_PROPERTY(QVariantList device_rows READ device_rows NOTIFY rowsChanged)
    Q_PROPERTY(int selected_index READ selected_index NOTIFY rowsChanged)
    Q_PROPERTY(QString selection_notice READ selection_notice NOTIFY rowsChanged)
    // The competitor number field's state.
    Q_PROPERTY(bool comp_number_error READ comp_number_error NOTIFY formChanged)
    Q_PROPERTY(QString comp_number_helper READ comp_number_helper NOTIFY formChanged)

public:
    static inline const QString HELPER = QStringLiteral("Optional number assigned by the racing organization");
    static inline const QString HELPER_ERROR = QStringLiteral("Only alphanumerics and no spaces are accepted.");

    explicit EventdeviceEditor(QQuickItem* parent = nullptr);

    void set_user_devices_list(std::vector<VelmorDevice> devices);
    const std::optional<VelmorDevice>& selected_user_device() const { return selected_; }
    QString eventdevice_uri() const { return eventdevice_uri_; }
    QString eventdevice_comp_number() const { return comp_number_; }
    bool allow_device_selection() const { return allow_selection_; }
    void set_allow_device_selection(bool on);
    QVariantList device_rows() const { return rows_; }
    int selected_index() const;
    QString selection_notice() const { return selected_ ? QString() : QStringLiteral("No device selected"); }
    bool comp_number_error() const { return comp_error_; }
    QString comp_number_helper() const { return comp_error_ ? HELPER_ERROR : HELPER; }

    // A row of the picker chosen.
    Q_INVOKABLE void select_device(int index);
    // Every edit of the number field.
    Q_INVOKABLE void comp_number_edited(const QString& text);
    // The number field's text as typed (also when refused).
    QString comp_number_text() const { return comp_text_; }
    // The form as its dialog opens: the event device's address, its number and the chosen device.
    void reset_form(const QString& eventdevice_uri, const QString& comp_number, std::optional<VelmorDevice> selected);

signals:
    void formChanged();
    void rowsChanged();

private:
    void rebuild_rows();

    QString eventdevice_uri_;
    QString comp_number_;
    QString comp_text_;
    bool allow_selection_ = true;
    bool comp_error_ = false;
    std::vector<VelmorDevice> devices_;
    std::optional<VelmorDevice> selected_;
    QVariantList rows_;
};

}  // namespace velmor::screens
