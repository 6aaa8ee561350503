/*
 * Fills the tab's private parser in layers and keeps the gauge's configuration in step with it.
 * When the configuration arrives, the rows' defaults go in first and stored values are laid over
 * them; only then is the panel built on the parser. From then on each change rewrites the whole
 * stored object, not just the option that changed. The panel settings have to be given before the
 * configuration, because a tab without them logs a warning and stops.
 */
#include "gauges/customization/settings_tabs.h"

#include "core/clock.h"
#include "core/log.h"
#include "core/resources.h"
#include "core/system_settings.h"
#include "core/text.h"
#include "gauges/customization/setting_items.h"
#include "gauges/framework/gauge_factory.h"
#include "uix/system/file_chooser.h"
#include "uix/toast/toast.h"

#include <QDir>
#include <QFileInfo>
#include <QQuickWindow>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>

namespace velmor::gauges {

namespace {

// A stored value as the parser keeps it: text as it stands, numbers and flags as text.
std::optional<std::string> option_text(const Json& v) {
    // Integers are tested before numbers in general, because is_number() is true for them too: 5
    // becomes "5" through to_string and never reaches number_text. A null, a list or a dictionary
    // gives nullopt, and the caller then leaves the default in place.
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return std::string(v.get<bool>() ? "1" : "0");
    if (v.is_number_integer()) return std::to_string(v.get<long long>());
    if (v.is_number()) return number_text(v.get<double>());
    return std::nullopt;
}

// The custom item types a description may use, by name.
void register_item_type(uix::SettingsPanel& panel, const std::string& type) {
    if (type == "spin_editor") register_spin_editor(&panel);
    else if (type == "warn_alert_editor") register_warn_alert_editor(&panel);
    else if (type == "note") register_note(&panel);
    else if (type == "channel_override_editor") register_channel_override_editor(&panel);
    else log_warning("PanelCustomizationView: no item type {}", type);
}

}  // namespace

// ---- PanelCustomizationView ----

Json PanelCustomizationView::channel_list(const std::vector<std::string>& names) {
    Json out = Json::array();
    for (const std::string& c : names) out.push_back(c);
    return out;
}

PanelCustomizationView::PanelCustomizationView(const PanelSettings& settings, QQuickItem* parent)
    : BaseGaugeCustomizationView(parent), panel_settings_(&settings) {}

void PanelCustomizationView::set_panel(uix::SettingsPanel* panel) {
    if (panel_ == panel) return;
    panel_ = panel;
    emit panelChanged();
}

QString PanelCustomizationView::description_path() const {
    // QDir::filePath returns an absolute file name unchanged, so the base folder only matters for
    // a relative one.
    const QString root = settings() ? settings()->get_base_dir() : base_dir();
    return QDir(root).filePath(panel_settings_ ? panel_settings_->description_file : QString());
}

Json PanelCustomizationView::parser_content() const {
    Json out = Json::object();
    for (const std::string& section : parser_.sections()) {
        Json options = Json::object();
        for (const auto& [key, value] : parser_.options(section)) options[key] = value;
        out[section] = std::move(options);
    }
    return out;
}

Json PanelCustomizationView::section_content() const {
    Json out = Json::object();
    if (panel_settings_ && parser_.has_section(panel_settings_->section))
        for (const auto& [key, value] : parser_.options(panel_settings_->section)) out[key] = value;
    return out;
}

void PanelCustomizationView::store() {
    Json& sub = gauge_config();
    // Needs panel_settings_ to be set. The stored object is replaced whole, so a section the rows
    // know nothing of survives only because loading copied it into the parser first.
    sub[panel_settings_->stored_key] = parser_content();
    after_store(sub);
}

void PanelCustomizationView::on_gauge_config_set() {
    if (!panel_settings_) {
        log_warning("{}: no settings to edit", metaObject()->className());
        return;
    }
    const PanelSettings& p = *panel_settings_;
    const StyleRows& rows = p.rows();
    parser_.adddefaultsection(p.section);
    for (const auto& [key, text] : panel_default_texts(rows)) parser_.setdefault(p.section, key, text);
    Json& sub = gauge_config();
    // On a gauge with nothing stored this runs after_store before the panel is built, so an
    // override must not count on panel() there.
    if (!sub.contains(p.stored_key)) store();
    // A stored value that is no dictionary is passed over: the defaults stay in force, and the
    // next store replaces it.
    if (const Json& stored = sub[p.stored_key]; stored.is_object()) {
        for (const auto& [section, options] : stored.items()) {
            if (!options.is_object()) continue;
            parser_.adddefaultsection(section);
            for (const auto& [key, value] : options.items())
                if (const auto text = option_text(value)) parser_.set(section, key, *text);
        }
    }
    if (!panel_) set_panel(new uix::SettingsPanel(this));
    for (const std::string& type : p.item_types) register_item_type(*panel_, type);
    QString error;
    std::optional<Json> items = uix::SettingsPanel::read_description(description_path(), &error);
    if (items) {
        std::string fault;
        // A description that was read but cannot be completed from the rows ends as an empty
        // optional, like one that could not be read, so both take the message branch below.
        items = panel_items(rows, p.section, std::move(*items), &fault);
        if (!items)
            error = QStringLiteral("Settings description cannot be used: %1 (%2)").arg(description_path(), QString::fromStdString(fault));
    }
    if (items) {
        panel_->build(&parser_, adjust_description(std::move(*items)), p.title);
    } else {
        panel_->build_message(&parser_, error, p.title);
        log_warning("{}: {}", metaObject()->className(), error.toStdString());
    }
    // Connected after the build, so a change signalled while the panel is being built does not
    // store.
    connect(panel_, &uix::SettingsPanel::on_config_change, this, [this] { store(); });
    after_build();
}

}  // namespace velmor::gauges
