#include "dashboard/pages/dashboard_page_access.h"

#include "dashboard/host/analysis_page.h"

namespace velmor::dashboard {

void set_dash_page_fields(DashPage* page, const DashPageFields& fields, const QString& page_key) {
    if (fields.settings) page->set_settings(fields.settings);
    if (fields.prefs) page->set_prefs(fields.prefs);
    page->set_page_key(page_key);
    page->set_prefs_section(QStringLiteral("analysis"));
    // The collaborators of the gauges reach the page once it holds gauge hosts.
    if (auto* analysis = dash_page_as_analysis_page(page)) {
        analysis->track_manager = fields.track_manager;
        analysis->datastore = fields.datastore;
        analysis->dashboard_state = fields.dashboard_state;
        analysis->page_key = page_key.toStdString();
        analysis->prefs_section = "analysis";
        if (fields.update_playback_progress_cb) analysis->update_playback_progress_cb = fields.update_playback_progress_cb;
        if (auto* configurable = qobject_cast<BaseConfigurableAnalysisPage*>(analysis)) {
            configurable->settings = fields.settings;
            configurable->color_sequence = fields.color_sequence;
        }
    }
}

AnalysisPage* dash_page_as_analysis_page(DashPage* page) { return qobject_cast<AnalysisPage*>(page); }

QString dash_page_key(const DashPage* page) { return page ? page->page_key() : QString(); }

Json dash_page_config(const DashPage* page) { return page ? page->get_page_config() : Json::object(); }

}  // namespace velmor::dashboard
