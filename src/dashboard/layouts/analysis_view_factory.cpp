#include "dashboard/layouts/analysis_view_factory.h"

#include "dashboard/layouts/flow_gauge_view.h"
#include "dashboard/layouts/freeform_view.h"
#include "uix/qml_factory.h"

namespace velmor::dashboard {

const std::map<QString, AnalysisViewFactory::ViewType>& AnalysisViewFactory::get_view_mapping() {
    static const std::map<QString, ViewType> mapping{
        {QStringLiteral("flowgauge"),
         {QStringLiteral("FlowGaugeView"), QStringLiteral("Grouped Layout"), [] { return new FlowGaugeView(); }}},
        {QStringLiteral("freeform"),
         {QStringLiteral("FreeformView"), QStringLiteral("Freeform Layout"), [] { return new FreeformView(); }}},
    };
    return mapping;
}

std::vector<std::pair<QString, QString>> AnalysisViewFactory::get_types_titles() {
    std::vector<std::pair<QString, QString>> out;
    for (const auto& [type, view] : get_view_mapping()) out.emplace_back(type, view.title);
    return out;
}

BaseConfigurableAnalysisPage* AnalysisViewFactory::create_view_for_type(const QString& view_type, std::optional<Json> preset_config,
                                                      QQmlEngine* engine, QQuickItem* parent) {
    const auto& mapping = get_view_mapping();
    const auto it = mapping.find(view_type);
    if (it == mapping.end()) return nullptr;
    BaseConfigurableAnalysisPage* page = nullptr;
    if (engine)
        page = qobject_cast<BaseConfigurableAnalysisPage*>(
            uix::create_qml_item(*engine, QStringLiteral("Velmor.Dashboard"), it->second.view_class, parent));
    if (!page) {
        page = it->second.builder();
        if (parent) {
            page->setParentItem(parent);
            page->setParent(parent);
        }
    }
    page->preset_config = std::move(preset_config);
    page->gauge_context.engine = engine;
    return page;
}

}  // namespace velmor::dashboard
