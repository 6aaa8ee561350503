/*
 * Connects a record model with a flickable that is reached through the meta-object system. New
 * records go through the before_refresh hook and then into the model, whose reset makes the view
 * read its rows again. In the other direction, the flickable's signals arrive in three slots,
 * which pass them on to virtual hooks for the derived lists. Positions are not cached: they are
 * read from the flickable's properties on demand, and read as 0 until a flickable is set.
 */
#include "uix/list/better_recycle_view.h"

#include "core/property.h"
#include "core/threading.h"

namespace velmor::uix {

BetterRecycleView::BetterRecycleView(QQuickItem* parent) : QQuickItem(parent), model_(new RowRecordModel(this)) {
    connect(model_, &RowRecordModel::viewclassChanged, this, &BetterRecycleView::viewclassChanged);
    // A page appended to the model changes the records too.
    connect(model_, &RowRecordModel::rowsInserted, this, &BetterRecycleView::recordsChanged);
}

BetterRecycleView::~BetterRecycleView() {
    // Cut before the members are destroyed, so that a late signal from the flickable cannot enter
    // a half-destroyed list.
    for (const auto& c : flickable_connections_) disconnect(c);
}

void BetterRecycleView::set_records(const QVariantList& records) {
    guarded([&] {
        // The hook still sees the outgoing records, because the model is replaced after it.
        before_refresh();
        model_->set_records(records);
    }, "BetterRecycleView");
    // A model reset does not emit rowsInserted, so the connection made in the constructor does not
    // cover this path.
    emit recordsChanged();
}

void BetterRecycleView::set_viewclass(const QString& viewclass) { model_->set_viewclass(viewclass); }

void BetterRecycleView::set_layout_manager(SelectionModel* layout) {
    set_property(this, layout_, layout, &BetterRecycleView::layout_managerChanged);
}

// Side effect: follows the new flickable's scroll state.
void BetterRecycleView::set_flickable(QQuickItem* flickable) {
    if (flickable_ == flickable) return;
    flickable_ = flickable;
    connect_flickable();
    emit flickableChanged();
}

void BetterRecycleView::connect_flickable() {
    for (const auto& c : flickable_connections_) disconnect(c);
    flickable_connections_.clear();
    if (!flickable_) return;
    QQuickItem* f = flickable_;
    // The ListView's notifications, reached by name (its C++ class is private).
    const auto follow = [&](const char* signal, const char* slot) {
        // A missing signal gives index -1 and is skipped below, so an item without these
        // properties can be set and is just not followed.
        const int s = f->metaObject()->indexOfSignal(signal);
        const int m = metaObject()->indexOfSlot(slot);
        if (s >= 0 && m >= 0) flickable_connections_ << connect(f, f->metaObject()->method(s), this, metaObject()->method(m));
    };
    follow("contentYChanged()", "on_flickable_scrolled()");
    // A moved origin changes the position even if contentY stays the same.
    follow("originYChanged()", "on_flickable_scrolled()");
    follow("contentHeightChanged()", "on_flickable_content_height()");
    follow("draggingChanged()", "on_flickable_dragging()");
}

void BetterRecycleView::on_flickable_scrolled() {
    guarded([this] { scroll_changed(); }, "BetterRecycleView");
}

void BetterRecycleView::on_flickable_content_height() {
    guarded([this] { content_height_changed(); }, "BetterRecycleView");
}

void BetterRecycleView::on_flickable_dragging() {
    guarded([this] { dragging_changed(dragging()); }, "BetterRecycleView");
}

void BetterRecycleView::refresh_from_data() {
    guarded([&] {
        before_refresh();
        // Putting the same list back forces a model reset; the count stays equal, so countChanged
        // is not emitted.
        model_->set_records(model_->records());
    }, "BetterRecycleView");
}

void BetterRecycleView::scroll_to_top() { set_scroll_position(0); }

double BetterRecycleView::scroll_position() const {
    if (!flickable_) return 0;
    // A ListView's origin can move away from 0: contentY 150 with originY -50 is position 200.
    return flickable_->property("contentY").toDouble() - flickable_->property("originY").toDouble();
}

void BetterRecycleView::set_scroll_position(double position) {
    if (!flickable_) return;
    // The write makes contentY notify, so scroll_changed can run again before this call returns.
    flickable_->setProperty("contentY", flickable_->property("originY").toDouble() + position);
}

double BetterRecycleView::content_height() const {
    return flickable_ ? flickable_->property("contentHeight").toDouble() : 0;
}

double BetterRecycleView::view_height() const { return flickable_ ? flickable_->height() : height(); }

bool BetterRecycleView::dragging() const { return flickable_ && flickable_->property("dragging").toBool(); }

}  // namespace velmor::uix
