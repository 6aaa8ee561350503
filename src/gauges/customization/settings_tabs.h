#pragma once
// The gauge editor's panel tab: the "Settings" tab of the panel types.
//
// PanelCustomizationView is a private config parser of text options shown through a settings
// panel built from a panel description file under the base folder, and mirrored into the tab's
// sub-dictionary as {stored key: {section: {option: value}}} at every change. What one type's tab
// differs in is data, its PanelSettings (gauges/framework/panel_settings.h, given by the
// type-table row): stored key, section, description file, title, the option rows (defaults,
// choices, ranges) and the custom item types. Opening one fills the parser with the rows'
// defaults (an option only when absent), stores them when the sub-dictionary has no stored key
// yet, then copies what is stored over them. A type whose tab does no more is the class itself
// under its own look; a kind whose tab does more derives from it in the kind's folder (the hooks
// below: the description before it is built, after each store, after the build).

#include "core/prefs.h"
#include "gauges/customization/gauge_customization_view.h"
#include "gauges/framework/panel_settings.h"
#include "uix/settings/settings_panel.h"

#include <QPointer>
#include <QStringList>
#include <string>
#include <vector>

namespace velmor::gauges {

class PanelCustomizationView : public velmor::gauges::BaseGaugeCustomizationView {
    Q_OBJECT
    QML_ELEMENT
    // The look's panel; without a look the tab makes a bare one.
    Q_PROPERTY(velmor::uix::SettingsPanel* panel READ panel WRITE set_panel NOTIFY panelChanged)

public:
    // A tab without its settings builds nothing until they are given (set_panel_settings).
    explicit PanelCustomizationView(QQuickItem* parent = nullptr) : BaseGaugeCustomizationView(parent) {}
    explicit PanelCustomizationView(const PanelSettings& settings, QQuickItem* parent = nullptr);

    uix::SettingsPanel* panel() const { return panel_; }
    void set_panel(uix::SettingsPanel* panel);
    // What the tab edits (before the configuration is set).
    void set_panel_settings(const PanelSettings& settings) { panel_settings_ = &settings; }
    const PanelSettings* panel_settings() const { return panel_settings_; }
    EnhancedConfigParser& parser() { return parser_; }
    // The description file under the base folder.
    QString description_path() const;
    // {section: {option: value}} of every section of the parser.
    Json parser_content() const;
    // The options of the tab's section as the parser holds them ({} without one).
    Json section_content() const;

signals:
    void panelChanged();

protected:
    // The description's items, completed from the rows, before the panel is built from them.
    virtual Json adjust_description(Json items) { return items; }
    // After every store, with the sub-dictionary.
    virtual void after_store(Json&) {}
    // After the panel is built.
    virtual void after_build() {}
    // A list of channel names as stored under "channel".
    static Json channel_list(const std::vector<std::string>& names);

    void on_gauge_config_set() override;
    // The parser into the sub-dictionary.
    void store();

private:
    const PanelSettings* panel_settings_ = nullptr;
    EnhancedConfigParser parser_;
    QPointer<uix::SettingsPanel> panel_;
};






}  // namespace velmor::gauges
