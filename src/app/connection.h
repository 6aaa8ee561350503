#pragma once
// The four connection profiles, their deployment values and the choice made at start.
//
// Host names and application ids are deployment settings: they are read from the deployment
// file (resource/deployment.json under the base folder, or the file VELMOR_DEPLOYMENT_FILE
// names), whose "production" and "development" sections each give "app_id", "site_url",
// "telemetry_url", "graphql_url" and optionally "live_hosts" (the live-stream hosts a car's
// record may name that get the login token). The development profiles point at a service on the
// local machine (the devservice); no setting selects them.

#include "screens/connection_params.h"

#include <QString>
#include <optional>

namespace velmor::app {

using screens::ConnectionParams;

struct ConnectionProfiles {
    ConnectionParams DEVELOPMENT1;
    ConnectionParams PRODUCTION;
    ConnectionParams DEVELOPMENT_GRAPHQL;
    ConnectionParams PRODUCTION_GRAPHQL;

    const ConnectionParams& LEGACY_CONNECTION() const { return PRODUCTION; }
    const ConnectionParams& GRAPHQL_CONNECTION() const { return PRODUCTION_GRAPHQL; }
};

// The profiles from the text of a deployment file. ValueError (with the reason) when the text
// is not JSON, a section or value is missing or not text, an application id is not 64
// lower-case hex digits (or empty), an address is not an http(s) or ws(s) address, or an
// address the login token goes to (telemetry_url, live_hosts, the top-level
// telemetry_normalizer_url) lies off the service's domain or uses clear text beyond this
// machine. Each profile's token_hosts holds those hosts (TLS) or origins (this machine).
ConnectionProfiles profiles_from_deployment(const std::string& text);

// The deployment file of the run: VELMOR_DEPLOYMENT_FILE when set, else
// resource/deployment.json under the base folder (empty text when there is none).
QString deployment_file();
// Reads the deployment file of the run. IOError when it is missing or unreadable, ValueError as
// above.
ConnectionProfiles load_deployment();

// The map's tile addresses, from the deployment file's optional "map_tiles" section:
// "satellite_url" (the service's own tile host; its template, with {z}, {x} and {y}),
// "street_url" (a standard slippy-map source), "street_attribution" and "satellite_attribution"
// (what the map credits for each). Each is empty when not
// given: without a satellite template the satellite tiles come from the service's own origin,
// without a street template there is no street map.
struct MapTileSettings {
    std::string satellite_url;
    std::string street_url;
    std::string street_attribution;
    std::string satellite_attribution;
};
// ValueError when the section or a value is not of its kind, or a template is not an http(s)
// address holding the three placeholders.
MapTileSettings map_tiles_from_deployment(const std::string& text);
// The same from the deployment file of the run (empty settings when it cannot be read).
MapTileSettings load_map_tiles();

// A copy of the profile with that backend.
ConnectionParams _connection_with_backend(const ConnectionParams& profile, const std::string& backend);

// The profile chosen by VELMOR_BACKEND (its value passed in; nullopt when unset), lower-cased:
// "graphql" the GraphQL production profile; "legacy" or "rest" the REST production profile
// with backend "rest"; anything else the REST production profile unchanged (backend "auto").
ConnectionParams _select_velmor_connection(const ConnectionProfiles& profiles,
                                           const std::optional<QString>& velmor_backend);
// The same, reading VELMOR_BACKEND from the environment.
ConnectionParams _select_velmor_connection(const ConnectionProfiles& profiles);

}  // namespace velmor::app
