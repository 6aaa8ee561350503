#pragma once
// The custom items of the gauges' settings panels, each registered by type name on the panel of
// the tab that uses it:
//   "warn_alert_editor"        SettingThresholds: a thresholds JSON text
//                              {"warn": n, "alert": n, "inverted": b}, edited in "Customize Thresholds";
//   "spin_editor"              SpinValueSetting: a whole number between the item's "min_value"
//                              and "max_value" (texts, default "1" and "100"), edited in "Select";
//   "note"                     SettingNote: the item's title as a line of text;
//   "channel_override_editor"  ChannelOverrideSetting: an override dictionary as JSON text,
//                              edited in a "Customize Channel" dialog of its own.
// Each shows its value as a label; a release on it opens its editor over the panel's window.

#include "core/json.h"
#include "uix/settings/settings_panel.h"

#include <QQuickItem>
#include <optional>
#include <string>

namespace velmor::gauges {

struct Thresholds {
    double warn = 0;
    double alert = 0;
    bool inverted = false;
};

// A thresholds text; nullopt when it does not parse as an object with numbers warn and alert.
std::optional<Thresholds> parse_thresholds(const QString& text);
// "210,230 " and "10,5 (Inverted)"; empty for a text that does not parse.
QString thresholds_label(const QString& text);
// The editor's form: {"warn": 210, "alert": 230, "inverted": false}.
QString thresholds_text(const Thresholds& t);
// A number as the labels show it: whole numbers without decimals.
QString number_label(double v);

// The thresholds editor: "Warning" and "Alert" (0 to 1000) and "Inverted Scaling".
class MidHighEditor : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double warn MEMBER warn NOTIFY valuesChanged)
    Q_PROPERTY(double alert MEMBER alert NOTIFY valuesChanged)
    Q_PROPERTY(bool inverted MEMBER inverted NOTIFY valuesChanged)

public:
    explicit MidHighEditor(QQuickItem* parent = nullptr) : QQuickItem(parent) {}
    double warn = 0;
    double alert = 0;
    bool inverted = false;

signals:
    void valuesChanged();
};

// The spin item's editor: one "Value" spin field from min_value to max_value, step 1.
class SpinValueEditor : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double value MEMBER value NOTIFY valuesChanged)
    Q_PROPERTY(double min_value MEMBER min_value NOTIFY valuesChanged)
    Q_PROPERTY(double max_value MEMBER max_value NOTIFY valuesChanged)

public:
    explicit SpinValueEditor(QQuickItem* parent = nullptr) : QQuickItem(parent) {}
    double value = 0;
    double min_value = 0;
    double max_value = 100;

signals:
    void valuesChanged();
};

class SettingThresholds : public uix::SettingItem {
    Q_OBJECT
public:
    SettingThresholds(uix::SettingsPanel* panel, const Json& description)
        : SettingItem(panel, description, QStringLiteral("custom")) {}
    QString label() const override { return thresholds_label(value()); }
    void release() override;
    // OK of the editor.
    void take_editor(const MidHighEditor& editor);
};

class SpinValueSetting : public uix::SettingItem {
    Q_OBJECT
public:
    SpinValueSetting(uix::SettingsPanel* panel, const Json& description)
        : SettingItem(panel, description, QStringLiteral("custom")) {}
    // The bounds of the description's texts; one that does not parse gives 0 (min) or 100 (max).
    double min_value() const;
    double max_value() const;
    // The value as the editor opens it (0 for a text that does not parse).
    double editor_value() const;
    void release() override;
    // OK of the editor: the whole number as text.
    void take_editor(double v);
};

class SettingNote : public uix::SettingItem {
    Q_OBJECT
public:
    SettingNote(uix::SettingsPanel* panel, const Json& description)
        : SettingItem(panel, description, QStringLiteral("note")) {}
    QString label() const override { return title(); }
};

class ChannelOverrideSetting : public uix::SettingItem {
    Q_OBJECT
public:
    ChannelOverrideSetting(uix::SettingsPanel* panel, const Json& description)
        : SettingItem(panel, description, QStringLiteral("custom")) {}
    bool enable_color() const;
    bool enable_precision() const;
    double default_min_value() const;
    double default_max_value() const;
    int default_precision() const;
    // "0 - 255"; empty for a text that does not parse.
    QString label() const override;
    void release() override;
    // SAVE of the dialog: the edited dictionary less the keys of what is disabled.
    void save(Json edited);
    // Restore defaults: min, max (and precision when enabled) from the defaults, other keys kept.
    void restore_defaults();

private:
    Json parsed() const;
};

// Registers the four types on a panel (those a tab names).
void register_spin_editor(uix::SettingsPanel* panel);
void register_warn_alert_editor(uix::SettingsPanel* panel);
void register_note(uix::SettingsPanel* panel);
void register_channel_override_editor(uix::SettingsPanel* panel);

}  // namespace velmor::gauges
