/*
 * Turns the deployment file's JSON into the connection profiles and, separately, the map's tile
 * settings. Text flows from the file through a strict check of each section to a Section, and from
 * there into the profiles. The list of places the login token may go is built along the way and
 * shared by a REST profile and its GraphQL partner. A bad connection value stops the load with an
 * error, while a bad tile setting costs only the map tiles. The backend choice works on finished
 * profiles and reads no file.
 */
#include "app/connection.h"

#include "core/errors.h"
#include "core/fileio.h"
#include "core/json.h"
#include "core/log.h"
#include "core/resources.h"
#include "core/text.h"
#include "service/net/address_rules.h"

#include <QFileInfo>
#include <QUrl>

namespace velmor::app {

namespace {

// One checked section. The entries of token_hosts come in three forms: a plain host, a "*."
// pattern, or a full origin for a server on this machine.
struct Section {
    std::string app_id;
    std::string site_url;
    std::string telemetry_url;
    std::string graphql_url;
    // The hosts the login token may go to besides the service's own origins.
    std::vector<std::string> token_hosts;
};

bool is_app_id(const std::string& id) {
    // An empty id is allowed, so a section can leave it blank, but the key itself must be present
    // because text_value rejects a missing one.
    if (id.empty()) return true;
    if (id.size() != 64) return false;
    return std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The section name serves only the error message, which then reads like "production.app_id must be
// text". A missing key and a wrong type give the same error.
std::string text_value(const Json& section, const std::string& name, const std::string& key) {
    const auto it = section.find(key);
    if (it == section.end() || !it->is_string()) throw ValueError(name + "." + key + " must be text");
    return it->get<std::string>();
}

std::string address(const Json& section, const std::string& name, const std::string& key,
                    std::initializer_list<const char*> schemes) {
    // The text is returned as written in the file, not as QUrl would spell it; the parse only
    // decides whether it is accepted.
    const std::string value = text_value(section, name, key);
    const QUrl url(QString::fromStdString(value), QUrl::StrictMode);
    bool scheme_ok = false;
    for (const char* s : schemes) scheme_ok = scheme_ok || url.scheme() == QLatin1String(s);
    if (!url.isValid() || !scheme_ok || url.host().isEmpty())
        throw ValueError(name + "." + key + " is not a usable address: " + value);
    return value;
}

// True when a host the login token goes to lies on the domain of the section's service (its
// site or its GraphQL address).
bool on_domain_of(const std::string& pattern, const std::string& site_url, const std::string& graphql_url) {
    // One match is enough, so a service whose site and GraphQL address lie on different domains
    // accepts token hosts on both.
    return on_service_domain(pattern, QUrl(QString::fromStdString(site_url))) ||
           on_service_domain(pattern, QUrl(QString::fromStdString(graphql_url)));
}

// An address the deployment names for the login token, as its entry for
// set_deployment_token_hosts: over TLS its host, which must lie on the service's domain; in
// clear text its origin, which must be on this machine (a developer's service).
std::string token_host(const std::string& value, const std::string& what, const std::string& site_url,
                       const std::string& graphql_url) {
    const QUrl url(QString::fromStdString(value), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool tls = scheme == QLatin1String("https") || scheme == QLatin1String("wss");
    const bool clear = scheme == QLatin1String("http") || scheme == QLatin1String("ws");
    if (!url.isValid() || url.host().isEmpty() || (!tls && !clear))
        throw ValueError(what + " is not a usable address: " + value);
    // Clear text is settled before the domain test, since a loopback host would not lie on the
    // service's domain.
    if (clear) {
        if (!is_loopback_host(url.host()))
            throw ValueError(what + " must use TLS (clear text only to this machine): " + value);
        return origin_of(url);
    }
    const std::string host = url.host().toLower().toStdString();
    if (!on_domain_of(host, site_url, graphql_url))
        throw ValueError(what + " is not on the service's domain: " + value);
    return host;
}

Section read_section(const Json& root, const std::string& name) {
    const auto it = root.find(name);
    if (it == root.end() || !it->is_object()) throw ValueError("deployment section " + name + " is missing");
    Section s;
    s.app_id = text_value(*it, name, "app_id");
    if (!is_app_id(s.app_id)) throw ValueError(name + ".app_id must be 64 lower-case hexadecimal digits");
    // The site and GraphQL addresses must be read before the first token_host call, because they
    // define the domain that token hosts are measured against.
    s.site_url = address(*it, name, "site_url", {"http", "https"});
    s.telemetry_url = address(*it, name, "telemetry_url", {"ws", "wss"});
    s.graphql_url = address(*it, name, "graphql_url", {"http", "https"});
    s.token_hosts.push_back(token_host(s.telemetry_url, name + ".telemetry_url", s.site_url, s.graphql_url));
    // The hosts a car's live stream may name (GraphQL form): "live.velmor.example" or
    // "*.velmor.example", on the service's domain, reached over TLS only; or the address of a
    // live server on this machine ("http://127.0.0.1:5000").
    if (const auto hosts = it->find("live_hosts"); hosts != it->end() && !hosts->is_null()) {
        if (!hosts->is_array()) throw ValueError(name + ".live_hosts must be a list");
        for (const Json& host : *hosts) {
            // An entry that is not text becomes an empty string here and is refused below as no
            // host name. Lower case matters because QUrl gives hosts in lower case and the two are
            // compared.
            const std::string text = host.is_string() ? lower_ascii(host.get<std::string>()) : std::string();
            // A scheme marks a full address, which token_host checks by its own rules; the host
            // name checks below would refuse it.
            if (text.find("://") != std::string::npos) {
                s.token_hosts.push_back(token_host(text, name + ".live_hosts", s.site_url, s.graphql_url));
                continue;
            }
            // The "*." is taken off for the parse only. The domain check and the stored entry keep
            // it, so the pattern still reads as a wildcard.
            const QString bare = QString::fromStdString(text.starts_with("*.") ? text.substr(2) : text);
            const QUrl as_address(QStringLiteral("https://") + bare, QUrl::StrictMode);
            // Comparing the parsed host with the input refuses whatever else was in the entry:
            // "live.velmor.example:8443" parses to the host "live.velmor.example", which differs
            // from the text.
            if (bare.isEmpty() || !as_address.isValid() || as_address.host() != bare || !as_address.path().isEmpty())
                throw ValueError(name + ".live_hosts holds no host name: " + to_compact_json(host));
            if (!on_domain_of(text, s.site_url, s.graphql_url))
                throw ValueError(name + ".live_hosts names a host off the service's domain: " + text);
            s.token_hosts.push_back(text);
        }
    }
    return s;
}

// The channel normaliser's address, when the file names one: the login token goes there, so
// it is checked as the live hosts are (against the production service).
void add_normalizer_host(const Json& root, Section& production) {
    const auto it = root.find("telemetry_normalizer_url");
    if (it == root.end() || it->is_null()) return;
    if (!it->is_string()) throw ValueError("telemetry_normalizer_url must be text");
    production.token_hosts.push_back(
        token_host(it->get<std::string>(), "telemetry_normalizer_url", production.site_url, production.graphql_url));
}

}  // namespace

ConnectionProfiles profiles_from_deployment(const std::string& text) {
    const Json root = parse_json(text);
    if (!root.is_object()) throw ValueError("the deployment file must hold an object");
    // Not const, unlike the development section: the normaliser's host is still added to it, and
    // that has to happen before token_hosts is copied into the profiles.
    Section production = read_section(root, "production");
    const Section development = read_section(root, "development");
    add_normalizer_host(root, production);
    ConnectionProfiles p;
    // The REST development profile carries no GraphQL address, whereas the production one below
    // does.
    p.DEVELOPMENT1 = ConnectionParams(development.app_id, "", development.site_url, development.telemetry_url,
                                      std::nullopt, "auto");
    p.PRODUCTION = ConnectionParams(production.app_id, "", production.site_url, production.telemetry_url,
                                    production.graphql_url, "auto");
    // The GraphQL profiles leave the id and the other addresses empty and fix the backend to
    // "graphql" instead of "auto".
    p.DEVELOPMENT_GRAPHQL = ConnectionParams("", "", "", "", development.graphql_url, "graphql");
    p.PRODUCTION_GRAPHQL = ConnectionParams("", "", "", "", production.graphql_url, "graphql");
    p.DEVELOPMENT1.token_hosts = p.DEVELOPMENT_GRAPHQL.token_hosts = development.token_hosts;
    p.PRODUCTION.token_hosts = p.PRODUCTION_GRAPHQL.token_hosts = production.token_hosts;
    return p;
}

QString deployment_file() {
    // A variable set to empty text counts as unset. Whether the chosen file exists is left to the
    // callers, so a wrong path does not fall back to the resource file.
    const QString chosen = qEnvironmentVariable("VELMOR_DEPLOYMENT_FILE");
    if (!chosen.isEmpty()) return chosen;
    return resource_find(QStringLiteral("deployment.json"));
}

ConnectionProfiles load_deployment() {
    const QString path = deployment_file();
    // With no path at all, the message names the default location, so the user knows where a file
    // is expected.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        throw IOError("deployment file not found: " + (path.isEmpty() ? std::string("resource/deployment.json")
                                                                      : path.toStdString()));
    try {
        return profiles_from_deployment(read_file(path).toStdString());
    } catch (const ValueError& e) {
        // Puts the file's path in front of the reason, as the parser sees only text. An IOError
        // from reading passes through unchanged.
        throw ValueError(path.toStdString() + ": " + e.what());
    }
}

namespace {

std::string tile_template(const Json& section, const char* key) {
    const auto it = section.find(key);
    // Absent, null and empty text all mean "not given" and return empty; only a template with
    // content is checked.
    if (it == section.end() || it->is_null()) return {};
    if (!it->is_string()) throw ValueError(std::string("map_tiles.") + key + " must be text");
    const std::string value = it->get<std::string>();
    if (value.empty()) return value;
    for (const char* p : {"{z}", "{x}", "{y}"})
        if (value.find(p) == std::string::npos)
            throw ValueError(std::string("map_tiles.") + key + " lacks " + p + ": " + value);
    QString sample = QString::fromStdString(value);
    sample.replace(QLatin1String("{z}"), QLatin1String("0"));
    sample.replace(QLatin1String("{x}"), QLatin1String("0"));
    sample.replace(QLatin1String("{y}"), QLatin1String("0"));
    const QUrl url(sample, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        throw ValueError(std::string("map_tiles.") + key + " is not a usable address: " + value);
    return value;
}

}  // namespace

MapTileSettings map_tiles_from_deployment(const std::string& text) {
    const Json root = parse_json(text);
    MapTileSettings out;
    const auto it = root.find("map_tiles");
    // The section is optional, so its absence gives empty settings and no error.
    if (it == root.end() || it->is_null()) return out;
    if (!it->is_object()) throw ValueError("map_tiles must be an object");
    out.satellite_url = tile_template(*it, "satellite_url");
    out.street_url = tile_template(*it, "street_url");
    if (const auto a = it->find("street_attribution"); a != it->end() && a->is_string())
        out.street_attribution = a->get<std::string>();
    if (const auto a = it->find("satellite_attribution"); a != it->end() && a->is_string())
        out.satellite_attribution = a->get<std::string>();
    return out;
}

MapTileSettings load_map_tiles() {
    const QString path = deployment_file();
    try {
        // A missing file is passed over in silence here, because load_deployment already raises an
        // error for it. A file that is there but bad is logged below.
        if (!path.isEmpty() && QFileInfo(path).isFile()) return map_tiles_from_deployment(read_file(path).toStdString());
    } catch (const std::exception& e) {
        log_warning("VelmorApp: map tiles: {}", e.what());
    }
    return {};
}

ConnectionParams _connection_with_backend(const ConnectionParams& profile, const std::string& backend) {
    // The whole profile is copied, token_hosts included, so the shared profile keeps its own
    // backend.
    ConnectionParams copy = profile;
    copy.backend = backend;
    return copy;
}

ConnectionParams _select_velmor_connection(const ConnectionProfiles& profiles,
                                           const std::optional<QString>& velmor_backend) {
    // An unset variable becomes "auto", which matches no case below and so reaches the last
    // return.
    const QString value = velmor_backend.value_or(QStringLiteral("auto")).toLower();
    if (value == QLatin1String("graphql")) return profiles.GRAPHQL_CONNECTION();
    if (value == QLatin1String("legacy") || value == QLatin1String("rest"))
        return _connection_with_backend(profiles.LEGACY_CONNECTION(), "rest");
    return profiles.LEGACY_CONNECTION();
}

ConnectionParams _select_velmor_connection(const ConnectionProfiles& profiles) {
    // A variable that is set but empty is passed on as empty text and ends at the same profile as
    // an unset one.
    return _select_velmor_connection(profiles, qEnvironmentVariableIsSet("VELMOR_BACKEND")
                                                   ? std::optional<QString>(qEnvironmentVariable("VELMOR_BACKEND"))
                                                   : std::nullopt);
}

}  // namespace velmor::app
