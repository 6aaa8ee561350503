#pragma once
// Helpers of the login and setup tests: the log lines written, the web pages asked for, and
// items of a look found by name.
#include "uix/tst_dialog_kit.h"
#include "support/log_capture.h"

#include "screens/login/web_pages.h"

#include <QQuickItem>
#include <QStringList>
#include <QUrl>

namespace velmor::testing {

// A dialog window whose engine finds the QML modules in the resources (as the application's
// does), so looks built from other looks of their module resolve.
struct ScreensWindow : DialogWindow {
    explicit ScreensWindow(QSize size = {1200, 675}) : DialogWindow(size) { engine.addImportPath(QStringLiteral("qrc:/")); }
};

// The web pages asked for instead of a browser.
struct OpenedPages {
    QList<QUrl> urls;
    OpenedPages() {
        velmor::screens::set_url_opener([this](const QUrl& url) {
            urls << url;
            return true;
        });
    }
    ~OpenedPages() { velmor::screens::set_url_opener({}); }
};

inline QQuickItem* find_named(QQuickItem* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = find_named(child, name)) return found;
    return nullptr;
}


}  // namespace velmor::testing
