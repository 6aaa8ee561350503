#pragma once
// What the dashboard shell asks of its pages: they are built once from the preference section
// "analysis" (or the default dashboard files), live in the page collection and the carousel, and
// are edited through the dashboard menu that the page-settings and lock button opens.

#include <QJsonObject>

namespace velmor::dashboard {

class AnalysisPage;

class DashboardPagesCalls {
public:
    virtual ~DashboardPagesCalls() = default;
    // Builds the pages and shows the first one. False, building nothing, when it cannot be done
    // yet (no track catalogue); the shell tries again at its next entry. True once built, and
    // every later call does nothing.
    virtual bool init_view() = 0;
    virtual bool initialized() const = 0;
    // Adds a page built from a page configuration (a preset) after the others and shows it.
    virtual void add_dashboard(const QJsonObject& config) = 0;
    // The page-settings and lock button's two actions.
    virtual void customize_dashboard() = 0;
    virtual void toggle_lock() = 0;
    // The carousel's current page (null before the pages are built).
    virtual AnalysisPage* current_screen() const = 0;
};

}  // namespace velmor::dashboard
