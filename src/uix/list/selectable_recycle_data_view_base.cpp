/*
 * Fills a list row from its record and passes taps on to the list's selection layout. The row
 * holds no say over its selection: toggle_selection asks the layout, and the look follows once the
 * list calls apply_selection.
 */
#include "uix/list/selectable_recycle_data_view_base.h"

#include "core/log.h"
#include "core/property.h"

namespace velmor::uix {

void apply_record(QObject* row, const QVariantMap& record) {
    for (auto it = record.cbegin(); it != record.cend(); ++it) {
        // "viewclass" chooses the row's type before the row exists, so it is no value to show.
        if (it.key() == QLatin1String("viewclass")) continue;
        // A key that the row declares no property for becomes a dynamic property of the object.
        row->setProperty(it.key().toUtf8().constData(), it.value());
    }
}

SelectableRecycleDataViewBase::SelectableRecycleDataViewBase(QQuickItem* parent) : QQuickItem(parent) {}

void SelectableRecycleDataViewBase::set_layout(SelectionModel* layout) {
    set_property(this, layout_, layout, &SelectableRecycleDataViewBase::layoutChanged);
}

void SelectableRecycleDataViewBase::refresh_view_attrs(QObject*, int index, const QVariantMap& record) {
    set_property(this, index_, index, &SelectableRecycleDataViewBase::indexChanged);
    apply_record(this, record);
}

void SelectableRecycleDataViewBase::apply_selection(QObject*, int, bool selected) {
    set_property(this, selected_, selected, &SelectableRecycleDataViewBase::selectedChanged);
}

void SelectableRecycleDataViewBase::toggle_selection() {
    if (!layout_) {
        log_warning("SelectableRecycleDataViewBase: Widget at index {} has no parent during toggle_selection", index_);
        return;
    }
    if (selected_) layout_->deselect_node(index_);
    else layout_->select_node(index_);
}

}  // namespace velmor::uix
