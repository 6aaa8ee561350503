#pragma once
// The base of selectable list rows: the row knows the data index it shows, whether it is
// selected, and asks its list's selection layout to change that.
//
// The list calls refresh_view_attrs(view, index, record) when it binds the row to a record (the
// index is recorded before the record's values are applied) and apply_selection(view, index,
// selected) when the selection of the row's index changes.

#include "uix/list/selection_model.h"

#include <QPointer>
#include <QQuickItem>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace velmor::uix {

class SelectableRecycleDataViewBase : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The data index the row shows; -1 until bound.
    Q_PROPERTY(int index READ index NOTIFY indexChanged)
    Q_PROPERTY(bool selected MEMBER selected_ NOTIFY selectedChanged)
    // Read by the row classes built on this base.
    Q_PROPERTY(bool selectable MEMBER selectable_ NOTIFY selectableChanged)
    // The selection layout of the row's list (set by the list when it binds the row).
    Q_PROPERTY(velmor::uix::SelectionModel* layout READ layout WRITE set_layout NOTIFY layoutChanged)

public:
    explicit SelectableRecycleDataViewBase(QQuickItem* parent = nullptr);

    int index() const { return index_; }
    bool selected() const { return selected_; }
    bool selectable() const { return selectable_; }
    SelectionModel* layout() const { return layout_; }
    void set_layout(SelectionModel* layout);

    // Records the index, then sets the record's values as properties of the row.
    virtual void refresh_view_attrs(QObject* view, int index, const QVariantMap& record);
    // Shows the selection of the row's index.
    virtual void apply_selection(QObject* view, int index, bool selected);
    // Asks the layout to deselect a selected row and to select any other; without a layout it
    // logs a warning and changes nothing.
    Q_INVOKABLE void toggle_selection();

signals:
    void indexChanged();
    void selectedChanged();
    void selectableChanged();
    void layoutChanged();

private:
    int index_ = -1;
    bool selected_ = false;
    bool selectable_ = true;
    QPointer<SelectionModel> layout_;
};

// Sets every value of record (but "viewclass") as a property of row.
void apply_record(QObject* row, const QVariantMap& record);

}  // namespace velmor::uix
