#include "dashboard/pages/dashboard_page_access.h"

#include "dashboard/host/analysis_page.h"

namespace velmor::dashboard {

void set_dash_page_fields(DashPage* page, const DashPageFields& fields, const QString& page_key) {
    QQmlEngine* engine = page->gauge_context.engine;
    page->gauge_context = fields.gauges;
    if (!page->gauge_context.engine) page->gauge_context.engine = engine;
    if (fields.prefs) page->set_prefs(fields.prefs);
    page->datastore = fields.datastore;
    page->page_key = page_key.toStdString();
    page->prefs_section = "analysis";
    if (fields.update_playback_progress_cb) page->update_playback_progress_cb = fields.update_playback_progress_cb;
}

AnalysisPage* dash_page_as_analysis_page(DashPage* page) { return page; }

QString dash_page_key(const DashPage* page) { return page ? QString::fromStdString(page->page_key) : QString(); }

Json dash_page_config(const DashPage* page) { return page ? page->get_page_config() : Json::object(); }

}  // namespace velmor::dashboard
