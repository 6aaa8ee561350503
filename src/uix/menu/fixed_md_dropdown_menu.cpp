/*
 * Opens, sizes and closes a dropdown laid over its window. open() moves the item under the
 * window's content item, stores a DropdownGeometry and animates _progress, whose setter moves the
 * box from start to target; finish_open() then fixes the box and sets "open". dismiss() undoes
 * this and gives the item back to its former parent. Rows live in items_, with C++ actions at the
 * same index in actions_, and release_row() picks between those and a JavaScript function.
 */
#include "uix/menu/fixed_md_dropdown_menu.h"

#include "core/log.h"
#include "core/property.h"
#include "core/threading.h"
#include "uix/anim/animation.h"

#include <QJSValue>
#include <QMouseEvent>
#include <QQuickWindow>

namespace velmor::uix {

FixedMDDropdownMenu::FixedMDDropdownMenu(QQuickItem* parent) : QQuickItem(parent) {
    setVisible(false);
    // A QQuickItem takes no mouse buttons by default, so without this mousePressEvent() would not
    // be called and a press outside the box would not close the menu.
    setAcceptedMouseButtons(Qt::AllButtons);
}

FixedMDDropdownMenu::~FixedMDDropdownMenu() {
    disable_esc_handler();
    for (const auto& c : window_connections_) disconnect(c);
}

// Side effect: resizes an open menu.
void FixedMDDropdownMenu::set_forced_height(qreal height) {
    if (!set_property(this, forced_height_, height, &FixedMDDropdownMenu::forced_heightChanged)) return;
    // During the opening the box follows geometry_, so a new height is only stored then, and the
    // next open() reads it.
    if (state_ != QLatin1String("open") || !window_) return;
    const QRectF resized = dropdown_resized(rect_, forced_height_, window_->size(), border_margin_);
    set_rect(resized, rows_height() > resized.height());
}

void FixedMDDropdownMenu::set_items(const QVariantList& items) {
    items_ = items;
    // release_row() looks in actions_ first, so functions left from set_rows() would otherwise run
    // for the new rows.
    actions_.clear();
    emit itemsChanged();
}

void FixedMDDropdownMenu::set_rows(std::vector<MenuRow> rows) {
    QVariantList items;
    std::vector<std::function<void()>> actions;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (MenuRow& row : rows) {
        row.properties.remove(QStringLiteral("on_release"));
        items.append(row.properties);
        // An empty function is stored too, so that actions_ stays in step with items_.
        actions.push_back(std::move(row.on_release));
    }
    items_ = std::move(items);
    actions_ = std::move(actions);
    emit itemsChanged();
}

void FixedMDDropdownMenu::set_progress(qreal p) {
    if (!set_property(this, progress_, p, &FixedMDDropdownMenu::_progressChanged)) return;
    // Once open, the box belongs to finish_open() and set_forced_height(), and a late step must
    // not pull it back.
    if (state_ == QLatin1String("open")) return;
    const QRectF& a = geometry_.start;
    const QRectF& b = geometry_.target;
    // Halfway, a menu going from y 560 and height 0 to y 250 and height 310 is at 405 and 155: its
    // lower edge stays at 560.
    auto mix = [p](qreal from, qreal to) { return from + (to - from) * p; };
    set_rect(QRectF(mix(a.x(), b.x()), mix(a.y(), b.y()), mix(a.width(), b.width()), mix(a.height(), b.height())),
             geometry_.scrollbar);
}

qreal FixedMDDropdownMenu::rows_height() const {
    qreal total = 0;
    for (const QVariant& item : items_) {
        const QVariant h = item.toMap().value(QStringLiteral("height"));
        bool ok = false;
        const qreal height = h.toReal(&ok);
        // A missing, unreadable, zero or negative height counts as the default: 60, none and 0 add
        // up to 60 + 48 + 48 = 156.
        total += ok && height > 0 ? height : kDropdownDefaultRowHeight;
    }
    return total;
}

void FixedMDDropdownMenu::set_state(const QString& state) {
    set_property(this, state_, state, &FixedMDDropdownMenu::stateChanged);
}

// Both values are stored before the one signal they share, so a handler sees a matching pair.
void FixedMDDropdownMenu::set_rect(const QRectF& rect, bool scrollbar) {
    if (rect_ == rect && scrollbar_ == scrollbar) return;
    rect_ = rect;
    scrollbar_ = scrollbar;
    emit menu_rectChanged();
}

void FixedMDDropdownMenu::follow_window(QQuickWindow* window) {
    // Dropping the old connections first keeps repeated opens from piling them up; a null window
    // just ends the following.
    for (const auto& c : window_connections_) disconnect(c);
    window_connections_.clear();
    window_ = window;
    if (!window) return;
    auto fill = [this] {
        if (window_) setSize(window_->size());
    };
    window_connections_ << connect(window, &QWindow::widthChanged, this, fill)
                        << connect(window, &QWindow::heightChanged, this, fill);
    fill();
}

namespace {
constexpr qreal kMenuZ = 1000002;
}  // namespace

void FixedMDDropdownMenu::open() {
    guarded([&] {
        QQuickWindow* w = caller_ ? caller_->window() : window();
        if (!w) {
            log_warning("FixedMDDropdownMenu: cannot open without a caller in a window");
            return;
        }
        if (in_window_) dismiss();
        // The request is built after this signal, so handlers can still change the rows, position
        // or width.
        emit on_pre_open();
        enable_esc_handler(w);

        if (!home_parent_ && parentItem() != w->contentItem()) home_parent_ = parentItem();
        setParentItem(w->contentItem());
        setPosition({0, 0});
        follow_window(w);
        // Above the popup overlay (z 1000001) too, so that a menu opened from a dialog shows over it.
        setZ(kMenuZ);

        DropdownRequest request;
        if (caller_) request.caller = QRectF(caller_->mapToScene(QPointF(0, 0)), caller_->size());
        request.window = w->size();
        request.rows_height = rows_height();
        request.width_mult = width_mult_;
        request.position = position_;
        request.forced_height = forced_height_;
        request.border_margin = border_margin_;
        request.hor_growth = hor_growth_;
        geometry_ = dropdown_geometry(request);

        progress_ = -1;  // so that the start box is applied below
        set_progress(0);
        in_window_ = true;
        emit in_windowChanged();
        setVisible(true);
        restart_animation(animation_, this, "_progress", 1.0, kOpenMs, QEasingCurve::OutCubic, [this] { finish_open(); });
    }, "FixedMDDropdownMenu");
}

void FixedMDDropdownMenu::finish_open() {
    // The menu may have been dismissed before the animation ended.
    if (!in_window_) return;
    set_rect(geometry_.target, geometry_.scrollbar);
    emit on_open();
    set_state(QStringLiteral("open"));
}

void FixedMDDropdownMenu::dismiss() {
    guarded([&] {
        if (!in_window_) return;
        disable_esc_handler();
        set_state(QStringLiteral("closed"));
        if (animation_) {
            animation_->stop();
            // Deletion waits for the event loop, as a handler run by the animation itself may be
            // what called dismiss().
            animation_->deleteLater();
        }
        // Cleared before on_dismiss goes out, so a handler that calls dismiss() again returns at
        // once.
        in_window_ = false;
        emit in_windowChanged();
        emit on_dismiss();
        setVisible(false);
        follow_window(nullptr);
        setParentItem(home_parent_);
    }, "FixedMDDropdownMenu");
}

QStringList FixedMDDropdownMenu::row_keys(int index) const {
    if (index < 0 || index >= items_.size()) return {};
    return items_[index].toMap().keys();
}

QVariant FixedMDDropdownMenu::row_value(int index, const QString& key) const {
    if (index < 0 || index >= items_.size()) return {};
    return items_[index].toMap().value(key);
}

void FixedMDDropdownMenu::release_row(int index) {
    guarded([&] {
        if (index < 0 || index >= items_.size()) return;
        // Rows set from C++ end here even when their function is empty; the record is consulted
        // only for rows from set_items().
        if (index < static_cast<int>(actions_.size())) {
            if (actions_[static_cast<size_t>(index)]) actions_[static_cast<size_t>(index)]();
            return;
        }
        const QVariant action = items_[index].toMap().value(QStringLiteral("on_release"));
        if (!action.canConvert<QJSValue>()) return;
        QJSValue fn = action.value<QJSValue>();
        if (!fn.isCallable()) return;
        const QJSValue result = fn.call();
        // A JavaScript exception comes back as an error value, not as a C++ exception, so it has
        // to be looked for here.
        if (result.isError())
            log_warning("FixedMDDropdownMenu: the action of row {} failed: {}", index, result.toString());
    }, "FixedMDDropdownMenu");
}

bool FixedMDDropdownMenu::on_esc_pressed(QQuickWindow*, QKeyEvent*) {
    dismiss();
    return true;
}

void FixedMDDropdownMenu::mousePressEvent(QMouseEvent* event) {
    // The rows lie above this layer and take their own presses; what reaches it is either on
    // the menu's own box (kept) or outside it (closes the menu).
    event->accept();
    if (!rect_.contains(event->position())) dismiss();
}

}  // namespace velmor::uix
