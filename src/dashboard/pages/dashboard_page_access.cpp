#include "dashboard/pages/dashboard_page_access.h"

#include "dashboard/host/analysis_page.h"

namespace velmor::dashboard {

void set_dash_page_fields(DashPage* page, const DashPageFields& fields, const QString& page_key) {
    page->settings = fields.settings;
    if (fields.prefs) page->set_prefs(fields.prefs);
    page->track_manager = fields.track_manager;
    page->datastore = fields.datastore;
    page->dashboard_state = fields.dashboard_state;
    page->color_sequence = fields.color_sequence;
    page->page_key = page_key.toStdString();
    page->prefs_section = "analysis";
    if (fields.update_playback_progress_cb) page->update_playback_progress_cb = fields.update_playback_progress_cb;
    if (fields.catalogue) page->catalogue = fields.catalogue;
}

AnalysisPage* dash_page_as_analysis_page(DashPage* page) { return page; }

QString dash_page_key(const DashPage* page) { return page ? QString::fromStdString(page->page_key) : QString(); }

Json dash_page_config(const DashPage* page) { return page ? page->get_page_config() : Json::object(); }

}  // namespace velmor::dashboard
