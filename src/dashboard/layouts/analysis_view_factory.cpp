/*
 * Makes dashboard pages from a layout type's key. One fixed table ties each key to a class name, a
 * title and a maker function; listing the titles and creating a page both read it, so a new layout
 * needs just a new row.
 */
#include "dashboard/layouts/analysis_view_factory.h"

#include "dashboard/layouts/flow_gauge_view.h"
#include "dashboard/layouts/freeform_view.h"

namespace velmor::dashboard {

namespace {

template <typename Page>
BaseConfigurableAnalysisPage* make_layout_page(const QString& look, PageContext context, QQuickItem* parent) {
    // Read before the move below, as the order in which arguments are evaluated is not fixed.
    QQmlEngine* engine = context.gauges.engine;
    return make_with_context<Page>(engine, look, std::move(context), parent);
}

}  // namespace

const std::map<QString, AnalysisViewFactory::ViewType>& AnalysisViewFactory::get_view_mapping() {
    static const std::map<QString, ViewType> mapping{
        {QStringLiteral("flowgauge"),
         {QStringLiteral("FlowGaugeView"), QStringLiteral("Grouped Layout"), make_layout_page<FlowGaugeView>}},
        {QStringLiteral("freeform"),
         {QStringLiteral("FreeformView"), QStringLiteral("Freeform Layout"), make_layout_page<FreeformView>}},
    };
    return mapping;
}

// Pairs come in key order, "flowgauge" before "freeform", because the table is a sorted map.
std::vector<std::pair<QString, QString>> AnalysisViewFactory::get_types_titles() {
    std::vector<std::pair<QString, QString>> out;
    for (const auto& [type, view] : get_view_mapping()) out.emplace_back(type, view.title);
    return out;
}

// Returns null for an unknown key, so callers must check.
BaseConfigurableAnalysisPage* AnalysisViewFactory::create_view_for_type(const QString& view_type, PageContext context,
                                                                        QQuickItem* parent) {
    const auto& mapping = get_view_mapping();
    const auto it = mapping.find(view_type);
    if (it == mapping.end()) return nullptr;
    return it->second.make(it->second.view_class, std::move(context), parent);
}

}  // namespace velmor::dashboard
