#pragma once
// The Customize Channel dialog: a channel's display overrides for one gauge ("Gauge Overrides")
// and the channel's alert rules everywhere ("Alerts"), opened from the cog of a channel picker.
// Built once per window and kept in the popup cache under "alerts_editor_popup"; every opening
// points it at the opening picker and channel. It is built on the first opening, not with the
// first gauge host: the build would add 150-230 ms to the dashboard's first open
// (bench_dashboard_channel_dialog).
//
// The Alerts tab edits a copy of the stored rules: SAVE (and Restore defaults) store the copy in
// the preference section "alerts", where the alert check finds it at the next live sample;
// CANCEL drops it, so the live rules never run with edits the user did not keep. A channel left
// without rules has no entry; rules saved unchanged are left as they are, timers and all.

#include "dashboard/editors/alert_rules_view.h"
#include "gauges/customization/channel_preferences.h"
#include "uix/popup/responsive_dialog.h"

#include <QObject>
#include <QPointer>

class QQuickWindow;

namespace velmor {
class VelmorUserPrefs;
}

namespace velmor::dashboard {

// The cache entry: the dialog and its two pages.
class ChannelAlertsPopup : public QObject {
    Q_OBJECT
public:
    static const QString CACHE_KEY;
    static constexpr double RESET_DELAY = 0.5;

    explicit ChannelAlertsPopup(QObject* parent = nullptr) : QObject(parent) {}

    QPointer<uix::ResponsiveDialog> dialog;
    QPointer<gauges::ChannelPreferences> content;
    QPointer<gauges::ChannelOverrideEditor> overrides;
    QPointer<AlertRulesView> alerts;
};

// Builds the dialog over window when the cache has none (or its window has gone) and returns the
// cached one; null, logged, when it cannot be built.
ChannelAlertsPopup* build_alerts_editor_popup(QQuickWindow* window);

// Stores a channel's edited rules: none left removes the channel's entry; rules equal to the
// stored ones keep the stored objects; otherwise a fresh copy replaces them.
void store_alertrules(VelmorUserPrefs& prefs, const std::string& channel, const AlertRuleCollection& edited);

// The customizer the dashboard gives its gauges: fills and opens the cached dialog.
class AlertsChannelCustomizer : public gauges::ChannelCustomizer {
public:
    void customize(const gauges::ChannelCustomizeRequest& request) override;
    static AlertsChannelCustomizer& instance();
};

}  // namespace velmor::dashboard
