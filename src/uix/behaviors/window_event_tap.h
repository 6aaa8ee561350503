#pragma once
// One watcher per window of what the pointer, the touches and the keyboard do, for every
// behaviour that must see them wherever they land: the hover manager, the auto-hide option rows,
// the tile buttons that follow the pointer, the fields that look at Tab. It is an event filter on
// the QQuickWindow that only looks: it never consumes an event, so the window delivers each one
// to its items as usual, after the tap has reported it.

#include <QObject>
#include <QPointF>

class QKeyEvent;
class QQuickWindow;

namespace velmor::uix {

class WindowEventTap : public QObject {
    Q_OBJECT
public:
    // The window's tap, made on first use (a child of the window, gone with it).
    static WindowEventTap* of(QQuickWindow* window);

    QQuickWindow* window() const { return window_; }
    // The last pointer position in window coordinates, and whether the pointer is in the window.
    QPointF pointer_position() const { return pointer_; }
    bool pointer_inside() const { return inside_; }

signals:
    // The pointer moved to pos (window coordinates), with or without a button held; device is
    // the pointing device's system id.
    void pointer_moved(QPointF pos, qint64 device);
    // The pointer left the window.
    void pointer_left(qint64 device);
    // A mouse button went down or a touch point began at pos (window coordinates).
    void touch_down(QPointF pos);
    // A key was pressed (before the window's items see it).
    void key_pressed(QKeyEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowEventTap(QQuickWindow* window);
    QQuickWindow* window_;
    QPointF pointer_;
    qint64 last_device_ = 0;
    bool inside_ = false;
};

}  // namespace velmor::uix
