#pragma once
// Smooth interactive resizing: while the user drags the window border nothing of the root item
// is drawn and no layout runs; 0.25 s after the last resize event the root item takes the new
// size (one layout) and is drawn again once.
//
// The root item is sized by the patch (it must not be anchored to the window). Resize events
// that come before the window's first frame (the window being shown) are applied at once.
// The patch is a child of the window, so it and its filter go with the window.

#include "core/clock.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>

class QQuickItem;
class QQuickWindow;

namespace velmor::uix {

class WindowResizePatch : public QObject {
    Q_OBJECT
public:
    static constexpr double kSettleSeconds = 0.25;

    WindowResizePatch(QQuickWindow* window, QQuickItem* root);

    // True while resize events keep coming (the root item is hidden).
    bool resizing() const { return resizing_; }
    // Applies resize events at once until called (the window calls it on its first frame).
    void set_window_shown() { shown_ = true; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void settle();

    // The filtered object, compared by identity only: events still reach the filter while the
    // window's base destructors run, when the object is no QQuickWindow any more.
    QPointer<QObject> watched_;
    QPointer<QQuickWindow> window_;
    QPointer<QQuickItem> root_;
    ClockEventPtr trigger_;
    bool resizing_ = false;
    bool shown_ = false;
};

// Installs the patch on the window for the root item (once per window) and sizes the root item
// to the window now.
WindowResizePatch* apply_window_patch(QQuickWindow* window, QQuickItem* root);

}  // namespace velmor::uix
