/*
 * Stands in for the shell's page source, with pages built from JSON gauge configs held in the
 * code. The shell's init_view() call builds both pages through add_page(), which fills a context
 * from the shell's engine, settings and data and registers each page with the collection and, if
 * there is one, the carousel. The page object keeps a reference to the shell and undoes those
 * registrations in its destructor, so the shell must still be usable then.
 */
#pragma once
// Two fixed pages for testing the dashboard shell on its own: "Gauges" (an analog RPM dial,
// digital speed and throttle) and "Track" (digital brake and lateral acceleration, an analog
// speed dial), over channels the demo car streams, built into the shell's carousel and page
// collection once the track catalogue is there. The page menu only says it is not there.

#include "core/channels.h"
#include "core/json.h"
#include "dashboard/host/analysis_page.h"
#include "dashboard/layouts/analysis_carousel.h"
#include "dashboard/pages/dashboard_pages_calls.h"
#include "screens/dashboard/dashboard_shell.h"
#include "screens/dashboard/data_playback_control.h"

#include <QPointer>
#include <QQmlEngine>
#include <vector>

namespace velmor::testing {

class ShellKitPage : public dashboard::BaseConfigurableAnalysisPage {
public:
    using BaseConfigurableAnalysisPage::BaseConfigurableAnalysisPage;
    // Must be filled before init_view() runs, which turns each entry into a gauge in this order.
    std::vector<Json> gauge_configs;
    void init_view() override {
        for (const Json& config : gauge_configs) add_gauge_from_config(config);
        finish_loading();
    }
};

// Nests each value one level down: ("Analog", "RPM") gives {"Gauge Type": {"gauge": "Analog"},
// "Channel": {"channel": "RPM"}}.
inline Json shell_kit_gauge(const char* type, const char* channel) {
    return Json{{"Gauge Type", {{"gauge", type}}}, {"Channel", {{"channel", channel}}}};
}

class ShellKitPages : public dashboard::DashboardPagesCalls {
public:
    static constexpr const char* MENU_NOT_AVAILABLE = "The dashboard menu is not available in this test";

    explicit ShellKitPages(screens::DashboardShell& shell) : shell_(shell) {}
    ~ShellKitPages() override {
        for (const auto& page : pages_) {
            // A page already deleted elsewhere reads as null here, so it is not deleted twice.
            if (!page) continue;
            // Deregister before deleting, so that neither the collection nor the carousel is left
            // with a dangling pointer.
            shell_.page_collection().remove_screen(page);
            if (shell_.carousel()) shell_.carousel()->remove_widget(page);
            delete page.data();
        }
    }

    bool init_view() override {
        if (initialized_) return true;
        // Nothing has been built yet and initialized_ stays false, so a later call can try again
        // once the catalogue is set.
        if (!shell_.track_manager()) return false;
        // The order of the two calls is the page order: the tests expect "Gauges" at index 0 and
        // "Track" at index 1.
        add_page(QStringLiteral("Gauges"), {shell_kit_gauge("Analog", "RPM"), shell_kit_gauge("Digital", "Speed"),
                                            shell_kit_gauge("Digital", "Throttle")});
        add_page(QStringLiteral("Track"), {shell_kit_gauge("Digital", "Brake"), shell_kit_gauge("Digital", "LateralAcc"),
                                           shell_kit_gauge("Analog", "Speed")});
        initialized_ = true;
        return true;
    }
    bool initialized() const override { return initialized_; }
    void add_dashboard(const QJsonObject&) override { shell_.toast(QString::fromLatin1(MENU_NOT_AVAILABLE)); }
    void customize_dashboard() override { shell_.toast(QString::fromLatin1(MENU_NOT_AVAILABLE)); }
    void toggle_lock() override {
        // Flips the lock of the page on show; with no current page it does nothing.
        if (dashboard::AnalysisPage* page = current_screen()) page->set_locked(!page->locked());
    }
    dashboard::AnalysisPage* current_screen() const override { return shell_.current_screen(); }

private:
    void add_page(const QString& name, const std::vector<Json>& gauges) {
        dashboard::PageContext context;
        context.gauges.engine = qmlEngine(&shell_);
        context.gauges.settings = shell_.settings();
        context.gauges.catalogue = SystemChannels::get_instance();
        context.gauges.color_sequence = &shell_.data().color_sequence();
        context.datastore = &shell_.data();
        context.gauges.cursors = &shell_.data().shown_laps();
        // The callback is stored with the page and may outlive the shell; the guarded pointer then
        // turns null and the update is dropped.
        QPointer<screens::DashboardShell> shell(&shell_);
        context.update_playback_progress_cb = [shell](const SourceRef& lap, long long index) {
            if (shell && shell->playback_bar()) shell->playback_bar()->update_playback_progress(lap, index);
        };
        auto* page = new ShellKitPage(std::move(context));
        // Set ahead of add_screen() and add_widget(), so the configs are in place whenever the
        // page's init_view() is called.
        page->gauge_configs = gauges;
        page->set_dash_name(name);
        shell_.page_collection().add_screen(page);
        if (shell_.carousel()) shell_.carousel()->add_widget(page);
        else page->setParentItem(&shell_);
        pages_.emplace_back(page);
    }

    screens::DashboardShell& shell_;
    bool initialized_ = false;
    std::vector<QPointer<dashboard::BaseConfigurableAnalysisPage>> pages_;
};

}  // namespace velmor::testing
