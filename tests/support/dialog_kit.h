#pragma once
// Driving dialogs and looks shown in a LookWindow: the Material style, buttons and named items
// found in the rendered item tree, mouse clicks on them, and animation time moved by hand.

#include "support/animation_driver.h"
#include "support/look_window.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include "support/qtest_lean.h"

namespace velmor::testing {

// Sets the Material style once, before any engine loads the controls.
inline void use_material_style() { QQuickStyle::setStyle(QStringLiteral("Material")); }

// Draws one frame now: items are polished (positioners lay out their children) without waiting
// for the window's next update.
inline void render_frame(QQuickWindow* window) { (void)window->grabWindow(); }

// The first visible button (an item with a clicked() signal) under root whose text is text.
inline QQuickItem* find_button(QQuickItem* root, const QString& text) {
    if (!root || !root->isVisible()) return nullptr;
    if (root->metaObject()->indexOfSignal("clicked()") >= 0 && root->property("text").toString() == text) return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = find_button(child, text)) return found;
    }
    return nullptr;
}

// The first item under root (root included) whose objectName is name.
inline QQuickItem* find_named(QQuickItem* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = find_named(child, name)) return found;
    return nullptr;
}

inline QPoint centre_of(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Clicks the rendered button with that text; false when there is none.
inline bool click_button(QQuickWindow* window, const QString& text) {
    render_frame(window);
    QQuickItem* button = find_button(window->contentItem(), text);
    if (!button) return false;
    QTest::mouseClick(window, Qt::LeftButton, {}, centre_of(button));
    return true;
}

// Types ASCII text into the window's focused item, one key click per character.
inline void type_text(QWindow* window, const QString& text) {
    for (const QChar c : text) QTest::keyClick(window, char(c.toLatin1()));
}

// Lets fades finish and deferred deletions run. An animation registers with Qt's animation timer
// through two queued calls, so events are processed twice before time moves.
inline void settle(ManualAnimationDriver& driver, int ms = 400) {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    driver.step(ms);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

}  // namespace velmor::testing
