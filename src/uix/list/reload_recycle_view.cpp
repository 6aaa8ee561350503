#include "uix/list/reload_recycle_view.h"

#include "core/property.h"

namespace velmor::uix {

ReloadRecycleView::ReloadRecycleView(QQuickItem* parent) : BetterRecycleView(parent) {}

void ReloadRecycleView::set_min_refresh_distance(qreal distance) {
    if (distance == effect_.min_refresh_distance) return;
    effect_.min_refresh_distance = distance;
    emit min_refresh_distanceChanged();
}

void ReloadRecycleView::before_refresh() {
    if (model()->records().isEmpty()) scroll_to_top();
}

void ReloadRecycleView::scroll_changed() {
    if (correcting_) return;
    const std::optional<double> held =
        effect_.update(scroll_position(), content_height() - view_height(), dragging());
    if (held) {
        // The correction moves the list, which reports here again: that report is the
        // evaluation at the held value.
        correcting_ = true;
        set_scroll_position(*held);
        correcting_ = false;
        effect_.update(scroll_position(), content_height() - view_height(), dragging());
    }
    show_progress();
}

void ReloadRecycleView::dragging_changed(bool dragging) {
    if (dragging) return;
    if (effect_.touch_up()) {
        reload_event_ = Clock::instance().next_frame(this, [this] { emit on_reload(); });
    }
    show_progress();
    // The list lies beyond its top only while held: back to the top now.
    scroll_changed();
}

void ReloadRecycleView::show_progress() {
    set_property(this, progress_, effect_.progress(), &ReloadRecycleView::reload_trigger_progressChanged);
}

}  // namespace velmor::uix
