/*
 * Moves a sliding part inside a clipping box by a single number, its left edge in window
 * coordinates. show() and hide() animate that number through the _slide_x property, whose setter
 * places the part; a resize sets it directly when no slide is running. The hidden flag changes
 * when a slide has ended, or at once with hide(true), and decides what toggle() does and which
 * position a resize restores. Watching the window brings in pointer moves, which can cancel a
 * pending hide, and changes of the window's size.
 */
#include "uix/panel/flyin_panel.h"

#include "core/log.h"
#include "core/property.h"
#include "core/threading.h"
#include "uix/anim/animation.h"
#include "uix/behaviors/window_event_tap.h"

#include <QQuickWindow>

namespace velmor::uix {

namespace {

// Keeps item the size of box, from now on.
void flyin_fill(QQuickItem* item, QQuickItem* box) {
    item->setParentItem(box);
    item->setPosition({0, 0});
    item->setSize(box->size());
    // The item is the context of the connection, so Qt drops the link when either the item or the
    // box is destroyed, and the captured pointers are not used after that.
    QObject::connect(box, &QQuickItem::widthChanged, item, [item, box] { item->setWidth(box->width()); });
    QObject::connect(box, &QQuickItem::heightChanged, item, [item, box] { item->setHeight(box->height()); });
}

// Keeps item centred in box, from now on.
void flyin_centre(QQuickItem* item, QQuickItem* box) {
    item->setParentItem(box);
    auto centre = [item, box] {
        item->setPosition({(box->width() - item->width()) / 2, (box->height() - item->height()) / 2});
    };
    centre();
    // Follows the item's own size as well as the box's, since either shifts the centre: an item 10
    // wide in a box 20 wide sits at x 5, and at x 3 once it grows to 14.
    for (auto signal : {&QQuickItem::widthChanged, &QQuickItem::heightChanged}) {
        QObject::connect(box, signal, item, centre);
        QObject::connect(item, signal, item, centre);
    }
}

}  // namespace

FlyinPanel::FlyinPanel(QQuickItem* parent) : QQuickItem(parent) {
    // Without the clip, the part would still be drawn beyond the panel's box when it slides to the
    // right.
    setFlag(ItemClipsChildrenToShape, true);
    hide_trigger_ = Clock::instance().create_trigger(this, SESSION_HIDE_DELAY, [this] { hide(false); });
}

FlyinPanel::~FlyinPanel() {
    disable_esc_handler();
    if (hide_trigger_) hide_trigger_->cancel();
    disconnect(pointer_connection_);
    for (const auto& c : window_connections_) disconnect(c);
}

QQmlListProperty<QQuickItem> FlyinPanel::widgets() {
    return {this, nullptr, &FlyinPanel::append_widget, &FlyinPanel::count_widgets, &FlyinPanel::widget_at, nullptr};
}

void FlyinPanel::append_widget(QQmlListProperty<QQuickItem>* list, QQuickItem* item) {
    auto* panel = static_cast<FlyinPanel*>(list->object);
    try {
        // The exception must not leave this function, which QML calls through a plain function
        // pointer; a surplus item is logged and not added.
        panel->add_widget(item);
    } catch (const FlyinPanelException& e) {
        log_error("FlyinPanel: {}", e.what());
    }
}

qsizetype FlyinPanel::count_widgets(QQmlListProperty<QQuickItem>* list) {
    return static_cast<FlyinPanel*>(list->object)->added_;
}

QQuickItem* FlyinPanel::widget_at(QQmlListProperty<QQuickItem>* list, qsizetype index) {
    auto* panel = static_cast<FlyinPanel*>(list->object);
    switch (index) {
    case 0: return panel->sliding_;
    case 1: return panel->content_;
    case 2: return panel->handle_;
    default: return nullptr;
    }
}

void FlyinPanel::add_widget(QQuickItem* widget) {
    if (!widget) return;
    if (added_ >= 3) throw FlyinPanelException("Can only add one content widget and one handle widget to FlyinPanel");
    if (added_ == 0) {
        sliding_ = widget;
        widget->setParentItem(this);
        // Starts at the panel's own left edge, so the part covers the whole panel until a slide or
        // a resize moves it.
        slide_x_ = mapToScene(QPointF(0, 0)).x();
        place_sliding_part();
    } else {
        const char* box_name = added_ == 1 ? "flyin_content" : "flyin_handle";
        auto* box = sliding_ ? sliding_->findChild<QQuickItem*>(QLatin1String(box_name)) : nullptr;
        // Thrown before the count goes up, so the same place stays open for the next item.
        if (!box) throw FlyinPanelException(format("FlyinPanel has no {} box", box_name));
        if (added_ == 1) {
            content_ = widget;
            flyin_fill(widget, box);
        } else {
            handle_ = widget;
            flyin_centre(widget, box);
        }
    }
    ++added_;
}

qreal FlyinPanel::right_edge() const { return mapToScene(QPointF(width(), 0)).x(); }

qreal FlyinPanel::shown_width() const {
    if (drawing_width_ > 0) return drawing_width_;
    return window() ? window()->width() : right_edge();
}

void FlyinPanel::set_slide_x(qreal x) {
    set_property(this, slide_x_, x, &FlyinPanel::_slide_xChanged);
    place_sliding_part();
}

void FlyinPanel::place_sliding_part() {
    if (!sliding_) return;
    sliding_->setSize(size());
    // Turns the window coordinate into one relative to the panel: with the panel's left edge at
    // 480, a slide_x_ of 780 gives x 300, which leaves 20 of a panel 320 wide in view.
    sliding_->setX(slide_x_ - mapToScene(QPointF(0, 0)).x());
    sliding_->setY(0);
}

void FlyinPanel::set_hidden(bool hidden) {
    set_property(this, hidden_, hidden, &FlyinPanel::is_hiddenChanged);
}

void FlyinPanel::slide_to(qreal x, bool hidden_at_end) {
    restart_animation(animation_, this, "_slide_x", x, static_cast<int>(ANIMATION_DURATION * 1000), QEasingCurve::InOutCubic,
                      [this, hidden_at_end] { set_hidden(hidden_at_end); });
}

void FlyinPanel::show() {
    guarded([this] {
        if (window()) enable_esc_handler(window());
        last_show_ = Clock::instance().now();
        const qreal content_width = width() - FLYING_HANDLE_WIDTH;
        // Comes to the shown width less the panel's width: 800 - 300 - 20 = 480 for a panel 320
        // wide.
        slide_to(shown_width() - content_width - FLYING_HANDLE_WIDTH, false);
    }, "FlyinPanel");
}

void FlyinPanel::hide(bool now) {
    guarded([this, now] {
        disable_esc_handler();
        const qreal x = shown_width() - FLYING_HANDLE_WIDTH;
        if (now) {
            cancel_hide();
            // A slide still running would go on writing _slide_x and undo the position set below.
            if (animation_) {
                animation_->stop();
                animation_->deleteLater();
            }
            set_slide_x(x);
            set_hidden(true);
            return;
        }
        slide_to(x, true);
    }, "FlyinPanel");
}

void FlyinPanel::toggle() {
    if (hidden_) show();
    else hide();
}

void FlyinPanel::schedule_hide() {
    // The time counts from the call of show(), not from the end of the slide: after a show at
    // 10.0, a request at 10.3 is ignored and one at 10.6 can start the wait.
    if (last_show_ && Clock::instance().now() - *last_show_ < MINIMUM_OPEN_TIME) return;
    if (hide_trigger_->is_active()) return;
    hide_trigger_->restart();
}

void FlyinPanel::cancel_hide() { hide_trigger_->cancel(); }

bool FlyinPanel::hide_pending() const { return hide_trigger_->is_active(); }

bool FlyinPanel::flyin_collide_point(qreal x, qreal y) const {
    if (!sliding_) return false;
    const QRectF box(sliding_->mapToScene(QPointF(0, 0)), sliding_->size());
    return box.contains(QPointF(x, y));
}

bool FlyinPanel::on_esc_pressed(QQuickWindow*, QKeyEvent*) {
    hide(false);
    return true;
}

void FlyinPanel::right_edge_changed() {
    if (!sliding_) return;
    // A running slide keeps the target it was given; placing the part here as well would make it
    // jump.
    if (animation_ && animation_->state() == QAbstractAnimation::Running) return;
    if (hidden_) set_slide_x(right_edge() - FLYING_HANDLE_WIDTH);
    else set_slide_x(right_edge() - width());
}

void FlyinPanel::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    QQuickItem::geometryChange(new_geometry, old_geometry);
    right_edge_changed();
}

void FlyinPanel::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) watch_window(value.window);
}

void FlyinPanel::watch_window(QQuickWindow* window) {
    if (window == watched_window_) return;
    // The old links go first, so a panel moved to another window no longer hears the former one. A
    // null window, on leaving the scene, ends with nothing watched.
    disconnect(pointer_connection_);
    for (const auto& c : window_connections_) disconnect(c);
    window_connections_.clear();
    disable_esc_handler();
    watched_window_ = window;
    if (!window) return;
    pointer_connection_ = connect(WindowEventTap::of(window), &WindowEventTap::pointer_moved, this,
                                  [this](QPointF pos, qint64) {
                                      if (flyin_collide_point(pos.x(), pos.y())) cancel_hide();
                                  });
    window_connections_ << connect(window, &QWindow::widthChanged, this, [this] { right_edge_changed(); })
                        << connect(window, &QWindow::heightChanged, this, [this] { right_edge_changed(); });
    // hidden_ starts out false, so a new panel turns Escape on as soon as it enters a window,
    // without a call to show().
    if (!hidden_) enable_esc_handler(window);
}

}  // namespace velmor::uix
