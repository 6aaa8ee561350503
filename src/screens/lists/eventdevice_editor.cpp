/*
 * Holds the state behind a device picker and a number field and turns it into rows and change
 * signals for the look. A new device list, a new choice and a changed selectable flag all end in
 * rebuild_rows, which replaces the whole row list, so the selected marks follow the choice.
 * Devices are matched by uri, not by position.
 */
#include "screens/lists/eventdevice_editor.h"

#include "screens/lists/record_fields.h"
#include "screens/lists/record_images.h"
#include "screens/lists/record_rows.h"

#include <QRegularExpression>

namespace velmor::screens {

EventdeviceEditor::EventdeviceEditor(QQuickItem* parent) : QQuickItem(parent) {}

void EventdeviceEditor::set_user_devices_list(std::vector<VelmorDevice> devices) {
    devices_ = std::move(devices);
    rebuild_rows();
}

void EventdeviceEditor::set_allow_device_selection(bool on) {
    if (on == allow_selection_) return;
    allow_selection_ = on;
    emit formChanged();
    rebuild_rows();
}

int EventdeviceEditor::selected_index() const {
    if (!selected_) return -1;
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        if (devices_[i].uri == selected_->uri) return int(i);
    }
    // The choice is a copy, so it can name a device that devices_ does not hold; that gives -1
    // too.
    return -1;
}

void EventdeviceEditor::select_device(int index) {
    // A single selection that never deselects: only another row changes it.
    if (index < 0 || index >= int(devices_.size())) return;
    selected_ = devices_[std::size_t(index)];
    rebuild_rows();
}

void EventdeviceEditor::rebuild_rows() {
    // Runs on every rebuild, so reset_form without a device still ends with a lone device chosen;
    // with two or more the choice stays empty until select_device.
    if (!selected_ && devices_.size() == 1) selected_ = devices_.front();
    QVariantList rows;
    for (const auto& device : devices_) {
        rows.append(QVariantMap{
            {"device", QVariant::fromValue(DeviceRow::of(device))},
            {"editable", false},
            {"avatar_url", device_avatar_url(qtext(device.avatar_url))},
            {"private", device.private_},
            {"interactive", false},
            {"selected", selected_ && selected_->uri == device.uri},
            {"selectable", allow_selection_},
        });
    }
    rows_ = rows;
    emit rowsChanged();
}

void EventdeviceEditor::reset_form(const QString& eventdevice_uri, const QString& comp_number,
                                   std::optional<VelmorDevice> selected) {
    eventdevice_uri_ = eventdevice_uri;
    comp_number_ = comp_number;
    comp_text_ = comp_number;
    comp_error_ = false;
    selected_ = std::move(selected);
    emit formChanged();
    rebuild_rows();
}

void EventdeviceEditor::comp_number_edited(const QString& text) {
    comp_text_ = text;
    static const QRegularExpression alphanumeric(QStringLiteral("^[A-Za-z0-9]*$"));
    if (!alphanumeric.match(text).hasMatch()) {
        // With 12 accepted, typing "12-" sets the error and leaves comp_number_ at 12 while
        // comp_text_ holds "12-". Empty text passes.
        comp_error_ = true;
    } else {
        comp_error_ = false;
        comp_number_ = text;
    }
    emit formChanged();
}

}  // namespace velmor::screens
