#pragma once
// What the tests of the whole application share: the login dialog as the window shows it.
#include "app/velmor_app.h"
#include "screens/login/login_dialog.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace velmor::testing {

// The visible login dialog at or below item, or null.
inline screens::LoginDialog* find_shown_login_dialog(QQuickItem* item) {
    if (!item) return nullptr;
    if (auto* dialog = qobject_cast<screens::LoginDialog*>(item)) return dialog->isVisible() ? dialog : nullptr;
    for (QQuickItem* child : item->childItems())
        if (auto* found = find_shown_login_dialog(child)) return found;
    return nullptr;
}

// The login dialog the application's window shows now (the overlay holds the dialogs), or null.
inline screens::LoginDialog* shown_login_dialog(app::VelmorApp& app) {
    if (!app.window()) return nullptr;
    QQuickItem* root = app.window()->contentItem();
    while (root && root->parentItem()) root = root->parentItem();
    return find_shown_login_dialog(root);
}

}  // namespace velmor::testing
