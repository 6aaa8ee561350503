/*
 * Runs new channel values through the alert rules and switches the resulting actions on or off.
 * process_rules asks the collection which rules start or end, then uses each action's is_active
 * flag to skip actions already in the wanted state. live_alert_check builds the function that
 * drives this per sample: it first ends collections that were replaced in the preferences, then
 * evaluates the newest values, then calls the follow-up.
 */
#include "dashboard/alerts/alertengine.h"

namespace velmor::dashboard {

BaseAlertActionController& AlertEngine::controller_for(const BaseAlertAction& action) {
    // Controllers are made on first use and kept, because the popup controller has to remember its
    // started popups between samples.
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
            // check_rules reports a rule again at each sample while its condition holds, so this
            // test keeps a running action from being started twice.
            if (!action || action->state().is_active) continue;
            controller_for(*action).activate(action, channel);
            action->state().is_active = true;
        }
    }
}

void AlertEngine::end_all(AlertRuleCollection* collection, const std::string& channel) {
    if (!collection) return;
    for (const auto& rule : collection->alert_rules) {
        for (const auto& action : rule->alert_actions) {
            if (!action || !action->state().is_active) continue;
            controller_for(*action).deactivate(action, channel);
            action->state().is_active = false;
        }
    }
}

LiveAlertCheck live_alert_check(const VelmorUserPrefs& prefs, AlertEngine& engine, std::function<void()> after) {
    // prefs and engine are captured by reference and must outlive the returned function.
    return [&prefs, &engine, after = std::move(after)](const std::vector<std::pair<std::string, double>>& newest) {
        const auto& stored = prefs.alert_rules();
        // Rules replaced or removed since the last check (an editor's SAVE) end what they started.
        for (auto it = engine.evaluated.begin(); it != engine.evaluated.end();) {
            const auto now = stored.find(it->first);
            // The collections are compared by pointer. A replaced one is still held by the shared
            // pointer in evaluated, so its actions can be ended before it is dropped.
            if (now != stored.end() && now->second == it->second) {
                ++it;
                continue;
            }
            engine.end_all(dynamic_cast<AlertRuleCollection*>(it->second.get()), it->first);
            it = engine.evaluated.erase(it);
        }
        for (const auto& [channel, value] : newest) {
            const auto found = stored.find(channel);
            if (found == stored.end()) continue;
            engine.evaluated.insert_or_assign(channel, found->second);
            engine.process_rules(dynamic_cast<AlertRuleCollection*>(found->second.get()), channel, value);
        }
        if (after) after();
    };
}

}  // namespace velmor::dashboard
