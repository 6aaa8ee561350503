/*
 * Turns the raw events of a window into signals about the pointer, presses and keys, while leaving
 * each event to the window. Callers get the tap through of(), which finds it among the window's
 * direct children or makes it, and then connect to its signals. Position, inside flag and device
 * are stored before the signal goes out, so a slot that asks the tap for them sees the new values.
 */
#include "uix/behaviors/window_event_tap.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QQuickWindow>
#include <QTouchEvent>

namespace velmor::uix {

namespace {

qint64 device_id_of(const QPointerEvent* event) {
    const QPointingDevice* device = event->pointingDevice();
    return device ? device->systemId() : 0;
}

}  // namespace

WindowEventTap::WindowEventTap(QQuickWindow* window) : QObject(window), window_(window) {
    setObjectName(QStringLiteral("WindowEventTap"));
    window->installEventFilter(this);
}

WindowEventTap* WindowEventTap::of(QQuickWindow* window) {
    if (!window) return nullptr;
    // The lookup depends on the object name set in the constructor; if the two differed, each call
    // would install another filter.
    if (auto* tap = window->findChild<WindowEventTap*>(QStringLiteral("WindowEventTap"), Qt::FindDirectChildrenOnly))
        return tap;
    return new WindowEventTap(window);
}

bool WindowEventTap::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        pointer_ = e->scenePosition();
        inside_ = true;
        last_device_ = device_id_of(e);
        emit pointer_moved(pointer_, last_device_);
        break;
    }
    case QEvent::Enter: {
        auto* e = static_cast<QEnterEvent*>(event);
        pointer_ = e->scenePosition();
        inside_ = true;
        last_device_ = device_id_of(e);
        emit pointer_moved(pointer_, last_device_);
        break;
    }
    case QEvent::Leave:
        // A leave is reported with the device of the last move or enter, and just once until the
        // pointer comes back.
        if (inside_) {
            inside_ = false;
            emit pointer_left(last_device_);
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        emit touch_down(e->scenePosition());
        break;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate: {
        auto* e = static_cast<QTouchEvent*>(event);
        for (const QEventPoint& p : e->points()) {
            // A touch update also carries fingers that join while others are down; the state check
            // picks out just these new points.
            if (p.state() == QEventPoint::Pressed) emit touch_down(p.scenePosition());
        }
        break;
    }
    case QEvent::KeyPress:
        // The event lives only as long as its delivery, so a slot must not keep the pointer.
        emit key_pressed(static_cast<QKeyEvent*>(event));
        break;
    default:
        break;
    }
    return false;  // only looks
}

}  // namespace velmor::uix
