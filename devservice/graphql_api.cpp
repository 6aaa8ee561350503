#include "devservice/graphql_api.h"

#include "core/errors.h"
#include "core/text.h"
#include "devservice/store.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <functional>

namespace velmor::dev {

namespace {

QString graphql_new_secret(int bytes) {
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), raw.size() / 4);
    return QString::fromLatin1(raw.toHex());
}

// GraphQL ids are UUIDs: the row id in the last group ("00000000-0000-4000-8000-000000000001").
std::string graphql_uuid(const Json& row_id) {
    const qint64 id = row_id.is_number_integer() ? row_id.get<qint64>() : 0;
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(id, 12, 10, QLatin1Char('0')).toStdString();
}

Json graphql_errors(const std::string& message) { return Json{{"errors", Json::array({Json{{"message", message}}})}}; }

HttpReply graphql_error_reply(int status, const std::string& message) {
    return HttpReply::json(status, graphql_errors(message));
}

// "query Name", "mutation Name" at the start of the operation text.
QString graphql_operation_name(const std::string& query) {
    static const QRegularExpression pattern(QStringLiteral("^\\s*(?:query|mutation)\\s+([A-Za-z_][A-Za-z0-9_]*)"));
    const auto match = pattern.match(QString::fromStdString(query));
    return match.hasMatch() ? match.captured(1) : QString();
}

const Json& graphql_var(const Json& variables, const char* name) {
    static const Json null_value;
    if (!variables.is_object()) return null_value;
    const auto it = variables.find(name);
    return it == variables.end() ? null_value : *it;
}

QString graphql_text(const Json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// ---- Records -----------------------------------------------------------------------------------

Json graphql_own_user(const Json& row, const ApiContext& ctx) {
    const QString name = text_of(row, "name").trimmed();
    const qsizetype space = name.indexOf(QLatin1Char(' '));
    Json u = Json::object();
    u["id"] = graphql_uuid(row["id"]);
    u["email"] = ctx.store.email.toStdString();
    u["slug"] = value_or_null(row, "username");
    u["firstName"] = (space < 0 ? name : name.left(space)).toStdString();
    u["lastName"] = (space < 0 ? QString() : name.mid(space + 1).trimmed()).toStdString();
    u["bio"] = value_or_null(row, "description");
    u["links"] = row.contains("links") ? row["links"] : Json::array();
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

Json graphql_my_account(const Json& user_row, const ApiContext& ctx) {
    Json features = Json::array();
    try {
        const Json parsed = parse_json(text_of(ctx.store.account, "features").toStdString());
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

Json graphql_token_payload(const QString& access, const QString& refresh, const ApiContext& ctx) {
    return Json{{"success", true},
                {"errors", nullptr},
                {"token", Json{{"token", access.toStdString()}}},
                {"refreshToken", Json{{"token", refresh.toStdString()}, {"expiresAt", iso(ctx.now.addDays(30))}}}};
}

Json graphql_refused_payload(const std::string& message, const std::string& code) {
    return Json{{"success", false},
                {"errors", Json::array({Json{{"message", message}, {"code", code}}})},
                {"token", nullptr},
                {"refreshToken", nullptr}};
}

// ---- Operations --------------------------------------------------------------------------------

struct GraphqlCall {
    const Json& variables;
    ApiContext& ctx;
    GraphqlTokens& tokens;
};

using GraphqlOperation = std::function<Json(GraphqlCall&)>;  // the "data" object

Json token_auth(GraphqlCall& call) {
    const QString email = graphql_text(graphql_var(call.variables, "email"));
    const QString password = graphql_text(graphql_var(call.variables, "password"));
    const qint64 now = call.ctx.now.toSecsSinceEpoch();
    if (!call.tokens.attestation_secret.isEmpty() &&
        !attestation_valid(graphql_text(graphql_var(call.variables, "turnstileToken")), call.tokens.attestation_secret,
                           email, now))
        return Json{{"tokenAuth", graphql_refused_payload("The login could not be attested", "attestation_failed")}};
    if (email.trimmed().compare(call.ctx.store.email, Qt::CaseInsensitive) != 0 || password != call.ctx.store.password)
        return Json{{"tokenAuth", graphql_refused_payload("Please enter valid credentials", "invalid_credentials")}};
    const auto [access, refresh] = call.tokens.issue(now);
    return Json{{"tokenAuth", graphql_token_payload(access, refresh, call.ctx)}};
}

Json refresh_token(GraphqlCall& call) {
    const QString refresh = graphql_text(graphql_var(call.variables, "refreshToken"));
    if (!call.tokens.refresh.count(refresh))
        return Json{{"refreshToken", graphql_refused_payload("Invalid token", "invalid_token")}};
    const qint64 now = call.ctx.now.toSecsSinceEpoch();
    const QString access = graphql_new_secret(24);
    call.tokens.access[access] = now + call.tokens.lifetime_s;
    return Json{{"refreshToken", graphql_token_payload(access, refresh, call.ctx)}};
}

const Json& graphql_login_row(const ApiContext& ctx) {
    const Json* row = ctx.store.row("users", ctx.store.user_id);
    if (!row) throw RuntimeError("the login's user is missing");
    return *row;
}

Json account_me(GraphqlCall& call) {
    const Json& row = graphql_login_row(call.ctx);
    Json user = graphql_own_user(row, call.ctx);
    for (const char* key : {"slug", "bio", "links"}) user.erase(key);
    return Json{{"userMe", user}, {"myAccount", graphql_my_account(row, call.ctx)}};
}

Json user_me(GraphqlCall& call) { return Json{{"userMe", graphql_own_user(graphql_login_row(call.ctx), call.ctx)}}; }

Json update_user_me(GraphqlCall& call) {
    Json* row = call.ctx.store.table("users").find(call.ctx.store.user_id);
    if (!row) throw RuntimeError("the login's user is missing");
    const Json& v = call.variables;
    const Json& first = graphql_var(v, "firstName");
    const Json& last = graphql_var(v, "lastName");
    if (first.is_string() || last.is_string()) {
        const QString name = (graphql_text(first) + QLatin1Char(' ') + graphql_text(last)).trimmed();
        (*row)["name"] = name.toStdString();
    }
    if (graphql_var(v, "slug").is_string()) (*row)["username"] = graphql_var(v, "slug");
    if (graphql_var(v, "bio").is_string()) (*row)["description"] = graphql_var(v, "bio");
    if (graphql_var(v, "links").is_array()) (*row)["links"] = graphql_var(v, "links");
    if (graphql_var(v, "password").is_string()) call.ctx.store.password = graphql_text(graphql_var(v, "password"));
    // An upload is bound to its variable as {"filename", "content_type", "size"}.
    for (const auto& [variable, key] : {std::pair{"avatar", "avatar_name"}, std::pair{"profilePicture", "profile_image_name"}}) {
        const Json& file = graphql_var(v, variable);
        if (file.is_object() && file.contains("filename")) (*row)[key] = file["filename"];
    }
    return Json{{"updateUserMe", Json{{"user", graphql_own_user(*row, call.ctx)}}}};
}

struct GraphqlEntry {
    GraphqlOperation run;
    bool needs_login;
};

const std::map<QString, GraphqlEntry>& graphql_operations() {
    static const std::map<QString, GraphqlEntry> table = {
        {QStringLiteral("TokenAuth"), {token_auth, false}},
        {QStringLiteral("RefreshToken"), {refresh_token, false}},
        {QStringLiteral("AccountMe"), {account_me, true}},
        {QStringLiteral("UserMe"), {user_me, true}},
        {QStringLiteral("UpdateUserMe"), {update_user_me, true}},
    };
    return table;
}

// A quoted parameter of a part header (name="..."), with %22, %0D and %0A decoded.
std::optional<QByteArray> multipart_parameter(const QByteArray& header, const QByteArray& name) {
    const QByteArray key = "; " + name + "=\"";
    const qsizetype start = header.indexOf(key);
    if (start < 0) return std::nullopt;
    const qsizetype from = start + key.size();
    const qsizetype end = header.indexOf('"', from);
    if (end < 0) return std::nullopt;
    QByteArray value = header.mid(from, end - from);
    value.replace("%22", "\"").replace("%0D", "\r").replace("%0A", "\n");
    return value;
}

}  // namespace

bool GraphqlTokens::live(const QString& token, qint64 now) const {
    if (token.isEmpty()) return false;
    if (token == permanent) return true;
    const auto it = access.find(token);
    return it != access.end() && now < it->second;
}

std::pair<QString, QString> GraphqlTokens::issue(qint64 now) {
    const QString token = graphql_new_secret(24);
    const QString refresh_token = graphql_new_secret(24);
    access[token] = now + lifetime_s;
    refresh.insert(refresh_token);
    return {token, refresh_token};
}

bool attestation_valid(const QString& token, const QString& secret, const QString& subject, qint64 now) {
    const QStringList fields = token.split(QLatin1Char(':'));
    if (fields.size() != 8 || fields[0] != QLatin1String("native") || fields[1] != QLatin1String("v1")) return false;
    bool ok = false;
    const qint64 stamp = fields[5].toLongLong(&ok);
    if (!ok || std::llabs(now - stamp) > 300) return false;
    const QString message = QStringList{fields[2], fields[3], fields[4], fields[5], fields[6], subject}.join(QLatin1Char('|'));
    const QByteArray expected =
        QMessageAuthenticationCode::hash(message.toUtf8(), secret.toUtf8(), QCryptographicHash::Sha256).toHex();
    return expected == fields[7].toLatin1();
}

std::optional<MultipartOperation> parse_multipart_operation(const QByteArray& content_type, const QByteArray& body) {
    const qsizetype at = content_type.indexOf("boundary=");
    if (!content_type.trimmed().startsWith("multipart/form-data") || at < 0) return std::nullopt;
    QByteArray boundary = content_type.mid(at + 9).trimmed();
    if (const qsizetype semi = boundary.indexOf(';'); semi >= 0) boundary.truncate(semi);
    if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2) boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;

    struct Part {
        QByteArray name, filename, type, content;
    };
    std::vector<Part> parts;
    qsizetype pos = body.indexOf(delimiter);
    if (pos < 0) return std::nullopt;
    while (true) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--") break;  // the closing delimiter
        if (body.mid(pos, 2) != "\r\n") return std::nullopt;
        pos += 2;
        const qsizetype headers_end = body.indexOf("\r\n\r\n", pos);
        if (headers_end < 0) return std::nullopt;
        const qsizetype next = body.indexOf("\r\n" + delimiter, headers_end + 4);
        if (next < 0) return std::nullopt;
        Part part;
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
        part.content = body.mid(headers_end + 4, next - headers_end - 4);
        parts.push_back(std::move(part));
        pos = next + 2;
    }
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
    if (!variables.is_object()) variables = Json::object();
    for (std::size_t i = 2; i < parts.size(); ++i) {
        const Part& part = parts[i];
        const std::string key = part.name.toStdString();
        const auto target = map.find(key);
        if (target == map.end() || !target->is_array() || target->empty() || !target->front().is_string()) return std::nullopt;
        const std::string path = target->front().get<std::string>();
        if (path.rfind("variables.", 0) != 0) return std::nullopt;
        const std::string variable = path.substr(10);
        const Json file = {{"filename", part.filename.toStdString()},
                           {"content_type", part.type.toStdString()},
                           {"size", part.content.size()}};
        variables[variable] = file;
        out.files[variable] = part.content;
        out.file_parts.push_back(Json{{"name", key}, {"filename", file["filename"]}, {"content_type", file["content_type"]},
                                      {"size", file["size"]}});
    }
    return out;
}

HttpReply graphql_answer(const HttpRequest& request, ApiContext& ctx, GraphqlTokens& tokens) {
    if (request.method != QLatin1String("POST")) return graphql_error_reply(405, "Method not allowed");
    Json operation;
    const QByteArray content_type = request.header("Content-Type");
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
    if (found->second.needs_login &&
        !tokens.live(QString::fromUtf8(request.header("Authorization").trimmed()), ctx.now.toSecsSinceEpoch()))
        return HttpReply::json(200, graphql_errors("Not authenticated"));
    const Json variables = operation.contains("variables") ? operation["variables"] : Json::object();
    GraphqlCall call{variables, ctx, tokens};
    return HttpReply::json(200, Json{{"data", found->second.run(call)}});
}

}  // namespace velmor::dev
