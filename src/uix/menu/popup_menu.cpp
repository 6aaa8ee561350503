/*
 * Runs two kinds of sliding menu and a selectable row. A PopupSlideMenu waits, sets shown_ for the
 * look to slide in, and starts the auto-hide timer; hide() clears shown_, and slide_out_finished()
 * then takes the item out of its parent. PopupMenu and PopupEditMenu add content, laid out by
 * popup_stack() inside a box found by object name, and take their height from it. PopupMenuItem
 * turns a selection into a callback given from C++ or JavaScript.
 */
#include "uix/menu/popup_menu.h"

#include "core/log.h"
#include "core/threading.h"
#include "uix/behaviors/window_event_tap.h"

#include <QQuickWindow>

namespace velmor::uix {

namespace {

constexpr qreal kPopupEditSpacing = 5;

// Stacks the items top to bottom in box (gap between them), each as wide as box; returns the
// sum of their heights.
qreal popup_stack(const std::vector<QQuickItem*>& items, QQuickItem* box, qreal gap) {
    // y counts the gaps, heights does not: items of 40 and 30 with a gap of 5 lie at 0 and 45 and
    // give 70.
    qreal y = 0;
    qreal heights = 0;
    for (QQuickItem* item : items) {
        if (item->parentItem() != box) item->setParentItem(box);
        item->setPosition({0, y});
        item->setWidth(box->width());
        // The height is read after the width is set, since an item with wrapped text may change
        // height with its width.
        y += item->height() + gap;
        heights += item->height();
    }
    return heights;
}

}  // namespace

// ---- PopupSlideMenu ----------------------------------------------------------------------------

PopupSlideMenu::PopupSlideMenu(QQuickItem* parent) : QQuickItem(parent) {
    Clock& clock = Clock::instance();
    slide_in_ = clock.schedule_once(this, SLIDE_IN_DELAY, [this] { slide_in(); });
    // slide_in() restarts this one, so its time counts from when the menu comes into sight.
    auto_hide_ = clock.create_trigger(this, AUTO_HIDE_DELAY, [this] { hide(); });
}

PopupSlideMenu::~PopupSlideMenu() {
    if (slide_in_) slide_in_->cancel();
    if (auto_hide_) auto_hide_->cancel();
}

void PopupSlideMenu::slide_in() {
    // A delayed start that comes after hide() must not bring the menu back.
    if (hiding_ || shown_) return;
    shown_ = true;
    emit shownChanged();
    auto_hide_->restart();
}

void PopupSlideMenu::restart_auto_hide() {
    if (shown_ && !hiding_) auto_hide_->restart();
}

void PopupSlideMenu::hide() {
    guarded([this] {
        if (hiding_) return;
        hiding_ = true;
        slide_in_->cancel();
        auto_hide_->cancel();
        if (!shown_) {
            // Never in sight: nothing to slide.
            remove_from_parent();
            return;
        }
        shown_ = false;
        // The menu keeps its parent here so that the slide can be seen; slide_out_finished() must
        // follow to remove it.
        emit shownChanged();
    }, "PopupSlideMenu");
}

void PopupSlideMenu::slide_out_finished() {
    guarded([this] {
        // The end of a slide in is ignored: removal needs hide() to have been called and shown_ to
        // be cleared.
        if (!hiding_ || shown_) return;
        remove_from_parent();
    }, "PopupSlideMenu");
}

void PopupSlideMenu::remove_from_parent() {
    // A menu already removed is left alone, so before_removal() runs once per removal, while the
    // parent is still set.
    if (!parentItem()) return;
    before_removal();
    setParentItem(nullptr);
}

// ---- PopupMenu ---------------------------------------------------------------------------------

PopupMenu::PopupMenu(QQuickItem* parent) : PopupSlideMenu(parent) {
    setSize({MENU_WIDTH, EXTRA_HEIGHT});
}

PopupMenu::~PopupMenu() {
    if (hide_soon_) hide_soon_->cancel();
    for (const auto& c : window_connections_) disconnect(c);
}

QQmlListProperty<QQuickItem> PopupMenu::items() {
    return {this, nullptr, &PopupMenu::append_item, &PopupMenu::count_items, &PopupMenu::item_at, nullptr};
}

void PopupMenu::append_item(QQmlListProperty<QQuickItem>* list, QQuickItem* item) {
    static_cast<PopupMenu*>(list->object)->add_item(item);
}

qsizetype PopupMenu::count_items(QQmlListProperty<QQuickItem>* list) {
    return static_cast<qsizetype>(static_cast<PopupMenu*>(list->object)->rows_.size());
}

QQuickItem* PopupMenu::item_at(QQmlListProperty<QQuickItem>* list, qsizetype index) {
    const auto& rows = static_cast<PopupMenu*>(list->object)->rows_;
    return index >= 0 && index < static_cast<qsizetype>(rows.size()) ? rows[static_cast<std::size_t>(index)].data() : nullptr;
}

// Until the look has made its box, the menu itself stands in. Items stacked there early move over
// on the next layout, as popup_stack() reparents them.
QQuickItem* PopupMenu::box() const {
    auto* box = findChild<QQuickItem*>(QStringLiteral("popup_menu_box"));
    return box ? box : const_cast<PopupMenu*>(this);
}

void PopupMenu::add_item(QQuickItem* item) {
    guarded([this, item] {
        if (!item) return;
        rows_.emplace_back(item);
        update_height();
    }, "PopupMenu");
}

void PopupMenu::place_rows() {
    // Destroyed rows go first, as popup_stack() and update_height() use the rest without a null
    // test.
    std::erase_if(rows_, [](const QPointer<QQuickItem>& row) { return row.isNull(); });
    std::vector<QQuickItem*> rows;
    for (const auto& row : rows_) rows.push_back(row.data());
    popup_stack(rows, box(), 0);
}

void PopupMenu::update_height() {
    guarded([this] {
        place_rows();
        qreal height = EXTRA_HEIGHT;
        for (const auto& row : rows_) height += row->height();
        // The top edge is written back, so the menu grows downwards even if the change of height
        // moved it.
        const qreal top = y();
        setHeight(height);
        setY(top);
    }, "PopupMenu");
}

void PopupMenu::componentComplete() {
    PopupSlideMenu::componentComplete();
    // The look's box is there now.
    update_height();
    if (auto* b = box(); b != this) {
        // popup_stack() copies the box's width into the rows, so a new width needs a new layout.
        connect(b, &QQuickItem::widthChanged, this, [this] { place_rows(); });
    }
}

void PopupMenu::hide_soon() {
    guarded([this] {
        // Repeated calls leave one timer, counting from the last call.
        if (hide_soon_) hide_soon_->cancel();
        hide_soon_ = Clock::instance().schedule_once(this, HIDE_SOON_DELAY, [this] { hide(); });
    }, "PopupMenu");
}

void PopupMenu::before_removal() { emit on_dismissed(); }

void PopupMenu::itemChange(ItemChange change, const ItemChangeData& value) {
    PopupSlideMenu::itemChange(change, value);
    if (change == ItemSceneChange) watch_window(value.window);
}

void PopupMenu::watch_window(QQuickWindow* window) {
    if (window == watched_window_) return;
    for (const auto& c : window_connections_) disconnect(c);
    window_connections_.clear();
    watched_window_ = window;
    if (!window) return;
    WindowEventTap* tap = WindowEventTap::of(window);
    window_connections_ << connect(tap, &WindowEventTap::pointer_moved, this,
                                   [this](QPointF pos, qint64) { pointer_at(pos); });
    // A touch can arrive without any pointer movement before it, so it is watched as well.
    window_connections_ << connect(tap, &WindowEventTap::touch_down, this, [this](QPointF pos) { pointer_at(pos); });
}

void PopupMenu::pointer_at(QPointF scene_pos) {
    if (!is_active() || !isVisible()) return;
    if (contains(mapFromScene(scene_pos))) restart_auto_hide();
}

// ---- PopupEditMenu -----------------------------------------------------------------------------

PopupEditMenu::PopupEditMenu(QQuickItem* parent) : PopupSlideMenu(parent) {
    setSize({MENU_WIDTH, EXTRA_HEIGHT});
}

QQuickItem* PopupEditMenu::box() const {
    auto* box = findChild<QQuickItem*>(QStringLiteral("popup_edit_box"));
    return box ? box : const_cast<PopupEditMenu*>(this);
}

void PopupEditMenu::add_widget(const QString& name, QQuickItem* widget) {
    guarded([this, &name, widget] {
        if (!widget) return;
        auto same = std::find_if(widgets_.begin(), widgets_.end(), [&name](const auto& w) { return w.first == name; });
        if (same != widgets_.end()) {
            // The replaced widget is only taken out of the box, not deleted, and giving the same
            // widget again leaves it in place. The name keeps its position in the stack.
            if (same->second && same->second != widget) same->second->setParentItem(nullptr);
            same->second = widget;
        } else {
            widgets_.emplace_back(name, widget);
        }
        place_widgets();
    }, "PopupEditMenu");
}

void PopupEditMenu::set_widgets(const std::vector<std::pair<QString, QQuickItem*>>& widgets) {
    // Adds to what is there: names absent from the list keep their widgets.
    for (const auto& [name, widget] : widgets) add_widget(name, widget);
}

QQuickItem* PopupEditMenu::widget(const QString& name) const {
    for (const auto& [n, w] : widgets_) {
        // Null may mean a destroyed widget as well as an unknown name.
        if (n == name) return w;
    }
    return nullptr;
}

QStringList PopupEditMenu::widget_names() const {
    QStringList out;
    for (const auto& w : widgets_) out << w.first;
    return out;
}

void PopupEditMenu::place_widgets() {
    std::erase_if(widgets_, [](const auto& w) { return w.second.isNull(); });
    std::vector<QQuickItem*> items;
    for (const auto& w : widgets_) items.push_back(w.second.data());
    const qreal heights = popup_stack(items, box(), kPopupEditSpacing);
    setHeight(EXTRA_HEIGHT + heights);
}

void PopupEditMenu::componentComplete() {
    PopupSlideMenu::componentComplete();
    place_widgets();
    if (auto* b = box(); b != this) {
        connect(b, &QQuickItem::widthChanged, this, [this] { place_widgets(); });
    }
}

// ---- PopupMenuItem -----------------------------------------------------------------------------

PopupMenuItem::PopupMenuItem(QQuickItem* parent) : QQuickItem(parent) {
    setHeight(ROW_HEIGHT);
    // Listening to its own signal lets an emission from anywhere run the callback. select_cb_ is
    // looked up at that moment, so it can be replaced without reconnecting.
    connect(this, &PopupMenuItem::on_selected, this, [this] {
        if (select_cb_) guarded(select_cb_, "PopupMenuItem");
    });
}

void PopupMenuItem::set_select_cb_js(const QJSValue& callback) {
    js_select_cb_ = callback;
    // A value that is not callable clears the callback, so a selection then only emits the signal.
    select_cb_ = callback.isCallable() ? std::function<void()>([this] {
        QJSValue result = js_select_cb_.call();
        if (result.isError()) log_error("PopupMenuItem: select_cb failed: {}", result.toString().toStdString());
    })
                                       : std::function<void()>();
    emit select_cbChanged();
}

void PopupMenuItem::set_select_cb(std::function<void()> callback) {
    js_select_cb_ = QJSValue();
    select_cb_ = std::move(callback);
    emit select_cbChanged();
}

void PopupMenuItem::select() {
    emit on_selected();
}

}  // namespace velmor::uix
