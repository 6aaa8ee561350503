/*
 * Answers GraphQL requests from the rows of the store, without parsing the query language.
 * graphql_answer decodes a JSON or multipart body, takes the operation name from the start of the
 * query text, looks it up in the table of graphql_operations, checks the login where the entry
 * asks for it and runs the handler with a GraphqlCall. Handlers read their arguments with
 * graphql_var, find records through graphql_find or graphql_rows, and turn rows into the client's
 * field names with the render functions. Changes go straight into the tables of ctx.store, and
 * logins into GraphqlTokens, so both are shared by successive requests. Refusals travel inside the
 * "data" object, while requests that reach no handler get a top-level "errors" list. A lap's
 * samples take their own path: they are written as MCAP, kept as finished text in a small cache
 * behind a mutex, and put into the reply without building a tree.
 */
#include "devservice/graphql_api.h"

#include <QMutex>
#include <QMutexLocker>
#include <deque>

#include "core/errors.h"
#include "core/text.h"
#include "devservice/rest_members.h"
#include "devservice/store.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <set>

namespace velmor::dev {

namespace {

// Returns bytes random bytes from the system generator as twice as many hexadecimal digits. bytes
// has to be a multiple of 4, because the buffer starts uninitialized and is filled in 32-bit
// words: 24 bytes are 6 words and give a text of 48 digits.
QString graphql_new_secret(int bytes) {
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), raw.size() / 4);
    return QString::fromLatin1(raw.toHex());
}

// GraphQL ids are UUIDs: a whole-number row id in the last group
// ("00000000-0000-4000-8000-000000000001"); a text row id of 24 hexadecimal digits spread over
// the groups around the version digit 4 and the variant digit a, the last group filled up with
// zeros ("5f3a9c21-b7e8-44d0-aa12-c6e901000000" for 5f3a9c21b7e84d0a12c6e901).
std::string graphql_uuid(const Json& row_id) {
    // The length decides the form. A text id that is not 24 characters long goes on to the numeric
    // branch below and ends as id 0 there.
    if (row_id.is_string() && row_id.get<std::string>().size() == 24) {
        const std::string& h = row_id.get_ref<const std::string&>();
        // The fixed digits 4 and a are put in front of two groups, so these take 3 digits of the
        // id instead of 4: 8 + 4 + 3 + 3 + 6 = 24. graphql_row_key cuts at the same places, so the
        // two have to change together.
        return h.substr(0, 8) + "-" + h.substr(8, 4) + "-4" + h.substr(12, 3) + "-a" + h.substr(15, 3) + "-" +
               h.substr(18, 6) + "000000";
    }
    // Anything that is not a whole number, null included, becomes id 0, so the function gives a
    // well-formed id for every input.
    const qint64 id = row_id.is_number_integer() ? row_id.get<qint64>() : 0;
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(id, 12, 10, QLatin1Char('0')).toStdString();
}

// The top-level error form, for requests where no operation has run. An operation that refuses its
// input answers with graphql_refused or graphql_refused_payload inside "data" instead.
Json graphql_errors(const std::string& message) { return Json{{"errors", Json::array({Json{{"message", message}}})}}; }

// For requests that cannot be read as GraphQL at all (wrong method, broken body, no query), which
// get a 4xx status. An unknown operation or a missing login is answered with status 200 and the
// same error body.
HttpReply graphql_error_reply(int status, const std::string& message) {
    return HttpReply::json(status, graphql_errors(message));
}

// "query Name", "mutation Name" at the start of the operation text.
QString graphql_operation_name(const std::string& query) {
    // Anchored at the start of the text, with leading white space allowed: "query UserMe { ... }"
    // gives "UserMe". An unnamed operation, or a text that opens with something else such as a
    // fragment, gives an empty name, which the lookup in graphql_answer then reports as unknown.
    static const QRegularExpression pattern(QStringLiteral("^\\s*(?:query|mutation)\\s+([A-Za-z_][A-Za-z0-9_]*)"));
    const auto match = pattern.match(QString::fromStdString(query));
    return match.hasMatch() ? match.captured(1) : QString();
}

// Returns a reference into variables, or to one shared null value when the name is absent or
// variables is not an object. Callers can therefore test the type at once, but cannot tell a
// missing variable from an explicit null; where that matters, as for venueId in
// graphql_event_fields, they ask contains() themselves. The reference lives no longer than
// variables.
const Json& graphql_var(const Json& variables, const char* name) {
    static const Json null_value;
    if (!variables.is_object()) return null_value;
    const auto it = variables.find(name);
    return it == variables.end() ? null_value : *it;
}

// Every value that is not a string reads as empty text, so callers treat a missing variable, a
// null and a number alike.
QString graphql_text(const Json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// ---- Records -----------------------------------------------------------------------------------

Json graphql_own_user(const Json& row, const ApiContext& ctx) {
    // The store has one name column and the client wants two fields. The split is at the first
    // space: "Anna Maria Berg" gives firstName "Anna" and lastName "Maria Berg", and a name
    // without a space leaves lastName empty. update_user_me joins the two again.
    const QString name = text_of(row, "name").trimmed();
    const qsizetype space = name.indexOf(QLatin1Char(' '));
    Json u = Json::object();
    u["id"] = graphql_uuid(row["id"]);
    // Only the login's own e-mail address is known here.
    u["email"] = row.value("id", Json()) == Json(ctx.store.user_id) ? Json(ctx.store.email.toStdString()) : Json(nullptr);
    u["slug"] = value_or_null(row, "username");
    u["firstName"] = (space < 0 ? name : name.left(space)).toStdString();
    u["lastName"] = (space < 0 ? QString() : name.mid(space + 1).trimmed()).toStdString();
    u["bio"] = value_or_null(row, "description");
    u["links"] = row.contains("links") ? row["links"] : Json::array();
    // There is one stored file for each picture, so the small and the medium field carry the same
    // address.
    const Json avatar = media_url(ctx, "users", row, "avatar_name");
    const Json picture = media_url(ctx, "users", row, "profile_image_name");
    u["avatarSmall"] = avatar;
    u["avatarMedium"] = avatar;
    u["profilePictureSmall"] = picture;
    u["profilePictureMedium"] = picture;
    u["account"] = Json{{"id", graphql_uuid(value_or_null(ctx.store.account, "id"))},
                        {"name", value_or_null(row, "username")}};
    return u;
}

// Builds the account part of the AccountMe answer. The id and the features come from the store's
// account, the name from the user row that the caller passes in.
Json graphql_my_account(const Json& user_row, const ApiContext& ctx) {
    Json features = Json::array();
    try {
        const Json parsed = parse_json(text_of(ctx.store.account, "features").toStdString());
        // The features column is text that holds an object of code and switch. Just the codes
        // whose value is the boolean true are listed: {"a": true, "b": false, "c": 1} gives a
        // alone. Valid JSON of another kind, such as a list, leaves the features empty without an
        // exception.
        if (parsed.is_object())
            for (const auto& [code, on] : parsed.items())
                if (on == true) features.push_back(Json{{"code", code}});
    } catch (const std::exception&) {
        // an account without readable features has none
    }
    return Json{{"id", graphql_uuid(value_or_null(ctx.store.account, "id"))},
                {"name", value_or_null(user_row, "username")},
                {"notes", ""},
                {"createdAt", "2023-01-15T10:00:00Z"},
                {"subscriptionPlan", Json{{"features", features}}}};
}

// The shape shared by a login and a refresh. expiresAt is counted from ctx.now on each call, so a
// refresh reports a later time for the same refresh token.
Json graphql_token_payload(const QString& access, const QString& refresh, const ApiContext& ctx) {
    return Json{{"success", true},
                {"errors", nullptr},
                {"token", Json{{"token", access.toStdString()}}},
                {"refreshToken", Json{{"token", refresh.toStdString()}, {"expiresAt", iso(ctx.now.addDays(30))}}}};
}

// Has the same four keys as graphql_token_payload, with the tokens null, so a client can read both
// outcomes with one selection and decide by "success" or by the error's code.
Json graphql_refused_payload(const std::string& message, const std::string& code) {
    return Json{{"success", false},
                {"errors", Json::array({Json{{"message", message}, {"code", code}}})},
                {"token", nullptr},
                {"refreshToken", nullptr}};
}

// ---- Operations --------------------------------------------------------------------------------

struct GraphqlCall {
    // The members are references to locals of graphql_answer and to its arguments. They are valid
    // while the operation runs, so nothing that outlives the call may hold on to them.
    const Json& variables;
    ApiContext& ctx;
    GraphqlTokens& tokens;
    const std::string& query;  // the operation text (a few operations name their variant in it)
    // The "data" object already written as JSON text, in place of the one the operation returns:
    // for an answer too large to be worth building as a tree (a lap's data).
    std::optional<QByteArray> data_text = std::nullopt;
};

using GraphqlOperation = std::function<Json(GraphqlCall&)>;  // the "data" object

// Checks in a fixed order: first the attestation, if a secret for it is set, then the e-mail
// address and password, and tokens are issued after both have passed. Each refusal returns before
// the token tables are touched.
Json token_auth(GraphqlCall& call) {
    const QString email = graphql_text(graphql_var(call.variables, "email"));
    const QString password = graphql_text(graphql_var(call.variables, "password"));
    const qint64 now = call.ctx.now.toSecsSinceEpoch();
    // The attestation is computed over the e-mail text exactly as it was sent, so it is passed on
    // untrimmed here. The comparison with the store further down does trim it.
    if (!call.tokens.attestation_secret.isEmpty() &&
        !attestation_valid(graphql_text(graphql_var(call.variables, "turnstileToken")), call.tokens.attestation_secret,
                           email, now))
        return Json{{"tokenAuth", graphql_refused_payload("The login could not be attested", "attestation_failed")}};
    // The address is compared without regard to case and outer spaces, the password exactly. One
    // message covers both mistakes, so the answer does not tell which of the two was wrong.
    if (email.trimmed().compare(call.ctx.store.email, Qt::CaseInsensitive) != 0 || password != call.ctx.store.password)
        return Json{{"tokenAuth", graphql_refused_payload("Please enter valid credentials", "invalid_credentials")}};
    const auto [access, refresh] = call.tokens.issue(now);
    return Json{{"tokenAuth", graphql_token_payload(access, refresh, call.ctx)}};
}

// Trades a known refresh token for a new access token. The refresh token stays in the set and is
// handed back unchanged, and access tokens issued earlier keep their own end time.
Json refresh_token(GraphqlCall& call) {
    const QString refresh = graphql_text(graphql_var(call.variables, "refreshToken"));
    if (!call.tokens.refresh.count(refresh))
        return Json{{"refreshToken", graphql_refused_payload("Invalid token", "invalid_token")}};
    const qint64 now = call.ctx.now.toSecsSinceEpoch();
    const QString access = graphql_new_secret(24);
    // The end time is in seconds since the epoch, the unit that GraphqlTokens::live compares with.
    call.tokens.access[access] = now + call.tokens.lifetime_s;
    return Json{{"refreshToken", graphql_token_payload(access, refresh, call.ctx)}};
}

// Returns the stored row of the login itself, not a copy. A store without that row cannot answer
// for the login at all, so this throws instead of returning an empty record that the render
// functions could not use.
const Json& graphql_login_row(const ApiContext& ctx) {
    const Json* row = ctx.store.row("users", ctx.store.user_id);
    if (!row) throw RuntimeError("the login's user is missing");
    return *row;
}

Json account_me(GraphqlCall& call) {
    const Json& row = graphql_login_row(call.ctx);
    Json user = graphql_own_user(row, call.ctx);
    // The AccountMe answer carries a shorter user than UserMe does, so the fields it leaves out
    // are removed from the common record here.
    for (const char* key : {"slug", "bio", "links"}) user.erase(key);
    return Json{{"userMe", user}, {"myAccount", graphql_my_account(row, call.ctx)}};
}

Json user_me(GraphqlCall& call) { return Json{{"userMe", graphql_own_user(graphql_login_row(call.ctx), call.ctx)}}; }

// Writes each given variable straight into the stored row. A variable that is missing or has the
// wrong type leaves its column as it was; none of them is refused.
Json update_user_me(GraphqlCall& call) {
    Json* row = call.ctx.store.table("users").find(call.ctx.store.user_id);
    if (!row) throw RuntimeError("the login's user is missing");
    const Json& v = call.variables;
    const Json& first = graphql_var(v, "firstName");
    const Json& last = graphql_var(v, "lastName");
    // Both parts go into the one name column, and a part that is not given counts as empty:
    // firstName "Ann" without a lastName stores "Ann". When neither is a string, the stored name
    // stays.
    if (first.is_string() || last.is_string()) {
        const QString name = (graphql_text(first) + QLatin1Char(' ') + graphql_text(last)).trimmed();
        (*row)["name"] = name.toStdString();
    }
    if (graphql_var(v, "slug").is_string()) (*row)["username"] = graphql_var(v, "slug");
    if (graphql_var(v, "bio").is_string()) (*row)["description"] = graphql_var(v, "bio");
    if (graphql_var(v, "links").is_array()) (*row)["links"] = graphql_var(v, "links");
    // The password belongs to the store, not to the user row. The next token_auth compares with
    // the new one, while tokens already issued stay valid.
    if (graphql_var(v, "password").is_string()) call.ctx.store.password = graphql_text(graphql_var(v, "password"));
    // An upload is bound to its variable as {"filename", "content_type", "size"}.
    for (const auto& [variable, key] : {std::pair{"avatar", "avatar_name"}, std::pair{"profilePicture", "profile_image_name"}}) {
        // parse_multipart_operation puts such an object in place of the variable. The file name
        // goes into the picture's column and the Base64 text under the key that picture_data_key
        // derives from it. A variable sent as null or plain text leaves the old picture in place.
        const Json& file = graphql_var(v, variable);
        if (file.is_object() && file.contains("filename")) {
            (*row)[key] = file["filename"];
            (*row)[picture_data_key(key)] = file.value("data", "");
        }
    }
    // Rendered after the writes from the same row, so the answer shows the new values.
    return Json{{"updateUserMe", Json{{"user", graphql_own_user(*row, call.ctx)}}}};
}

// ---- Records of the catalogue, events, devices, laps and presets ------------------------------

// GraphQL ids of system presets carry their own group, so that one PresetById answers both
// kinds ("00000000-0000-4000-9000-000000000001").
std::string graphql_system_uuid(const Json& row_id) {
    // Like graphql_uuid for whole numbers, but with 9000 as the fourth group: id 7 gives
    // "00000000-0000-4000-9000-000000000007". A shared preset 7 and a system preset 7 thus have
    // different ids.
    const qint64 id = row_id.is_number_integer() ? row_id.get<qint64>() : 0;
    return QStringLiteral("00000000-0000-4000-9000-%1").arg(id, 12, 10, QLatin1Char('0')).toStdString();
}

// The row id of a GraphQL id of that group ("8000" for records, "9000" for system presets).
std::optional<qint64> graphql_row_id(const Json& value, const char* group = "8000") {
    // The inverse of the whole-number form. The result is empty for anything that is not a string,
    // does not have the exact shape or belongs to another group, so callers can pass a client's
    // variable without checking it first.
    if (!value.is_string()) return std::nullopt;
    const QString text = QString::fromStdString(value.get<std::string>());
    static const QRegularExpression pattern(QStringLiteral("^00000000-0000-4000-([0-9]{4})-([0-9]{12})$"));
    const auto match = pattern.match(text);
    // The pattern accepts any four digits as the group, and the comparison here picks the kind
    // wanted. An id of a system preset is therefore not mistaken for the record with the same
    // number.
    if (!match.hasMatch() || match.captured(1) != QLatin1String(group)) return std::nullopt;
    // Twelve decimal digits are at most 999999999999, which fits a 64-bit integer, so the
    // conversion cannot overflow.
    return match.captured(2).toLongLong();
}

// The row id of a record's GraphQL id: a whole number, or a text id (graphql_uuid's two forms).
std::optional<Json> graphql_row_key(const Json& value) {
    // The two forms cannot be confused, since the fourth group is 8000 for a number and starts
    // with a for a text id. An id of the 9000 group matches neither and gives an empty result,
    // which is why graphql_preset_by_id tests for it separately.
    if (const auto n = graphql_row_id(value)) return Json(*n);
    if (!value.is_string()) return std::nullopt;
    static const QRegularExpression text_form(QStringLiteral(
        "^([0-9a-f]{8})-([0-9a-f]{4})-4([0-9a-f]{3})-a([0-9a-f]{3})-([0-9a-f]{6})000000$"));
    // Made lower case before matching, so an id sent in capitals still finds the row whose text id
    // is written in small letters.
    const auto match = text_form.match(QString::fromStdString(value.get<std::string>()).toLower());
    if (!match.hasMatch()) return std::nullopt;
    QString id;
    // Joins the five captured pieces and so drops the dashes, the 4, the a and the six filling
    // zeros: "5f3a9c21-b7e8-44d0-aa12-c6e901000000" gives "5f3a9c21b7e84d0a12c6e901" again.
    for (int i = 1; i <= 5; ++i) id += match.captured(i);
    return Json(id.toStdString());
}


// A [lat, lon] pair as a GeoJSON Point; anything else null.
Json graphql_point(const Json& pair) {
    if (!pair.is_array() || pair.size() < 2) return nullptr;
    // GeoJSON puts the longitude first, the store the latitude, hence the swap: [50.3, 6.9]
    // becomes coordinates [6.9, 50.3].
    return Json{{"type", "Point"}, {"coordinates", Json::array({pair[1], pair[0]})}};
}

// The same swap for a list of pairs, under the geometry type given. Entries that are not pairs are
// left out one by one. A value that is not a list gives null, but an empty list gives a geometry
// with empty coordinates.
Json graphql_positions(const Json& pairs, const char* type) {
    if (!pairs.is_array()) return nullptr;
    Json coordinates = Json::array();
    for (const Json& p : pairs)
        if (p.is_array() && p.size() >= 2) coordinates.push_back(Json::array({p[1], p[0]}));
    return Json{{"type", type}, {"coordinates", coordinates}};
}

// An event is hidden when its private flag is the boolean true and it belongs to another user. A
// missing flag or one of another type counts as public. It reads just "private" and "user_id", so
// graphql_find uses it for devices too.
bool graphql_event_visible(const Json& event, const ApiContext& ctx) {
    const Json flag = value_or_null(event, "private");
    return !flag.is_boolean() || !flag.get<bool>() || int_of(event, "user_id") == ctx.store.user_id;
}

// Both ends belong to the span, so an event is live at its exact start and end. If either time
// cannot be read, it is not live.
bool graphql_event_live(const Json& event, const QDateTime& now) {
    const QDateTime start = time_of(event, "start_time");
    const QDateTime end = time_of(event, "end_time");
    return start.isValid() && end.isValid() && start <= now && now <= end;
}

// The rows of a table that pass the filter, in id order.
std::vector<const Json*> graphql_rows(const ApiContext& ctx, const char* table, const std::function<bool(const Json&)>& keep) {
    // The result points into the store's table. Rows of that table must not be erased while the
    // pointers are in use, so callers collect, sort and render before they change anything.
    std::vector<const Json*> rows;
    const auto it = ctx.store.tables.find(table);
    // A table that does not exist yet counts as empty, and reading it here does not create it.
    if (it == ctx.store.tables.end()) return rows;
    // An empty filter, written as {} by the callers, keeps every row.
    for (const auto& [id, row] : it->second.rows)
        if (!keep || keep(row)) rows.push_back(&row);
    return rows;
}

// The orders of the REST lists: events newest first, venues by name, presets most recently
// changed first.
void graphql_sort_events(std::vector<const Json*>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const Json* a, const Json* b) {
        const QDateTime ta = time_of(*a, "start_time");
        const QDateTime tb = time_of(*b, "start_time");
        // For equal start times the higher id, the later record, comes first. This keeps the order
        // fixed between requests, which paging needs so that no event shows up on two pages.
        if (ta != tb) return ta > tb;
        return int_of(*a, "id") > int_of(*b, "id");
    });
}
void graphql_sort_venues(std::vector<const Json*>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const Json* a, const Json* b) {
        // Names that differ just in case count as equal, and the stable sort leaves those in the
        // id order that graphql_rows delivers.
        return text_of(*a, "name").compare(text_of(*b, "name"), Qt::CaseInsensitive) < 0;
    });
}
void graphql_sort_presets(std::vector<const Json*>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const Json* a, const Json* b) {
        const QDateTime ta = time_of(*a, "updated");
        const QDateTime tb = time_of(*b, "updated");
        if (ta != tb) return ta > tb;
        return int_of(*a, "id") > int_of(*b, "id");
    });
}

// The short form of a user, for the createdBy field of an event. An id that is not a whole number,
// or whose user is gone, gives null, so the event is still listed without its creator.
Json graphql_creator(const ApiContext& ctx, const Json& user_id) {
    const Json* user = user_id.is_number_integer() ? ctx.store.row("users", user_id.get<qint64>()) : nullptr;
    if (!user) return nullptr;
    const Json avatar = media_url(ctx, "users", *user, "avatar_name");
    return Json{{"id", graphql_uuid((*user)["id"])}, {"slug", value_or_null(*user, "username")},
                {"avatarSmall", avatar}, {"avatarMedium", avatar}};
}

// Starts from the login's own record and takes out what others must not see. A private field added
// to graphql_own_user has to be erased here as well.
Json graphql_public_user(const Json& row, const ApiContext& ctx) {
    Json u = graphql_own_user(row, ctx);
    u.erase("email");
    u.erase("account");
    return u;
}

Json graphql_event(const Json& row, const ApiContext& ctx) {
    // Events may have no venue, and the venue is then null rather than an object with a made-up
    // id. Otherwise just its id is given, and the client asks VenueById for the rest.
    const Json venue_id = value_or_null(row, "venue_id");
    return Json{{"id", graphql_uuid(row["id"])},
                {"name", value_or_null(row, "title")},
                {"startAt", value_or_null(row, "start_time")},
                {"endAt", value_or_null(row, "end_time")},
                {"isPrivate", row.value("private", false)},
                {"createdBy", graphql_creator(ctx, value_or_null(row, "user_id"))},
                {"venue", venue_id.is_null() ? Json(nullptr) : Json{{"id", graphql_uuid(venue_id)}}}};
}

// The device's serial goes out as streamingKey, and the one stored image serves as both preview
// sizes.
Json graphql_device(const Json& row, const ApiContext& ctx) {
    const Json image = media_url(ctx, "devices", row, "avatar_name");
    return Json{{"id", graphql_uuid(row["id"])},       {"name", value_or_null(row, "name")},
                {"streamingKey", value_or_null(row, "serial")}, {"isPrivate", row.value("private", false)},
                {"previewImageSmall", image},          {"previewImageMedium", image}};
}

// Looks up the two records that an entry connects. If one of them no longer exists its part is
// null, while the entry itself is still rendered. Whether the login may see the entry is decided
// before, in graphql_find or in the filter of the list.
Json graphql_eventdevice(const Json& row, const ApiContext& ctx) {
    const Json* device = ctx.store.row("devices", int_of(row, "device_id"));
    const Json* event = ctx.store.row("events", int_of(row, "event_id"));
    Json d = nullptr;
    if (device) {
        const Json image = media_url(ctx, "devices", *device, "avatar_name");
        d = Json{{"id", graphql_uuid((*device)["id"])}, {"name", value_or_null(*device, "name")},
                 {"previewImageSmall", image}, {"previewImageMedium", image}};
    }
    return Json{{"id", graphql_uuid(row["id"])},
                {"metadata", Json{{"name", value_or_null(row, "name")},
                                  {"comp_number", value_or_null(row, "comp_number")},
                                  {"channels", row.contains("channels") ? row["channels"] : Json::array()}}},
                {"processorInstanceHost", value_or_null(row, "processor_instance_host")},
                {"device", d},
                {"event", event ? Json{{"id", graphql_uuid((*event)["id"])}, {"name", value_or_null(*event, "title")}} : Json(nullptr)}};
}

// The context is not used, but the parameter has to stay: graphql_record and graphql_list take
// render functions with exactly this signature.
Json graphql_venue(const Json& row, const ApiContext&) {
    return Json{{"id", graphql_uuid(row["id"])},
                {"createdAt", value_or_null(row, "created")},
                {"updatedAt", value_or_null(row, "updated")},
                {"name", value_or_null(row, "name")},
                {"length", value_or_null(row, "length")},
                {"configuration", value_or_null(row, "configuration")},
                {"country", value_or_null(row, "country_code")},
                {"location", graphql_point(value_or_null(row, "centerpoint"))},
                {"trackMap", graphql_positions(value_or_null(row, "track_map_array"), "LineString")},
                {"sectorPoints", graphql_positions(value_or_null(row, "sector_points"), "MultiPoint")},
                {"startFinish", graphql_point(value_or_null(row, "start_finish"))},
                {"finish", graphql_point(value_or_null(row, "finish"))}};
}

// Gives a lap's figures without its samples, which are fetched with the LapData operation. The
// unused context keeps the signature that graphql_record expects.
Json graphql_lap(const Json& row, const ApiContext&) {
    return Json{{"id", graphql_uuid(row["id"])}, {"lapNumber", value_or_null(row, "lap_number")},
                {"endTime", value_or_null(row, "end_time")}, {"lapTime", value_or_null(row, "lap_time")},
                {"aggregates", value_or_null(row, "aggregates")}};
}

// The average (two decimals) and number of a preset's ratings, reports left out.
std::pair<Json, qint64> graphql_preset_rating(const ApiContext& ctx, qint64 preset_id) {
    // Goes through the whole ratings table for each preset. Ratings 4, 5 and 5 add up to 14, and
    // 14 / 3 * 100 = 466.67 is rounded to 467, so the average is 4.67 with a count of 3.
    double sum = 0;
    qint64 count = 0;
    for (const Json* r : graphql_rows(ctx, "ratings", [preset_id](const Json& r) {
             return int_of(r, "preset_id") == preset_id && int_of(r, "report") != 1;
         })) {
        sum += static_cast<double>(int_of(*r, "rating"));
        ++count;
    }
    // Returns before the division when there are no ratings. The average is then null, which a
    // client can tell from a low one.
    if (count == 0) return {nullptr, 0};
    return {std::round(sum / static_cast<double>(count) * 100.0) / 100.0, count};
}

// A shared preset row (table "presets") or a system preset row (table "mappings": "mapping"
// or "preset_data", "mapping_type" or "type", "mapping_type_id", "image_name").
Json graphql_preset(const Json& row, const ApiContext& ctx, bool system) {
    Json p = Json::object();
    // System presets come from a table with other column names and have no owner and no ratings.
    // The branch fills the same keys with null, 0 or fixed values, so that a client reads both
    // kinds with one selection.
    if (system) {
        const Json image = media_url(ctx, "mappings", row, "image_name");
        // presetData is text for the client. A "mapping" stored as a JSON tree is written out as
        // compact text, while "preset_data" is passed on as it stands.
        const Json data = row.contains("mapping") ? Json(to_compact_json(row["mapping"])) : value_or_null(row, "preset_data");
        const Json type = row.contains("mapping_type") ? row["mapping_type"] : value_or_null(row, "type");
        p = Json{{"id", graphql_system_uuid(row["id"])}, {"name", value_or_null(row, "name")},
                 {"notes", value_or_null(row, "notes")}, {"isPrivate", false}, {"isSystem", true},
                 {"presetData", data}, {"createdAt", value_or_null(row, "created")},
                 {"updatedAt", value_or_null(row, "updated")}, {"previewImageSmall", image},
                 {"previewImageMedium", image}, {"rating", nullptr}, {"ratingCount", 0}, {"createdBy", nullptr},
                 {"presetType", Json{{"id", value_or_null(row, "mapping_type_id")}, {"typeKey", type}}}};
        return p;
    }
    // Ratings refer to ids of the "presets" table, so they are looked up for shared presets alone;
    // a system preset with the same number must not pick them up.
    const auto [rating, count] = graphql_preset_rating(ctx, int_of(row, "id"));
    const Json image = media_url(ctx, "presets", row, "preview_image_name");
    const Json* user = ctx.store.row("users", int_of(row, "user_id"));
    return Json{{"id", graphql_uuid(row["id"])}, {"name", value_or_null(row, "name")},
                {"notes", value_or_null(row, "notes")}, {"isPrivate", row.value("private", false)},
                {"isSystem", false}, {"presetData", value_or_null(row, "preset_data")},
                {"createdAt", value_or_null(row, "created")}, {"updatedAt", value_or_null(row, "updated")},
                {"previewImageSmall", image}, {"previewImageMedium", image}, {"rating", rating}, {"ratingCount", count},
                {"createdBy", user ? Json{{"id", graphql_uuid((*user)["id"])}, {"slug", value_or_null(*user, "username")}}
                                   : Json(nullptr)},
                {"presetType", Json{{"id", value_or_null(row, "type")}, {"typeKey", value_or_null(row, "type")}}}};
}

// One page of a paginated field: rowsPerPage (default 20, at most 100) and page (from 1).
Json graphql_page(const std::vector<const Json*>& rows, const Json& variables, const std::function<Json(const Json&)>& render) {
    // Worked through for rowsPerPage 20, page 3 and 45 rows: first is 40, the rows 40 to 44 are
    // rendered, hasNextPage is false because 60 < 45 fails, and hasPreviousPage is true. Only the
    // rows of the page are rendered, so the list has to be filtered and sorted before.
    const Json& per = graphql_var(variables, "rowsPerPage");
    const Json& number = graphql_var(variables, "page");
    qint64 per_page = per.is_number_integer() ? per.get<qint64>() : 20;
    // A size of 0 or below becomes 1 and one above 100 becomes 100. The limit is applied silently,
    // without an error to the client.
    per_page = std::clamp<qint64>(per_page, 1, 100);
    // Pages count from 1, and a smaller or missing number means the first page, which keeps the
    // start index at 0 or above.
    const qint64 page = std::max<qint64>(number.is_number_integer() ? number.get<qint64>() : 1, 1);
    const qint64 total = static_cast<qint64>(rows.size());
    const qint64 first = (page - 1) * per_page;
    Json items = Json::array();
    // A page past the end gives an empty list, not an error, and totalCount still tells how many
    // rows there are.
    for (qint64 i = first; i < total && i < first + per_page; ++i) items.push_back(render(*rows[static_cast<size_t>(i)]));
    return Json{{"items", items},
                {"metadata", Json{{"totalCount", total}, {"hasNextPage", first + per_page < total}, {"hasPreviousPage", page > 1}}}};
}

// The common payload of a change that worked. Callers add the id of the record they made or
// changed to it.
Json graphql_ok() { return Json{{"ok", true}, {"errors", Json::array()}}; }
// A refusal of one variable: the HTTP status stays 200 and "field" names the variable, so a form
// can show the message at the right place.
Json graphql_refused(const std::string& field, const std::string& message) {
    return Json{{"ok", false}, {"errors", Json::array({Json{{"field", field}, {"message", message}}})}};
}

// Compares the user name exactly, capitals included, and takes the first match in id order. A slug
// that is not a string finds nobody.
const Json* graphql_user_by_slug(const ApiContext& ctx, const Json& slug) {
    if (!slug.is_string()) return nullptr;
    for (const Json* u : graphql_rows(ctx, "users", {}))
        if (text_of(*u, "username") == QString::fromStdString(slug.get<std::string>())) return u;
    return nullptr;
}

// The visible row of a record id, or null.
const Json* graphql_find(const ApiContext& ctx, const char* table, const Json& id) {
    // Resolves an id that came from the client and applies the visibility rules of its table. A
    // malformed id, a missing row and a row hidden from the login all give null, so callers answer
    // "does not exist" in each case and do not reveal hidden records.
    const auto row_id = graphql_row_key(id);
    if (!row_id) return nullptr;
    const Json* row = ctx.store.row(table, *row_id);
    if (!row) return nullptr;
    const std::string t = table;
    if (t == "events") return graphql_event_visible(*row, ctx) ? row : nullptr;
    if (t == "devices") return graphql_event_visible(*row, ctx) ? row : nullptr;  // the same private rule
    // An entry has no private flag of its own. It is as visible as its event, and an entry whose
    // event is gone is not found.
    if (t == "eventdevices") {
        const Json* event = ctx.store.row("events", int_of(*row, "event_id"));
        return event && graphql_event_visible(*event, ctx) ? row : nullptr;
    }
    if (t == "presets") return !row->value("private", false) || int_of(*row, "user_id") == ctx.store.user_id ? row : nullptr;
    // A lap follows its entry, which in turn follows the event. The entry's row id is made into a
    // GraphQL id first because this function takes ids in that form.
    if (t == "laps") return graphql_find(ctx, "eventdevices", graphql_uuid((*row)["eventdevice_id"])) ? row : nullptr;
    // Tables without a rule above, such as the venues, are visible to every login.
    return row;
}

// Ownership goes by the user_id column alone, so it fits every table that has one: events,
// devices, entries and presets.
bool graphql_mine(const Json& row, const ApiContext& ctx) { return int_of(row, "user_id") == ctx.store.user_id; }

// The event filters: search in titles, the time filter, a venue.
std::function<bool(const Json&)> graphql_event_filter(const GraphqlCall& call, bool mine) {
    // The variables are read once here and copied into the returned filter, which then runs for
    // each row. The context is held by reference, so the filter must not outlive the request.
    const QString search = graphql_text(graphql_var(call.variables, "search")).trimmed();
    const QString time_filter = graphql_text(graphql_var(call.variables, "timeFilter"));
    const auto venue = graphql_row_key(graphql_var(call.variables, "venueId"));
    // Tells a missing venue filter from an unreadable one. Without a venueId all venues pass; with
    // an id that cannot be decoded, no event passes, rather than the filter being dropped.
    const bool by_venue = !graphql_var(call.variables, "venueId").is_null();
    const ApiContext& ctx = call.ctx;
    return [=, &ctx](const Json& e) {
        if (!graphql_event_visible(e, ctx) || (mine && !graphql_mine(e, ctx))) return false;
        if (!search.isEmpty() && !text_of(e, "title").contains(search, Qt::CaseInsensitive)) return false;
        // Upcoming means a start after now, past means an end before now. An event that is running
        // at the moment belongs to neither, and any other value of timeFilter leaves the times out
        // of account.
        if (time_filter == QLatin1String("UPCOMING") && !(time_of(e, "start_time") > ctx.now)) return false;
        if (time_filter == QLatin1String("PAST") && !(time_of(e, "end_time") < ctx.now)) return false;
        if (by_venue && (!venue || value_or_null(e, "venue_id") != *venue)) return false;
        return true;
    };
}

// Filters, sorts and cuts out the page in this order, so that the counts and page borders refer to
// the filtered list. also is an extra condition, used by PublicUserEvents to keep the events of
// one user; it runs after the visibility test.
Json graphql_events_page(GraphqlCall& call, bool mine, const std::function<bool(const Json&)>& also = {}) {
    const auto filter = graphql_event_filter(call, mine);
    auto rows = graphql_rows(call.ctx, "events", [&](const Json& e) { return filter(e) && (!also || also(e)); });
    graphql_sort_events(rows);
    return graphql_page(rows, call.variables, [&](const Json& r) { return graphql_event(r, call.ctx); });
}

// The venues of the visible events of a user, by name.
Json graphql_user_venues(GraphqlCall& call, qint64 user_id) {
    // A set, because several events may share a venue, and the venue is to be listed once. It
    // holds JSON values, so whole-number and text ids both fit and compare directly with the id
    // column of the venues.
    std::set<Json> ids;
    for (const Json* e : graphql_rows(call.ctx, "events", [&](const Json& e) {
             return graphql_event_visible(e, call.ctx) && int_of(e, "user_id") == user_id;
         }))
        if (!value_or_null(*e, "venue_id").is_null()) ids.insert((*e)["venue_id"]);
    auto rows = graphql_rows(call.ctx, "venues", [&](const Json& v) { return ids.count(v["id"]) > 0; });
    graphql_sort_venues(rows);
    return graphql_page(rows, call.variables, [&](const Json& r) { return graphql_venue(r, call.ctx); });
}

Json graphql_presets_page(GraphqlCall& call) {
    // These two switches are written in the query text, not sent as variables, so they are found
    // by a plain search. The spacing has to be exactly "isSystem: true" and "mine: true"; any
    // other spelling counts as not set.
    const bool system = call.query.find("isSystem: true") != std::string::npos;
    const bool mine = call.query.find("mine: true") != std::string::npos;
    const QString type = graphql_text(graphql_var(call.variables, "presetTypeKey")).trimmed();
    const QString search = graphql_text(graphql_var(call.variables, "search")).trimmed();
    const ApiContext& ctx = call.ctx;
    auto rows = graphql_rows(ctx, system ? "mappings" : "presets", [&](const Json& p) {
        // System rows name their type in "mapping_type" or, where that is absent, in "type". The
        // choice matches the one in graphql_preset, so the filter sees the same type as the
        // client.
        const QString row_type = system && p.contains("mapping_type") ? text_of(p, "mapping_type") : text_of(p, "type");
        if (!type.isEmpty() && row_type != type) return false;
        // The search is met by a hit in the name or in the notes.
        if (!search.isEmpty() && !text_of(p, "name").contains(search, Qt::CaseInsensitive) &&
            !text_of(p, "notes").contains(search, Qt::CaseInsensitive))
            return false;
        if (system) return true;
        if (mine) return graphql_mine(p, ctx);
        // Without the mine switch the list holds what others have shared: neither the login's own
        // presets nor private ones.
        return !graphql_mine(p, ctx) && !p.value("private", false);
    });
    // System presets stay in the id order of their table; just the shared ones are sorted by their
    // last change.
    if (!system) graphql_sort_presets(rows);
    return Json{{"presetsPaginated", graphql_page(rows, call.variables, [&](const Json& r) { return graphql_preset(r, ctx, system); })}};
}

// In a friendships row, user_id is the one who follows and friend_id the one followed. For the row
// {user_id 1, friend_id 2}, user 1's following list holds user 2, and user 2's followers list
// holds user 1. Rows whose other user no longer exists are left out.
Json graphql_follow_list(const ApiContext& ctx, qint64 user_id, bool followers) {
    Json items = Json::array();
    for (const Json* f : graphql_rows(ctx, "friendships", {})) {
        if (int_of(*f, followers ? "friend_id" : "user_id") != user_id) continue;
        if (const Json* other = ctx.store.row("users", int_of(*f, followers ? "user_id" : "friend_id")))
            items.push_back(graphql_public_user(*other, ctx));
    }
    return items;
}

// The fields of an event from the variables (only those given), checked as the REST form does.
std::optional<Json> graphql_event_fields(GraphqlCall& call, Json row) {
    // row is the caller's copy, either the defaults of a new event or the stored one, and the
    // given variables are laid over it. An empty result has one meaning, a venueId that names no
    // venue, and both callers word their refusal accordingly.
    const Json& v = call.variables;
    if (graphql_var(v, "name").is_string()) row["title"] = graphql_var(v, "name");
    if (graphql_var(v, "startAt").is_string()) row["start_time"] = graphql_var(v, "startAt");
    if (graphql_var(v, "endAt").is_string()) row["end_time"] = graphql_var(v, "endAt");
    if (graphql_var(v, "isPrivate").is_boolean()) row["private"] = graphql_var(v, "isPrivate");
    // A missing venueId and a null one differ here: missing keeps the event's venue, null removes
    // it. graphql_var cannot show that difference, hence contains().
    if (v.contains("venueId")) {
        const Json& venue = graphql_var(v, "venueId");
        const auto venue_id = graphql_row_key(venue);
        if (!venue.is_null() && (!venue_id || !call.ctx.store.row("venues", *venue_id))) return std::nullopt;
        row["venue_id"] = venue_id ? *venue_id : Json(nullptr);
    }
    return row;
}

// Checks the finished row, not the variables, so an update is judged with the columns it leaves
// alone. It returns the first problem as "field: message" for graphql_field_problem. An end equal
// to the start is accepted.
std::optional<std::string> graphql_event_problem(const Json& row) {
    if (text_of(row, "title").trimmed().isEmpty()) return "name: can't be blank";
    const QDateTime start = time_of(row, "start_time");
    const QDateTime end = time_of(row, "end_time");
    if (!start.isValid()) return "startAt: is not a valid time";
    if (!end.isValid()) return "endAt: is not a valid time";
    if (end < start) return "endAt: must be after the start time";
    return std::nullopt;
}

// Splits at the first ": ", so "endAt: must be after the start time" becomes the field endAt and
// the message behind it. The separator has to be present in each problem text; without it both
// parts would come out wrong.
Json graphql_field_problem(const std::string& problem) {
    const auto colon = problem.find(": ");
    return graphql_refused(problem.substr(0, colon), problem.substr(colon + 2));
}

// One operation name covers two root fields, and the query text tells which one was asked. The
// answer has to use that same root, or the client would not find its data.
Json graphql_op_public_user_connections(GraphqlCall& call) {
    const bool following = call.query.find("publicUserFollowing") != std::string::npos;
    const char* root = following ? "publicUserFollowing" : "publicUserFollowers";
    const Json* user = graphql_user_by_slug(call.ctx, graphql_var(call.variables, "slug"));
    if (!user) return Json{{root, nullptr}};
    // The flag is turned round because graphql_follow_list asks whether followers are wanted.
    return Json{{root, Json{{"items", graphql_follow_list(call.ctx, int_of(*user, "id"), !following)}}}};
}

// The login's own lists. Unlike the public ones, each user is wrapped in an object under
// "followed" or "follower" and there is no "items" level.
Json graphql_op_own_connections(GraphqlCall& call, bool following) {
    Json list = Json::array();
    for (Json& user : graphql_follow_list(call.ctx, call.ctx.store.user_id, !following))
        list.push_back(Json{{following ? "followed" : "follower", user}});
    return Json{{following ? "following" : "followers", list}};
}

// Following someone who is already followed succeeds and adds no second row. Unfollowing someone
// who is not followed is refused.
Json graphql_op_follow_change(GraphqlCall& call, bool follow) {
    const char* root = follow ? "followUser" : "unfollowUser";
    const Json* user = graphql_user_by_slug(call.ctx, graphql_var(call.variables, "slug"));
    if (!user) return Json{{root, graphql_refused("slug", "does not exist")}};
    const qint64 me = call.ctx.store.user_id;
    const qint64 other = int_of(*user, "id");
    auto& rows = call.ctx.store.table("friendships").rows;
    // Searches for the pair with the login as the follower; a row in the opposite direction is
    // another relation and does not match. The iterator is used before the table changes.
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const auto& e) {
        return int_of(e.second, "user_id") == me && int_of(e.second, "friend_id") == other;
    });
    if (follow) {
        if (other == me) return Json{{root, graphql_refused("slug", "you cannot follow yourself")}};
        if (found == rows.end()) call.ctx.store.table("friendships").insert(Json{{"user_id", me}, {"friend_id", other}});
    } else {
        if (found == rows.end()) return Json{{root, graphql_refused("slug", "is not followed")}};
        rows.erase(found);
    }
    return Json{{root, graphql_ok()}};
}

// The common frame of updates and deletions: find the visible record, check that the login owns
// it, then run change. A hidden record gives "does not exist", a visible one of somebody else "is
// not yours".
Json graphql_owned_change(GraphqlCall& call, const char* table, const char* root, const std::function<Json(Json&)>& change) {
    const Json* row = graphql_find(call.ctx, table, graphql_var(call.variables, "id"));
    if (!row) return Json{{root, graphql_refused("id", "does not exist")}};
    if (!graphql_mine(*row, call.ctx)) return Json{{root, graphql_refused("id", "is not yours")}};
    // change works on a copy, so a refusal halfway leaves the stored row untouched. In return it
    // has to write the copy back itself; changes to it are otherwise lost.
    Json copy = *row;
    return Json{{root, change(copy)}};
}

// Deletes a record together with the rows that refer to it. Each dependent is a table and the
// column that holds the id: {"eventdevices", "event_id"} removes the entries of a deleted event.
Json graphql_delete(GraphqlCall& call, const char* table, const char* root, std::vector<std::pair<const char*, const char*>> dependents) {
    return graphql_owned_change(call, table, root, [&](Json& row) {
        // row is the copy made by graphql_owned_change, so the id stays usable after the stored
        // row has been erased.
        const qint64 id = int_of(row, "id");
        call.ctx.store.table(table).erase(id);
        for (const auto& dependent : dependents) {
            const char* key = dependent.second;
            std::erase_if(call.ctx.store.table(dependent.first).rows, [&](const auto& e) { return int_of(e.second, key) == id; });
        }
        return graphql_ok();
    });
}

Json graphql_op_create_event(GraphqlCall& call) {
    // The owner is set here from the login, and graphql_event_fields has no variable for it, so a
    // client cannot create events for somebody else. The other two are the defaults for variables
    // not given.
    const auto row = graphql_event_fields(call, Json{{"user_id", call.ctx.store.user_id}, {"private", false}, {"venue_id", nullptr}});
    if (!row) return Json{{"createEvent", graphql_refused("venueId", "does not exist")}};
    if (const auto problem = graphql_event_problem(*row)) return Json{{"createEvent", graphql_field_problem(*problem)}};
    // Inserted after both checks have passed; a refused event leaves no row behind.
    const qint64 id = call.ctx.store.table("events").insert(*row);
    Json payload = graphql_ok();
    payload["event"] = Json{{"id", graphql_uuid(id)}};
    return Json{{"createEvent", payload}};
}

Json graphql_op_update_event(GraphqlCall& call) {
    return graphql_owned_change(call, "events", "updateEvent", [&](Json& current) {
        // The variables are laid over the current row, so columns not mentioned keep their values.
        // Since the result is checked as a whole, moving just the end before the stored start is
        // refused.
        const auto row = graphql_event_fields(call, current);
        if (!row) return graphql_refused("venueId", "does not exist");
        if (const auto problem = graphql_event_problem(*row)) return graphql_field_problem(*problem);
        *call.ctx.store.table("events").find(int_of(current, "id")) = *row;
        Json payload = graphql_ok();
        payload["event"] = Json{{"id", graphql_uuid(current["id"])}};
        return payload;
    });
}

// The image upload of a device: bound to its variable as {"filename", ...}.
void graphql_take_device_image(const Json& variables, Json& row) {
    // Sets the file name and its Base64 data together, so the two belong to the same upload.
    // Without an uploaded file both stay as they are, which lets an update leave the image alone.
    const Json& file = graphql_var(variables, "previewImage");
    if (file.is_object() && file.contains("filename")) {
        row["avatar_name"] = file["filename"];
        row[picture_data_key("avatar_name")] = file.value("data", "");
    }
}

Json graphql_op_create_device(GraphqlCall& call) {
    const Json& v = call.variables;
    // This refusal has no "field" key: the variable's name is part of the message, unlike the form
    // that graphql_refused builds.
    if (graphql_text(graphql_var(v, "name")).trimmed().isEmpty())
        return Json{{"createDevice", Json{{"ok", false}, {"errors", Json::array({Json{{"message", "name: can't be blank"}}})}}}};
    // The table is held by reference because its next_id is read before the insert to number the
    // serial: a next_id of 7 gives "VLM-000007".
    Table& devices = call.ctx.store.table("devices");
    Json row = {{"user_id", call.ctx.store.user_id},
                {"serial", QStringLiteral("VLM-%1").arg(devices.next_id, 6, 10, QLatin1Char('0')).toStdString()},
                {"name", graphql_var(v, "name")},
                {"private", graphql_var(v, "isPrivate") == true}};
    graphql_take_device_image(v, row);
    const qint64 id = devices.insert(row);
    Json payload = graphql_ok();
    payload["device"] = Json{{"id", graphql_uuid(id)}};
    return Json{{"createDevice", payload}};
}

Json graphql_op_update_device(GraphqlCall& call) {
    return graphql_owned_change(call, "devices", "updateDevice", [&](Json& row) {
        const Json& v = call.variables;
        if (graphql_var(v, "name").is_string()) {
            // Returns before anything is written back. A name that is given must not be blank,
            // while a missing one keeps the stored name.
            if (graphql_text(graphql_var(v, "name")).trimmed().isEmpty()) return graphql_refused("name", "can't be blank");
            row["name"] = graphql_var(v, "name");
        }
        if (graphql_var(v, "isPrivate").is_boolean()) row["private"] = graphql_var(v, "isPrivate");
        graphql_take_device_image(v, row);
        *call.ctx.store.table("devices").find(int_of(row, "id")) = row;
        Json payload = graphql_ok();
        payload["device"] = Json{{"id", graphql_uuid(row["id"])}};
        return payload;
    });
}

Json graphql_op_create_event_device(GraphqlCall& call) {
    // The event just has to be visible to the login, which may enter a device in somebody else's
    // public event. The device, checked below, has to be its own.
    const Json* event = graphql_find(call.ctx, "events", graphql_var(call.variables, "eventId"));
    if (!event) return Json{{"createEventDevice", graphql_refused("eventId", "does not exist")}};
    const auto device_id = graphql_row_id(graphql_var(call.variables, "deviceId"));
    const Json* device = device_id ? call.ctx.store.row("devices", *device_id) : nullptr;
    if (!device) return Json{{"createEventDevice", graphql_refused("deviceId", "does not exist")}};
    if (!graphql_mine(*device, call.ctx)) return Json{{"createEventDevice", graphql_refused("deviceId", "is not one of your devices")}};
    const qint64 event_id = int_of(*event, "id");
    // A device can be entered once in an event. All entries are compared, since the pair of event
    // and device is not the key of the table.
    for (const Json* other : graphql_rows(call.ctx, "eventdevices", {}))
        if (int_of(*other, "event_id") == event_id && int_of(*other, "device_id") == *device_id)
            return Json{{"createEventDevice", graphql_refused("deviceId", "is already entered in this event")}};
    // The competitor number is kept as text. Anything but a string, a plain number included, is
    // stored as empty.
    const Json& number = graphql_var(call.variables, "competitorNumber");
    // The device's name is copied into the entry, so renaming the device later does not change the
    // entries it already has.
    const qint64 id = call.ctx.store.table("eventdevices")
                          .insert(Json{{"event_id", event_id},
                                       {"device_id", *device_id},
                                       {"name", value_or_null(*device, "name")},
                                       {"comp_number", number.is_string() ? number : Json("")},
                                       {"user_id", call.ctx.store.user_id},
                                       {"channels", standard_channels()},
                                       {"processor_instance_host", nullptr}});
    Json payload = graphql_ok();
    payload["eventDevice"] = Json{{"id", graphql_uuid(id)}};
    return Json{{"createEventDevice", payload}};
}

Json graphql_laps(GraphqlCall& call) {
    const Json* entry = graphql_find(call.ctx, "eventdevices", graphql_var(call.variables, "eventDeviceId"));
    // An unknown or hidden entry gives an empty list rather than an error, the same answer as an
    // entry without laps.
    if (!entry) return Json{{"laps", Json::array()}};
    const qint64 entry_id = int_of(*entry, "id");
    auto rows = graphql_rows(call.ctx, "laps", [&](const Json& l) { return int_of(l, "eventdevice_id") == entry_id; });
    // Newest first.
    std::stable_sort(rows.begin(), rows.end(), [](const Json* a, const Json* b) {
        // Newest means the highest lap number here; the end times are not looked at.
        return int_of(*a, "lap_number") > int_of(*b, "lap_number");
    });
    Json laps = Json::array();
    for (const Json* l : rows) laps.push_back(graphql_lap(*l, call.ctx));
    return Json{{"laps", laps}};
}

Json graphql_preset_by_id(GraphqlCall& call) {
    const Json& id = graphql_var(call.variables, "id");
    // The group inside the id decides which table is asked. System presets belong to nobody and
    // are read directly, while shared ones go through graphql_find with its private rule.
    if (const auto system = graphql_row_id(id, "9000")) {
        const Json* row = call.ctx.store.row("mappings", *system);
        return Json{{"presetById", row ? graphql_preset(*row, call.ctx, true) : Json(nullptr)}};
    }
    const Json* row = graphql_find(call.ctx, "presets", id);
    return Json{{"presetById", row ? graphql_preset(*row, call.ctx, false) : Json(nullptr)}};
}

// The preset fields of the variables, as the REST form checks them.
std::optional<std::string> graphql_preset_fields(GraphqlCall& call, Json& row, bool creating) {
    // Writes into row before all checks are done, so row has to be a copy that the caller drops
    // when a problem comes back. Both callers do so: creation uses a new row and the update the
    // copy from graphql_owned_change.
    const Json& v = call.variables;
    for (const auto& [variable, key] : {std::pair{"name", "name"}, std::pair{"notes", "notes"}, std::pair{"presetData", "preset_data"},
                                        std::pair{"presetTypeKey", "type"}})
        if (graphql_var(v, variable).is_string()) row[key] = graphql_var(v, variable);
    if (graphql_var(v, "isPrivate").is_boolean()) row["private"] = graphql_var(v, "isPrivate");
    const Json& image_name = graphql_var(v, "previewImageName");
    const Json& image_data = graphql_var(v, "previewImageData");
    // The picture is taken when both its name and its data are there and not empty. With one of
    // them missing the stored picture stays, and no error is given.
    if (image_name.is_string() && image_data.is_string() && !image_name.get<std::string>().empty() &&
        !image_data.get<std::string>().empty()) {
        // Decoded as a test only. Any character outside the Base64 alphabet ends the decoding, and
        // the preset is refused; what gets stored is the original text.
        if (!QByteArray::fromBase64Encoding(QByteArray::fromStdString(image_data.get<std::string>()),
                                            QByteArray::AbortOnBase64DecodingErrors))
            return "previewImageData: is not valid Base64 data";
        row["preview_image_name"] = image_name;
        row["preview_image_data"] = image_data;  // served again below /media/presets/
    }
    // From here on the merged row is checked, not the variables, so an update may leave out the
    // name, the data and the type as long as the stored ones are good.
    if (text_of(row, "name").trimmed().isEmpty()) return "name: can't be blank";
    try {
        (void)parse_json(text_of(row, "preset_data").toStdString());
    } catch (const std::exception&) {
        return "presetData: is not valid JSON";
    }
    if (text_of(row, "type").isEmpty()) return "presetTypeKey: can't be blank";
    // The owner and the creation time are set once; an update leaves them and moves just
    // "updated", the time by which graphql_sort_presets orders the list.
    if (creating) {
        row["user_id"] = call.ctx.store.user_id;
        row["created"] = iso(call.ctx.now);
    }
    row["updated"] = iso(call.ctx.now);
    return std::nullopt;
}

Json graphql_op_create_preset(GraphqlCall& call) {
    Json row = {{"private", false}};
    if (const auto problem = graphql_preset_fields(call, row, true)) return Json{{"createPreset", graphql_field_problem(*problem)}};
    const qint64 id = call.ctx.store.table("presets").insert(row);
    Json payload = graphql_ok();
    payload["preset"] = Json{{"id", graphql_uuid(id)}};
    return Json{{"createPreset", payload}};
}

Json graphql_op_update_preset(GraphqlCall& call) {
    // Works on the copy of the stored row and puts it back after the checks, so a refused update
    // changes nothing.
    return graphql_owned_change(call, "presets", "updatePreset", [&](Json& row) {
        if (const auto problem = graphql_preset_fields(call, row, false)) return graphql_field_problem(*problem);
        *call.ctx.store.table("presets").find(int_of(row, "id")) = row;
        Json payload = graphql_ok();
        payload["preset"] = Json{{"id", graphql_uuid(row["id"])}};
        return payload;
    });
}

// A rating (report 0) or a report (report 1) of a preset; it replaces the login's earlier one
// of the same kind.
Json graphql_op_rate_preset(GraphqlCall& call, bool report_only) {
    const char* root = report_only ? "reportPreset" : "ratePreset";
    const Json* preset = graphql_find(call.ctx, "presets", graphql_var(call.variables, "presetId"));
    if (!preset) return Json{{root, graphql_refused("presetId", "does not exist")}};
    const Json& report_value = graphql_var(call.variables, "report");
    // Without a report variable the request counts as a rating.
    const qint64 report = report_value.is_number_integer() ? report_value.get<qint64>() : 0;
    const Json& rating_value = graphql_var(call.variables, "rating");
    // A missing rating becomes -1, which the range check below refuses. For a pure report the
    // rating plays no part and is stored as 0.
    const qint64 rating = report_only ? 0 : (rating_value.is_number_integer() ? rating_value.get<qint64>() : -1);
    if (report != 0 && report != 1) return Json{{root, graphql_refused("report", "must be 0 or 1")}};
    if (report == 0 && !report_only && (rating < 1 || rating > 5)) return Json{{root, graphql_refused("rating", "must be between 1 and 5")}};
    const qint64 preset_id = int_of(*preset, "id");
    const qint64 me = call.ctx.store.user_id;
    // Removes the login's earlier row of the same kind before adding the new one. Rating a preset
    // 3 and later 5 leaves a single row with 5, so nobody counts twice in the average. A report
    // has another report value and survives a new rating, and the other way round.
    std::erase_if(call.ctx.store.table("ratings").rows, [&](const auto& e) {
        return int_of(e.second, "preset_id") == preset_id && int_of(e.second, "user_id") == me && int_of(e.second, "report") == report;
    });
    call.ctx.store.table("ratings").insert(Json{{"user_id", me}, {"preset_id", preset_id}, {"rating", rating}, {"report", report},
                                                {"created", iso(call.ctx.now)}});
    return Json{{root, graphql_ok()}};
}

// An upload slot: the import record of a device in an event (or in the login's uploads event).
Json graphql_op_create_telemetry_import(GraphqlCall& call) {
    Store& store = call.ctx.store;
    const auto device_id = graphql_row_id(graphql_var(call.variables, "deviceId"));
    const Json* device = device_id ? store.row("devices", *device_id) : nullptr;
    // An unknown device and one of another user get the same message.
    if (!device || !graphql_mine(*device, call.ctx))
        return Json{{"createTelemetryImport", Json{{"ok", false}, {"errors", Json::array({Json{{"message", "deviceId: is not one of your devices"}}})}}}};
    // -1 stands for "not found yet" here and for entry below.
    qint64 event_id = -1;
    if (!graphql_var(call.variables, "eventId").is_null()) {
        const Json* event = graphql_find(call.ctx, "events", graphql_var(call.variables, "eventId"));
        if (!event)
            return Json{{"createTelemetryImport", Json{{"ok", false}, {"errors", Json::array({Json{{"message", "eventId: does not exist"}}})}}}};
        event_id = int_of(*event, "id");
    } else {
        // Without an eventId the log goes to the login's own event marked "uploads". If there are
        // several, the loop ends with the one of the highest id; if there is none, a private one
        // is created, so uploads do not appear in other users' lists.
        for (const Json* e : graphql_rows(call.ctx, "events", [&](const Json& e) { return graphql_mine(e, call.ctx) && e.value("uploads", false); }))
            event_id = int_of(*e, "id");
        if (event_id < 0)
            event_id = store.table("events").insert(Json{{"title", "Uploaded logs"}, {"start_time", iso(call.ctx.now)},
                                                          {"end_time", iso(call.ctx.now)}, {"venue_id", nullptr},
                                                          {"private", true}, {"user_id", store.user_id}, {"uploads", true}});
    }
    // A copy, so that building the reply does not rest on a pointer into the store while rows are
    // being inserted below.
    const Json device_row = *device;
    qint64 entry = -1;
    // An existing entry of this device in the event is used again, so several imports into one
    // event share an entry.
    for (const Json* e : graphql_rows(call.ctx, "eventdevices", [&](const Json& e) {
             return int_of(e, "event_id") == event_id && int_of(e, "device_id") == *device_id;
         }))
        entry = int_of(*e, "id");
    if (entry < 0)
        entry = store.table("eventdevices").insert(Json{{"event_id", event_id}, {"device_id", *device_id},
                                                        {"name", value_or_null(device_row, "name")}, {"comp_number", ""},
                                                        {"user_id", device_row["user_id"]}, {"channels", standard_channels()},
                                                        {"processor_instance_host", nullptr}});
    // The key is made of the UTC date as folders and the first 12 hexadecimal digits of a new
    // UUID, which keeps the names of uploads on the same day apart.
    const QString file_key = QStringLiteral("uploads/%1/%2.csv")
                                 .arg(call.ctx.now.toUTC().toString(QStringLiteral("yyyy/MM/dd")),
                                      QUuid::createUuid().toString(QUuid::Id128).left(12));
    // The slot remembers the key and the entry, so the uploaded file can be matched to its event
    // later. It starts as not registered.
    const qint64 slot = store.table("uploadslots").insert(Json{{"file_key", file_key.toStdString()}, {"eventdevice_id", entry},
                                                               {"user_id", store.user_id}, {"registered", false}});
    // Looked up after the inserts, because the event may have been created just above.
    const Json* event = store.row("events", event_id);
    Json payload = graphql_ok();
    // The slot's address is on the upload host, as on the REST form.
    payload["presignedUrl"] = ((call.ctx.upload_base.isEmpty() ? call.ctx.base : call.ctx.upload_base) +
                               QStringLiteral("/uploads/") + file_key).toStdString();
    payload["telemetryImport"] =
        Json{{"id", graphql_uuid(slot)},
             {"status", "PENDING"},
             {"s3FileKey", file_key.toStdString()},
             {"createdAt", iso(call.ctx.now)},
             {"eventDevice", Json{{"id", graphql_uuid(entry)},
                                  {"event", Json{{"id", graphql_uuid(event_id)}, {"name", event ? value_or_null(*event, "title") : Json(nullptr)}}},
                                  {"device", Json{{"id", graphql_uuid(device_row["id"])}, {"name", value_or_null(device_row, "name")}}}}}};
    return Json{{"createTelemetryImport", payload}};
}

// Serves the operations that read one record by the variable "id". A record that is missing or
// hidden gives null under the root field, not an error.
Json graphql_record(GraphqlCall& call, const char* table, const char* root, Json (*render)(const Json&, const ApiContext&)) {
    const Json* row = graphql_find(call.ctx, table, graphql_var(call.variables, "id"));
    return Json{{root, row ? render(*row, call.ctx) : Json(nullptr)}};
}

// Renders every row that keep lets through, in id order and without pages. graphql_find is not
// involved, so keep has to apply the visibility rule itself.
Json graphql_list(GraphqlCall& call, const char* table, const char* root, Json (*render)(const Json&, const ApiContext&),
                  const std::function<bool(const Json&)>& keep) {
    Json list = Json::array();
    for (const Json* row : graphql_rows(call.ctx, table, keep)) list.push_back(render(*row, call.ctx));
    return Json{{root, list}};
}

// ---- Lap data as MCAP ------------------------------------------------------------------------

void graphql_le(std::string& out, uint64_t v, int bytes) {
    // Appends the lowest bytes of v, least significant first, as MCAP wants its integers: 300 in 2
    // bytes is 2C 01. Higher bytes that do not fit are dropped, so bytes has to suit the value.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
// MCAP strings carry their length in bytes in front, in 4 bytes, and no end mark: "json" is 04 00
// 00 00 and then the four letters.
void graphql_mcap_text(std::string& out, const std::string& s) {
    graphql_le(out, s.size(), 4);
    out += s;
}
// Each record is an opcode of 1 byte, the content's length in 8 bytes and the content. The length
// comes first, so the content has to be complete before it is wrapped.
std::string graphql_mcap_record(uint8_t opcode, const std::string& content) {
    std::string out(1, static_cast<char>(opcode));
    graphql_le(out, content.size(), 8);
    return out + content;
}

// The lap's samples (the REST form's JSON lines) as an MCAP file without chunks: one JSON
// message per sample, {channel: value} in the line's order (its Position entry left out: the
// client makes it from Latitude and Longitude), 100 ms apart.
std::string graphql_lap_mcap(const QByteArray& lines) {
    // The format's magic bytes, which have to stand at both ends of the file. The order between
    // them matters as well: the header comes first, and the schema and the channel precede the
    // messages that refer to them.
    std::string out("\x89MCAP0\r\n", 8);
    std::string header;
    graphql_mcap_text(header, "");
    graphql_mcap_text(header, "velmor-devservice");
    out += graphql_mcap_record(0x01, header);
    std::string schema;
    // The schema gets id 1, and the channel below names it by that id. Id 0 would mean "no schema"
    // in MCAP.
    graphql_le(schema, 1, 2);
    graphql_mcap_text(schema, "velmor.Sample");
    graphql_mcap_text(schema, "jsonschema");
    graphql_mcap_text(schema, "");
    out += graphql_mcap_record(0x03, schema);
    std::string channel;
    // The first number is the channel's own id, the second the id of its schema. Each message
    // repeats the channel id.
    graphql_le(channel, 1, 2);
    graphql_le(channel, 1, 2);
    graphql_mcap_text(channel, "/telemetry");
    graphql_mcap_text(channel, "json");
    // The length of the channel's metadata map in bytes: 0, as there are no entries.
    graphql_le(channel, 0, 4);
    out += graphql_mcap_record(0x04, channel);
    uint32_t sequence = 0;
    for (const QByteArray& line : lines.split('\n')) {
        // Blank lines, such as the one after a final line break, are skipped before the sequence
        // number moves on, so they leave no gap in the times.
        if (line.trimmed().isEmpty()) continue;
        Json sample = Json::object();
        const Json parsed = parse_json(line.toStdString());
        // Entries without a "value" key are passed over, which is what leaves the Position entry
        // out. A line that is not JSON makes the parser throw, and the whole conversion ends.
        for (const Json& entry : parsed["values"])
            if (entry.contains("value")) sample[entry["name"].get<std::string>()] = entry["value"];
        std::string message;
        graphql_le(message, 1, 2);
        graphql_le(message, sequence, 4);
        // Times are in nanoseconds from the start of the lap, and 100000000 of them are 100 ms:
        // sample 25 is at 2.5 s.
        const uint64_t at = uint64_t(sequence) * 100000000ULL;
        // The same time twice: once as the log time, once as the publish time.
        graphql_le(message, at, 8);
        graphql_le(message, at, 8);
        message += to_compact_json(sample);
        out += graphql_mcap_record(0x05, message);
        ++sequence;
    }
    std::string data_end;
    // A checksum of 0 tells readers that none was computed.
    graphql_le(data_end, 0, 4);
    out += graphql_mcap_record(0x0F, data_end);
    std::string footer;
    // Three zeros in the footer: no summary section, no summary offsets and no checksum. Readers
    // then have to go through the file from the front.
    graphql_le(footer, 0, 8);
    graphql_le(footer, 0, 8);
    graphql_le(footer, 0, 4);
    out += graphql_mcap_record(0x02, footer);
    return out + std::string("\x89MCAP0\r\n", 8);
}

// The "data" text of the LapData answer of the last few lap answers, by their lines: a lap asked
// again (or another lap of the same samples) is not converted, encoded and written again.
QByteArray graphql_lap_data_text(const QByteArray& lines) {
    // Both are shared by all requests and are to be touched under the mutex alone.
    static QMutex mutex;
    static std::deque<std::pair<QByteArray, QByteArray>> kept;
    {
        QMutexLocker lock(&mutex);
        // Compares the address and size first, which settles a hit at once when both arrays share
        // one buffer, and the bytes only otherwise. The cache holds its own reference to the
        // lines, so a kept buffer cannot be freed and its address used again for other data.
        for (const auto& [k, v] : kept)
            if ((k.constData() == lines.constData() && k.size() == lines.size()) || k == lines) return v;
    }
    // base64 needs no escaping in a JSON string: the text is what the tree would be written as.
    const QByteArray mcap = QByteArray::fromStdString(graphql_lap_mcap(lines));
    const QByteArray text = "{\"lapById\":{\"lapData\":\"" + mcap.toBase64() + "\"}}";
    // The lock is not held during the conversion, so a large lap does not block the others. Two
    // requests may then convert the same lap at once and both add it; the texts are equal, so the
    // result is the same.
    QMutexLocker lock(&mutex);
    kept.emplace_back(lines, text);
    // Keeps the four newest additions and drops the oldest one. A hit does not move its entry to
    // the back.
    if (kept.size() > 4) kept.pop_front();
    return text;
}

Json graphql_lap_data(GraphqlCall& call) {
    const Json* lap = graphql_find(call.ctx, "laps", graphql_var(call.variables, "id"));
    // Here data_text stays empty, so the returned tree with the null is what gets sent.
    if (!lap) return Json{{"lapById", nullptr}};
    const HttpReply reply = lap_data_answer(*lap, call.ctx);
    // The samples come from the body of the REST answer, so both interfaces deliver the same data.
    // Once data_text is set, graphql_answer ignores the returned value.
    call.data_text = graphql_lap_data_text(reply.body);
    return nullptr;
}

struct GraphqlEntry {
    GraphqlOperation run;
    // When true, graphql_answer refuses the request before run is called, so the handlers
    // themselves contain no token check. Only TokenAuth and RefreshToken go without.
    bool needs_login;
};

// Built on the first call and shared from then on. The keys are the operation names as the client
// writes them after "query" or "mutation", so an operation is reachable once it has an entry here.
const std::map<QString, GraphqlEntry>& graphql_operations() {
    static const std::map<QString, GraphqlEntry> table = {
        {QStringLiteral("TokenAuth"), {token_auth, false}},
        {QStringLiteral("RefreshToken"), {refresh_token, false}},
        {QStringLiteral("AccountMe"), {account_me, true}},
        {QStringLiteral("UserMe"), {user_me, true}},
        {QStringLiteral("UpdateUserMe"), {update_user_me, true}},
        {QStringLiteral("UserBySlug"), {[](GraphqlCall& c) {
             const Json* u = graphql_user_by_slug(c.ctx, graphql_var(c.variables, "slug"));
             return Json{{"userBySlug", u ? graphql_public_user(*u, c.ctx) : Json(nullptr)}};
         }, true}},
        {QStringLiteral("UserById"), {[](GraphqlCall& c) {
             // Accepts whole-number ids. For a user other than the login, graphql_own_user leaves
             // the e-mail address null.
             const auto id = graphql_row_id(graphql_var(c.variables, "id"));
             const Json* u = id ? c.ctx.store.row("users", *id) : nullptr;
             return Json{{"userById", u ? graphql_own_user(*u, c.ctx) : Json(nullptr)}};
         }, true}},
        {QStringLiteral("PublicUserConnections"), {graphql_op_public_user_connections, true}},
        {QStringLiteral("Following"), {[](GraphqlCall& c) { return graphql_op_own_connections(c, true); }, true}},
        {QStringLiteral("Followers"), {[](GraphqlCall& c) { return graphql_op_own_connections(c, false); }, true}},
        {QStringLiteral("FollowUser"), {[](GraphqlCall& c) { return graphql_op_follow_change(c, true); }, true}},
        {QStringLiteral("UnfollowUser"), {[](GraphqlCall& c) { return graphql_op_follow_change(c, false); }, true}},
        {QStringLiteral("MyEvents"), {[](GraphqlCall& c) { return Json{{"myEvents", graphql_events_page(c, true)}}; }, true}},
        {QStringLiteral("PublicUserEvents"), {[](GraphqlCall& c) {
             const Json* u = graphql_user_by_slug(c.ctx, graphql_var(c.variables, "slug"));
             // An unknown user gives null, which differs from a known user without visible events,
             // who gets a page with no items.
             if (!u) return Json{{"publicUserEvents", nullptr}};
             const qint64 uid = int_of(*u, "id");
             return Json{{"publicUserEvents", graphql_events_page(c, false, [uid](const Json& e) { return int_of(e, "user_id") == uid; })}};
         }, true}},
        {QStringLiteral("Events"), {[](GraphqlCall& c) {
             // The same operation name is used with two root fields. The query text shows which
             // one was asked; "myEvents(" also limits the list to the login's events, and the
             // answer goes under that root.
             const bool all = c.query.find("myEvents(") == std::string::npos;
             return Json{{all ? "events" : "myEvents", graphql_events_page(c, !all)}};
         }, true}},
        {QStringLiteral("VenueEvents"), {[](GraphqlCall& c) {
             const bool all = c.query.find("myEvents(") == std::string::npos;
             return Json{{all ? "events" : "myEvents", graphql_events_page(c, !all)}};
         }, true}},
        {QStringLiteral("EventById"), {[](GraphqlCall& c) { return graphql_record(c, "events", "eventById", graphql_event); }, true}},
        {QStringLiteral("CreateEvent"), {graphql_op_create_event, true}},
        {QStringLiteral("UpdateEvent"), {graphql_op_update_event, true}},
        {QStringLiteral("DeleteEvent"), {[](GraphqlCall& c) { return graphql_delete(c, "events", "deleteEvent", {{"eventdevices", "event_id"}}); }, true}},
        {QStringLiteral("MyVenues"), {[](GraphqlCall& c) { return Json{{"myVenues", graphql_user_venues(c, c.ctx.store.user_id)}}; }, true}},
        {QStringLiteral("PublicUserVenues"), {[](GraphqlCall& c) {
             const Json* u = graphql_user_by_slug(c.ctx, graphql_var(c.variables, "slug"));
             return Json{{"publicUserVenues", u ? graphql_user_venues(c, int_of(*u, "id")) : Json(nullptr)}};
         }, true}},
        {QStringLiteral("Venues"), {[](GraphqlCall& c) {
             auto rows = graphql_rows(c.ctx, "venues", {});
             graphql_sort_venues(rows);
             return Json{{"venues", graphql_page(rows, c.variables, [&](const Json& r) { return graphql_venue(r, c.ctx); })}};
         }, true}},
        {QStringLiteral("VenueById"), {[](GraphqlCall& c) { return graphql_record(c, "venues", "venueById", graphql_venue); }, true}},
        {QStringLiteral("DeviceById"), {[](GraphqlCall& c) { return graphql_record(c, "devices", "deviceById", graphql_device); }, true}},
        {QStringLiteral("MyDevices"), {[](GraphqlCall& c) {
             return graphql_list(c, "devices", "myDevices", graphql_device, [&](const Json& d) { return graphql_mine(d, c.ctx); });
         }, true}},
        {QStringLiteral("CreateDevice"), {graphql_op_create_device, true}},
        {QStringLiteral("UpdateDevice"), {graphql_op_update_device, true}},
        {QStringLiteral("DeleteDevice"), {[](GraphqlCall& c) { return graphql_delete(c, "devices", "deleteDevice", {{"eventdevices", "device_id"}}); }, true}},
        {QStringLiteral("EventDevices"), {[](GraphqlCall& c) {
             const Json* event = graphql_find(c.ctx, "events", graphql_var(c.variables, "eventId"));
             // A missing or hidden event becomes -1, an id that matches no entry, so the list
             // comes back empty.
             const qint64 event_id = event ? int_of(*event, "id") : -1;
             return graphql_list(c, "eventdevices", "eventDevices", graphql_eventdevice,
                                 [event_id](const Json& d) { return int_of(d, "event_id") == event_id; });
         }, true}},
        {QStringLiteral("ActiveEventDevices"), {[](GraphqlCall& c) {
             return graphql_list(c, "eventdevices", "activeEventDevices", graphql_eventdevice, [&](const Json& d) {
                 const Json* event = c.ctx.store.row("events", int_of(d, "event_id"));
                 // An entry is active while its event is running, and it is listed only if the
                 // login may see that event.
                 return event && graphql_event_visible(*event, c.ctx) && graphql_event_live(*event, c.ctx.now);
             });
         }, true}},
        {QStringLiteral("EventDeviceById"), {[](GraphqlCall& c) { return graphql_record(c, "eventdevices", "eventDeviceById", graphql_eventdevice); }, true}},
        {QStringLiteral("CreateEventDevice"), {graphql_op_create_event_device, true}},
        {QStringLiteral("UpdateEventDevice"), {[](GraphqlCall& c) {
             return graphql_owned_change(c, "eventdevices", "updateEventDevice", [](Json& row) {
                 Json payload = graphql_ok();
                 payload["eventDevice"] = Json{{"id", graphql_uuid(row["id"])}};
                 return payload;
             });
         }, true}},
        {QStringLiteral("DeleteEventDevice"), {[](GraphqlCall& c) { return graphql_delete(c, "eventdevices", "deleteEventDevice", {{"laps", "eventdevice_id"}}); }, true}},
        {QStringLiteral("Laps"), {graphql_laps, true}},
        {QStringLiteral("LapData"), {graphql_lap_data, true}},
        {QStringLiteral("LapById"), {[](GraphqlCall& c) { return graphql_record(c, "laps", "lapById", graphql_lap); }, true}},
        {QStringLiteral("Presets"), {graphql_presets_page, true}},
        {QStringLiteral("PresetMappings"), {graphql_presets_page, true}},
        {QStringLiteral("PresetById"), {graphql_preset_by_id, true}},
        {QStringLiteral("CreatePreset"), {graphql_op_create_preset, true}},
        {QStringLiteral("UpdatePreset"), {graphql_op_update_preset, true}},
        {QStringLiteral("DeletePreset"), {[](GraphqlCall& c) { return graphql_delete(c, "presets", "deletePreset", {{"ratings", "preset_id"}}); }, true}},
        {QStringLiteral("RatePreset"), {[](GraphqlCall& c) { return graphql_op_rate_preset(c, false); }, true}},
        {QStringLiteral("ReportPreset"), {[](GraphqlCall& c) { return graphql_op_rate_preset(c, true); }, true}},
        {QStringLiteral("CreateTelemetryImport"), {graphql_op_create_telemetry_import, true}},
        {QStringLiteral("LogfileCreateCompat"), {[](GraphqlCall& c) { return Json{{"userMe", Json{{"id", graphql_uuid(c.ctx.store.user_id)}}}}; }, true}},
    };
    return table;
}

// A quoted parameter of a part header (name="..."), with %22, %0D and %0A decoded.
std::optional<QByteArray> multipart_parameter(const QByteArray& header, const QByteArray& name) {
    // The leading "; " is part of the search, so that looking for name does not hit the end of
    // filename. The parameter therefore has to follow a semicolon and one space.
    const QByteArray key = "; " + name + "=\"";
    const qsizetype start = header.indexOf(key);
    if (start < 0) return std::nullopt;
    const qsizetype from = start + key.size();
    const qsizetype end = header.indexOf('"', from);
    // Without a closing quote the parameter counts as missing rather than reaching to the end of
    // the line.
    if (end < 0) return std::nullopt;
    QByteArray value = header.mid(from, end - from);
    // Senders escape quotes and line breaks this way so that they cannot end the header early:
    // a%22b.png becomes a"b.png.
    value.replace("%22", "\"").replace("%0D", "\r").replace("%0A", "\n");
    return value;
}

}  // namespace

// Tells whether a token is accepted at the time now, in seconds since the epoch. The permanent
// token has no end time; an issued one is good up to, but not including, its end second.
bool GraphqlTokens::live(const QString& token, qint64 now) const {
    // A request without an Authorization header arrives as empty text and is refused first, before
    // it could equal a permanent token that is not set.
    if (token.isEmpty()) return false;
    if (token == permanent) return true;
    const auto it = access.find(token);
    return it != access.end() && now < it->second;
}

// Creates a pair and records both halves before returning them: the access token with its end
// time, the refresh token in the set that refresh_token looks into.
std::pair<QString, QString> GraphqlTokens::issue(qint64 now) {
    const QString token = graphql_new_secret(24);
    const QString refresh_token = graphql_new_secret(24);
    access[token] = now + lifetime_s;
    refresh.insert(refresh_token);
    return {token, refresh_token};
}

// Checks a token of eight parts separated by colons: "native", "v1", five fields that are signed,
// and the signature. The subject is not part of the token but goes into the signature, so a token
// made for one e-mail address fails for another.
bool attestation_valid(const QString& token, const QString& secret, const QString& subject, qint64 now) {
    const QStringList fields = token.split(QLatin1Char(':'));
    if (fields.size() != 8 || fields[0] != QLatin1String("native") || fields[1] != QLatin1String("v1")) return false;
    bool ok = false;
    const qint64 stamp = fields[5].toLongLong(&ok);
    // The sixth field is a time in seconds and may be up to 300 s before or after now, which
    // allows for clocks that differ. With now at 1000, a stamp of 700 passes and 699 does not.
    if (!ok || std::llabs(now - stamp) > 300) return false;
    // The signed text joins the fields with "|" in this order and puts the subject last. The
    // sender has to build exactly the same text, or the signatures differ.
    const QString message = QStringList{fields[2], fields[3], fields[4], fields[5], fields[6], subject}.join(QLatin1Char('|'));
    const QByteArray expected =
        QMessageAuthenticationCode::hash(message.toUtf8(), secret.toUtf8(), QCryptographicHash::Sha256).toHex();
    // toHex writes small letters, so a signature in capitals is refused.
    return expected == fields[7].toLatin1();
}

// Splits a multipart body into its parts and puts each uploaded file in place of its variable in
// the operation. Any departure from the expected form gives an empty result, so the caller gets
// either a complete operation or none.
std::optional<MultipartOperation> parse_multipart_operation(const QByteArray& content_type, const QByteArray& body) {
    const qsizetype at = content_type.indexOf("boundary=");
    if (!content_type.trimmed().startsWith("multipart/form-data") || at < 0) return std::nullopt;
    // "boundary=" has 9 characters. What follows is first cut at a semicolon, if more parameters
    // come after it, and then freed from its quotes; the other way round, the closing quote would
    // not be found at the end.
    QByteArray boundary = content_type.mid(at + 9).trimmed();
    if (const qsizetype semi = boundary.indexOf(';'); semi >= 0) boundary.truncate(semi);
    if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2) boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;

    struct Part {
        QByteArray name, filename, type, content;
    };
    std::vector<Part> parts;
    // Text in front of the first delimiter is passed over, as multipart allows a preamble there.
    qsizetype pos = body.indexOf(delimiter);
    if (pos < 0) return std::nullopt;
    // At the top of each turn pos stands on a delimiter. It is followed either by "--", which ends
    // the body, or by a line break and the next part.
    while (true) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--") break;  // the closing delimiter
        if (body.mid(pos, 2) != "\r\n") return std::nullopt;
        pos += 2;
        const qsizetype headers_end = body.indexOf("\r\n\r\n", pos);
        if (headers_end < 0) return std::nullopt;
        // The line break in front of a delimiter belongs to the delimiter, not to the content, so
        // the search includes it and an uploaded file does not grow by two bytes. A part that no
        // delimiter closes means a body cut short.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headers_end + 4);
        if (next < 0) return std::nullopt;
        Part part;
        // Splitting at the line feed leaves a carriage return on each line, which trimmed()
        // removes. The names of headers are compared in small letters, their values taken from the
        // unchanged line.
        for (const QByteArray& line : body.mid(pos, headers_end - pos).split('\n')) {
            const QByteArray header = line.trimmed();
            const QByteArray lower = header.toLower();
            if (lower.startsWith("content-disposition:")) {
                part.name = multipart_parameter(header, "name").value_or(QByteArray());
                part.filename = multipart_parameter(header, "filename").value_or(QByteArray());
            } else if (lower.startsWith("content-type:")) {
                part.type = header.mid(13).trimmed();
            }
        }
        // The 4 is the length of the blank line between headers and content. Later blank lines
        // belong to the content, since the first one was searched for.
        part.content = body.mid(headers_end + 4, next - headers_end - 4);
        parts.push_back(std::move(part));
        // Skips the line break, so that pos is on the delimiter again for the next turn.
        pos = next + 2;
    }
    // The order is fixed: the operation first, then the map from part names to variables, then the
    // files.
    if (parts.size() < 2 || parts[0].name != "operations" || parts[1].name != "map") return std::nullopt;
    MultipartOperation out;
    Json map;
    try {
        out.operation = parse_json(parts[0].content.toStdString());
        map = parse_json(parts[1].content.toStdString());
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!out.operation.is_object() || !map.is_object()) return std::nullopt;
    Json& variables = out.operation["variables"];
    // An operation sent without variables, or with null, gets an empty object for the files to go
    // into.
    if (!variables.is_object()) variables = Json::object();
    for (std::size_t i = 2; i < parts.size(); ++i) {
        const Part& part = parts[i];
        const std::string key = part.name.toStdString();
        const auto target = map.find(key);
        // Each file needs an entry in the map, a list whose first element is the path of its
        // variable. The first path is the one used.
        if (target == map.end() || !target->is_array() || target->empty() || !target->front().is_string()) return std::nullopt;
        const std::string path = target->front().get<std::string>();
        if (path.rfind("variables.", 0) != 0) return std::nullopt;
        // "variables." has 10 characters, so the path "variables.avatar" gives avatar.
        const std::string variable = path.substr(10);
        const Json file = {{"filename", part.filename.toStdString()},
                           {"content_type", part.type.toStdString()},
                           {"size", part.content.size()}};
        variables[variable] = file;
        // The picture itself, for the operations that keep it (a user's or a device's).
        variables[variable]["data"] = part.content.toBase64().toStdString();
        // The raw bytes go out beside the operation, for callers that want the content without
        // decoding Base64. The description in file_parts holds the name, type and size without the
        // data.
        out.files[variable] = part.content;
        out.file_parts.push_back(Json{{"name", key}, {"filename", file["filename"]}, {"content_type", file["content_type"]},
                                      {"size", file["size"]}});
    }
    return out;
}

// The whole reply body of a LapData answer for these lines. It shares the cache with
// graphql_lap_data, so whichever comes first spares the other the conversion.
QByteArray graphql_lap_data_body(const QByteArray& lines) { return "{\"data\":" + graphql_lap_data_text(lines) + "}"; }

// The entry point for a request. The checks run from the outside in: method, body, query,
// operation, login. The handler runs after all of them, and an exception it throws goes on to the
// caller.
HttpReply graphql_answer(const HttpRequest& request, ApiContext& ctx, GraphqlTokens& tokens) {
    if (request.method != QLatin1String("POST")) return graphql_error_reply(405, "Method not allowed");
    Json operation;
    const QByteArray content_type = request.header("Content-Type");
    // The two kinds of body end in the same operation object; from here on an upload is just a
    // variable that holds a description of the file.
    if (content_type.trimmed().toLower().startsWith("multipart/form-data")) {
        const auto multipart = parse_multipart_operation(content_type, request.body);
        if (!multipart) return graphql_error_reply(400, "Malformed multipart request");
        operation = multipart->operation;
    } else {
        try {
            operation = parse_json(request.body.toStdString());
        } catch (const std::exception&) {
            return graphql_error_reply(400, "The request body is not JSON");
        }
    }
    if (!operation.is_object() || !operation.contains("query") || !operation["query"].is_string())
        return graphql_error_reply(400, "The request holds no query");
    const QString name = graphql_operation_name(operation["query"].get<std::string>());
    const auto& table = graphql_operations();
    const auto found = table.find(name);
    if (found == table.end())
        return HttpReply::json(200, graphql_errors(format("Unknown operation {}", name.isEmpty() ? std::string("(unnamed)") : name.toStdString())));
    // The whole header value is compared as the token, with outer spaces removed and no scheme
    // word such as "Bearer" taken off. The check stands before run, so a refused request changes
    // nothing in the store.
    if (found->second.needs_login &&
        !tokens.live(QString::fromUtf8(request.header("Authorization").trimmed()), ctx.now.toSecsSinceEpoch()))
        return HttpReply::json(200, graphql_errors("Not authenticated"));
    // variables and query_text have to be named locals, because GraphqlCall keeps references to
    // them until the answer is built.
    const Json variables = operation.contains("variables") ? operation["variables"] : Json::object();
    const std::string query_text = operation["query"].get<std::string>();
    GraphqlCall call{variables, ctx, tokens, query_text};
    Json data = found->second.run(call);
    if (!call.data_text) return HttpReply::json(200, Json{{"data", std::move(data)}});
    // The reply is made from an empty object to get its status and headers, and then the body is
    // replaced. The finished text of a large lap is thus copied into place without being parsed or
    // written out again.
    HttpReply reply = HttpReply::json(200, Json::object());
    reply.body = "{\"data\":" + *call.data_text + "}";
    return reply;
}

}  // namespace velmor::dev
