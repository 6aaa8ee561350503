/*
 * Builds the Customize Channel dialog, fills it for one channel per request and writes the result
 * to the gauge config and the user preferences. customize gets the dialog from
 * build_alerts_editor_popup, which keeps it in the popup cache, so everything tied to a channel is
 * set anew on each opening. The rule editor works on a copy of the stored rules that the callbacks
 * share, and store_alertrules puts it into the preferences. CANCEL only dismisses, leaving that
 * copy unstored.
 */
#include "dashboard/editors/channel_customize_dialog.h"

#include "core/clock.h"
#include "core/log.h"
#include "core/prefs.h"
#include "core/system_settings.h"
#include "core/threading.h"
#include "gauges/customization/gauge_customization_view.h"
#include "uix/host/window_host.h"
#include "uix/popup/dialog_factory.h"
#include "uix/popup/popup_cache.h"
#include "uix/qml_factory.h"

#include <QQuickWindow>

namespace velmor::dashboard {

const QString ChannelAlertsPopup::CACHE_KEY = QStringLiteral("alerts_editor_popup");

namespace {

const QString GAUGES_MODULE = QStringLiteral("Velmor.Gauges");
const QString DASHBOARD_MODULE = QStringLiteral("Velmor.Dashboard");

// The window width up to which the overrides page lays its rows out vertically.
constexpr double NARROW_WINDOW = 420;

}  // namespace

// Reuses the cached popup only while its dialog sits in the same window; for another window a new
// one is built and put under the same key. Returns null when there is no engine or a part cannot
// be made, so callers must check.
ChannelAlertsPopup* build_alerts_editor_popup(QQuickWindow* window) {
    auto& cache = uix::PopupCache::instance();
    if (auto* cached = cache.get<ChannelAlertsPopup>(ChannelAlertsPopup::CACHE_KEY);
        cached && cached->dialog && cached->dialog->window() == window)
        return cached;
    QQmlEngine* engine = window ? uix::qml_engine_for(window) : nullptr;
    if (!engine) {
        log_warning("build_alerts_editor_popup: no window to build the Customize Channel dialog in");
        return nullptr;
    }
    auto* overrides = uix::make_with_look<gauges::ChannelOverrideEditor, uix::NoBareType>(engine, GAUGES_MODULE,
                                                                                         QStringLiteral("ChannelOverrideEditor"));
    auto* alerts = uix::make_with_look<AlertRulesView, uix::NoBareType>(engine, DASHBOARD_MODULE,
                                                                        QStringLiteral("ChannelAlertsEditor"));
    auto* content = uix::make_with_look<gauges::ChannelPreferences, uix::NoBareType>(engine, GAUGES_MODULE,
                                                                                     QStringLiteral("ChannelPreferences"));
    // The parts have no owner yet, so one failure has to delete the others; deleting a null
    // pointer does nothing.
    if (!overrides || !alerts || !content) {
        delete overrides;
        delete alerts;
        delete content;
        return nullptr;
    }
    content->set_tabs({overrides, alerts});
    // A changed override moves the rule editor's range at once, before SAVE. With alerts as the
    // context object the connection ends when either page is destroyed.
    QObject::connect(overrides, &gauges::ChannelOverrideEditor::on_override_values_updated, alerts,
                     [alerts, overrides] { alerts->override_values_updated(*overrides); });

    // The limit itself counts as narrow: a window 420 wide gets a dialog 800 high, one 421 wide
    // gets 500.
    const bool narrow = window->width() <= NARROW_WINDOW;
    QPointer<gauges::ChannelPreferences> target(content);
    uix::DialogOptions options;
    options.title = QStringLiteral("Customize Channel");
    options.size = QSizeF(650, narrow ? 800 : 500);
    auto* dialog = uix::create_dialog(options, window);
    if (!dialog) {
        delete content;
        return nullptr;
    }
    QPointer<uix::ResponsiveDialog> closing(dialog);
    dialog->set_buttons({{QStringLiteral("CANCEL"), [closing](QQuickItem*) {
                              if (closing) closing->dismiss();
                          }},
                         {QStringLiteral("SAVE"), [target](QQuickItem*) {
                              if (target) target->do_save_callback();
                          }}});
    dialog->set_content(content);

    auto* entry = new ChannelAlertsPopup(dialog);
    entry->dialog = dialog;
    entry->content = content;
    entry->overrides = overrides;
    entry->alerts = alerts;
    // Half a second after every close: the rule list, the title "Alerts", the first tab.
    QObject::connect(dialog, &uix::ResponsiveDialogBase::on_pre_dismiss, entry, [entry] {
        Clock::instance().schedule_once(entry, ChannelAlertsPopup::RESET_DELAY, [entry] {
            if (entry->dialog && entry->dialog->is_open()) return;  // opened again meanwhile
            if (entry->alerts) entry->alerts->reset();
            if (entry->content) entry->content->set_current_index(0);
        });
    });
    cache.put(ChannelAlertsPopup::CACHE_KEY, entry);
    return entry;
}

// Writes only on a difference: an empty collection removes the channel's entry if there is one,
// equal content is left alone, and anything else replaces the entry.
void store_alertrules(VelmorUserPrefs& prefs, const std::string& channel, const AlertRuleCollection& edited) {
    const auto& stored = prefs.alert_rules();
    const auto it = stored.find(channel);
    if (edited.alert_rules.empty()) {
        if (it != stored.end()) prefs.remove_alertrules(channel);
        return;
    }
    if (it != stored.end()) {
        // Rules are compared by their serialized form. An entry of another type gives null here
        // and is overwritten.
        const auto* current = dynamic_cast<const AlertRuleCollection*>(it->second.get());
        if (current && current->to_dict() == edited.to_dict()) return;
    }
    // The store gets its own copy because the dialog can stay open after storing, and later edits
    // to the working collection must not reach the stored rules.
    auto fresh = edited.copy();
    fresh->channel_name = channel;
    prefs.set_alertrules(channel, fresh);
}

AlertsChannelCustomizer& AlertsChannelCustomizer::instance() {
    static AlertsChannelCustomizer customizer;
    return customizer;
}

void AlertsChannelCustomizer::customize(const gauges::ChannelCustomizeRequest& request) {
    gauges::BaseChannelGaugeCustomizationView* picker = request.picker;
    if (!picker) return;
    ChannelAlertsPopup* popup = build_alerts_editor_popup(picker->window());
    if (!popup) return;
    const std::string channel = request.channel;
    const double min_value = request.min_value;
    const double max_value = request.max_value;
    const int precision = request.precision;

    // The stored entry before editing gives the rule editor its range.
    const Json stored = picker->override_entry(channel);
    // Falls back when the key is absent or not a number: with a request of 0 to 100 and a stored
    // entry holding only min_value 10, the rule editor gets 10 to 100.
    const auto number = [&stored](const char* key, double fallback) {
        const auto it = stored.find(key);
        return it != stored.end() && it->is_number() ? it->get<double>() : fallback;
    };

    // Without a matching preference store the editor still opens, on an empty collection.
    auto* prefs = picker->settings() ? dynamic_cast<VelmorUserPrefs*>(picker->settings()->user_prefs()) : nullptr;
    std::shared_ptr<AlertRuleCollection> working;
    if (prefs) {
        if (auto current = std::dynamic_pointer_cast<AlertRuleCollection>(prefs->get_alertrules(channel)))
            working = current->copy();
    }
    if (!working) working = std::make_shared<AlertRuleCollection>(channel);
    working->channel_name = channel;

    // The callbacks stay in the cached popup after this call returns, when the picker may already
    // be gone, so they hold guarded pointers and check them.
    QPointer<gauges::BaseChannelGaugeCustomizationView> target(picker);
    QPointer<ChannelAlertsPopup> entry(popup);
    // Looks the preferences up again at the time of storing instead of keeping the raw pointer
    // from above.
    const auto store_rules = [target, channel, working] {
        auto* p = target && target->settings() ? dynamic_cast<VelmorUserPrefs*>(target->settings()->user_prefs()) : nullptr;
        if (p) store_alertrules(*p, channel, *working);
        else log_warning("ChannelAlertsEditor: no preference store to keep the rules of {} in", channel);
    };
    // Replaces the callback of the previous opening. Overrides and rules are both written before
    // the signal, so its listeners see the new state of both; the dialog closes last.
    popup->content->popup_save_callback = [target, entry, channel, store_rules] {
        guarded(
            [&] {
                if (!target || !entry || !entry->overrides) return;
                target->override_entry(channel) = entry->overrides->config();
                store_rules();
                emit target->on_config_updated();
                if (entry->dialog) entry->dialog->dismiss();
            },
            "ChannelPreferences");
    };
    // Takes effect at once, without SAVE: drops the channel's override entry, shows the request's
    // own range again and stores the rules as edited so far. The dialog stays open.
    popup->overrides->use_defaults_callback = [target, entry, channel, store_rules, min_value, max_value, precision] {
        if (!target || !entry || !entry->overrides) return;
        Json& cfg = target->gauge_config();
        if (auto it = cfg.find("overrides"); it != cfg.end() && it->is_object()) it->erase(channel);
        entry->overrides->initialize(min_value, max_value, precision, Json::object());
        store_rules();
        emit target->on_config_updated();
    };
    popup->overrides->initialize(min_value, max_value, precision, stored);
    popup->overrides->enable_color = picker->override_color();
    // enable_color is assigned as a plain field, so its change signal has to be emitted by hand.
    emit popup->overrides->enableChanged();

    popup->alerts->set_alertrule_collection(working);
    popup->alerts->set_channel(QString::fromStdString(channel));
    popup->alerts->set_range(number("min_value", min_value), number("max_value", max_value),
                             int(number("precision", precision)));
    // The delayed reset skips a dialog that was reopened within its delay, so the first tab is
    // chosen here as well.
    popup->content->set_current_index(0);
    popup->dialog->open();
}

}  // namespace velmor::dashboard
