/*
 * Keeps a delegate's inner row in step with four inputs: record, class, index and view. Until
 * componentComplete the setters just store their values; from then on each change does the
 * smallest rebinding that covers it. Width flows from the delegate to the row and height from the
 * row to the delegate. Selection comes from the view's layout and reaches the row in one of two
 * ways, depending on whether it derives from SelectableRecycleDataViewBase.
 */
#include "uix/list/recycle_row.h"

#include "core/threading.h"
#include "uix/list/selectable_recycle_data_view_base.h"
#include "uix/list/view_class_registry.h"

#include <QQmlEngine>

namespace velmor::uix {

RecycleRow::RecycleRow(QQuickItem* parent) : QQuickItem(parent) {}

// The setters below bind at once once the delegate is complete (a reused delegate gets its
// next record through them).
void RecycleRow::set_record(const QVariantMap& record) {
    // Compares the shared storage, not the values, which is cheap; a map with equal values in its
    // own storage is bound again.
    if (record_.isSharedWith(record)) return;
    record_ = record;
    if (complete_) guarded([this] { bind_record(); }, "RecycleRow");
    emit recordChanged();
}

void RecycleRow::set_viewclass(const QString& viewclass) {
    if (viewclass_ == viewclass) return;
    viewclass_ = viewclass;
    if (complete_) guarded([this] {
        make_row();
        bind_record();
    }, "RecycleRow");
    emit viewclassChanged();
}

void RecycleRow::set_index(int index) {
    if (index_ == index) return;
    index_ = index;
    if (complete_) guarded([this] { bind_index(); }, "RecycleRow");
    emit indexChanged();
}

void RecycleRow::set_view(BetterRecycleView* view) {
    if (view_ == view) return;
    // Without this the delegate would go on reacting to the layout changes of its former view.
    disconnect(view_layout_);
    view_ = view;
    // A selection layout given later reaches the rows already made.
    if (view_) view_layout_ = connect(view_, &BetterRecycleView::layout_managerChanged, this, [this] {
        guarded([this] {
            follow_selection();
            bind_record();
        }, "RecycleRow");
    });
    if (complete_) guarded([this] {
        follow_selection();
        bind_record();
    }, "RecycleRow");
    emit viewChanged();
}

void RecycleRow::componentComplete() {
    QQuickItem::componentComplete();
    // Set before the first binding, so that setters called from here on bind at once.
    complete_ = true;
    guarded([this] {
        follow_selection();
        make_row();
        bind_record();
    }, "RecycleRow");
}

void RecycleRow::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    QQuickItem::geometryChange(new_geometry, old_geometry);
    if (row_ && new_geometry.width() != old_geometry.width()) row_->setWidth(new_geometry.width());
}

void RecycleRow::make_row() {
    // Reuse ends here when the class is unchanged. The test of row_ also allows a new try after a
    // failed creation, when row_class_ still names an earlier class.
    if (row_ && row_class_ == viewclass_) return;
    // The old row lives on until the event loop deletes it, and its height must no longer drive
    // this delegate.
    disconnect(row_height_);
    if (row_) {
        row_->setParentItem(nullptr);
        row_->deleteLater();
    }
    row_ = nullptr;
    // A raw pointer into the old row, so it has to be cleared together with row_.
    selectable_ = nullptr;
    row_follows_selection_ = false;
    QQmlEngine* engine = qmlEngine(this);
    // Without a QML engine or a class name the delegate stays empty, and bind_record then does
    // nothing.
    if (engine && !viewclass_.isEmpty()) {
        row_ = create_view_class(*engine, viewclass_, this);
        if (row_) {
            row_class_ = viewclass_;
            row_->setWidth(width());
            selectable_ = qobject_cast<SelectableRecycleDataViewBase*>(row_.data());
            row_height_ = connect(row_, &QQuickItem::heightChanged, this, [this] { follow_row_height(); });
            if (!selectable_ && row_->metaObject()->indexOfSignal("on_toggle_selection(int,bool)") >= 0) {
                row_follows_selection_ = true;
                connect(row_, SIGNAL(on_toggle_selection(int,bool)), this, SLOT(row_toggled_selection(int,bool)));
            }
        }
    }
    emit rowChanged();
}

void RecycleRow::bind_record() {
    if (!row_) return;
    if (selectable_) {
        // The layout is set first, so the row already has it while it refreshes.
        selectable_->set_layout(view_ ? view_->layout_manager() : nullptr);
        selectable_->refresh_view_attrs(view_, index_, record_);
        bind_index();
    } else {
        apply_record(row_, record_);
        // Runs after the record is applied, so the layout's state wins over a selected value in
        // the record.
        show_row_selection();
    }
    // A row without a height of its own gets the view's default, 48 unless changed.
    if (row_->height() <= 0 && view_) row_->setHeight(view_->default_row_height());
    // Called directly too, because a reused row of unchanged height emits no heightChanged.
    follow_row_height();
}

void RecycleRow::bind_index() {
    show_row_selection();
    if (!selectable_) return;
    // A row that already carries this index is not refreshed again; otherwise it gets the new
    // index with an empty map.
    if (selectable_->index() != index_) selectable_->refresh_view_attrs(view_, index_, {});
    SelectionModel* layout = view_ ? view_->layout_manager() : nullptr;
    // Without a layout the row is shown as not selected, which clears what an earlier use may have
    // left.
    selectable_->apply_selection(view_, index_, layout && layout->is_selected(index_));
}

void RecycleRow::follow_row_height() {
    if (row_) setHeight(row_->height());
}

void RecycleRow::follow_selection() {
    disconnect(selection_);
    SelectionModel* layout = view_ ? view_->layout_manager() : nullptr;
    if (!layout) return;
    selection_ = connect(layout, &SelectionModel::node_selection_applied, this, [this](int index, bool selected) {
        // The layout reports to all connected delegates, so each one filters by index. index_ is
        // read when the signal arrives, so a reused delegate needs no new connection.
        if (index == index_ && selectable_) selectable_->apply_selection(view_, index, selected);
        if (index == index_ && row_follows_selection_ && row_) row_->setProperty("selected", selected);
    });
}

void RecycleRow::show_row_selection() {
    if (!row_follows_selection_ || !row_) return;
    SelectionModel* layout = view_ ? view_->layout_manager() : nullptr;
    if (layout) row_->setProperty("selected", layout->is_selected(index_));
}

void RecycleRow::row_toggled_selection(int index, bool select) {
    guarded([&] {
        SelectionModel* layout = view_ ? view_->layout_manager() : nullptr;
        if (!layout) return;
        if (select) layout->select_node(index);
        else layout->deselect_node(index);
    }, "RecycleRow");
}

}  // namespace velmor::uix
