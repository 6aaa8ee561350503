/*
 * Builds two fixed gauge pages and hooks them into the dashboard shell. init_view() makes them
 * through add_page(), which gives a page its data sources, registers it with the collection and
 * the carousel, and remembers it in pages_ so the destructor can undo this. The shell is held by
 * reference and used in that destructor, so it must outlive this object.
 */
#include "screens/dashboard/shell_stand_in_pages.h"

#include "core/log.h"
#include "dashboard/host/analysis_page.h"
#include "dashboard/layouts/analysis_carousel.h"
#include "screens/dashboard/dashboard_shell.h"
#include "screens/dashboard/data_playback_control.h"

#include <QQmlEngine>

namespace velmor::screens {

namespace {

class ShellStandInPage : public dashboard::BaseConfigurableAnalysisPage {
public:
    // Must be filled before init_view() runs, which builds one gauge per entry.
    std::vector<Json> gauge_configs;
    void init_view() override {
        for (const Json& config : gauge_configs) add_gauge_from_config(config);
        finish_loading();
    }
};

Json shell_stand_in_gauge(const char* type, const char* channel) {
    // For "Analog" and "RPM" this gives {"Gauge Type": {"gauge": "Analog"}, "Channel": {"channel":
    // "RPM"}}.
    return Json{{"Gauge Type", {{"gauge", type}}}, {"Channel", {{"channel", channel}}}};
}

}  // namespace

ShellStandInPages::~ShellStandInPages() {
    for (const auto& page : pages_) {
        // The QPointer is null if the page was already deleted elsewhere.
        if (!page) continue;
        shell_.page_collection().remove_screen(page);
        if (shell_.carousel()) shell_.carousel()->remove_widget(page);
        // Deleted last, after the collection and the carousel have let go of the pointer.
        delete page.data();
    }
}

bool ShellStandInPages::init_view() {
    if (initialized_) return true;
    // False means not built yet; a later call can try again, and once built further calls add no
    // second set.
    if (!shell_.track_manager()) return false;
    add_page(QStringLiteral("Gauges"), {shell_stand_in_gauge("Analog", "RPM"), shell_stand_in_gauge("Digital", "Speed"),
                                        shell_stand_in_gauge("Digital", "Throttle")});
    add_page(QStringLiteral("Track"), {shell_stand_in_gauge("Digital", "Brake"),
                                       shell_stand_in_gauge("Digital", "LateralAcc"), shell_stand_in_gauge("Analog", "Speed")});
    initialized_ = true;
    return true;
}

dashboard::BaseConfigurableAnalysisPage* ShellStandInPages::add_page(const QString& name, const std::vector<Json>& gauges) {
    auto* page = new ShellStandInPage();
    page->gauge_configs = gauges;
    page->set_dash_name(name);
    page->datastore = &shell_.data();
    page->settings = shell_.settings();
    page->catalogue = SystemChannels::get_instance();
    page->color_sequence = &shell_.data().color_sequence();
    page->engine = qmlEngine(&shell_);
    // The callback is stored in the page, so it holds a guarded pointer and checks both shell and
    // bar at the time of the call.
    QPointer<DashboardShell> shell(&shell_);
    page->update_playback_progress_cb = [shell](const SourceRef& lap, long long index) {
        if (shell && shell->playback_bar()) shell->playback_bar()->update_playback_progress(lap, index);
    };
    shell_.page_collection().add_screen(page);
    // Laps selected before the page existed are added here.
    for (const SourceRef& lap : shell_.data().selected_laps()) page->add_lap(lap);
    if (shell_.carousel()) shell_.carousel()->add_widget(page);
    else page->setParentItem(&shell_);
    pages_.emplace_back(page);
    return page;
}

void ShellStandInPages::add_dashboard(const QJsonObject&) { shell_.toast(QString::fromLatin1(MENU_NOT_AVAILABLE)); }

void ShellStandInPages::customize_dashboard() { shell_.toast(QString::fromLatin1(MENU_NOT_AVAILABLE)); }

void ShellStandInPages::toggle_lock() {
    if (dashboard::AnalysisPage* page = current_screen()) page->set_locked(!page->locked());
}

dashboard::AnalysisPage* ShellStandInPages::current_screen() const { return shell_.current_screen(); }

}  // namespace velmor::screens
