#pragma once
// The few calls the dashboard's page storage makes on a page the layout factory builds, in one
// place: the page type, the context a new page is made with, and how a page joins the page
// collection.

#include "core/json.h"
#include "core/sourceref.h"
#include "dashboard/host/page_context.h"
#include "gauges/framework/gauge_context.h"

#include <QString>
#include <functional>
#include <optional>

namespace velmor {
class UserPrefs;
}

namespace velmor::dashboard {

class AnalysisPage;
class BaseConfigurableAnalysisPage;

// The page the layout factory builds.
using DashPage = BaseConfigurableAnalysisPage;

// What the dashboard hands every page it builds.
struct DashPageFields {
    // What every gauge of the pages is made with: settings, channel catalogue, track catalogue,
    // alert state, colours (a page keeps the engine its factory gave it when this names none).
    gauges::GaugeContext gauges;
    // The preference store when there is no settings root (tests).
    UserPrefs* prefs = nullptr;
    AnalysisDataStore* datastore = nullptr;
    std::function<void(const SourceRef&, long long)> update_playback_progress_cb;
};

// The context of a dashboard page: the collaborators, the page key, the section "analysis" and
// the preset configuration (a page from a preset); engine builds the looks when the fields name
// none.
PageContext dash_page_context(const DashPageFields& fields, const QString& page_key, std::optional<Json> preset,
                              QQmlEngine* engine);
// The page as the page collection holds it; null for a page that is no analysis page.
AnalysisPage* dash_page_as_analysis_page(DashPage* page);
// The page's key in the section.
QString dash_page_key(const DashPage* page);
// The page's configuration as it would be stored now.
Json dash_page_config(const DashPage* page);

}  // namespace velmor::dashboard
