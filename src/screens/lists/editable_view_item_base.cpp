/*
 * Slides a row's content aside to uncover its buttons and puts it back, driven by hover, touch and
 * two timers. Opening and closing both go through move_to, which places the content itself or
 * leaves the motion to the attached look. Whether a row is open is read from content_x_ alone, so
 * a look has to write its position back. Editable rows share one registry, through which an
 * opening row shuts the others.
 */
#include "screens/lists/editable_view_item_base.h"

#include "core/threading.h"
#include "core/utils.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace velmor::screens {

namespace {

std::optional<bool>& editable_rows_mobile_override() {
    static std::optional<bool> mobile;
    return mobile;
}

// Every live editable row, so that opening one closes the others.
std::vector<QPointer<EditableViewItemBase>>& live_editable_rows() {
    static std::vector<QPointer<EditableViewItemBase>> rows;
    return rows;
}

}  // namespace

ServiceRowBase::ServiceRowBase(QQuickItem* parent) : QQuickItem(parent) {}

void ServiceRowBase::set_parent_manager(RowOwner* manager) {
    if (manager == parent_manager_) return;
    parent_manager_ = manager;
    emit parent_managerChanged();
}

bool ServiceRowBase::mobile() const {
    // The override wins over the platform, for rows already built too, since nothing is cached.
    return editable_rows_mobile_override().value_or(is_mobile_platform());
}

void ServiceRowBase::set_mobile_for_tests(std::optional<bool> mobile) {
    editable_rows_mobile_override() = mobile;
}

EditableViewItemBase::EditableViewItemBase(QQuickItem* parent) : ServiceRowBase(parent) {
    auto& rows = live_editable_rows();
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const auto& p) { return p.isNull(); }), rows.end());
    rows.emplace_back(this);
    show_timer_ = Clock::instance().create_trigger(this, SHOW_MANAGE_BUTTONS_TIMEOUT, [this] { show_manage_buttons(); });
    hide_timer_ = Clock::instance().create_trigger(this, HIDE_MANAGE_BUTTONS_TIMEOUT, [this] { close_manage_buttons(true); });
}

EditableViewItemBase::~EditableViewItemBase() {
    auto& rows = live_editable_rows();
    // QObject clears QPointers in its own destructor, which runs after this one, so this row's
    // entry is not null yet and is matched by address.
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](const auto& p) { return p.isNull() || p == this; }),
               rows.end());
}

void EditableViewItemBase::set_editable(bool on) {
    if (on == editable_) return;
    editable_ = on;
    emit editableChanged();
}

void EditableViewItemBase::set_content_x(qreal x) {
    if (x == content_x_) return;
    content_x_ = x;
    emit content_xChanged();
}

void EditableViewItemBase::move_to(qreal x, int duration_ms) {
    // Without a look nothing writes the position back. A jump is stored here too, so is_open is
    // right at once.
    if (!has_look_ || duration_ms == 0) set_content_x(x);
    emit move_content(x, has_look_ ? duration_ms : 0);
}

void EditableViewItemBase::show_manage_buttons() {
    if (!editable_) return;
    for (const auto& other : live_editable_rows()) {
        if (!other || other == this) continue;
        if (other->editable_ && other->is_open()) {
            // A pending show timer would open the other row again after this one.
            other->show_timer_->cancel();
            other->close_manage_buttons(false);
        }
    }
    emit fade_ripple();
    // Stops the touch_up that ends a long press from closing the row again; the next touch_down
    // clears it.
    if (mobile()) long_press_handled_ = true;
    move_to(-qreal(int(buttons_width_)), OPEN_MS);
}

void EditableViewItemBase::close_manage_buttons(bool animate) {
    hide_timer_->cancel();
    move_to(0, animate ? CLOSE_MS : 0);
}

void EditableViewItemBase::refresh_view_layout() {
    if (editable_ && is_open()) {
        show_timer_->cancel();
        close_manage_buttons(false);
    }
}

void EditableViewItemBase::hover_enter() {
    if (!editable_ || mobile()) return;
    show_timer_->restart();
}

void EditableViewItemBase::hover_leave() {
    if (!editable_ || mobile()) return;
    emit fade_ripple();
    show_timer_->cancel();
    close_manage_buttons(true);
}

void EditableViewItemBase::touch_down(bool on_content) {
    if (!editable_) return;
    long_press_handled_ = false;
    dragging_ = false;
    drag_distance_ = 0;
    grabbed_ = on_content;
    if (on_content) {
        hide_timer_->cancel();
        show_timer_->restart();
    }
}

void EditableViewItemBase::touch_move(qreal dx) {
    if (!editable_ || !grabbed_) return;
    emit fade_ripple();
    const qreal x = std::clamp(content_x_ + dx, -buttons_width_, qreal(0));
    set_content_x(x);
    emit move_content(x, 0);
    drag_distance_ += dx;
    // Net travel counts, not the clamped position: 10 px either way makes a drag and stops the
    // long press, while touch_up opens only beyond 20 px to the left.
    if (std::abs(drag_distance_) >= DRAG_THRESHOLD_X / 2) {
        dragging_ = true;
        show_timer_->cancel();
    }
}

void EditableViewItemBase::touch_up() {
    if (!editable_) return;
    if (grabbed_) {
        if (!long_press_handled_) {
            if (drag_distance_ < -DRAG_THRESHOLD_X) show_manage_buttons();
            else close_manage_buttons(true);
        }
        grabbed_ = false;
    }
    show_timer_->cancel();
    hide_timer_->restart();
}

bool EditableViewItemBase::_is_interaction_blocked() {
    if (!editable_) return false;
    if (long_press_handled_ || dragging_) return true;
    // Asking has a side effect: a tap that is let through shuts the row at once.
    close_manage_buttons(false);
    return false;
}

}  // namespace velmor::screens
