#pragma once
// The map's tile sources, registered under a provider key: the street map (a standard
// slippy-map source whose address template is a deployment setting) and the service's own
// satellite source, registered at every login with a header function that gives the login's
// credentials. Credentials only ever go to the registered service's own origin (scheme, host and
// port; is_service_address), in a header, never in an address: a template on another host gets
// its tiles without them. A source whose template names no secure address (TLS, or this
// machine) is refused.

#include "core/json.h"
#include "uix/map/tile_math.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace velmor::uix::map {

// The headers of one tile request ({"Name": "value"}); may be called from any thread.
using TileHeadersFunction = std::function<Json()>;

inline constexpr const char* STREET_PROVIDER = "osm";

struct TileSource {
    std::string provider;
    QString url_template;  // with {z}, {x} and {y}
    QString attribution;
    int min_zoom = 3;
    int max_zoom = 19;
    bool tms = false;
    // The credentials' headers; empty for a source that sends none (the street map).
    TileHeadersFunction request_headers;

    // The side in pixels of this source's tiles: twice TILE_SIZE for a "@2x" template (the
    // high-density form), else TILE_SIZE. A tile picture of any other size is refused.
    int tile_pixels() const;
    // Whether a tile address may carry this source's headers: only on the service's own origin.
    bool credentials_allowed_for(const QUrl& url) const;
};

class TileSourceRegistry {
public:
    static TileSourceRegistry& instance();

    // Registers (or replaces) the source under its provider key; false, logged, for a template
    // without the three placeholders or not on a secure address.
    bool register_source(TileSource source);
    void remove_source(const std::string& provider);
    std::optional<TileSource> find(const std::string& provider) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, TileSource> sources_;
};

}  // namespace velmor::uix::map
