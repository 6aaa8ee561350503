#pragma once
// The window's keyboard handlers and the Escape-key mixin of dialogs, menus and panels.
//
// Each window has one WindowKeyStack, an event filter on the QQuickWindow that sees every key
// press before the window delivers it to its items. Handlers are asked most recently bound
// first; the first that answers true stops the key there. So with several dialogs open, only
// the one opened last answers Escape.
//
// Qt Quick Controls' own Escape handling (the Escape shortcut of a popup that closes on Escape)
// stands aside while any handler is bound: the stack accepts the Escape shortcut-override of
// every object of its window, so the key arrives as a key press and the stack answers first.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <vector>

class QKeyEvent;
class QQuickWindow;

namespace velmor::uix {

class KeyHandler {
public:
    virtual ~KeyHandler() = default;
    // True when the key was handled: the key then goes no further.
    virtual bool handle_key(QQuickWindow* window, QKeyEvent* event) = 0;
};

class WindowKeyStack : public QObject {
    Q_OBJECT
public:
    // The window's stack, made on first use (a child of the window, gone with it).
    static WindowKeyStack* of(QQuickWindow* window);
    // The window's stack when one was made, else nullptr.
    static WindowKeyStack* find(QQuickWindow* window);

    // Puts the handler on top; a handler already bound keeps its place.
    void bind(KeyHandler* handler);
    void unbind(KeyHandler* handler);
    bool contains(const KeyHandler* handler) const;
    int size() const { return static_cast<int>(handlers_.size()); }

    // Asks the handlers, most recently bound first, until one answers true. Handlers may bind
    // and unbind while a key is dispatched; one unbound meanwhile is not asked.
    bool dispatch(QKeyEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowKeyStack(QQuickWindow* window);
    bool belongs_to_window(QObject* object) const;
    QQuickWindow* window_;
    std::vector<KeyHandler*> handlers_;
    // The key press dispatched last (see eventFilter).
    const QEvent* dispatched_key_ = nullptr;
    quint64 dispatched_key_time_ = 0;
};

// The Escape key for a dialog, menu or panel: while enabled, its handler is bound to the
// window's keyboard and answers Escape through on_esc_pressed.
class EscKeyHandlerBehavior : public KeyHandler {
public:
    EscKeyHandlerBehavior() = default;
    EscKeyHandlerBehavior(const EscKeyHandlerBehavior&) = delete;
    EscKeyHandlerBehavior& operator=(const EscKeyHandlerBehavior&) = delete;
    ~EscKeyHandlerBehavior() override;

    // Binds the handler to the window's keyboard, once (a second call while bound does nothing,
    // also for another window).
    void enable_esc_handler(QQuickWindow* window);
    // Unbinds it when bound.
    void disable_esc_handler();
    // Whether the handler is bound.
    bool esc_handler_bound() const { return bound_; }

    // Escape: the answer of on_esc_pressed; every other key: false.
    bool handle_key(QQuickWindow* window, QKeyEvent* event) override;

    // The override point: true when Escape was handled, which stops the key. Default false.
    virtual bool on_esc_pressed(QQuickWindow* window, QKeyEvent* event);

private:
    QPointer<WindowKeyStack> stack_;
    bool bound_ = false;
};

// The Escape key for QML: while enabled and in a window, the item is on the window's stack and
// answers Escape with esc_pressed (stopping the key when `accepts` is true, the default).
class EscKeyHandler : public QQuickItem, public EscKeyHandlerBehavior {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool accepts MEMBER accepts_ NOTIFY acceptsChanged)
    Q_PROPERTY(bool bound READ esc_handler_bound NOTIFY boundChanged)

public:
    explicit EscKeyHandler(QQuickItem* parent = nullptr);
    bool on_esc_pressed(QQuickWindow* window, QKeyEvent* event) override;

signals:
    void esc_pressed();
    void acceptsChanged();
    void boundChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void update_binding();
    bool accepts_ = true;
};

}  // namespace velmor::uix
