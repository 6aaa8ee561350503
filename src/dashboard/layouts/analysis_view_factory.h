#pragma once
// The page types and the factory that builds a page of a type ("flowgauge": the grouped grid,
// "freeform": the free-form layout), with its look when an engine is given.

#include "core/json.h"
#include "dashboard/layouts/layout_page.h"

#include <QString>
#include <functional>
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
        std::function<LayoutPage*()> builder;  // the page without a look
    };

    // Type to its class, title and builder.
    static const std::map<QString, ViewType>& get_view_mapping();
    // Type to title, in sorted type order.
    static std::vector<std::pair<QString, QString>> get_types_titles();
    // A new page of the type with preset_config as its preset configuration, its look built
    // through engine when one is given; nullptr for a type not in the table.
    static LayoutPage* create_view_for_type(const QString& view_type, std::optional<Json> preset_config = std::nullopt,
                                            QQmlEngine* engine = nullptr, QQuickItem* parent = nullptr);
};

}  // namespace velmor::dashboard
