#pragma once
// One connection profile: where the service is and which form of it to use.

#include <optional>
#include <string>
#include <vector>

namespace velmor::screens {

struct ConnectionParams {
    std::string app_id;         // 64 lower-case hex digits, or empty
    std::string app_secret;     // empty in every profile
    std::string api_uri;        // REST base address (also where status.json is probed)
    std::string websocket_uri;  // event-bus WebSocket of the REST form
    std::optional<std::string> graphql_uri;
    std::string backend = "auto";  // "auto", "rest" or "graphql"
    // The hosts besides the service's origins that the login token may go to (TLS only): the
    // deployment's live-stream hosts and channel normaliser (set_deployment_token_hosts).
    std::vector<std::string> token_hosts;

    ConnectionParams() = default;
    ConnectionParams(std::string app_id_, std::string app_secret_, std::string velmor_api_uri,
                     std::string velmor_websocket_uri, std::optional<std::string> velmor_graphql_uri = std::nullopt,
                     std::string velmor_backend = "auto")
        : app_id(std::move(app_id_)),
          app_secret(std::move(app_secret_)),
          api_uri(std::move(velmor_api_uri)),
          websocket_uri(std::move(velmor_websocket_uri)),
          graphql_uri(std::move(velmor_graphql_uri)),
          backend(std::move(velmor_backend)) {}

    bool operator==(const ConnectionParams&) const = default;
};

}  // namespace velmor::screens
