#include "uix/map/tile_source.h"

#include "core/log.h"
#include "service/net/address_rules.h"

namespace velmor::uix::map {

QString url_origin(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    const int port = url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
    return scheme + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':') + QString::number(port);
}

QString TileSource::origin() const {
    // The placeholders are not part of the origin; fill them to parse the template.
    QString sample = url_template;
    sample.replace(QLatin1String("{z}"), QLatin1String("0"));
    sample.replace(QLatin1String("{x}"), QLatin1String("0"));
    sample.replace(QLatin1String("{y}"), QLatin1String("0"));
    return url_origin(QUrl(sample));
}

int TileSource::tile_pixels() const {
    return url_template.contains(QLatin1String("@2x")) ? 2 * TILE_SIZE : TILE_SIZE;
}

bool TileSource::credentials_allowed_for(const QUrl& url) const {
    return request_headers && url.isValid() && is_secure_address(url) && url_origin(url) == origin();
}

TileSourceRegistry& TileSourceRegistry::instance() {
    static TileSourceRegistry registry;
    return registry;
}

bool TileSourceRegistry::register_source(TileSource source) {
    for (const char* p : {"{z}", "{x}", "{y}"})
        if (!source.url_template.contains(QLatin1String(p))) {
            log_warning("TileSourceRegistry: the template of {} lacks {}", source.provider, p);
            return false;
        }
    QString sample = source.url_template;
    sample.replace(QLatin1String("{z}"), QLatin1String("0"));
    sample.replace(QLatin1String("{x}"), QLatin1String("0"));
    sample.replace(QLatin1String("{y}"), QLatin1String("0"));
    const QUrl url(sample);
    if (!url.isValid() || url.host().isEmpty() || !is_secure_address(url)) {
        log_warning("TileSourceRegistry: the template of {} is not a secure address", source.provider);
        return false;
    }
    std::lock_guard lock(mutex_);
    sources_[source.provider] = std::move(source);
    return true;
}

void TileSourceRegistry::remove_source(const std::string& provider) {
    std::lock_guard lock(mutex_);
    sources_.erase(provider);
}

std::optional<TileSource> TileSourceRegistry::find(const std::string& provider) const {
    std::lock_guard lock(mutex_);
    const auto it = sources_.find(provider);
    if (it == sources_.end()) return std::nullopt;
    return it->second;
}

}  // namespace velmor::uix::map
