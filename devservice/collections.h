#pragma once
// A small generic engine for the REST collections of the devservice: a collection is described
// once (table, answer key, payload name, form fields, address and JSON form of a record), and
// the engine answers list (paged), get, create (302 with Location), update and delete for it.
// A router maps method and path patterns to handlers.

#include "devservice/http.h"
#include "devservice/store.h"

#include <QDateTime>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmor::dev {

// What a handler sees besides the request: the store, the service's own address and the time.
struct ApiContext {
    Store& store;
    QString base;  // "http://127.0.0.1:<port>"
    QDateTime now;
    QString upload_base;  // the upload host's address ("http://127.0.0.1:<port>"); empty: base

    QString url(const QString& path) const { return base + path; }
};

enum class FieldKind {
    Text,      // the text as sent
    Flag,      // "true"/"True"/"1" or "false"/"False"/"0"/"" to a boolean
    Id,        // an identifier: digits to a number, the empty text to null
    Integer,   // a whole number
    Number,    // a number
    TextList,  // a repeated field "prefix[name][]", to a list of texts
};

struct FormField {
    QString name;  // the name inside the brackets: "title" for "event[title]"
    std::string key;  // the row key it is stored under
    FieldKind kind = FieldKind::Text;
    bool required = false;  // must be sent on create, and never as the empty text
};

struct Collection {
    std::string table;        // store table, "events"
    std::string record_key;   // answer key of one record, "event"
    std::string payload;      // payload name of a page, "events"
    QString form_prefix;      // "event" for the form fields "event[...]"
    std::vector<FormField> fields;
    // Rows whose value under this key is another user's id cannot be changed or deleted
    // (403). Empty: anybody may.
    std::string owner_key;
    // The record's path below the service address, "/api/v1/events/3".
    std::function<QString(const Json& row)> path;
    // The record's JSON form in answers.
    std::function<Json(const Json& row, const ApiContext&)> render;
    // Whether the login may see the row; null: every row is visible.
    std::function<bool(const Json& row, const ApiContext&)> visible;
    // List order; null: identifier order.
    std::function<bool(const Json& a, const Json& b)> before;
    // Checks and completes a row after the form was applied (creating or updating); writes
    // field errors into errors ({"venue_id": ["does not exist"]}).
    std::function<void(Json& row, const FormFields& form, bool creating, const ApiContext&,
                       Json& errors)>
        complete;
    // Called after a row was deleted (to remove dependent rows).
    std::function<void(qint64 id, ApiContext&)> on_delete;

    // The names of a collection whose page payload is its table ("events") and whose form
    // prefix is its record key ("event").
    void set_names(const std::string& table_name, const std::string& record) {
        table = table_name;
        record_key = record;
        payload = table_name;
        form_prefix = QString::fromStdString(record);
    }
};

// Field helpers of the routes over JSON rows.
// An identifier as path text ("3"); empty text for null.
QString id_qstring(const Json& value);
// "/api/v1/<collection>/<id>".
QString path_of(const char* collection, const Json& id);
// The service's own address of a path, as JSON text.
Json url_json(const ApiContext& ctx, const QString& path);
Json value_or_null(const Json& row, const char* key);
// A whole number of the row, -1 when missing or not a whole number.
qint64 int_of(const Json& row, const char* key);
// A text of the row, empty when missing or not text.
QString text_of(const Json& row, const char* key);
QDateTime time_of(const Json& row, const char* key);
// An uploaded image's address below the service, or null when the record has none.
Json media_url(const ApiContext& ctx, const char* collection, const Json& row, const char* name_key);

// The value of the first form field of that name (empty when none); given tells whether there
// was one.
QString form_value(const FormFields& form, const QString& name, bool* given = nullptr);
// The image pair "<prefix>[<name>_name]" and "<prefix>[<name>_data]" (Base64): stored under key
// as the file name when both halves are sent and not empty, the data beside it under
// picture_data_key(key); an error under key when the data is not Base64.
void take_image(Json& row, const FormFields& form, const QString& prefix, const QString& name,
                const char* key, Json& errors);
// Where a row keeps the Base64 data of the picture whose file name is under key ("avatar_name":
// "avatar_name_data").
std::string picture_data_key(const char* key);
// A user by the address segment: "me", an identifier or a user name.
const Json* find_user(const ApiContext& ctx, const QString& ref);
// ISO 8601 text of a time in UTC, to the second.
std::string iso(const QDateTime& t);
// v to the nearest multiple of step.
double round_to(double v, double step);

// A whole number from a path segment; nothing for other text.
std::optional<qint64> parse_id(const QString& text);
// A record id from a path segment or a form field: a whole number, or a text id of exactly 24
// hexadecimal digits (in small letters); nothing for other text.
std::optional<Json> parse_row_id(const QString& text);

// The visible rows of a collection that pass the filter, in list order.
std::vector<const Json*> select_rows(const Collection& c, const ApiContext& ctx,
                                     const std::function<bool(const Json&)>& filter = {});

// One page of rows: "start" (from 0) and "per_page" (default 20, at most 100) from the query,
// answered as {payload: [...], "total": n, "nextURI": url or null, "prevURI": url or null}.
// The page addresses repeat the request's other parameters.
inline constexpr int DEFAULT_PER_PAGE = 20;
inline constexpr int MAX_PER_PAGE = 100;
HttpReply page_reply(const std::string& payload, const std::vector<const Json*>& rows,
                     const std::function<Json(const Json&)>& render, const HttpRequest& request,
                     const ApiContext& ctx);
HttpReply list_reply(const Collection& c, const std::vector<const Json*>& rows,
                     const HttpRequest& request, const ApiContext& ctx);

// The visible row of a collection, or null.
const Json* find_visible(const Collection& c, qint64 id, const ApiContext& ctx);
const Json* find_visible(const Collection& c, const Json& id, const ApiContext& ctx);

HttpReply get_reply(const Collection& c, const QString& id, const ApiContext& ctx);
// Creates a row from the form fields over the given starting row; 302 to the new record.
HttpReply create_reply(const Collection& c, const HttpRequest& request, ApiContext& ctx,
                       Json row = Json::object());
// Changes the fields that the form sends; 200 {record_key: record}.
HttpReply update_reply(const Collection& c, const QString& id, const HttpRequest& request,
                       ApiContext& ctx);
// 200 {} and the row is gone.
HttpReply delete_reply(const Collection& c, const QString& id, ApiContext& ctx);

HttpReply not_found();

using Handler = std::function<HttpReply(const HttpRequest&, const QStringList& args, ApiContext&)>;

class Router {
public:
    // pattern: a path whose "{}" segments match any one segment and are handed to the handler
    // in order ("/api/v1/events/{}/devices").
    void add(const QString& method, const QString& pattern, Handler handler);
    // The handler's answer; 404 for a path no route has, 405 for a known path and another
    // method (both with a JSON body).
    HttpReply dispatch(const HttpRequest& request, ApiContext& ctx) const;

private:
    struct Route {
        QString method;
        QStringList segments;
        Handler handler;
    };
    std::vector<Route> routes_;
};

// An on_delete that removes the rows of `table` whose `key` holds the deleted row's id.
std::function<void(qint64 id, ApiContext&)> delete_rows_with(const char* table, const char* key);

// The record routes of a collection at `path`: POST path (create_reply), and GET, PUT and DELETE
// path/{} (get_reply, update_reply, delete_reply).
void add_record_routes(Router& r, const QString& path, const Collection& c);

}  // namespace velmor::dev
