#include "dashboard/alerts/alertengine.h"

namespace velmor::dashboard {

BaseAlertActionController& AlertEngine::controller_for(const BaseAlertAction& action) {
    auto& slot = alert_controllers[action.name()];
    if (!slot) slot = AlertActionControllerFactory::create_controller(action, dashboard_state);
    return *slot;
}

void AlertEngine::process_rules(AlertRuleCollection* collection, const std::string& channel, double value,
                                std::optional<double> time_ref) {
    if (!collection) return;
    const auto check = collection->check_rules(value, time_ref);
    for (const auto& rule : check.to_end) {
        for (const auto& action : rule->alert_actions) {
            if (!action || !action->state().is_active) continue;
            controller_for(*action).deactivate(action, channel);
            action->state().is_active = false;
        }
    }
    for (const auto& rule : check.to_start) {
        for (const auto& action : rule->alert_actions) {
            if (!action || action->state().is_active) continue;
            controller_for(*action).activate(action, channel);
            action->state().is_active = true;
        }
    }
}

LiveAlertCheck live_alert_check(const VelmorUserPrefs& prefs, AlertEngine& engine, std::function<void()> after) {
    return [&prefs, &engine, after = std::move(after)](const std::vector<std::pair<std::string, double>>& newest) {
        for (const auto& [channel, value] : newest) {
            const auto rules = prefs.get_alertrules(channel);
            engine.process_rules(dynamic_cast<AlertRuleCollection*>(rules.get()), channel, value);
        }
        if (after) after();
    };
}

}  // namespace velmor::dashboard
