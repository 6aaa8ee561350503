/*
 * Gathers what a new page needs into one PageContext and answers simple questions about a page
 * that may be null.
 */
#include "dashboard/pages/dashboard_page_access.h"

#include "dashboard/host/analysis_page.h"

namespace velmor::dashboard {

PageContext dash_page_context(const DashPageFields& fields, const QString& page_key, std::optional<Json> preset,
                              QQmlEngine* engine) {
    PageContext context;
    context.gauges = fields.gauges;
    if (!context.gauges.engine) context.gauges.engine = engine;
    context.datastore = fields.datastore;
    context.page_key = page_key.toStdString();
    context.prefs_section = "analysis";
    context.preset_config = std::move(preset);
    context.prefs = fields.prefs;
    context.update_playback_progress_cb = fields.update_playback_progress_cb;
    return context;
}

// The conversion to the base class needs the full page type, so it is done here and not in the
// header; null stays null.
AnalysisPage* dash_page_as_analysis_page(DashPage* page) { return page; }

QString dash_page_key(const DashPage* page) { return page ? QString::fromStdString(page->page_key()) : QString(); }

// No page gives an empty object.
Json dash_page_config(const DashPage* page) { return page ? page->get_page_config() : Json::object(); }

}  // namespace velmor::dashboard
