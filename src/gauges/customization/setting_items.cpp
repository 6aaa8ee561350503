/*
 * Turns setting values stored as text into typed data, shows them as short labels, and writes
 * edited results back as text. On release, an item finds a window, builds its editor there, fills
 * it from the parsed value and opens it in a dialog. Confirming hands the edited data to the item,
 * which formats it and calls set_value; cancelling only dismisses. Dialog callbacks can run after
 * the item or editor is gone, so they hold both through QPointer and check before use. The
 * register functions at the end bind type names to factories on a panel.
 */
#include "gauges/customization/setting_items.h"

#include "core/log.h"
#include "core/text.h"
#include "gauges/customization/channel_preferences.h"
#include "uix/host/window_host.h"
#include "uix/popup/dialog_factory.h"
#include "uix/popup/dialogs.h"
#include "uix/qml_factory.h"

#include <QPointer>
#include <QQuickWindow>
#include <cmath>

namespace velmor::gauges {

namespace {

const QString GAUGES = QStringLiteral("Velmor.Gauges");

// Parse failures and valid JSON of another kind, such as [1, 2] or 5, both end as nullopt, so
// callers handle a single failure case and may look up keys freely on success.
std::optional<Json> parse_object(const QString& text) {
    try {
        Json j = parse_json(text.toStdString());
        if (j.is_object()) return j;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Strict on type: a number written as a string counts as absent here, whereas description_number
// accepts it.
std::optional<double> json_number(const Json& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

// A whole number as JSON writes it, else the shortest decimal form.
std::string json_number_text(double v) {
    // The size limit keeps the cast within the range of long long; converting a larger double
    // would be undefined. 210.0 gives "210", while 2.5 goes on to number_text.
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15) return std::to_string((long long)v);
    return number_text(v);
}

// A description may give the number as JSON or as text, so 5 and "5" both work. A missing key,
// unparsable text or any other JSON type gives def.
double description_number(const uix::SettingItem& item, const char* name, double def) {
    const Json& d = item.description();
    const auto it = d.find(name);
    if (it == d.end()) return def;
    if (it->is_number()) return it->get<double>();
    if (it->is_string())
        if (auto v = EnhancedConfigParser::parse_float(it->get<std::string>())) return *v;
    return def;
}

// Accepts a boolean, a number (non-zero is true) or text that parse_bool understands; everything
// else gives def.
bool description_flag(const uix::SettingItem& item, const char* name, bool def) {
    const Json& d = item.description();
    const auto it = d.find(name);
    if (it == d.end()) return def;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return it->get<double>() != 0;
    if (it->is_string())
        if (auto v = EnhancedConfigParser::parse_bool(it->get<std::string>())) return *v;
    return def;
}

// The engine that builds looks over the panel's window, and the window.
QQuickWindow* panel_window(const uix::SettingItem& item) {
    // Without a panel window this falls back to the current one. The result can still be null,
    // which is why every release() checks it before building an editor.
    if (item.panel() && item.panel()->window()) return item.panel()->window();
    return uix::current_window();
}

}  // namespace

QString number_label(double v) { return QString::fromStdString(json_number_text(v)); }

std::optional<Thresholds> parse_thresholds(const QString& text) {
    const std::optional<Json> j = parse_object(text);
    if (!j) return std::nullopt;
    // Both numbers are required, but "inverted" is optional: when missing or not a boolean it
    // stays false. {"warn": 10, "alert": 5} gives 10, 5, false.
    const auto warn = json_number(*j, "warn"), alert = json_number(*j, "alert");
    if (!warn || !alert) return std::nullopt;
    Thresholds t{*warn, *alert, false};
    if (const auto it = j->find("inverted"); it != j->end() && it->is_boolean()) t.inverted = it->get<bool>();
    return t;
}

QString thresholds_label(const QString& text) {
    const auto t = parse_thresholds(text);
    if (!t) return {};
    return number_label(t->warn) + QLatin1Char(',') + number_label(t->alert) + QLatin1Char(' ') +
           (t->inverted ? QStringLiteral("(Inverted)") : QString());
}

QString thresholds_text(const Thresholds& t) {
    // Writing the text by hand fixes the key order and spacing and lets json_number_text drop the
    // decimals of whole numbers.
    return QString::fromStdString("{\"warn\": " + json_number_text(t.warn) + ", \"alert\": " + json_number_text(t.alert) +
                                  ", \"inverted\": " + (t.inverted ? "true" : "false") + "}");
}

// ---- SettingThresholds ----

void SettingThresholds::release() {
    QQuickWindow* window = panel_window(*this);
    if (!window) return;
    auto* editor = uix::make_with_look<MidHighEditor>(uix::qml_engine_for(window), GAUGES, QStringLiteral("MidHighEditor"));
    // A value that does not parse opens the editor at 0, 0 and not inverted instead of blocking
    // the edit.
    const Thresholds t = parse_thresholds(value()).value_or(Thresholds{});
    editor->warn = t.warn;
    editor->alert = t.alert;
    editor->inverted = t.inverted;
    // Writing the members directly bypasses the property system, so the change signal has to be
    // emitted by hand for QML bindings to pick up the new values.
    emit editor->valuesChanged();
    QPointer<SettingThresholds> self(this);
    QPointer<MidHighEditor> e(editor);
    uix::editor_popup(
        QStringLiteral("Customize Thresholds"), editor,
        [self, e](uix::ResponsiveDialog* dialog, bool ok) {
            if (ok && self && e) self->take_editor(*e);
            if (dialog) dialog->dismiss();
        },
        {}, window);
}

// Stores the three values as they come; warn may be above alert, as in an inverted 10,5.
void SettingThresholds::take_editor(const MidHighEditor& editor) {
    set_value(thresholds_text({editor.warn, editor.alert, editor.inverted}));
}

// ---- SpinValueSetting ----

double SpinValueSetting::min_value() const {
    // There are two fallbacks: an absent description text is read as "1", while one that is
    // present but does not parse gives 0.
    return EnhancedConfigParser::parse_float(description_text("min_value", QStringLiteral("1")).toStdString()).value_or(0);
}

double SpinValueSetting::max_value() const {
    return EnhancedConfigParser::parse_float(description_text("max_value", QStringLiteral("100")).toStdString()).value_or(100);
}

double SpinValueSetting::editor_value() const {
    // Surrounding spaces are dropped before parsing. The result is not clamped, so a stored 150
    // reaches the editor as 150 even when the maximum is 100.
    return EnhancedConfigParser::parse_float(value().trimmed().toStdString()).value_or(0);
}

void SpinValueSetting::release() {
    QQuickWindow* window = panel_window(*this);
    if (!window) return;
    auto* editor = uix::make_with_look<SpinValueEditor>(uix::qml_engine_for(window), GAUGES, QStringLiteral("SpinValueEditor"));
    editor->min_value = min_value();
    editor->max_value = max_value();
    editor->value = editor_value();
    // One signal after all three writes means that bindings re-evaluate with the bounds and the
    // value already in place.
    emit editor->valuesChanged();
    QPointer<SpinValueSetting> self(this);
    QPointer<SpinValueEditor> e(editor);
    uix::editor_popup(
        QStringLiteral("Select"), editor,
        [self, e](uix::ResponsiveDialog* dialog, bool ok) {
            if (ok && self && e) self->take_editor(e->value);
            if (dialog) dialog->dismiss();
        },
        {}, window);
}

void SpinValueSetting::take_editor(double v) {
    // llround has no meaningful result for NaN or infinity, so such input leaves the stored value
    // untouched.
    if (!std::isfinite(v)) return;
    // Halves round away from zero: 2.5 is stored as "3" and -2.5 as "-3".
    set_value(QString::number((long long)std::llround(v)));
}

// ---- ChannelOverrideSetting ----

bool ChannelOverrideSetting::enable_color() const { return description_flag(*this, "enable_color", true); }
bool ChannelOverrideSetting::enable_precision() const { return description_flag(*this, "enable_precision", true); }
double ChannelOverrideSetting::default_min_value() const { return description_number(*this, "default_min_value", 0); }
double ChannelOverrideSetting::default_max_value() const { return description_number(*this, "default_max_value", 100); }
// The cast truncates towards zero, so 1.9 becomes 1.
int ChannelOverrideSetting::default_precision() const { return int(description_number(*this, "default_precision", 0)); }

// Text that is not an object becomes an empty one, so the editor and restore_defaults always have
// a dictionary to work on.
Json ChannelOverrideSetting::parsed() const { return parse_object(value()).value_or(Json::object()); }

// Needs both bounds as numbers; with only one of them the label stays empty.
QString ChannelOverrideSetting::label() const {
    const std::optional<Json> j = parse_object(value());
    if (!j) return {};
    const auto lo = json_number(*j, "min_value"), hi = json_number(*j, "max_value");
    if (!lo || !hi) return {};
    return number_label(*lo) + QStringLiteral(" - ") + number_label(*hi);
}

// Works on its own copy, replacing a non-object first because erasing by key requires an object.
// Keys of a disabled feature are removed even if they were already in the stored text; erasing an
// absent key does nothing.
void ChannelOverrideSetting::save(Json edited) {
    if (!edited.is_object()) edited = Json::object();
    if (!enable_precision()) edited.erase("precision");
    if (!enable_color()) {
        edited.erase("autoselect_color");
        edited.erase("base_color");
    }
    // The arguments give a single line and leave non-ASCII characters as UTF-8, which
    // fromStdString decodes.
    set_value(QString::fromStdString(edited.dump(-1, ' ', false)));
}

// Starts from the stored value, not from the open editor, so unsaved edits in the dialog are not
// carried over. Colour keys survive, and with precision disabled an existing "precision" is left
// as it is.
void ChannelOverrideSetting::restore_defaults() {
    Json j = parsed();
    j["min_value"] = default_min_value();
    j["max_value"] = default_max_value();
    if (enable_precision()) j["precision"] = default_precision();
    set_value(QString::fromStdString(j.dump(-1, ' ', false)));
}

void ChannelOverrideSetting::release() {
    QQuickWindow* window = panel_window(*this);
    if (!window) return;
    auto* editor = uix::make_with_look<ChannelOverrideEditor>(uix::qml_engine_for(window), GAUGES,
                                                              QStringLiteral("ChannelOverrideEditor"));
    editor->enable_color = enable_color();
    editor->enable_precision = enable_precision();
    emit editor->enableChanged();
    editor->initialize(-2.5, 2.5, 1, parsed());
    QPointer<ChannelOverrideSetting> self(this);
    QPointer<ChannelOverrideEditor> e(editor);
    // The callbacks must be in place before the dialog exists, so they share this slot, which is
    // filled once create_dialog returns. It holds a QPointer, so it does not own the dialog and
    // reads as null after the dialog is deleted.
    auto holder = std::make_shared<QPointer<uix::ResponsiveDialog>>();
    editor->use_defaults_callback = [self, holder] {
        if (self) self->restore_defaults();
        if (*holder) (*holder)->dismiss();
    };
    uix::DialogOptions options;
    options.title = QStringLiteral("Customize Channel");
    options.size = QSizeF(450, 500);
    options.content = editor;
    options.auto_delete = true;
    options.buttons = {{QStringLiteral("CANCEL"),
                        [holder](QQuickItem*) {
                            if (*holder) (*holder)->dismiss();
                        }},
                       {QStringLiteral("SAVE"), [self, e, holder](QQuickItem*) {
                            // Only SAVE reads the editor's config; it must do so before
                            // dismissing, since the dialog is set to delete itself.
                            if (self && e) self->save(e->config());
                            if (*holder) (*holder)->dismiss();
                        }}};
    options.open = true;
    *holder = uix::create_dialog(options, window);
}

// ---- registration ----

void register_spin_editor(uix::SettingsPanel* panel) {
    // The factory captures nothing and builds the item from the panel and description passed to it
    // at call time.
    panel->register_type("spin_editor", [](uix::SettingsPanel* p, const Json& d) { return new SpinValueSetting(p, d); });
}
void register_warn_alert_editor(uix::SettingsPanel* panel) {
    panel->register_type("warn_alert_editor",
                         [](uix::SettingsPanel* p, const Json& d) { return new SettingThresholds(p, d); });
}
void register_note(uix::SettingsPanel* panel) {
    // SettingNote overrides only label, so unlike the other three types it opens no editor of its
    // own.
    panel->register_type("note", [](uix::SettingsPanel* p, const Json& d) { return new SettingNote(p, d); });
}
void register_channel_override_editor(uix::SettingsPanel* panel) {
    panel->register_type("channel_override_editor",
                         [](uix::SettingsPanel* p, const Json& d) { return new ChannelOverrideSetting(p, d); });
}

}  // namespace velmor::gauges
