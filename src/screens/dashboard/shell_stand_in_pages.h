#pragma once
// The dashboard's pages until the configurable pages land: two fixed pages of gauges over the
// channels the demo car streams ("Gauges": an analog RPM dial, digital speed and throttle;
// "Track": digital brake and lateral acceleration, an analog speed dial), built into the shell's carousel and page
// collection once the track catalogue is there. The page menu says it is not available yet.

#include "core/json.h"
#include "dashboard/pages/dashboard_pages_calls.h"

#include <QPointer>
#include <vector>

namespace velmor::dashboard {
class BaseConfigurableAnalysisPage;
}

namespace velmor::screens {

class DashboardShell;

class ShellStandInPages : public velmor::dashboard::DashboardPagesCalls {
public:
    static constexpr const char* MENU_NOT_AVAILABLE = "The dashboard menu is not available yet";

    explicit ShellStandInPages(DashboardShell& shell) : shell_(shell) {}
    ~ShellStandInPages() override;

    bool init_view() override;
    bool initialized() const override { return initialized_; }
    void add_dashboard(const QJsonObject& config) override;
    void customize_dashboard() override;
    void toggle_lock() override;
    dashboard::AnalysisPage* current_screen() const override;

private:
    dashboard::BaseConfigurableAnalysisPage* add_page(const QString& name, const std::vector<Json>& gauges);

    DashboardShell& shell_;
    bool initialized_ = false;
    std::vector<QPointer<dashboard::BaseConfigurableAnalysisPage>> pages_;
};

}  // namespace velmor::screens
