#include "uix/behaviors/esc_key_handler.h"

#include "core/threading.h"

#include <QKeyEvent>
#include <QQuickWindow>
#include <algorithm>

namespace velmor::uix {

namespace {
constexpr const char* kStackName = "velmor_window_key_stack";
}

WindowKeyStack::WindowKeyStack(QQuickWindow* window) : QObject(window), window_(window) {
    setObjectName(QLatin1String(kStackName));
    window->installEventFilter(this);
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
    if (watched == window_ && event->type() == QEvent::KeyPress && !handlers_.empty()) {
        if (dispatch(static_cast<QKeyEvent*>(event))) {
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

}  // namespace velmor::uix
