#pragma once
// Helpers of the login and setup tests: the web pages asked for instead of a browser (windows,
// clicks and named items come from support/dialog_kit.h, log lines from support/log_capture.h).
#include "support/dialog_kit.h"
#include "support/log_capture.h"

#include "screens/login/web_pages.h"

#include <QStringList>
#include <QUrl>

namespace velmor::testing {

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

}  // namespace velmor::testing
