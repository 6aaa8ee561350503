/*
 * Turns the start and end of an alert action into changes of the shared DashboardState. Colour
 * actions go straight to the state, while popups are also kept in a per-channel list of started
 * ones, so that deactivate can bring an older popup back. The is_active flag is only read here;
 * setting it is left to the caller.
 */
#include "dashboard/alerts/alertcontrollers.h"

#include "core/errors.h"

#include <algorithm>

namespace velmor::dashboard {

void BaseAlertActionController::activate(const AlertActionPtr&, const std::string&) {}
void BaseAlertActionController::deactivate(const AlertActionPtr&, const std::string&) {}

void ColorAlertActionController::activate(const AlertActionPtr& action, const std::string& channel) {
    if (auto color = std::dynamic_pointer_cast<ColorAlertAction>(action)) dashboard_state.set_channel_color(channel, color);
}

void ColorAlertActionController::deactivate(const AlertActionPtr& action, const std::string& channel) {
    if (auto color = std::dynamic_pointer_cast<ColorAlertAction>(action))
        dashboard_state.clear_channel_color(channel, color);
}

void PopupAlertActionController::activate(const AlertActionPtr& action, const std::string& channel) {
    auto popup = std::dynamic_pointer_cast<PopupAlertAction>(action);
    if (!popup) return;
    popup->is_squelched = false;
    auto& started = started_[channel];
    // Erasing first keeps a popup in the list at most once and moves a restarted one to the end,
    // where the newest belongs.
    std::erase(started, popup);
    started.push_back(popup);
    dashboard_state.set_popupalert(channel, popup);
}

void PopupAlertActionController::deactivate(const AlertActionPtr& action, const std::string& channel) {
    auto popup = std::dynamic_pointer_cast<PopupAlertAction>(action);
    if (!popup) return;
    auto& started = started_[channel];
    std::erase(started, popup);
    // Forget popups that were ended elsewhere (the state dropped them).
    std::erase_if(started, [](const auto& p) { return !p->is_active; });
    // Whether this popup is the one on display has to be read before clear_popupalert changes the
    // state. With A started and then B, ending A leaves B in place, while ending B puts A back.
    const auto& popups = dashboard_state.get_popupalerts();
    const auto shown = popups.find(channel);
    const bool was_shown = shown != popups.end() && shown->second == popup;
    dashboard_state.clear_popupalert(channel, popup);
    if (was_shown && !started.empty()) dashboard_state.set_popupalert(channel, started.back());
}

std::unique_ptr<BaseAlertActionController> AlertActionControllerFactory::create_controller(
    const BaseAlertAction& action, gauges::DashboardState& dashboard_state) {
    // name() is virtual, so an LED action gets its own controller although its class derives from
    // ColorAlertAction.
    const std::string kind = action.name();
    if (kind == ColorAlertAction::kind) return std::make_unique<ColorAlertActionController>(dashboard_state);
    if (kind == PopupAlertAction::kind) return std::make_unique<PopupAlertActionController>(dashboard_state);
    if (kind == LedAlertAction::kind) return std::make_unique<LedAlertActionController>(dashboard_state);
    if (kind == ShiftLightAlertAction::kind) return std::make_unique<ShiftLightAlertActionController>(dashboard_state);
    throw KeyError("no alert action controller for " + kind);
}

}  // namespace velmor::dashboard
