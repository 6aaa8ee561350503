#pragma once
// A scrolling single-column list of buttons, one per page type of the layout factory (its
// title); pressing one makes its title the current view and reports the type. Nothing in the
// application makes one yet.

#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace velmor::dashboard {

class AnalysisViewSelectionView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString current_view READ current_view NOTIFY current_viewChanged)
    // {"type", "title"} per page type, in sorted type order.
    Q_PROPERTY(QVariantList view_types READ view_types CONSTANT)

public:
    explicit AnalysisViewSelectionView(QQuickItem* parent = nullptr);

    QString current_view() const { return current_view_; }
    QVariantList view_types() const;

    // A row was pressed: its title becomes current_view, then on_view_selected gets the type.
    // A type that is no page type does nothing.
    Q_INVOKABLE void select_view(const QString& type);

    std::function<void(const QString& type)> on_view_selected;

signals:
    void current_viewChanged();
    void view_selected(const QString& type);

private:
    QString current_view_;
};

}  // namespace velmor::dashboard
