#pragma once
// One controller per alert action kind: it starts and ends an action of that kind on the
// dashboard's state, from which value gauges take their alert colour and the dashboard takes the
// popups for the alert bar.

#include "dashboard/alerts/alertactions.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velmor::dashboard {

class BaseAlertActionController {
public:
    explicit BaseAlertActionController(gauges::DashboardState& state) : dashboard_state(state) {}
    virtual ~BaseAlertActionController() = default;
    virtual void activate(const AlertActionPtr& action, const std::string& channel);
    virtual void deactivate(const AlertActionPtr& action, const std::string& channel);

    gauges::DashboardState& dashboard_state;
};

class ColorAlertActionController : public BaseAlertActionController {
public:
    using BaseAlertActionController::BaseAlertActionController;
    void activate(const AlertActionPtr& action, const std::string& channel) override;
    void deactivate(const AlertActionPtr& action, const std::string& channel) override;
};

// A channel shows one popup: the newest started one. When it ends while an older popup of the
// channel is still active, the older one is the channel's popup again, so a channel in alarm
// never loses its popup.
class PopupAlertActionController : public BaseAlertActionController {
public:
    using BaseAlertActionController::BaseAlertActionController;
    void activate(const AlertActionPtr& action, const std::string& channel) override;
    void deactivate(const AlertActionPtr& action, const std::string& channel) override;

private:
    std::map<std::string, std::vector<std::shared_ptr<PopupAlertAction>>> started_;  // newest last
};

// The LED and shift-light kinds have no lights to drive here: the base's activate and
// deactivate, which do nothing.
class LedAlertActionController : public BaseAlertActionController {
public:
    using BaseAlertActionController::BaseAlertActionController;
};

class ShiftLightAlertActionController : public BaseAlertActionController {
public:
    using BaseAlertActionController::BaseAlertActionController;
};

class AlertActionControllerFactory {
public:
    // A new controller for the action's kind; KeyError for a kind without one.
    static std::unique_ptr<BaseAlertActionController> create_controller(const BaseAlertAction& action,
                                                                        gauges::DashboardState& dashboard_state);
};

}  // namespace velmor::dashboard
