#pragma once
// The alert engine: applies one channel's rule collection to one new value, ending the actions
// of the rules that end and then starting those of the rules that start, through one controller
// per action kind. The dashboard owns one, built with its DashboardState, and calls
// process_rules for every channel of the live lap after each live sample. GUI thread only.

#include "core/prefs.h"
#include "dashboard/alerts/alertcontrollers.h"
#include "dashboard/alerts/alertrules.h"

#include <utility>
#include <vector>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace velmor::dashboard {

// The receiver of a popup's answer and acknowledgement. Null: nothing was sent; true: sent;
// false: sending failed.
class AlertSource {
public:
    virtual ~AlertSource() = default;
    virtual std::optional<bool> send_api_msg(const Json& message) = 0;
};

class AlertEngine : public AlertSource {
public:
    explicit AlertEngine(gauges::DashboardState& state) : dashboard_state(state) {}

    // A null collection does nothing. time_ref defaults to now on the application clock.
    void process_rules(AlertRuleCollection* collection, const std::string& channel, double value,
                       std::optional<double> time_ref = std::nullopt);
    // Ends every active action of the collection (its rules were replaced or removed), so no
    // colour or popup of rules that no longer run stays behind.
    void end_all(AlertRuleCollection* collection, const std::string& channel);
    // The engine raises its popups itself; their answers go nowhere.
    std::optional<bool> send_api_msg(const Json&) override { return std::nullopt; }

    gauges::DashboardState& dashboard_state;

private:
    BaseAlertActionController& controller_for(const BaseAlertAction& action);
    std::map<std::string, std::unique_ptr<BaseAlertActionController>> alert_controllers;

public:
    // The collection each channel was last evaluated with, so that a replaced one is ended.
    std::map<std::string, std::shared_ptr<AlertRuleCollectionBase>, std::less<>> evaluated;
};

// The dashboard's live check: after each live sample, every channel's newest number is run
// against that channel's rules from the preference section "alerts" (read afresh each time, so an
// edited rule takes effect at the next sample); then `after` runs once (the alert bar's update).
using LiveAlertCheck = std::function<void(const std::vector<std::pair<std::string, double>>& newest)>;
LiveAlertCheck live_alert_check(const VelmorUserPrefs& prefs, AlertEngine& engine, std::function<void()> after = {});

}  // namespace velmor::dashboard
