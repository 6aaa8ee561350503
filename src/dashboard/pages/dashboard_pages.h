#pragma once
// The dashboard's pages: built once from the preference section "analysis" (filled from the
// default dashboard file of the device when empty), ordered by name, each a layout page of the
// factory; pages added from a dashboard preset after them, each under a key of its own; and the
// dashboard menu (add, save, manage, lock; while unlocked add gauge, settings, remove) that the
// page-settings and lock button opens.
//
// What the shell hands over is a DashboardPagesContext: the carousel and the page collection
// the pages go into, the collaborators every page gets, the lock button (the menu's anchor,
// whose `locked` follows the current page) and the engine the looks are built with.

#include "core/json.h"
#include "core/sourceref.h"
#include "dashboard/pages/dashboard_page_access.h"
#include "dashboard/layouts/preferences_lock_combo.h"
#include "dashboard/pages/dashboard_pages_calls.h"
#include "gauges/presets/presets_button.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "uix/menu/fixed_md_dropdown_menu.h"
#include "uix/popup/responsive_dialog.h"

class QQmlEngine;

namespace velmor {
class VelmorAPI;
class PresetManager;
}  // namespace velmor

namespace velmor::dashboard {

class AnalysisCarousel;
class AnalysisPageCollection;
class DashboardButtonsPanel;
class DashboardPageSettings;
class PopupAlertView;

struct DashboardPagesContext {
    AnalysisCarousel* carousel = nullptr;
    AnalysisPageCollection* collection = nullptr;
    // Every page's collaborators; fields.prefs, when set, stands for the settings' store.
    DashPageFields fields;
    // The track catalogue once the shell has it (the pages are built only then).
    std::function<TrackManager*()> track_manager;
    PopupAlertView* alert_bar = nullptr;
    // The page-settings and lock button: the menu opens at it, its `locked` shows the page's.
    PreferencesLockComboButton* lock_button = nullptr;
    QQmlEngine* engine = nullptr;
    // Whether this device is a phone (the portrait defaults); is_on_a_phone of the screen when unset.
    std::function<bool()> on_a_phone;
    // The folder holding resource/defaults; the settings' base_dir when empty.
    QString base_dir;
    // The dashboard's login request (the preset dialogs).
    std::function<void()> on_login_request;
    // The API client of the login now (null: signed out) and the system preset catalogue, for
    // the preset dialogs.
    std::function<std::shared_ptr<VelmorAPI>()> velmor;
    std::function<PresetManager*()> preset_manager;
};

class DashboardPages : public QObject, public DashboardPagesCalls {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dashboard")

public:
    static inline const QString SECTION = QStringLiteral("analysis");
    static inline const QString KEY_PREFIX = QStringLiteral("dashboard_");
    static inline const QString REMOVE_REFUSED_MSG = QStringLiteral("Cannot remove: you need at least one dashboard");
    static constexpr double REMOVE_REFUSED_SECONDS = 5.0;
    static constexpr double LOCKED_CLOSE_DELAY = 0.5;
    static constexpr qreal MENU_HEIGHT_LOCKED = 85;
    static constexpr qreal MENU_HEIGHT_UNLOCKED = 160;
    static constexpr qreal MENU_HEIGHT_LOCKED_INSIDE = 95;
    static constexpr qreal MENU_HEIGHT_UNLOCKED_INSIDE = 170;

    explicit DashboardPages(DashboardPagesContext context, QObject* parent = nullptr);
    ~DashboardPages() override;

    // ---- DashboardPagesCalls ----
    bool init_view() override;
    bool initialized() const override { return initialized_; }
    void add_dashboard(const QJsonObject& config) override;
    void customize_dashboard() override;
    void toggle_lock() override;
    AnalysisPage* current_screen() const override;

    // A page from a page configuration of outside (a preset's data): checked first; a
    // configuration that fails shows the "Error" dialog and adds nothing. False then.
    bool add_dashboard(const Json& config);
    // The carousel's current page as the factory built it.
    DashPage* current_page() const;
    // The pages in carousel order.
    const std::vector<QPointer<DashPage>>& pages() const { return pages_; }

    // ---- the dashboard menu's actions (the buttons panel calls them) ----
    Q_INVOKABLE void open_import_dialog();
    Q_INVOKABLE void open_save_dialog();
    Q_INVOKABLE void open_manage_dialog();
    Q_INVOKABLE void edit_dashboard();
    Q_INVOKABLE void remove_dashboard();
    Q_INVOKABLE void add_gauge();
    // The menu's lock toggle.
    Q_INVOKABLE void lock_dashboard(bool locked);
    Q_INVOKABLE bool current_locked() const;

    // The menu and the dialogs once built (tests look at them).
    uix::FixedMDDropdownMenu* menu() const { return menu_; }
    uix::ResponsiveDialog* settings_dialog() const { return settings_dialog_; }
    DashboardPageSettings* settings_content() const;
    uix::ResponsiveDialog* confirm_dialog() const { return confirm_dialog_; }
    uix::ResponsiveDialog* error_dialog() const { return error_dialog_; }
    // The preset dialogs open now ("preset_browse", "preset_save", "preset_manage"); null once closed.
    uix::ResponsiveDialog* preset_dialog(const QString& key) const;
    // A system preset chosen in the import dialog: a page from its mapping.
    bool add_system_preset(const std::string& mapping_id);
    // A shared preset chosen in the import dialog: a page from its data.
    bool add_shared_preset(const VelmorPreset& preset);
    // The settings dialog's SAVE.
    void save_page_settings();
    // The confirm dialog's answer to "Remove dashboard page?".
    void answer_remove(bool yes);
    // The toasts shown, newest last (tests read them).
    const QStringList& toasts() const { return toasts_; }

signals:
    // The page the carousel moved to after add_dashboard (the shell enters it).
    void page_added(QQuickItem* page);
    void page_removed();

private:
    UserPrefs* prefs() const;
    QString defaults_file() const;
    void load_default_dashboards();
    // A page of the type under the key, made with the pages' context.
    DashPage* build_page(const QString& type, const QString& key, std::optional<Json> preset);
    void show_page(DashPage* page);
    void set_lock_button(bool locked);
    void build_menu();
    void show_toast(const QString& text, double seconds);
    gauges::PresetHost preset_host() const;
    QQuickWindow* window() const;

    DashboardPagesContext context_;
    bool initialized_ = false;
    bool waiting_for_prefs_ = false;
    std::vector<QPointer<DashPage>> pages_;
    QPointer<uix::FixedMDDropdownMenu> menu_;
    QPointer<uix::ResponsiveDialog> settings_dialog_;
    QPointer<uix::ResponsiveDialog> confirm_dialog_;
    QPointer<uix::ResponsiveDialog> error_dialog_;
    QPointer<DashPage> settings_page_;
    QPointer<DashPage> removing_page_;
    QStringList toasts_;
    std::map<QString, QPointer<uix::ResponsiveDialog>> preset_dialogs_;
};

}  // namespace velmor::dashboard
