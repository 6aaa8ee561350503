#pragma once
// The one selection model of the toolkit's lists: rows chosen by their data index, single or
// multiple selection, and a selected row that a tap keeps unless deselection is allowed.
//
// select_node(i) does nothing for a selected row; otherwise it selects the row (in single
// selection the previous row is dropped during the call, which is always allowed), tells the
// rows (node_selection_applied) and fires on_selection_change(i). deselect_node(i) is refused
// for a selected row outside a selection in progress unless allow_deselection is true.

#include <QList>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace velmor::uix {

class SelectionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool allow_deselection MEMBER allow_deselection_ NOTIFY allow_deselectionChanged)
    Q_PROPERTY(bool multiselect MEMBER multiselect_ NOTIFY multiselectChanged)
    // The selected data indices, in selection order.
    Q_PROPERTY(QList<int> selected_nodes READ selected_nodes NOTIFY selected_nodesChanged)

public:
    explicit SelectionModel(QObject* parent = nullptr);

    QList<int> selected_nodes() const { return selected_; }
    bool allow_deselection() const { return allow_deselection_; }
    void set_allow_deselection(bool allow) { setProperty("allow_deselection", allow); }
    bool multiselect() const { return multiselect_; }
    void set_multiselect(bool multi) { setProperty("multiselect", multi); }

    Q_INVOKABLE bool is_selected(int index) const { return selected_.contains(index); }
    // True when the row became selected.
    Q_INVOKABLE bool select_node(int index);
    // True when the row was deselected.
    Q_INVOKABLE bool deselect_node(int index);
    // A tap on a row: deselects a selected row (when allowed), selects any other. The touch is
    // accepted for the layout-rule form select_with_touch(index, touch) and not read.
    Q_INVOKABLE bool select_with_touch(int index, const QVariant& touch = {});
    // Drops every selection (allowed whatever allow_deselection says).
    Q_INVOKABLE void clear_selection();

signals:
    void on_selection_change(int index);
    // A row's selection changed: the rows on screen showing index update their look.
    void node_selection_applied(int index, bool selected);
    void allow_deselectionChanged();
    void multiselectChanged();
    void selected_nodesChanged();

private:
    bool drop(int index);

    QList<int> selected_;
    bool allow_deselection_ = false;
    bool multiselect_ = false;
    bool selecting_ = false;
};

}  // namespace velmor::uix
