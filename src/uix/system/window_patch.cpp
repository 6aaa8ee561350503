/*
 * Hides the root item while its window is being resized and lays it out once the resizing pauses.
 * The event filter sizes the root directly until the first frame is swapped; after that each
 * resize event hides it and restarts the trigger, whose settle call applies the final size and
 * shows it again.
 */
#include "uix/system/window_patch.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QResizeEvent>

namespace velmor::uix {

WindowResizePatch::WindowResizePatch(QQuickWindow* window, QQuickItem* root)
    : QObject(window), watched_(window), window_(window), root_(root) {
    setObjectName(QStringLiteral("velmor_window_resize_patch"));
    trigger_ = Clock::instance().create_trigger(this, kSettleSeconds, [this] { settle(); });
    window->installEventFilter(this);
    connect(window, &QQuickWindow::frameSwapped, this, [this] { shown_ = true; }, Qt::SingleShotConnection);
    if (root_) root_->setSize(window->size());
}

bool WindowResizePatch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == watched_.data() && root_) {
        if (!shown_) {
            root_->setSize(static_cast<QResizeEvent*>(event)->size());
            return false;
        }
        // Nothing but the window's clear colour until the resizing pauses.
        resizing_ = true;
        root_->setVisible(false);
        // Pushes the deadline back: resizes at 0, 0.1 and 0.2 s settle once, at about 0.45 s.
        trigger_->cancel();
        trigger_->restart();
    }
    return QObject::eventFilter(watched, event);
}

void WindowResizePatch::settle() {
    resizing_ = false;
    // Either object may have been destroyed while the trigger was pending.
    if (!root_ || !window_) return;
    root_->setSize(window_->size());
    root_->setVisible(true);
    window_->update();
}

WindowResizePatch* apply_window_patch(QQuickWindow* window, QQuickItem* root) {
    if (!window) return nullptr;
    // A second call gets the first patch back, and its root argument is ignored.
    if (auto* existing = window->findChild<WindowResizePatch*>(QStringLiteral("velmor_window_resize_patch"),
                                                               Qt::FindDirectChildrenOnly))
        return existing;
    return new WindowResizePatch(window, root);
}

}  // namespace velmor::uix
