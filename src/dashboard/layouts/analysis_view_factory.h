#pragma once
// The page types and the factory that builds a page of a type ("flowgauge": the grouped grid,
// "freeform": the free-form layout), with its look when an engine is given. Every page is a
// BaseConfigurableAnalysisPage, ready for the dashboard's collection and carousel.

#include "core/json.h"
#include "dashboard/host/analysis_page.h"

#include <QString>
#include <map>
#include <optional>

class QQmlEngine;

namespace velmor::dashboard {

class AnalysisViewFactory {
public:
    struct ViewType {
        // The page's class name (its look's name).
        QString view_class;
        QString title;
        // Makes the page with its look in parent (without an engine, the bare page).
        BaseConfigurableAnalysisPage* (*make)(QQmlEngine* engine, const QString& look, QQuickItem* parent);
    };

    // Type to its class, title and maker.
    static const std::map<QString, ViewType>& get_view_mapping();
    // Type to title, in sorted type order.
    static std::vector<std::pair<QString, QString>> get_types_titles();
    // A new page of the type with preset_config as its preset configuration, its look (and its
    // hosts' and gauges' looks) built through engine when one is given; nullptr for a type not
    // in the table.
    static BaseConfigurableAnalysisPage* create_view_for_type(const QString& view_type, std::optional<Json> preset_config = std::nullopt,
                                            QQmlEngine* engine = nullptr, QQuickItem* parent = nullptr);
};

}  // namespace velmor::dashboard
