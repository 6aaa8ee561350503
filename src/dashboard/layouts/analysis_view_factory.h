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
        // Makes the page with its context, with its look in parent when the context names an
        // engine (else the bare page).
        BaseConfigurableAnalysisPage* (*make)(const QString& look, PageContext context, QQuickItem* parent);
    };

    // Type to its class, title and maker.
    static const std::map<QString, ViewType>& get_view_mapping();
    // Type to title, in sorted type order.
    static std::vector<std::pair<QString, QString>> get_types_titles();
    // A new page of the type made with context (its preset_config the page's preset
    // configuration), its look (and its hosts' and gauges' looks) built through the context's
    // engine when it names one; nullptr for a type not in the table.
    static BaseConfigurableAnalysisPage* create_view_for_type(const QString& view_type, PageContext context = {},
                                                              QQuickItem* parent = nullptr);
};

}  // namespace velmor::dashboard
