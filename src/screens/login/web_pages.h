#pragma once
// The service's public web pages (sign-up, pricing), opened in the system web browser.
//
// The web site is the registered application's service address (the deployment's "site_url" of
// the profile in use); before registration, "site_url" of the "production" section of
// resource/deployment.json. The browser is reached through a replaceable opener, so tests see
// the address instead of a browser window.

#include <QString>
#include <QUrl>
#include <functional>

class QQuickWindow;

namespace velmor::screens {

// The web site's address without a trailing "/"; empty text when none is known.
QString service_site_url();
// The page at path ("/users/sign_up") on the web site; an empty address when no site is known.
QUrl service_page_url(const QString& path);
// The site's host name, for messages ("www.velmor.example"); "the Velmor web site" when unknown.
QString service_site_name();

// Opens an address in the system web browser; true when the browser was asked.
using UrlOpener = std::function<bool(const QUrl&)>;
// Installs the opener (empty: QDesktopServices::openUrl again); returns the previous one.
UrlOpener set_url_opener(UrlOpener opener);

// Opens the page at path. On iOS, where the application may not send users to the web site,
// shows the toast ios_message over window instead (nullptr: the current window).
void open_service_page(const QString& path, const QString& ios_message, QQuickWindow* window = nullptr);

}  // namespace velmor::screens
