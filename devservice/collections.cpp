/*
 * Serves records over HTTP as JSON rows in the store, driven by a Collection that names the table,
 * the form fields and the optional hooks. Router::dispatch picks a handler by path and method, and
 * the handlers set up by add_record_routes lead to the create, get, update and delete replies.
 * Form input passes through apply_form and then the collection's complete hook, and the row
 * reaches the table only when neither has reported an error. Lists go another way: select_rows
 * collects pointers to the stored rows and page_reply renders one slice of them. Those pointers
 * refer to the store's own rows, so they must be used before the table changes.
 */
#include "devservice/collections.h"

#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <map>

namespace velmor::dev {

namespace {

// A missing parameter and one that is not a number both give nullopt, so a caller's value_or
// default covers the two alike: "start=abc" reads as 0 in page_reply.
std::optional<qint64> query_int(const HttpRequest& request, const QString& name) {
    const auto value = request.query_value(name);
    if (!value)
        return std::nullopt;
    bool ok = false;
    const qint64 n = value->trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

// The request's query with "start" and "per_page" set: the two keep their places when the
// request had them, else they are added (start before per_page); every other parameter stays as
// it was sent.
QString page_url(const HttpRequest& request, const ApiContext& ctx, qint64 start, qint64 per_page) {
    // With start 40 and per_page 20, the query "q=a&per_page=50" leaves the pieces "q=a" and
    // "per_page=20"; start is then inserted at index 1, giving "q=a&start=40&per_page=20".
    QByteArrayList pieces;
    bool have_start = false;
    bool have_per_page = false;
    qsizetype per_page_at = -1;
    const QByteArray start_piece = "start=" + QByteArray::number(start);
    const QByteArray per_page_piece = "per_page=" + QByteArray::number(per_page);
    for (const QByteArray& piece : request.query.split('&')) {
        if (piece.isEmpty())
            continue;
        // The piece is parsed only to compare its key; the raw bytes are what is kept, so the
        // encoding of other parameters does not change from page to page.
        const auto fields = parse_form(piece);
        const QString key = fields.empty() ? QString() : fields.front().first;
        if (key == QLatin1String("start")) {
            // A repeated start is dropped after the first, so the link never carries two values;
            // per_page is treated likewise below.
            if (!have_start)
                pieces << start_piece;
            have_start = true;
        } else if (key == QLatin1String("per_page")) {
            if (!have_per_page) {
                // Later pieces are only appended, so this index still points at per_page when
                // start is inserted after the loop.
                per_page_at = pieces.size();
                pieces << per_page_piece;
            }
            have_per_page = true;
        } else {
            pieces << piece;
        }
    }
    // "start" goes before "per_page", as clients write them.
    if (!have_start && have_per_page)
        pieces.insert(per_page_at, start_piece);
    else if (!have_start)
        pieces << start_piece;
    if (!have_per_page)
        pieces << per_page_piece;
    // Slashes are exempt from the encoding, since they separate the path's segments.
    const QByteArray path = QUrl::toPercentEncoding(request.path, "/");
    return ctx.base + QString::fromUtf8(path) + QLatin1Char('?') + QString::fromUtf8(pieces.join('&'));
}

// Finds the field behind a form name: with the prefix "event", "event[title]" gives "title", and
// "event[tags][]" gives "tags" with is_list set. The pointer refers into c.fields. When the prefix
// does not match, is_list is left untouched, so the caller must initialise it.
const FormField* field_named(const Collection& c, const QString& form_name, bool* is_list) {
    const QString prefix = c.form_prefix + QLatin1Char('[');
    if (!form_name.startsWith(prefix))
        return nullptr;
    QString inner = form_name.mid(prefix.size());
    *is_list = inner.endsWith(QLatin1String("][]"));
    // The list ending must be tested first, because "tags][]" also ends with a plain bracket and
    // would otherwise be cut to "tags][".
    if (*is_list)
        inner.chop(3);
    else if (inner.endsWith(QLatin1Char(']')))
        inner.chop(1);
    else
        return nullptr;
    for (const FormField& f : c.fields) {
        if (f.name == inner)
            return &f;
    }
    return nullptr;
}

void add_error(Json& errors, const std::string& key, const std::string& message) {
    if (!errors.contains(key))
        errors[key] = Json::array();
    errors[key].push_back(message);
}

// Writes the form's fields of the collection into the row; conversion errors and missing
// required fields go into errors.
void apply_form(const Collection& c, Json& row, const FormFields& form, bool creating, Json& errors) {
    // Keys the form sent, whether or not their values were accepted, so that a blank required
    // field is not reported a second time by the creating check below.
    std::vector<std::string> seen;
    // Lists are gathered here and written after the loop, so a list that was sent replaces the
    // stored one instead of growing it, and a list that was not sent stays as it was.
    std::map<std::string, Json> lists;
    for (const auto& [name, value] : form) {
        bool is_list = false;
        const FormField* f = field_named(c, name, &is_list);
        if (!f)
            continue;
        seen.push_back(f->key);
        if (f->kind == FieldKind::TextList) {
            auto& list = lists[f->key];
            if (list.is_null())
                list = Json::array();
            // An empty value without the "[]" ending adds no entry but has already made the array,
            // which is how a form clears a list. An empty value with "[]" is kept as an entry.
            if (is_list || !value.isEmpty())
                list.push_back(value.toStdString());
            continue;
        }
        const QString text = value.trimmed();
        switch (f->kind) {
        case FieldKind::Text:
            // Only the blank test trims; the text is stored with its spaces as sent. When a field
            // is sent twice, the later accepted value overwrites the earlier one.
            if (f->required && value.trimmed().isEmpty())
                add_error(errors, f->key, "can't be blank");
            else
                row[f->key] = value.toStdString();
            break;
        case FieldKind::Flag:
            if (text == QLatin1String("true") || text == QLatin1String("True") || text == QLatin1String("1"))
                row[f->key] = true;
            else if (text.isEmpty() || text == QLatin1String("false") || text == QLatin1String("False") ||
                     text == QLatin1String("0"))
                row[f->key] = false;
            else
                add_error(errors, f->key, "is not a boolean");
            break;
        case FieldKind::Id:
            // An empty optional id is stored as null, which lets a form unlink a record. Integer
            // and Number have no such case: empty text fails to convert and is reported as an
            // error.
            if (text.isEmpty()) {
                if (f->required)
                    add_error(errors, f->key, "can't be blank");
                else
                    row[f->key] = nullptr;
            } else if (const auto id = parse_row_id(text)) {
                row[f->key] = *id;
            } else {
                add_error(errors, f->key, "is not a valid id");
            }
            break;
        case FieldKind::Integer: {
            bool ok = false;
            const qint64 n = text.toLongLong(&ok);
            if (ok)
                row[f->key] = n;
            else
                add_error(errors, f->key, "is not a number");
            break;
        }
        case FieldKind::Number: {
            bool ok = false;
            const double n = text.toDouble(&ok);
            if (ok)
                row[f->key] = n;
            else
                add_error(errors, f->key, "is not a number");
            break;
        }
        case FieldKind::TextList:
            break;
        }
    }
    for (auto& [key, list] : lists)
        row[key] = list;
    // An update may send just the fields it changes, so the check for missing required fields
    // applies to creation alone.
    if (creating) {
        for (const FormField& f : c.fields) {
            if (f.required && std::find(seen.begin(), seen.end(), f.key) == seen.end())
                add_error(errors, f.key, "can't be blank");
        }
    }
}

// A collection without an owner key has no owner check at all. Where there is one, a row whose
// owner is missing or not an integer counts as someone else's, so it can't be changed.
bool owned_by_other(const Collection& c, const Json& row, const ApiContext& ctx) {
    if (c.owner_key.empty())
        return false;
    const auto it = row.find(c.owner_key);
    return it == row.end() || !it->is_number_integer() || it->get<qint64>() != ctx.store.user_id;
}

}  // namespace

QString id_qstring(const Json& value) {
    return value.is_null() ? QString() : QString::fromStdString(velmor::id_text(value));
}

QString path_of(const char* collection, const Json& id) {
    return QStringLiteral("/api/v1/%1/%2").arg(QLatin1String(collection), id_qstring(id));
}

Json url_json(const ApiContext& ctx, const QString& path) { return ctx.url(path).toStdString(); }

Json value_or_null(const Json& row, const char* key) {
    const auto it = row.find(key);
    return it == row.end() ? Json(nullptr) : *it;
}

// Gives -1 both for a missing key and for a value that is not an integer, so callers can't tell
// the two apart.
qint64 int_of(const Json& row, const char* key) {
    const auto it = row.find(key);
    return it != row.end() && it->is_number_integer() ? it->get<qint64>() : -1;
}

QString text_of(const Json& row, const char* key) {
    const auto it = row.find(key);
    return it != row.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// A missing or malformed time gives an invalid QDateTime, so check isValid() where that matters.
QDateTime time_of(const Json& row, const char* key) {
    return QDateTime::fromString(text_of(row, key), Qt::ISODate);
}

// An uploaded image's address below the service, or null when the record has none.
Json media_url(const ApiContext& ctx, const char* collection, const Json& row, const char* name_key) {
    const QString name = text_of(row, name_key);
    if (name.isEmpty())
        return nullptr;
    // The row must have an "id", as operator[] on a const row does not add a missing key. Slashes
    // in the name are encoded too ("a/b.png" becomes "a%2Fb.png"), which keeps the name one path
    // segment.
    return url_json(ctx, QStringLiteral("/media/%1/%2/%3")
                             .arg(QLatin1String(collection), id_qstring(row["id"]),
                                  QString::fromUtf8(QUrl::toPercentEncoding(name))));
}

std::optional<qint64> parse_id(const QString& text) {
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    // toLongLong also accepts a sign or leading spaces; requiring a digit first turns away "-5",
    // "+5" and " 5". A number too large for qint64 fails through ok.
    if (!ok || text.isEmpty() || !text.at(0).isDigit())
        return std::nullopt;
    return id;
}

// Accepts a decimal number or 24 hex digits. The number is tried first; 24 decimal digits starting
// with a non-zero one overflow qint64 and so fall through to the hex form. Hex ids are lowercased,
// so the case in the address does not affect the lookup.
std::optional<Json> parse_row_id(const QString& text) {
    if (const auto n = parse_id(text))
        return Json(*n);
    static const QRegularExpression hex24(QStringLiteral("^[0-9a-fA-F]{24}$"));
    if (hex24.match(text).hasMatch())
        return Json(text.toLower().toStdString());
    return std::nullopt;
}

std::vector<const Json*> select_rows(const Collection& c, const ApiContext& ctx,
                                     const std::function<bool(const Json&)>& filter) {
    std::vector<const Json*> rows;
    auto it = ctx.store.tables.find(c.table);
    if (it == ctx.store.tables.end())
        return rows;
    // Binding by reference matters here: the addresses taken below must be those of the stored
    // rows, not of copies.
    for (const auto& [id, row] : it->second.rows) {
        if (c.visible && !c.visible(row, ctx))
            continue;
        if (filter && !filter(row))
            continue;
        rows.push_back(&row);
    }
    if (c.before) {
        // A stable sort keeps rows that compare equal in table order, so they don't swap places
        // between the requests for two pages.
        std::stable_sort(rows.begin(), rows.end(),
                         [&](const Json* a, const Json* b) { return c.before(*a, *b); });
    }
    return rows;
}

// With 45 rows, start 20 and a page size of 20 after the cap, rows 20 to 39 are rendered, nextURI
// has start=40 and prevURI start=0. At start=40 five rows remain and nextURI is null. A start past
// the end gives an empty page with a null nextURI.
HttpReply page_reply(const std::string& payload, const std::vector<const Json*>& rows,
                     const std::function<Json(const Json&)>& render, const HttpRequest& request,
                     const ApiContext& ctx) {
    const qint64 total = static_cast<qint64>(rows.size());
    qint64 start = query_int(request, QStringLiteral("start")).value_or(0);
    if (start < 0)
        start = 0;
    qint64 per_page = query_int(request, QStringLiteral("per_page")).value_or(DEFAULT_PER_PAGE);
    if (per_page < 1)
        per_page = DEFAULT_PER_PAGE;  // a page of nothing would never reach the end of the list
    // The links below carry this capped size rather than the one asked for, so following them
    // steps by exactly the rows each page returned.
    per_page = std::min<qint64>(per_page, MAX_PER_PAGE);

    Json items = Json::array();
    for (qint64 i = start; i < total && i < start + per_page; ++i)
        items.push_back(render(*rows[static_cast<size_t>(i)]));
    Json answer = Json::object();
    answer[payload] = std::move(items);
    answer["total"] = total;
    answer["nextURI"] = start + per_page < total
                            ? Json(page_url(request, ctx, start + per_page, per_page).toStdString())
                            : Json(nullptr);
    // A start smaller than the page size would step back below zero: start 5 with 20 per page
    // links to start=0.
    answer["prevURI"] = start > 0
                            ? Json(page_url(request, ctx, std::max<qint64>(0, start - per_page), per_page)
                                       .toStdString())
                            : Json(nullptr);
    return HttpReply::json(200, answer);
}

HttpReply list_reply(const Collection& c, const std::vector<const Json*>& rows,
                     const HttpRequest& request, const ApiContext& ctx) {
    return page_reply(c.payload, rows, [&](const Json& row) { return c.render(row, ctx); }, request, ctx);
}

const Json* find_visible(const Collection& c, qint64 id, const ApiContext& ctx) {
    return find_visible(c, Json(id), ctx);
}

// A row the collection hides looks the same as one that does not exist, so callers answer 404 for
// both.
const Json* find_visible(const Collection& c, const Json& id, const ApiContext& ctx) {
    const Json* row = ctx.store.row(c.table, id);
    if (!row || (c.visible && !c.visible(*row, ctx)))
        return nullptr;
    return row;
}

HttpReply not_found() { return HttpReply::error(404, "Not found"); }

HttpReply get_reply(const Collection& c, const QString& id, const ApiContext& ctx) {
    const auto n = parse_row_id(id);
    const Json* row = n ? find_visible(c, *n, ctx) : nullptr;
    if (!row)
        return not_found();
    return HttpReply::json(200, Json{{c.record_key, c.render(*row, ctx)}});
}

// The row passed in holds the starting values; the form is written over them, and keys it does not
// mention are kept.
HttpReply create_reply(const Collection& c, const HttpRequest& request, ApiContext& ctx, Json row) {
    Json errors = Json::object();
    const FormFields form = request.form();
    apply_form(c, row, form, true, errors);
    // The hook runs only on a form that converted without errors, so it can rely on the types
    // apply_form wrote.
    if (c.complete && errors.empty())
        c.complete(row, form, true, ctx, errors);
    if (!errors.empty())
        return HttpReply::field_errors(errors);
    Table& table = ctx.store.table(c.table);
    const qint64 id = table.insert(std::move(row));
    // The row was moved into the table, so the path is made from the stored record, found by its
    // new id.
    return HttpReply::redirect(ctx.url(c.path(*table.find(id))));
}

HttpReply update_reply(const Collection& c, const QString& id, const HttpRequest& request,
                       ApiContext& ctx) {
    const auto n = parse_row_id(id);
    if (!n || !find_visible(c, *n, ctx))
        return not_found();
    // The visibility check above has shown that the row exists, so the pointer is not tested. It
    // is held while the complete hook runs with the same ctx, so that hook must not remove this
    // row.
    Json* stored = ctx.store.table(c.table).find(*n);
    if (owned_by_other(c, *stored, ctx))
        return HttpReply::error(403, "Forbidden");
    // Changes go into a copy, because apply_form writes the good fields even when others fail; a
    // rejected form leaves the stored row untouched.
    Json row = *stored;
    Json errors = Json::object();
    const FormFields form = request.form();
    apply_form(c, row, form, false, errors);
    if (c.complete && errors.empty())
        c.complete(row, form, false, ctx, errors);
    if (!errors.empty())
        return HttpReply::field_errors(errors);
    // Set again after the form and the hook, so neither can change the id under which the row is
    // stored.
    row["id"] = *n;
    *stored = std::move(row);
    return HttpReply::json(200, Json{{c.record_key, c.render(*stored, ctx)}});
}

HttpReply delete_reply(const Collection& c, const QString& id, ApiContext& ctx) {
    const auto n = parse_row_id(id);
    if (!n || !find_visible(c, *n, ctx))
        return not_found();
    if (owned_by_other(c, *ctx.store.table(c.table).find(*n), ctx))
        return HttpReply::error(403, "Forbidden");
    // The row is erased before on_delete runs, so the hook sees the table without it. The hook
    // takes a qint64 and is therefore called for integer ids only.
    ctx.store.table(c.table).erase(*n);
    if (c.on_delete && n->is_number_integer())
        c.on_delete(n->get<qint64>(), ctx);
    return HttpReply::json(200, Json::object());
}

void Router::add(const QString& method, const QString& pattern, Handler handler) {
    // Empty parts are skipped here and in dispatch, so leading, trailing and doubled slashes make
    // no difference to a match.
    routes_.push_back({method, pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts), std::move(handler)});
}

// Makes an on_delete hook that removes the rows of another table whose key holds the deleted id.
// The two pointers are captured as they are, so the strings must outlive the hook, as literals do.
std::function<void(qint64 id, ApiContext&)> delete_rows_with(const char* table, const char* key) {
    return [table, key](qint64 id, ApiContext& ctx) {
        std::erase_if(ctx.store.table(table).rows,
                      [id, key](const auto& entry) { return int_of(entry.second, key) == id; });
    };
}

// The handlers capture the collection by reference, so it must outlive the router. Their a[0] is
// the segment matched by "{}".
void add_record_routes(Router& r, const QString& path, const Collection& c) {
    r.add("POST", path, [&c](const HttpRequest& req, const QStringList&, ApiContext& ctx) {
        return create_reply(c, req, ctx);
    });
    const QString record = path + QStringLiteral("/{}");
    r.add("GET", record, [&c](const HttpRequest&, const QStringList& a, ApiContext& ctx) {
        return get_reply(c, a[0], ctx);
    });
    r.add("PUT", record, [&c](const HttpRequest& req, const QStringList& a, ApiContext& ctx) {
        return update_reply(c, a[0], req, ctx);
    });
    r.add("DELETE", record, [&c](const HttpRequest&, const QStringList& a, ApiContext& ctx) {
        return delete_reply(c, a[0], ctx);
    });
}

HttpReply Router::dispatch(const HttpRequest& request, ApiContext& ctx) const {
    const QStringList segments = request.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    bool path_known = false;
    // Routes are tried in the order they were added and the first match wins, so a fixed path such
    // as "events/mine" must be added before "events/{}" for the same method.
    for (const Route& route : routes_) {
        if (route.segments.size() != segments.size())
            continue;
        QStringList args;
        bool match = true;
        for (qsizetype i = 0; i < segments.size() && match; ++i) {
            if (route.segments[i] == QLatin1String("{}"))
                args << segments[i];
            else
                match = route.segments[i] == segments[i];
        }
        if (!match)
            continue;
        // Remembers that the path fits some route, so a wrong method is answered with 405 and an
        // unknown path with 404.
        path_known = true;
        if (route.method == request.method)
            return route.handler(request, args, ctx);
    }
    if (path_known)
        return HttpReply::error(405, "Method not allowed");
    return not_found();
}

// The first field of that name wins. An empty result can mean sent empty or not sent; given tells
// them apart.
QString form_value(const FormFields& form, const QString& name, bool* given) {
    for (const auto& [field, value] : form) {
        if (field == name) {
            if (given)
                *given = true;
            return value;
        }
    }
    if (given)
        *given = false;
    return {};
}

std::string picture_data_key(const char* key) { return std::string(key) + "_data"; }

// Reads a picture from two fields: the prefix "event" and the name "image" give
// "event[image_name]" and "event[image_data]". Unless both have content the row is left alone, so
// a form without a new picture keeps the old one.
void take_image(Json& row, const FormFields& form, const QString& prefix, const QString& name,
                const char* key, Json& errors) {
    const QString file_name = form_value(form, prefix + QLatin1Char('[') + name + QLatin1String("_name]"));
    const QString data = form_value(form, prefix + QLatin1Char('[') + name + QLatin1String("_data]"));
    if (file_name.isEmpty() || data.isEmpty())
        return;
    // Decoding serves only as a check; the Base64 text itself is what is stored.
    const auto decoded =
        QByteArray::fromBase64Encoding(data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        errors[key] = Json::array({"is not valid Base64 data"});
        return;
    }
    row[key] = file_name.toStdString();
    row[picture_data_key(key)] = data.toStdString();  // served again below /media/
}

// "me" is taken first, then a numeric id, then an exact username. A reference that parses as a
// number is looked up only as an id, so a username made of digits is not found this way.
const Json* find_user(const ApiContext& ctx, const QString& ref) {
    if (ref == QLatin1String("me"))
        return ctx.store.row("users", ctx.store.user_id);
    if (const auto id = parse_id(ref))
        return ctx.store.row("users", *id);
    const auto it = ctx.store.tables.find("users");
    if (it == ctx.store.tables.end())
        return nullptr;
    for (const auto& [id, row] : it->second.rows) {
        if (text_of(row, "username") == ref)
            return &row;
    }
    return nullptr;
}

// Converted to UTC first, so the text ends in "Z" whatever zone the time was in; Qt::ISODate
// leaves out milliseconds.
std::string iso(const QDateTime& t) { return t.toUTC().toString(Qt::ISODate).toStdString(); }

// Rounds to the nearest multiple of step, halves away from zero: 7.3 with step 0.5 is 14.6 steps,
// rounded to 15, giving 7.5. The step must not be zero.
double round_to(double v, double step) { return std::round(v / step) * step; }

}  // namespace velmor::dev
