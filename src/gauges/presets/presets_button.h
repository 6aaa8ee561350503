#pragma once
// The PRESETS button of any mapping type (dashboard pages, analog, digital and linear gauge
// styles) with its Import / Save / Manage menu and their three dialogs, and the preset browser
// ("System", "Yours", "Shared") the import dialogs hold. The owner of the button handles what
// it reports: a catalogue preset or a service preset to import (checked by the owner before
// anything is built from it), a save request (the owner answers with save_preset and the data
// to save) and a login request.

#include "core/json.h"
#include "gauges/presets/preset_detail.h"
#include "gauges/presets/preset_editor.h"
#include "gauges/presets/preset_list.h"
#include "gauges/presets/preset_lists_views.h"
#include "uix/menu/fixed_md_dropdown_menu.h"
#include "uix/popup/responsive_dialog.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

namespace velmor {
class VelmorAPI;
class PresetManager;
class UserPrefs;
}  // namespace velmor

namespace velmor::gauges {


// What the preset dialogs need from their host.
struct PresetHost {
    std::shared_ptr<VelmorAPI> velmor;
    PresetManager* preset_manager = nullptr;
    UserPrefs* prefs = nullptr;
    std::function<void()> on_login_request;
};

class PresetBrowserView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString mapping_type READ mapping_type WRITE set_mapping_type NOTIFY mapping_typeChanged)

public:
    explicit PresetBrowserView(QQuickItem* parent = nullptr);

    QString mapping_type() const { return mapping_type_; }
    void set_mapping_type(const QString& type);
    void set_host(PresetHost host);
    void set_velmor(std::shared_ptr<VelmorAPI> velmor);

    // The look hands over its three tabs.
    Q_INVOKABLE void attach_tabs(velmor::gauges::SystemPresetsView* system, velmor::gauges::SharedPresetsView* yours,
                                 velmor::gauges::SharedPresetsView* shared);
    // A tab was shown.
    Q_INVOKABLE void show_tab(int index);

    SystemPresetsView* system_tab() const { return system_; }
    SharedPresetsView* yours_tab() const { return yours_; }
    SharedPresetsView* shared_tab() const { return shared_; }
    // The detail dialog of a chosen preset (CANCEL, IMPORT) and its IMPORT.
    void open_detail(const PresetEntry& entry);
    uix::ResponsiveDialog* detail_dialog() const { return detail_dialog_; }
    PresetDetailView* detail_view() const { return detail_view_; }
    void import_detail();
    // After a rating or a report: every service tab but the one given reloads.
    void data_updated(SharedPresetsView* changed = nullptr);

    std::function<void(const std::string& mapping_id)> on_system_preset_selected;
    std::function<void(const VelmorPreset& preset)> on_shared_preset_selected;

signals:
    void mapping_typeChanged();

private:
    void wire(SharedPresetsView* tab);
    void rate(const PresetEntry& entry);
    void report(QQuickItem* anchor, const PresetEntry& entry);
    // The open detail of that preset takes its record anew (its rating and count after a rating).
    void refresh_detail(const PresetEntry& rated);

    QString mapping_type_;
    PresetHost host_;
    QPointer<SystemPresetsView> system_;
    QPointer<SharedPresetsView> yours_;
    QPointer<SharedPresetsView> shared_;
    QPointer<uix::ResponsiveDialog> detail_dialog_;
    QPointer<PresetDetailView> detail_view_;
    PresetEntry detail_;
};

class PresetsButton : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString mapping_type MEMBER mapping_type_ NOTIFY mapping_typeChanged)
    Q_PROPERTY(QString mapping_type_friendly MEMBER mapping_type_friendly_ NOTIFY mapping_typeChanged)
    Q_PROPERTY(bool disable_save_preset MEMBER disable_save_preset_ NOTIFY disable_save_presetChanged)
    Q_PROPERTY(QQuickItem* source_widget MEMBER source_widget_ NOTIFY source_widgetChanged)

public:
    static constexpr double DISPATCH_DELAY = 0.5;

    explicit PresetsButton(QQuickItem* parent = nullptr);

    // The API client (null: signed out), passed on to the dialogs open now.
    void set_velmor(std::shared_ptr<VelmorAPI> velmor);
    void set_host(PresetHost host);
    QString mapping_type() const { return mapping_type_; }
    QString mapping_type_friendly() const { return mapping_type_friendly_; }

    // The button was pressed: the menu on the next frame.
    Q_INVOKABLE void open_menu();
    // The menu's rows (0.5 s after the choice).
    void open_import_dialog();
    void request_save();
    void open_manage_dialog();
    // The owner's answer to on_save_preset: the save dialog for this data.
    void save_preset(const Json& preset_data);

    uix::FixedMDDropdownMenu* menu() const { return menu_; }
    uix::ResponsiveDialog* import_dialog() const { return import_dialog_; }
    uix::ResponsiveDialog* save_dialog() const { return save_dialog_; }
    uix::ResponsiveDialog* manage_dialog() const { return manage_dialog_; }
    PresetBrowserView* browser() const { return browser_; }
    PresetSaveView* save_view() const { return save_view_; }
    PresetManageView* manage_view() const { return manage_view_; }

    std::function<void(const std::string& mapping_id)> on_import_system_preset;
    std::function<void(const VelmorPreset& preset)> on_import_shared_preset;
    std::function<void()> on_save_preset;

signals:
    void mapping_typeChanged();
    void disable_save_presetChanged();
    void source_widgetChanged();

private:
    void choose(std::function<void()> action);

    QString mapping_type_;
    QString mapping_type_friendly_;
    bool disable_save_preset_ = false;
    QPointer<QQuickItem> source_widget_;
    PresetHost host_;
    QPointer<uix::FixedMDDropdownMenu> menu_;
    QPointer<uix::ResponsiveDialog> import_dialog_;
    QPointer<uix::ResponsiveDialog> save_dialog_;
    QPointer<uix::ResponsiveDialog> manage_dialog_;
    QPointer<PresetBrowserView> browser_;
    QPointer<PresetSaveView> save_view_;
    QPointer<PresetManageView> manage_view_;
};

// The three dialogs, for the button and for the dashboard menu. Each is new when opened, holds
// its view (returned through view when given) and deletes itself when closed.
uix::ResponsiveDialog* open_preset_import_dialog(const QString& title, const QString& mapping_type, const PresetHost& host,
                                                 std::function<void(const std::string&)> on_system,
                                                 std::function<void(const VelmorPreset&)> on_shared,
                                                 QQuickWindow* window, PresetBrowserView** view = nullptr);
uix::ResponsiveDialog* open_preset_save_dialog(const QString& title, const QString& mapping_type, const PresetHost& host,
                                               const Json& preset_data, QQuickItem* source_widget, QQuickWindow* window,
                                               PresetSaveView** view = nullptr);
uix::ResponsiveDialog* open_preset_manage_dialog(const QString& title, const QString& mapping_type, const PresetHost& host,
                                                 QQuickWindow* window, PresetManageView** view = nullptr);

}  // namespace velmor::gauges
