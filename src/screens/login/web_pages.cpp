/*
 * Works out the address of the service's web site and hands pages of it to the system browser. The
 * site is looked up again at each call: the registered application's address wins, and the bundled
 * deployment description is the fallback. An empty string stands for an unknown site all the way
 * up, so open_service_page then ends in a logged warning without calling the browser. The opener
 * is one slot for the whole process, swapped by set_url_opener.
 */
#include "screens/login/web_pages.h"

#include "core/json.h"
#include "core/fileio.h"
#include "core/log.h"
#include "core/resources.h"
#include "core/utils.h"
#include "service/api/registration.h"
#include "uix/toast/toast.h"

#include <QDesktopServices>

namespace velmor::screens {

namespace {

// Built on first use, so the slot is ready even for a caller that runs during static
// initialization.
UrlOpener& opener() {
    static UrlOpener o;
    return o;
}

// Page paths start with "/", so the join needs a site without one: "host//" becomes "host".
QString without_trailing_slash(QString url) {
    while (url.endsWith(QLatin1Char('/'))) url.chop(1);
    return url;
}

QString deployment_site_url() {
    const QString path = resource_find(QStringLiteral("resource/deployment.json"));
    if (path.isEmpty()) return {};
    try {
        const QByteArray bytes = read_file(path);
        const Json deployment = parse_json(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
        // at() throws on a missing key, which ends in the warning below; a site_url that is
        // present but not text gives the empty result without a log line.
        const Json& site = deployment.at("production").at("site_url");
        if (site.is_string()) return QString::fromStdString(site.get<std::string>());
    } catch (const std::exception& e) {
        log_warning("WebPages: no web site in {}: {}", path, e.what());
    }
    return {};
}

}  // namespace

QString service_site_url() {
    if (const auto app = VELMOR_APP(); app && !app->velmor_url.empty())
        return without_trailing_slash(QString::fromStdString(app->velmor_url));
    return without_trailing_slash(deployment_site_url());
}

QUrl service_page_url(const QString& path) {
    const QString site = service_site_url();
    if (site.isEmpty()) return {};
    return QUrl(site + path);
}

QString service_site_name() {
    const QString host = QUrl(service_site_url()).host();
    return host.isEmpty() ? QStringLiteral("the Velmor web site") : host;
}

UrlOpener set_url_opener(UrlOpener o) {
    UrlOpener previous = std::move(opener());
    opener() = std::move(o);
    return previous;
}

void open_service_page(const QString& path, const QString& ios_message, QQuickWindow* window) {
    if constexpr (is_ios()) {
        uix::toast(ios_message, uix::Toast::kDefaultDuration, window);
        return;
    }
    const QUrl url = service_page_url(path);
    if (url.isEmpty()) {
        log_warning("WebPages: no web site known to open {}", path);
        return;
    }
    log_info("WebPages: opening {}", url.toString());
    const bool opened = opener() ? opener()(url) : QDesktopServices::openUrl(url);
    if (!opened) log_warning("WebPages: the web browser could not open {}", url.toString());
}

}  // namespace velmor::screens
