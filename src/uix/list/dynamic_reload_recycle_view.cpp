/*
 * Turns scroll and height changes into delayed checks that may ask the owner for the next page.
 * Both hooks run the base class first and then arm a shared trigger, whose callback compares the
 * distance to the bottom with the threshold. The owner's loading and more_content_to_load flags
 * gate the request.
 */
#include "uix/list/dynamic_reload_recycle_view.h"

#include "core/log.h"
#include "core/threading.h"

namespace velmor::uix {

DynamicReloadRecycleView::DynamicReloadRecycleView(QQuickItem* parent) : ReloadRecycleView(parent) {
    check_ = Clock::instance().create_trigger(this, kCheckInterval, [this] { check_load_more(); });
}

void DynamicReloadRecycleView::set_load_more_callback(std::function<void()> callback) {
    callback_ = std::move(callback);
    // The two kinds of callback exclude each other: setting one clears the other, so a page is
    // never requested twice by one check.
    js_callback_ = QJSValue();
    emit load_more_callbackChanged();
}

void DynamicReloadRecycleView::set_load_more_callback_js(const QJSValue& callback) {
    js_callback_ = callback;
    callback_ = nullptr;
    emit load_more_callbackChanged();
}

void DynamicReloadRecycleView::scroll_changed() {
    ReloadRecycleView::scroll_changed();
    arm_check();
}

void DynamicReloadRecycleView::content_height_changed() {
    ReloadRecycleView::content_height_changed();
    arm_check();
}

// A pending check is not started over: at most one check per interval.
void DynamicReloadRecycleView::arm_check() {
    if (check_ && !check_->is_active()) check_->restart();
}

void DynamicReloadRecycleView::check_load_more() {
    if (!flickable()) return;
    const double scrollable = content_height() - view_height();
    const double position = scroll_position();
    // With content 300 and view 800, scrollable is -500, so this test lets the check go on even at
    // position 0.
    if (scrollable > 0 && position <= 0) return;  // at the top
    const double distance = scrollable - position;
    // With content 2000 and view 800, position 700 leaves 500 and does not ask at a threshold of
    // 400; position 850 leaves 350 and does. This class does not set loading_ itself, so the owner
    // must do so to stop repeated requests.
    if (distance >= load_more_distance_threshold_ || !more_content_to_load_ || loading_) return;
    if (callback_) {
        callback_();
    } else if (js_callback_.isCallable()) {
        const QJSValue result = js_callback_.call();
        // A script exception comes back as an error value, not as a C++ exception.
        if (result.isError()) log_error("DynamicReloadRecycleView: load_more_callback: {}", result.toString());
    }
}

}  // namespace velmor::uix
