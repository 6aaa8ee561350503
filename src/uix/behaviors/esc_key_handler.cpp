#include "uix/behaviors/esc_key_handler.h"

#include "core/threading.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickWindow>
#include <algorithm>

namespace velmor::uix {

namespace {
constexpr const char* kStackName = "velmor_window_key_stack";

}  // namespace

WindowKeyStack::WindowKeyStack(QQuickWindow* window) : QObject(window), window_(window) {
    setObjectName(QLatin1String(kStackName));
    window->installEventFilter(this);
    // Shortcut overrides go to the window's focus object, so they are watched application-wide.
    if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
}

bool WindowKeyStack::belongs_to_window(QObject* object) const {
    if (object == window_) return true;
    if (auto* item = qobject_cast<QQuickItem*>(object)) return item->window() == window_;
    return false;
}

WindowKeyStack* WindowKeyStack::find(QQuickWindow* window) {
    if (!window) return nullptr;
    return window->findChild<WindowKeyStack*>(QLatin1String(kStackName), Qt::FindDirectChildrenOnly);
}

WindowKeyStack* WindowKeyStack::of(QQuickWindow* window) {
    if (!window) return nullptr;
    if (auto* found = find(window)) return found;
    return new WindowKeyStack(window);
}

void WindowKeyStack::bind(KeyHandler* handler) {
    if (!handler || contains(handler)) return;
    handlers_.push_back(handler);
}

void WindowKeyStack::unbind(KeyHandler* handler) {
    handlers_.erase(std::remove(handlers_.begin(), handlers_.end(), handler), handlers_.end());
}

bool WindowKeyStack::contains(const KeyHandler* handler) const {
    return std::find(handlers_.begin(), handlers_.end(), handler) != handlers_.end();
}

bool WindowKeyStack::dispatch(QKeyEvent* event) {
    const std::vector<KeyHandler*> snapshot = handlers_;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        KeyHandler* handler = *it;
        if (!contains(handler)) continue;
        bool handled = false;
        guarded([&] { handled = handler->handle_key(window_, event); }, "WindowKeyStack");
        if (handled) return true;
    }
    return false;
}

bool WindowKeyStack::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && !handlers_.empty() &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && belongs_to_window(watched)) {
        // Not a shortcut: Escape arrives as a key press, which the handlers answer first.
        event->accept();
        return true;
    }
    if (watched == window_ && event->type() == QEvent::KeyRelease) dispatched_key_ = nullptr;
    if (watched == window_ && event->type() == QEvent::KeyPress && !handlers_.empty()) {
        // Answer each press once. The stack sees a press to its window twice when no handler
        // takes it: as an application-wide filter and as the window's own. And Qt asks a
        // window's filters by their place in its list, so a filter installed on the window
        // while a handler runs (a dialog that the key opened) moves this one down the list and
        // Qt asks it again. (A later press comes after a release, or with another time stamp.)
        auto* key = static_cast<QKeyEvent*>(event);
        if (event == dispatched_key_ && key->timestamp() == dispatched_key_time_) return false;
        dispatched_key_ = event;
        dispatched_key_time_ = key->timestamp();
        if (dispatch(key)) {
            event->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

EscKeyHandlerBehavior::~EscKeyHandlerBehavior() { disable_esc_handler(); }

void EscKeyHandlerBehavior::enable_esc_handler(QQuickWindow* window) {
    if (bound_ || !window) return;
    stack_ = WindowKeyStack::of(window);
    stack_->bind(this);
    bound_ = true;
}

void EscKeyHandlerBehavior::disable_esc_handler() {
    if (!bound_) return;
    if (stack_) stack_->unbind(this);
    stack_.clear();
    bound_ = false;
}

bool EscKeyHandlerBehavior::handle_key(QQuickWindow* window, QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) return false;
    return on_esc_pressed(window, event);
}

bool EscKeyHandlerBehavior::on_esc_pressed(QQuickWindow*, QKeyEvent*) { return false; }

EscKeyHandler::EscKeyHandler(QQuickItem* parent) : QQuickItem(parent) {
    connect(this, &QQuickItem::enabledChanged, this, &EscKeyHandler::update_binding);
}

void EscKeyHandler::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) update_binding();
}

void EscKeyHandler::update_binding() {
    const bool was = esc_handler_bound();
    disable_esc_handler();
    if (isEnabled() && window()) enable_esc_handler(window());
    if (was != esc_handler_bound()) emit boundChanged();
}

bool EscKeyHandler::on_esc_pressed(QQuickWindow*, QKeyEvent*) {
    emit esc_pressed();
    return accepts_;
}

}  // namespace velmor::uix
