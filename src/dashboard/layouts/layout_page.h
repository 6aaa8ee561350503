#pragma once
// What the two page layouts need of their page: the page's keys and lock, the stored or preset
// configuration, the debounced save, and the gauge widgets they place. The gauge widgets are
// any items; the page makes them (create_analysis_widget), hands them their gauge
// configuration and lock, and opens their editor, through the virtual calls below, which a
// page holding real gauge hosts overrides. A widget made here is a GaugeCellStandIn: an empty
// item that keeps its configuration as it was given.

#include "core/clock.h"
#include "core/json.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "core/system_settings.h"

namespace velmor::dashboard {

// The gauge widget of a page without gauge hosts: an item holding a gauge configuration.
class GaugeCellStandIn : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool locked MEMBER locked_ NOTIFY lockedChanged)
    Q_PROPERTY(QString gauge_type READ gauge_type NOTIFY gauge_configChanged)
public:
    explicit GaugeCellStandIn(QQuickItem* parent = nullptr) : QQuickItem(parent) {}
    const Json& gauge_config() const { return config_; }
    void set_gauge_config(Json config);
    QString gauge_type() const;
    bool locked() const { return locked_; }
signals:
    void lockedChanged();
    void gauge_configChanged();

private:
    Json config_ = Json::object();
    bool locked_ = false;
};

class LayoutPage : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page of a layout")
    Q_PROPERTY(bool locked READ locked WRITE set_locked NOTIFY lockedChanged)
    Q_PROPERTY(QString dash_type READ dash_type CONSTANT)
    Q_PROPERTY(QString dash_name MEMBER dash_name_ NOTIFY dash_nameChanged)
    Q_PROPERTY(QString dash_aspect_ratio MEMBER dash_aspect_ratio_ NOTIFY dash_aspect_ratioChanged)
    Q_PROPERTY(QString page_key MEMBER page_key_ NOTIFY page_keyChanged)
    Q_PROPERTY(QString prefs_section MEMBER prefs_section_ NOTIFY prefs_sectionChanged)
    Q_PROPERTY(bool is_loading READ is_loading NOTIFY is_loadingChanged)
    // The settings root (its preference store keeps the page).
    Q_PROPERTY(velmor::SystemSettings* settings MEMBER settings_ NOTIFY settingsChanged)

public:
    static constexpr double UPDATE_CONFIG_DELAY = 0.1;
    static inline const QString DASHBOARD_LOCKED_MSG = QStringLiteral("Dashboard Locked");

    explicit LayoutPage(QQuickItem* parent = nullptr);
    ~LayoutPage() override;

    bool locked() const { return locked_; }
    // Hand-written: the layouts pass the lock on and store the page.
    void set_locked(bool locked);
    virtual QString dash_type() const = 0;
    QString dash_name() const { return dash_name_; }
    QString dash_aspect_ratio() const { return dash_aspect_ratio_; }
    QString page_key() const { return page_key_; }
    QString prefs_section() const { return prefs_section_; }
    void set_page_key(const QString& key) { setProperty("page_key", key); }
    void set_prefs_section(const QString& section) { setProperty("prefs_section", section); }
    void set_settings(SystemSettings* settings) { setProperty("settings", QVariant::fromValue(settings)); }
    bool is_loading() const { return is_loading_; }
    // The preference store: the settings root's, or the one set here (a page without settings).
    UserPrefs* prefs() const;
    void set_prefs(UserPrefs* prefs) { prefs_ = prefs; }

    // A configuration to build from instead of the stored one.
    void set_preset_config(std::optional<Json> config) { preset_config_ = std::move(config); }
    const std::optional<Json>& preset_config() const { return preset_config_; }

    // Reads the configuration and builds the widgets (the first time the page is shown).
    Q_INVOKABLE void init_view();
    virtual Json get_page_config() const = 0;
    // Stores get_page_config() under the page key.
    virtual void save_config();
    // While loading nothing; otherwise saves UPDATE_CONFIG_DELAY after the last call.
    void schedule_save_config();
    // Adds an empty gauge widget and opens its editor on the next frame; refused with the
    // toast DASHBOARD_LOCKED_MSG on a locked page.
    Q_INVOKABLE void add_new_gauge();
    // Takes the widget's cell out of the layout.
    Q_INVOKABLE void remove_analysis_widget(QQuickItem* widget, bool save = true);

    // ---- the gauge widgets (overridden by a page of gauge hosts) ----
    virtual QQuickItem* create_analysis_widget();
    virtual void set_widget_gauge_config(QQuickItem* widget, const Json& config);
    virtual Json widget_gauge_config(const QQuickItem* widget) const;
    virtual void set_widget_locked(QQuickItem* widget, bool locked);
    virtual void show_customize_dialog(QQuickItem* widget);

    // The toast shown last (tests read it).
    const QString& last_toast() const { return last_toast_; }

signals:
    void lockedChanged();
    void dash_nameChanged();
    void dash_aspect_ratioChanged();
    void page_keyChanged();
    void prefs_sectionChanged();
    void is_loadingChanged();
    void settingsChanged();
    // The page saved its configuration.
    void config_saved();
    // A new widget's editor is to open (the stand-in opens none).
    void customize_requested(QQuickItem* widget);

protected:
    // The layout's part of init_view: build from config (the page is loading).
    virtual void restore_from_config(const Json& config) = 0;
    // The layout's part of add_new_gauge: place the new widget.
    virtual void place_new_widget(QQuickItem* widget) = 0;
    // The layout's part of removal: take the cell holding the widget out.
    virtual void remove_cell_of(QQuickItem* widget) = 0;
    // The lock reached every cell.
    virtual void locked_changed() {}
    void set_is_loading(bool loading);
    void show_toast(const QString& text);
    // The envelope every layout writes: locked, dash_type, dash_name and dash_aspect_ratio.
    Json page_envelope() const;

private:
    bool locked_ = false;
    QString dash_name_;
    QString dash_aspect_ratio_ = QStringLiteral("unconstrained");
    QString page_key_ = QStringLiteral("analysis_page");
    QString prefs_section_ = QStringLiteral("dashboard");
    bool is_loading_ = true;
    SystemSettings* settings_ = nullptr;
    UserPrefs* prefs_ = nullptr;
    std::optional<Json> preset_config_;
    ClockEventPtr save_trigger_;
    QString last_toast_;
};

}  // namespace velmor::dashboard
