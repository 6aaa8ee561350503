/*
 * Turns the factory's list of page types into rows for the look and a picked row into the current
 * title and a notification, both from the same list, so each row offered is one that select_view
 * accepts.
 */
#include "dashboard/layouts/analysis_view_selection_view.h"

#include "dashboard/layouts/analysis_view_factory.h"

namespace velmor::dashboard {

AnalysisViewSelectionView::AnalysisViewSelectionView(QQuickItem* parent) : QQuickItem(parent) {}

QVariantList AnalysisViewSelectionView::view_types() const {
    QVariantList out;
    for (const auto& [type, title] : AnalysisViewFactory::get_types_titles())
        out << QVariantMap{{QStringLiteral("type"), type}, {QStringLiteral("title"), title}};
    return out;
}

void AnalysisViewSelectionView::select_view(const QString& type) {
    for (const auto& [known, title] : AnalysisViewFactory::get_types_titles()) {
        if (known != type) continue;
        if (current_view_ != title) {
            current_view_ = title;
            emit current_viewChanged();
        }
        // Sent for a repeated pick too; only current_viewChanged needs a new title.
        emit view_selected(type);
        if (on_view_selected) on_view_selected(type);
        return;
    }
}

}  // namespace velmor::dashboard
