#include "dashboard/layouts/analysis_view_factory.h"

#include "dashboard/layouts/flow_gauge_view.h"
#include "dashboard/layouts/freeform_view.h"
#include "uix/qml_factory.h"

namespace velmor::dashboard {

namespace {

template <typename Page>
BaseConfigurableAnalysisPage* make_layout_page(QQmlEngine* engine, const QString& look, QQuickItem* parent) {
    return uix::make_with_look<Page>(engine, QStringLiteral("Velmor.Dashboard"), look, parent);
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
    BaseConfigurableAnalysisPage* page = it->second.make(engine, it->second.view_class, parent);
    page->preset_config = std::move(preset_config);
    page->gauge_context.engine = engine;
    return page;
}

}  // namespace velmor::dashboard
