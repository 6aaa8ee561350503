#pragma once
// The GraphQL form of the devservice: POST /graphql/ with {"query", "variables"} as JSON, or as
// a multipart request (the GraphQL multipart request convention: "operations", "map" and one
// part per file). Operations are dispatched by their name; answers are {"data": ...}, failures
// {"errors": [{"message", ...}]} or a payload with "success"/"ok" false and its "errors".
//
// Tokens: TokenAuth (the demo login, with a valid attestation when a secret is set) issues an
// access token that lives for the token lifetime and a refresh token; RefreshToken exchanges a
// known refresh token for a new access token (the refresh token stays valid). The devservice's
// own token (DevService::valid_token) is accepted too and never expires. A request without a
// live token is answered {"errors": [{"message": "Not authenticated"}]}.
//
// Every operation of the client's route table is answered from the store that feeds the REST
// form, with the REST form's visibility rules and list orders: ids are UUIDs whose last group
// is the row id (system presets in a group of their own), points are GeoJSON, lists page by
// rowsPerPage and page, and a lap's samples come as MCAP (base64) built from the REST form's
// lines. System presets are read from the store's "mappings" table (name, notes, created,
// updated, mapping or preset_data, mapping_type or type, mapping_type_id, image_name).

#include "devservice/collections.h"
#include "devservice/http.h"

#include <QString>
#include <map>
#include <optional>
#include <set>

namespace velmor::dev {

// The login tokens of the GraphQL form.
struct GraphqlTokens {
    QString permanent;                   // the devservice's own token, never expires
    std::map<QString, qint64> access;    // access token -> expiry (epoch seconds)
    std::set<QString> refresh;           // refresh tokens issued
    qint64 lifetime_s = 14400;           // lifetime of an issued access token
    QString attestation_secret;          // when set, TokenAuth needs a valid attestation token

    bool live(const QString& token, qint64 now) const;
    // A new access token (living lifetime_s from now) and refresh token.
    std::pair<QString, QString> issue(qint64 now);
};

// The form's status answer: which form the client should speak (RestOnly, GraphqlLive, ...) is
// DevService::set_status_mode; this answers POST /graphql/.
HttpReply graphql_answer(const HttpRequest& request, ApiContext& ctx, GraphqlTokens& tokens);

// The body of the LapData answer for a lap whose REST form answers lines: {"data": {"lapById":
// {"lapData": base64 of the MCAP made of the lines}}}, as POST /graphql/ sends it.
QByteArray graphql_lap_data_body(const QByteArray& lines);

// A parsed multipart GraphQL request: the operation with every file bound to its variable as
// {"filename", "content_type", "size"} and the files' bytes by variable name. nullopt when the
// body is not a well-formed multipart request.
struct MultipartOperation {
    Json operation;  // {"query", "variables"}
    std::map<std::string, QByteArray> files;  // variable name -> bytes
    Json file_parts = Json::array();          // [{"name", "filename", "content_type", "size"}], in order
};
std::optional<MultipartOperation> parse_multipart_operation(const QByteArray& content_type, const QByteArray& body);

// Checks an attestation token "native:v1:app:platform:version:ts:nonce:signature" against the
// secret and the login's e-mail address (and that ts lies within 300 s of now).
bool attestation_valid(const QString& token, const QString& secret, const QString& subject, qint64 now);

}  // namespace velmor::dev
