#include "gauges/overview/overview_customization_view.h"

#include "gauges/overview/overview_prefs.h"

namespace velmor::gauges {

// ---- OverviewCustomizationView ----

void OverviewCustomizationView::after_store(Json& sub) { sub["channel"] = channel_list(overview_channel_list(section_content())); }

}  // namespace velmor::gauges
