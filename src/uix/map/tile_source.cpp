/*
 * Checks tile sources before storing them and hands out copies by provider key. register_source()
 * tests the template outside the lock; mutex_ guards only the map that it shares with
 * remove_source() and find(). Because find() copies, a source in use stays usable after it has
 * been replaced or removed.
 */
#include "uix/map/tile_source.h"

#include "core/log.h"
#include "service/api/registration.h"
#include "service/net/address_rules.h"

namespace velmor::uix::map {

int TileSource::tile_pixels() const {
    return url_template.contains(QLatin1String("@2x")) ? 2 * TILE_SIZE : TILE_SIZE;
}

bool TileSource::credentials_allowed_for(const QUrl& url) const {
    // The login's credentials go to the service's own origin only, whatever host a template
    // names; a tile elsewhere is fetched without them.
    return request_headers && url.isValid() && is_service_address(url);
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
    // The placeholders are filled with zeros so that the address is parsed in the form a request
    // would have. A host is required too, so a bare path is refused.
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
    // The key is read before the source is emptied, as std::move only casts and the assignment
    // runs last.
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
