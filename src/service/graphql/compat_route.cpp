/*
 * Translates a legacy REST-style call (address, method, body, parameters) into one GraphQL
 * operation: its query text, its variables and a mapper that reshapes the answer into the legacy
 * JSON form. route() normalises the call with compat_request(), walks compat_rules() in order and
 * lets the first rule that matches build the CompatRoute, so narrow rules must stand before wider
 * ones. Building a route sends nothing; the mappers run later on the answer, after the request
 * object is gone, which is why they capture copies of what they need. Bad input and answers of the
 * wrong shape surface as ValueError or KeyError, while a call that fits no rule gives an empty
 * optional.
 */
#include "service/graphql/compat_route.h"

#include "core/errors.h"
#include "core/text.h"
#include "service/graphql/compat_mappers.h"
#include "service/graphql/compat_operations.h"
#include "service/graphql/graphql_client.h"
#include "service/graphql/native_auth.h"

#include <QUrl>
#include <QUrlQuery>
#include <array>
#include <charconv>
#include <cmath>
#include <cctype>
#include <set>

namespace velmor {

namespace {

// One shared null, so that field() and param() can return a reference even when the name is
// absent. It must stay const and static: the reference is handed out to callers and outlives the
// lookup.
const Json& route_null() {
    static const Json null_value;
    return null_value;
}

// The size test comes first because text.size() - suffix.size() is unsigned and would wrap around
// for a text shorter than the suffix.
bool ends_with_text(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The query string of an address, form-decoded, first value of each key.
Json route_query_params(const std::string& address) {
    Json out = Json::object();
    const auto question = address.find('?');
    if (question == std::string::npos) return out;
    std::string query = address.substr(question + 1);
    // The fragment is cut before parsing, otherwise "?start=5#top" would give start the value
    // "5#top".
    if (const auto hash = query.find('#'); hash != std::string::npos) query.resize(hash);
    // "+" is a space in a form; QUrlQuery keeps it as it is.
    for (char& c : query)
        if (c == '+') c = ' ';
    // The plus signs are replaced before percent-decoding, so an encoded plus survives:
    // "a=1+2%2B3" becomes "a=1 2%2B3" and then decodes to "1 2+3". Doing it after the decoding
    // would turn both into spaces.
    const QUrlQuery parsed(QString::fromStdString(query));
    for (const auto& [key, value] : parsed.queryItems(QUrl::FullyDecoded)) {
        const std::string name = key.toStdString();
        // The first value of a repeated key wins here, while a repeated name in a form body
        // collects into a list.
        if (!out.contains(name)) out[name] = value.toStdString();
    }
    return out;
}

// Brings the three accepted body shapes to one object, so the rules can look fields up by name.
// Null becomes an empty object, an object passes unchanged, and a list of [name, value] pairs is
// folded: [["a",1],["b",2],["a",3]] gives {"a":[1,3],"b":2}. Any other shape, or a pair with a
// wrong size or a name that is not text, throws ValueError.
Json route_request_body(const Json& body) {
    if (body.is_null()) return Json::object();
    if (body.is_object()) return body;
    if (!body.is_array()) throw ValueError(format("Form fields must be an object or a list of pairs: {}", to_compact_json(body)));
    Json out = Json::object();
    std::set<std::string> repeated;
    for (const Json& pair : body) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string())
            throw ValueError(format("Form field is not a [name, value] pair: {}", to_compact_json(pair)));
        const std::string name = pair[0].get<std::string>();
        if (!out.contains(name)) {
            out[name] = pair[1];
        } else {
            // A repeated name collects its values into a list, in order.
            Json& existing = out[name];
            // The set remembers which names are already wrapped, so the wrapping happens once, at
            // the second occurrence. Testing existing.is_array() instead would go wrong for a
            // value that is itself a list: [["a",[1]],["a",2],["a",3]] must give [[1],2,3], not
            // [1,2,3].
            if (repeated.insert(name).second) existing = Json::array({existing});
            existing.push_back(pair[1]);
        }
    }
    return out;
}

// data[key] of an answer the mapper indexes directly: KeyError when data is no object or
// lacks it.
const Json& route_require(const Json& data, const char* key) {
    // A value that is not an object gives ValueError; KeyError is for an object without the key. A
    // key that is present with null passes and returns that null, so callers that need a record
    // use compat_record_of. The returned reference points into data and lives no longer than it.
    if (!data.is_object()) throw ValueError(format("GraphQL answer: expected an object holding '{}'", key));
    const auto it = data.find(key);
    if (it == data.end()) throw KeyError(key);
    return *it;
}

// The record under data[key]; ValueError when it is null or no object.
const Json& compat_record_of(const Json& data, const char* key) {
    // A missing key still throws KeyError from route_require; the check below adds the case of a
    // key that is present but holds null, a list or a scalar.
    const Json& record = route_require(data, key);
    if (!record.is_object()) throw ValueError(format("GraphQL answer: '{}' is {}, not a record", key, record.type_name()));
    return record;
}

// The items of a {"items": [...]} answer (null gives none).
const Json& route_items(const Json& page) {
    // Static because the function returns a reference; a local empty array would be gone when the
    // caller starts to iterate.
    static const Json none = Json::array();
    const Json& items = route_require(page, "items");
    if (items.is_null()) return none;
    if (!items.is_array()) throw ValueError("GraphQL answer: 'items' is not a list");
    return items;
}

// The number of path segments after the first "v1" of a REST address (api and v1 both there).
std::size_t route_rest_segments(const std::string& address) {
    // Counts what follows "v1" in the path: "/api/v1/users/me/presets" has five segments with "v1"
    // at index 1, so the result is 5 - 1 - 1 = 3. Addresses in the COMPAT_SCHEME form, and paths
    // lacking "v1" or "api", give 0, so the depth limit in compat_request() does not apply to
    // them. Empty segments are skipped, so doubled or trailing slashes do not count.
    const QUrl url(QString::fromStdString(address));
    if (url.scheme() == QLatin1String(COMPAT_SCHEME)) return 0;
    const QStringList segments = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const qsizetype v1 = segments.indexOf(QStringLiteral("v1"));
    if (v1 < 0 || !segments.contains(QStringLiteral("api"))) return 0;
    return static_cast<std::size_t>(segments.size() - v1 - 1);
}

// ---- Value rules --------------------------------------------------------------------------------

struct RoutePaging {
    // Goes to the page mapper, which gets the caller's own start and per_page, while the variables
    // below carry the same request expressed as a page number for the server.
    CompatPaging paging;
    Json variables;  // {"rowsPerPage", "page"}
};

// start (default 0) and per_page (default 100, at least 1) of the parameters; the page that
// holds start.
RoutePaging route_paging(const CompatRequest& r, std::string list_address) {
    // Converts the legacy offset paging into page paging. The original start, the parameters and
    // the list address are kept in paging, because the page number alone no longer tells where
    // inside the page the caller wanted to begin. A start or per_page that is not a whole number
    // throws ValueError before anything is sent.
    RoutePaging out;
    const Json& start = r.param("start");
    const Json& per_page = r.param("per_page");
    out.paging.start = start.is_null() ? 0 : compat_whole_number(start, "start");
    // Zero and negative sizes are raised to 1, which also keeps the divisions below from dividing
    // by zero. The 1LL matches the long long result, as std::max needs both arguments of one type.
    out.paging.per_page = per_page.is_null() ? 100 : std::max(compat_whole_number(per_page, "per_page"), 1LL);
    out.paging.list_address = std::move(list_address);
    out.paging.params = r.params;
    out.paging.expand = r.param("expand");
    // Floor division plus one, since the pages count from 1. With per_page 100, start 0 gives page
    // 1 and start 250 gives 250 / 100 + 1 = 3. C++ division truncates toward zero, so negative
    // starts need the second branch: -150 gives -((150 + 99) / 100) + 1 = -2 + 1 = -1, where plain
    // division would give 0.
    const long long page = (out.paging.start >= 0 ? out.paging.start / out.paging.per_page
                                                  : -((-out.paging.start + out.paging.per_page - 1) / out.paging.per_page)) + 1;
    out.variables = Json{{"rowsPerPage", out.paging.per_page}, {"page", page}};
    return out;
}

// The request's fields that hold a value (not null, not the empty text, not an empty list).
bool route_field_given(const Json& value) {
    // False, 0 and objects count as given; emptiness is tested for text and lists alone.
    if (value.is_null()) return false;
    if (value.is_string()) return !value.get<std::string>().empty();
    if (value.is_array()) return !value.empty();
    return true;
}

// Names the listed fields that the caller filled in although the GraphQL operation has no variable
// for them. A field that is absent, null or empty is left out, so the result reports only values
// that are really lost.
std::vector<std::string> route_dropped(const CompatRequest& r, std::initializer_list<const char*> fields) {
    std::vector<std::string> out;
    for (const auto& [name, value] : r.body.items()) {
        for (const char* field : fields)
            if (name == field && route_field_given(value)) out.push_back(name);
    }
    return out;
}

// Text passes unchanged, the empty text included, so "" and null stay different for the update
// rules. Other values, such as a numeric id, are converted by _legacy_id.
Json route_text_or_null(const Json& value) {
    if (value.is_null()) return nullptr;
    if (value.is_string()) return value;
    return _legacy_id(value);
}

// A body field sent as text, null when absent.
Json route_field_text(const CompatRequest& r, const char* name) { return route_text_or_null(r.field(name)); }

// A field that must not be missing: absent gives the fallback.
Json route_field_or(const CompatRequest& r, const char* name, const Json& fallback) {
    // The fallback replaces null and absence only. A field sent as "" is kept as "", since the
    // caller did give a value.
    const Json& value = r.field(name);
    return value.is_null() ? fallback : route_text_or_null(value);
}

// Fills the three parts that the plain rules need. Builders that also need files, dropped_fields
// or sync_mapper set them on the returned route afterwards.
CompatRoute route_of(std::string query, Json variables, std::function<Json(const Json&)> mapper) {
    CompatRoute route;
    route.query = std::move(query);
    route.variables = std::move(variables);
    route.mapper = std::move(mapper);
    return route;
}

// A create: the mapper gives {"location", "object_type"}.
CompatRoute route_create(std::string query, Json variables, std::string object_type,
                         std::function<std::string(const Json&)> location) {
    CompatRoute route;
    route.query = std::move(query);
    route.variables = std::move(variables);
    // Copied rather than moved, because the lambda below captures object_type as well and would
    // otherwise store an emptied string.
    route.redirect_object_type = object_type;
    route.mapper = [location = std::move(location), object_type](const Json& data) {
        return Json{{"location", location(data)}, {"object_type", object_type}};
    };
    return route;
}

// The id of a create payload: data[root][record]["id"], each indexed directly.
std::string route_created_id(const Json& data, const char* root, const char* record) {
    // Walks down for example data["createEvent"]["event"]["id"]. A null payload or record stops
    // the walk with ValueError, because route_require accepts only objects; a null id needs its
    // own test, since route_require returns a null it finds.
    const Json& id = route_require(route_require(route_require(data, root), record), "id");
    if (id.is_null()) throw ValueError(format("GraphQL answer: {} gave no id", root));
    return id_text(id);
}

// The request's own address (delete and unfollow answers).
std::function<Json(const Json&)> route_address(const CompatRequest& r) {
    // The address is copied into the lambda because the request is a local of route() and no
    // longer exists when the answer arrives. The answer itself is not read.
    return [address = r.address](const Json&) { return Json(address); };
}

// An unpaged list of the records under data[root].
std::function<Json(const Json&)> route_list(const char* root, Json (*map)(const Json&), const char* payload) {
    // root and payload are kept as bare pointers, so callers must pass string literals or other
    // text that outlives the route. Unlike route_items, a null list is an error here rather than
    // an empty page.
    return [root, map, payload](const Json& data) {
        const Json& list = route_require(data, root);
        if (!list.is_array()) throw ValueError(format("GraphQL answer: '{}' is not a list", root));
        Json items = Json::array();
        for (const Json& item : list) items.push_back(map(item));
        return _page_meta(std::move(items), payload);
    };
}

// {record_key: map(data[root])}.
std::function<Json(const Json&)> route_record(const char* root, Json (*map)(const Json&), const char* record_key) {
    // The key must exist, but its value is passed to map as it is, null included. The same
    // lifetime rule as in route_list holds for root and record_key.
    return [root, map, record_key](const Json& data) { return Json{{record_key, map(route_require(data, root))}}; };
}

// The uploads of a user update (avatar, then profile picture) and of a device (its image).
std::vector<std::pair<std::string, CompatUpload>> route_uploads(
    const CompatRequest& r, std::initializer_list<std::array<const char*, 3>> uploads) {
    // Each triple is {GraphQL variable, field with the file name, field with the base64 data}. A
    // triple whose name or data is missing or empty adds no file, and the files keep the order in
    // which the triples are listed. Data that is not base64 throws out of _legacy_upload_file, so
    // the whole route fails.
    std::vector<std::pair<std::string, CompatUpload>> files;
    for (const auto& [variable, name_field, data_field] : uploads)
        if (auto file = _legacy_upload_file(r.field(name_field), r.field(data_field))) files.emplace_back(variable, std::move(*file));
    return files;
}

// ---- Rules -------------------------------------------------------------------------------------

using RouteMatch = std::function<bool(const CompatRequest&)>;
using RouteBuild = std::function<CompatRoute(const CompatRequest&)>;

// Both comparisons are exact. That works for the method because compat_request() has already
// turned it into upper case.
bool route_is(const CompatRequest& r, const char* method, const char* collection) {
    return r.method == method && r.collection() == collection;
}

CompatRule login_rule() {
    // Matches on the end of the address instead of the collection. An address with a query string
    // after "/oauth/token" therefore does not match.
    return {"1",
            [](const CompatRequest& r) { return r.method == "POST" && ends_with_text(r.address, "/oauth/token"); },
            [](const CompatRequest& r) {
                const Json& username = r.field("username");
                std::optional<std::string> subject;
                // Only a text username becomes the subject of the token. For a missing one the
                // subject stays empty, and the null still goes out as the email variable.
                if (username.is_string()) subject = username.get<std::string>();
                const std::optional<std::string> attestation = _make_native_auth_token(subject);
                CompatRoute route;
                route.query = compat_ops::TOKEN_AUTH;
                route.variables = Json{{"email", username},
                                       {"password", r.field("password")},
                                       {"turnstileToken", attestation ? Json(*attestation) : Json(nullptr)}};
                // The clock is read inside the mapper, so the time passed on is that of handling
                // the answer, not that of building the route.
                route.mapper = [](const Json& data) { return _token_answer_to_legacy(data, graphql_epoch_now()); };
                return route;
            }};
}

CompatRule account_rule() {
    // Matches on the method and the collection alone, so an id or child after "account" makes no
    // difference. No variables are set, as the query takes none from the request.
    return {"2", [](const CompatRequest& r) { return r.method == "GET" && r.collection() == "account"; },
            [](const CompatRequest&) {
                CompatRoute route;
                route.query = compat_ops::ACCOUNT_ME;
                route.mapper = [](const Json& data) { return Json{{"account", _account_to_legacy(data)}}; };
                return route;
            }};
}

std::vector<CompatRule> route_user_rules() {
    // Rules 3 to 6 each ask for a particular child and must stay before rule 7, which takes every
    // GET on "users". Moved behind it, "users/me/presets" would be answered with the user record.
    std::vector<CompatRule> rules;
    rules.push_back({"3",
                     [](const CompatRequest& r) {
                         return r.method == "GET" && (r.collection() == "users" || r.collection() == "user") && r.id_is("me") &&
                                r.child_is("presets");
                     },
                     [](const CompatRequest& r) {
                         RoutePaging p = route_paging(r, make_uri("users", "me", "presets"));
                         Json variables = {{"presetTypeKey", r.param("type")}, {"search", r.param("search")}};
                         // The filters are set first and the page variables merged in, giving one
                         // object with presetTypeKey, search, rowsPerPage and page. Absent filters
                         // go out as null.
                         variables.update(p.variables);
                         return route_of(compat_ops::presets_query(compat_ops::PresetList::Mine), std::move(variables),
                                         [paging = p.paging](const Json& data) {
                                             return _legacy_presets_page(route_require(data, "presetsPaginated"), paging);
                                         });
                     }});
    rules.push_back({"4",
                     [](const CompatRequest& r) {
                         return route_is(r, "GET", "users") && (r.child_is("following") || r.child_is("followers"));
                     },
                     [](const CompatRequest& r) {
                         const bool following = r.child_is("following");
                         // The query and the key of its answer are both chosen by the same flag;
                         // they must change together, or the mapper would look for a key that the
                         // answer does not hold. The pointer may be captured because it refers to
                         // a string literal.
                         const char* root = following ? "publicUserFollowing" : "publicUserFollowers";
                         return route_of(compat_ops::public_user_connections(following), Json{{"slug", r.id()}},
                                         [root](const Json& data) {
                                             Json items = Json::array();
                                             const Json& page = route_require(data, root);
                                             // A null connection gives an empty user list instead
                                             // of an error. The test is needed because route_items
                                             // demands an object.
                                             if (!page.is_null())
                                                 for (const Json& user : route_items(page)) items.push_back(_public_user_to_legacy(user));
                                             return _page_meta(std::move(items), "users");
                                         });
                     }});
    rules.push_back({"5", [](const CompatRequest& r) { return route_is(r, "GET", "users") && r.child_is("events"); },
                     [](const CompatRequest& r) {
                         RoutePaging p = route_paging(r, make_uri("users", r.id(), "events"));
                         // "me" is no slug: it selects the query for the caller's own events,
                         // which takes no slug variable and answers under another key. For any
                         // other id the slug is sent along with the page variables.
                         const bool mine = r.id_is("me");
                         Json variables = mine ? Json::object() : Json{{"slug", r.id()}};
                         variables.update(p.variables);
                         const char* root = mine ? "myEvents" : "publicUserEvents";
                         return route_of(mine ? compat_ops::my_events() : compat_ops::public_user_events(), std::move(variables),
                                         [root, paging = p.paging](const Json& data) {
                                             return _legacy_events_page(route_require(data, root), paging);
                                         });
                     }});
    rules.push_back({"6", [](const CompatRequest& r) { return route_is(r, "GET", "users") && r.child_is("venues"); },
                     [](const CompatRequest& r) {
                         RoutePaging p = route_paging(r, make_uri("users", r.id(), "venues"));
                         // The same split as for events: "me" asks for myVenues without a slug,
                         // anything else for publicUserVenues by slug.
                         const bool mine = r.id_is("me");
                         Json variables = mine ? Json::object() : Json{{"slug", r.id()}};
                         variables.update(p.variables);
                         const char* root = mine ? "myVenues" : "publicUserVenues";
                         return route_of(mine ? compat_ops::my_venues() : compat_ops::public_user_venues(), std::move(variables),
                                         [root, paging = p.paging](const Json& data) {
                                             return _legacy_venues_page(route_require(data, root), paging);
                                         });
                     }});
    rules.push_back({"7", [](const CompatRequest& r) { return route_is(r, "GET", "users"); },
                     [](const CompatRequest& r) {
                         // Three lookups, tested in this order: no id or "me" reads the caller's
                         // own record, an id that is not a UUID is taken as a slug, and a UUID is
                         // looked up by id. "me" has to come first, because it is not a UUID and
                         // would otherwise be searched as a slug.
                         if (!r.has_id() || r.id_is("me"))
                             return route_of(compat_ops::USER_ME, Json::object(), [](const Json& data) {
                                 return Json{{"user", _user_to_legacy(compat_record_of(data, "userMe"), std::string("me"))}};
                             });
                         if (!_is_uuid(r.id()))
                             return route_of(compat_ops::user_by_slug(), Json{{"slug", r.id()}}, [](const Json& data) {
                                 // Unlike the two lookups by compat_record_of, a null userBySlug
                                 // is not rejected here but handed to _public_user_to_legacy.
                                 return Json{{"user", _public_user_to_legacy(route_require(data, "userBySlug"))}};
                             });
                         return route_of(compat_ops::user_by_id(), Json{{"id", r.id()}}, [](const Json& data) {
                             return Json{{"user", _user_to_legacy(compat_record_of(data, "userById"))}};
                         });
                     }});
    rules.push_back({"8", [](const CompatRequest& r) { return route_is(r, "PUT", "users"); },
                     [](const CompatRequest& r) {
                         Json names = _split_legacy_name(r.field("user[name]"));
                         // A name sent as the empty text clears both halves.
                         const Json& name = r.field("user[name]");
                         // _split_legacy_name gives two nulls both for a missing name and for a
                         // blank one, so the two cases are told apart here. A missing name keeps
                         // the nulls; "" or "   " sends two empty texts.
                         if (name.is_string() && trimmed(name.get<std::string>()).empty())
                             names = Json{{"firstName", ""}, {"lastName", ""}};
                         CompatRoute route = route_of(
                             compat_ops::update_user_me(),
                             Json{{"firstName", names["firstName"]},
                                  {"lastName", names["lastName"]},
                                  {"slug", route_field_text(r, "user[username]")},
                                  {"bio", route_field_text(r, "user[description]")},
                                  {"links", _list(r.field("user[links][]"))},
                                  {"password", route_field_text(r, "user[password]")},
                                  {"avatar", nullptr},
                                  {"profilePicture", nullptr}},
                             [](const Json& data) {
                                 const Json& payload = route_require(data, "updateUserMe");
                                 return Json{{"user", _user_to_legacy(compat_record_of(payload, "user"), std::string("me"))}};
                             });
                         // The images are not put into the variables: avatar and profilePicture
                         // stay null there, and the decoded files travel in route.files under the
                         // same variable names. The names in these triples must therefore match
                         // the keys of the variables above.
                         route.files = route_uploads(r, {{"avatar", "user[avatar_name]", "user[avatar_data]"},
                                                         {"profilePicture", "user[profile_image_name]", "user[profile_image_data]"}});
                         // These three have no variable in the mutation, so their names are
                         // reported back when the caller filled them in.
                         route.dropped_fields = route_dropped(r, {"user[email]", "user[time_zone]", "user[permalink]"});
                         return route;
                     }});
    rules.push_back({"9",
                     [](const CompatRequest& r) {
                         return route_is(r, "GET", "accounts") && (r.child_is("following") || r.child_is("followers"));
                     },
                     [](const CompatRequest& r) {
                         const bool following = r.child_is("following");
                         const char* root = following ? "following" : "followers";
                         // Each entry is a link record that wraps the user, under "followed" in
                         // the following list and under "follower" in the followers list. The
                         // member is chosen by the same flag as the root.
                         const char* member = following ? "followed" : "follower";
                         return route_of(compat_ops::own_connections(following), Json::object(), [root, member](const Json& data) {
                             const Json& list = route_require(data, root);
                             Json items = Json::array();
                             // A null list counts as empty, a list is mapped entry by entry, and
                             // any other type throws.
                             if (list.is_array())
                                 for (const Json& entry : list) items.push_back(_public_user_to_legacy(route_require(entry, member)));
                             else if (!list.is_null())
                                 throw ValueError(format("GraphQL answer: '{}' is not a list", root));
                             return _page_meta(std::move(items), "users");
                         });
                     }});
    // The child has to be "following"; a DELETE on "users" without it matches no rule of this
    // group.
    rules.push_back({"10", [](const CompatRequest& r) { return route_is(r, "DELETE", "users") && r.child_is("following"); },
                     [](const CompatRequest& r) {
                         return route_of(compat_ops::unfollow_user(), Json{{"slug", r.id()}}, route_address(r));
                     }});
    return rules;
}

std::vector<CompatRule> route_event_rules() {
    std::vector<CompatRule> rules;
    // Shared by rules 11b and 12. The rules capture this lambda by value, because they are stored
    // in a static list and live on after this function has returned.
    auto events_list = [](const CompatRequest& r, std::string address, bool of_venue) {
        RoutePaging p = route_paging(r, std::move(address));
        const bool public_events = _bool_string(r.param("public_events"));
        Json variables = of_venue ? Json{{"venueId", r.id()}} : Json::object();
        // The legacy "title" parameter becomes the search variable, and a time filter that is not
        // recognised goes out as null.
        variables["search"] = r.param("title");
        variables["timeFilter"] = _event_time_filter(r.param("time_filter"));
        variables.update(p.variables);
        // public_events picks both the answer key here and the query below, so the two must be
        // derived from the same flag. Since an absent parameter reads as false, the default is the
        // caller's own events.
        const char* root = public_events ? "events" : "myEvents";
        return route_of(compat_ops::events_query(public_events, of_venue), std::move(variables),
                        [root, paging = p.paging](const Json& data) {
                            return _legacy_events_page(route_require(data, root), paging);
                        });
    };
    // The text fields that create and update have in common, null where the caller sent nothing.
    // Each rule then adds or overrides what differs between the two.
    auto event_fields = [](const CompatRequest& r) {
        return Json{{"name", route_field_text(r, "event[title]")},
                    {"notes", route_field_text(r, "event[notes]")},
                    {"startAt", route_field_text(r, "event[start_time]")},
                    {"endAt", route_field_text(r, "event[end_time]")}};
    };
    // The has_child() test keeps "events/{id}/devices" out of this rule, so that it can reach rule
    // 14a in the device group, which comes later in the list.
    rules.push_back({"11a", [](const CompatRequest& r) { return route_is(r, "GET", "events") && !r.has_child() && r.has_id(); },
                     [](const CompatRequest& r) {
                         return route_of(compat_ops::by_id("EventById", "eventById", compat_ops::EVENT_FIELDS),
                                         Json{{"id", r.id()}}, route_record("eventById", _event_to_legacy, "event"));
                     }});
    rules.push_back({"11b", [](const CompatRequest& r) { return route_is(r, "GET", "events") && !r.has_child() && !r.has_id(); },
                     [events_list](const CompatRequest& r) { return events_list(r, make_collection_uri("events"), false); }});
    rules.push_back({"11c", [](const CompatRequest& r) { return route_is(r, "POST", "events") && !r.has_child(); },
                     [event_fields](const CompatRequest& r) {
                         Json variables = event_fields(r);
                         // Replaces the null that event_fields gives for missing notes: a new
                         // event gets "" instead. The privacy flag on the next line likewise
                         // becomes false when absent.
                         variables["notes"] = route_field_or(r, "event[notes]", "");
                         variables["isPrivate"] = _bool_string(r.field("event[private]"));
                         variables["venueId"] = route_field_text(r, "event[venue_id]");
                         return route_create(compat_ops::create_event(), std::move(variables), "event", [](const Json& data) {
                             return make_uri("events", route_created_id(data, "createEvent", "event"));
                         });
                     }});
    rules.push_back({"11d", [](const CompatRequest& r) { return route_is(r, "PUT", "events") && !r.has_child() && r.has_id(); },
                     [event_fields](const CompatRequest& r) {
                         Json variables = Json{{"id", r.id()}};
                         variables.update(event_fields(r));
                         // _bool_string turns null into false, so presence has to be checked on
                         // the body itself. Without that check an update of the title alone would
                         // send isPrivate false; with it, null is sent. A field that is present
                         // but null still counts as false.
                         variables["isPrivate"] = r.body.contains("event[private]") ? Json(_bool_string(r.field("event[private]")))
                                                                                   : Json(nullptr);
                         const Json venue = route_field_text(r, "event[venue_id]");
                         // An empty venue id is sent as null, the same as a venue id that was not
                         // given.
                         variables["venueId"] = venue == "" ? Json(nullptr) : venue;
                         // The mapper returns the mutation's payload unmapped, so the caller sees
                         // the GraphQL field names here.
                         return route_of(compat_ops::update_event(), std::move(variables),
                                         [](const Json& data) { return route_require(data, "updateEvent"); });
                     }});
    rules.push_back({"11e", [](const CompatRequest& r) { return route_is(r, "DELETE", "events") && !r.has_child() && r.has_id(); },
                     [](const CompatRequest& r) {
                         return route_of(compat_ops::delete_by_id("DeleteEvent", "deleteEvent", compat_ops::OK_AND_FIELD_ERRORS),
                                         Json{{"id", r.id()}}, route_address(r));
                     }});
    // Has to stand before rule 17a, which takes any GET on "venues" with an id and would answer
    // with the venue record. Keeping it in the event group, which is appended before the lap
    // group, ensures that.
    rules.push_back({"12", [](const CompatRequest& r) { return route_is(r, "GET", "venues") && r.child_is("events"); },
                     [events_list](const CompatRequest& r) { return events_list(r, make_uri("venues", r.id(), "events"), true); }});
    return rules;
}

std::vector<CompatRule> route_device_rules() {
    std::vector<CompatRule> rules;
    // Does not look at a child, so any GET on a device with an id is answered with the device
    // record.
    rules.push_back({"13a", [](const CompatRequest& r) { return route_is(r, "GET", "devices") && r.has_id(); },
                     [](const CompatRequest& r) {
                         return route_of(compat_ops::by_id("DeviceById", "deviceById", compat_ops::DEVICE_FIELDS),
                                         Json{{"id", r.id()}}, route_record("deviceById", _device_to_legacy, "device"));
                     }});
    rules.push_back({"13b", [](const CompatRequest& r) { return route_is(r, "GET", "devices") && !r.has_id(); },
                     [](const CompatRequest&) {
                         return route_of(compat_ops::my_devices(), Json::object(), route_list("myDevices", _device_to_legacy, "devices"));
                     }});
    // The new device's address comes from the id in the answer: an id of "7" under
    // data["createDevice"]["device"] gives make_uri("devices", "7"). Missing notes become "" and a
    // missing privacy flag becomes false, as for a new event.
    rules.push_back({"13c", [](const CompatRequest& r) { return route_is(r, "POST", "devices"); },
                     [](const CompatRequest& r) {
                         CompatRoute route = route_create(
                             compat_ops::create_device(),
                             Json{{"name", route_field_text(r, "device[name]")},
                                  {"notes", route_field_or(r, "device[notes]", "")},
                                  {"isPrivate", _bool_string(r.field("device[private]"))},
                                  {"previewImage", nullptr}},
                             "device", [](const Json& data) { return make_uri("devices", route_created_id(data, "createDevice", "device")); });
                         // Set after route_create because that helper does not know about files.
                         // previewImage is null in the variables, and the file goes under that
                         // name.
                         route.files = route_uploads(r, {{"previewImage", "device[avatar_name]", "device[avatar_data]"}});
                         return route;
                     }});
    rules.push_back({"13d", [](const CompatRequest& r) { return route_is(r, "PUT", "devices") && r.has_id(); },
                     [](const CompatRequest& r) {
                         CompatRoute route = route_of(
                             compat_ops::update_device(),
                             Json{{"id", r.id()},
                                  {"name", route_field_text(r, "device[name]")},
                                  {"notes", route_field_text(r, "device[notes]")},
                                  {"isPrivate", r.body.contains("device[private]") ? Json(_bool_string(r.field("device[private]")))
                                                                                  : Json(nullptr)},
                                  {"previewImage", nullptr}},
                             [](const Json& data) { return route_require(data, "updateDevice"); });
                         route.files = route_uploads(r, {{"previewImage", "device[avatar_name]", "device[avatar_data]"}});
                         return route;
                     }});
    rules.push_back({"13e", [](const CompatRequest& r) { return route_is(r, "DELETE", "devices") && r.has_id(); },
                     [](const CompatRequest& r) {
                         return route_of(compat_ops::delete_by_id("DeleteDevice", "deleteDevice", "ok"), Json{{"id", r.id()}},
                                         route_address(r));
                     }});
    // Reached because rules 11a and 11b refuse addresses with a child. The same list query serves
    // rule 16d, which takes the event id from a parameter instead of the path.
    rules.push_back({"14a", [](const CompatRequest& r) { return route_is(r, "GET", "events") && r.child_is("devices"); },
                     [](const CompatRequest& r) {
                         return route_of(compat_ops::event_devices(), Json{{"eventId", r.id()}},
                                         route_list("eventDevices", _eventdevice_to_legacy, "eventdevices"));
                     }});
    // Rule 11c leaves this to us by refusing a child. The event id comes from the path and the
    // device id from the body, and the new record gets an address in the "eventdevices"
    // collection, not below the event.
    rules.push_back({"14b", [](const CompatRequest& r) { return route_is(r, "POST", "events") && r.child_is("devices"); },
                     [](const CompatRequest& r) {
                         CompatRoute route = route_create(
                             compat_ops::create_event_device(),
                             Json{{"eventId", r.id()},
                                  {"deviceId", route_field_text(r, "eventdevice[device_id]")},
                                  {"competitorNumber", route_field_text(r, "eventdevice[comp_number]")}},
                             "eventdevice", [](const Json& data) {
                                 return make_uri("eventdevices", route_created_id(data, "createEventDevice", "eventDevice"));
                             });
                         route.dropped_fields = route_dropped(r, {"eventdevice[name]"});
                         return route;
                     }});
    // Tests the collection alone, so every method is answered with the list of active event
    // devices.
    rules.push_back({"15", [](const CompatRequest& r) { return r.collection() == "livestreams"; },
                     [](const CompatRequest&) {
                         return route_of(compat_ops::active_event_devices(), Json::object(),
                                         route_list("activeEventDevices", _eventdevice_to_legacy, "eventdevices"));
                     }});
    return rules;
}

// The access token's LapData exchange of the lap-data-by-number rule, abandoned with the caller's
// abort token.
LapDataQuery route_lap_data_query(AbortToken abort) {
    // The token is moved into the closure, which lap_mcap_by_number can then call with a lap id
    // and an access token. Each call is one blocking exchange for one lap, and passing abort along
    // lets it be given up together with the outer request.
    return [abort = std::move(abort)](const std::string& lap_id, const std::string& access_token) {
        return execute_sync(compat_ops::lap_data(), Json{{"id", lap_id}}, access_token, abort);
    };
}

Json route_lines_json(const JsonLines& lines) {
    // Each view is copied into a string of its own, so the array does not depend on the storage
    // behind lines, which may be a temporary.
    Json out = Json::array();
    for (std::string_view line : lines) out.push_back(std::string(line));
    return out;
}

std::vector<CompatRule> route_lap_rules() {
    // The order of 16a, 16b and 16c matters: each matches a wider set of GET requests on
    // "eventdevices" than the one before. Likewise 19a, with its "data" child, must precede 19b,
    // which would answer the same address with the lap's record instead of its data.
    std::vector<CompatRule> rules;
    rules.push_back({"16a",
                     [](const CompatRequest& r) {
                         // lap_number has only to be present, its value is judged later by the
                         // mapper; data has to read as true by the rules of _bool_string. If
                         // either condition fails, the request falls through to the plain lap list
                         // of 16b.
                         return route_is(r, "GET", "eventdevices") && r.child_is("laps") && r.params.contains("lap_number") &&
                                _bool_string(r.param("data"));
                     },
                     [](const CompatRequest& r) {
                         // Has two mappers with different results. The ordinary one can only read
                         // the answer it was given, so it returns the id of the lap with that
                         // number. The sync mapper also gets the access token and the abort token,
                         // so it can go on and fetch the lap's data in a second exchange.
                         CompatRoute route = route_of(compat_ops::laps(true), Json{{"eventDeviceId", r.id()}},
                                                      [number = r.param("lap_number")](const Json& data) {
                                                          return Json(lap_id_by_number(data, number));
                                                      });
                         route.sync_mapper = [number = r.param("lap_number")](const Json& data, const std::string& token,
                                                                              const AbortToken& abort) {
                             return CompatSyncResult(lap_mcap_by_number(data, token, number, route_lap_data_query(abort)));
                         };
                         return route;
                     }});
    rules.push_back({"16b", [](const CompatRequest& r) { return route_is(r, "GET", "eventdevices") && r.child_is("laps"); },
                     [](const CompatRequest& r) {
                         return route_of(compat_ops::laps(false), Json{{"eventDeviceId", r.id()}}, _laps_page_meta);
                     }});
    rules.push_back({"16c", [](const CompatRequest& r) { return route_is(r, "GET", "eventdevices") && r.has_id(); },
                     [](const CompatRequest& r) {
                         return route_of(compat_ops::by_id("EventDeviceById", "eventDeviceById", compat_ops::EVENTDEVICE_FIELDS),
                                         Json{{"id", r.id()}}, route_record("eventDeviceById", _eventdevice_to_legacy, "eventdevice"));
                     }});
    // The event id comes from the query parameters here and is sent as null when it is absent.
    rules.push_back({"16d", [](const CompatRequest& r) { return route_is(r, "GET", "eventdevices") && !r.has_id(); },
                     [](const CompatRequest& r) {
                         return route_of(compat_ops::event_devices(), Json{{"eventId", r.param("event_id")}},
                                         route_list("eventDevices", _eventdevice_to_legacy, "eventdevices"));
                     }});
    rules.push_back({"16e", [](const CompatRequest& r) { return route_is(r, "PUT", "eventdevices") && r.has_id(); },
                     [](const CompatRequest& r) {
                         CompatRoute route = route_of(compat_ops::update_event_device(), Json{{"id", r.id()}},
                                                      [](const Json& data) { return route_require(data, "updateEventDevice"); });
                         // The mutation is sent the id alone, so all three editable fields of the
                         // legacy form are listed as dropped when they hold a value.
                         route.dropped_fields =
                             route_dropped(r, {"eventdevice[device_id]", "eventdevice[name]", "eventdevice[comp_number]"});
                         return route;
                     }});
    rules.push_back({"16f", [](const CompatRequest& r) { return route_is(r, "DELETE", "eventdevices") && r.has_id(); },
                     [](const CompatRequest& r) {
                         return route_of(compat_ops::delete_by_id("DeleteEventDevice", "deleteEventDevice", "ok"),
                                         Json{{"id", r.id()}}, route_address(r));
                     }});
    rules.push_back({"17a", [](const CompatRequest& r) { return route_is(r, "GET", "venues") && r.has_id(); },
                     [](const CompatRequest& r) {
                         return route_of(compat_ops::by_id("VenueById", "venueById", compat_ops::VENUE_FIELDS), Json{{"id", r.id()}},
                                         route_record("venueById", _venue_to_legacy, "venue"));
                     }});
    rules.push_back({"17b", [](const CompatRequest& r) { return route_is(r, "GET", "venues") && !r.has_id(); },
                     [](const CompatRequest& r) {
                         RoutePaging p = route_paging(r, make_collection_uri("venues"));
                         // The venue list has no filter, so the page variables are all the query
                         // needs and are used without merging.
                         return route_of(compat_ops::venues(), p.variables, [paging = p.paging](const Json& data) {
                             return _legacy_venues_page(route_require(data, "venues"), paging);
                         });
                     }});
    // A mapping is read with the same query and answer key as a preset in rule 20a; what differs
    // is the mapper and the record key.
    rules.push_back({"18a", [](const CompatRequest& r) { return route_is(r, "GET", "mappings") && r.has_id(); },
                     [](const CompatRequest& r) {
                         return route_of(compat_ops::by_id("PresetById", "presetById", compat_ops::PRESET_FIELDS), Json{{"id", r.id()}},
                                         route_record("presetById", _preset_to_legacy_mapping, "mapping"));
                     }});
    rules.push_back({"18b", [](const CompatRequest& r) { return route_is(r, "GET", "mappings") && !r.has_id(); },
                     [](const CompatRequest& r) {
                         RoutePaging p = route_paging(r, make_collection_uri("mappings"));
                         Json variables = {{"presetTypeKey", r.param("type")}, {"search", r.param("search")}};
                         variables.update(p.variables);
                         // The same query builder and answer key serve three lists, told apart by
                         // the PresetList value: Mine in rule 3, System here and Shared in rule
                         // 20b. This one also uses a page mapper of its own.
                         return route_of(compat_ops::presets_query(compat_ops::PresetList::System), std::move(variables),
                                         [paging = p.paging](const Json& data) {
                                             return _legacy_mappings_page(route_require(data, "presetsPaginated"), paging);
                                         });
                     }});
    rules.push_back({"19a", [](const CompatRequest& r) { return route_is(r, "GET", "laps") && r.has_id() && r.child_is("data"); },
                     [](const CompatRequest& r) {
                         // The explicit return type keeps this a reference into the answer.
                         // Without it the lambda would return by value and copy the whole base64
                         // text of the lap.
                         auto lap_data = [](const Json& data) -> const Json& {
                             return route_require(route_require(data, "lapById"), "lapData");
                         };
                         // The ordinary mapper decodes the container into legacy lines and returns
                         // them as a list of texts. Both mappers read the same lapData value, so
                         // they share the lookup and fail alike when the lap is null or the key is
                         // missing.
                         CompatRoute route = route_of(compat_ops::lap_data(), Json{{"id", r.id()}}, [lap_data](const Json& data) {
                             return route_lines_json(mcap_base64_to_legacy_lap_stream(lap_data(data)));
                         });
                         // The blocking fetch (the dashboard's) gets the container itself.
                         route.sync_mapper = [lap_data](const Json& data, const std::string&, const AbortToken&) {
                             return CompatSyncResult(mcap_base64_lap(lap_data(data)));
                         };
                         return route;
                     }});
    rules.push_back({"19b", [](const CompatRequest& r) { return route_is(r, "GET", "laps") && r.has_id(); },
                     [](const CompatRequest& r) {
                         return route_of(compat_ops::by_id("LapById", "lapById", compat_ops::LAP_FIELDS), Json{{"id", r.id()}},
                                         [](const Json& data) {
                                             // The lap must be a real record, because its
                                             // lapNumber is read before the mapping. The number is
                                             // checked as a whole number and passed separately,
                                             // since _lap_to_legacy takes it as an argument of its
                                             // own; a null lapNumber throws.
                                             const Json& lap = compat_record_of(data, "lapById");
                                             const Json& number = route_require(lap, "lapNumber");
                                             return Json{{"lap", _lap_to_legacy(lap, compat_whole_number(number, "lapNumber"))}};
                                         });
                     }});
    // Gives the same page as 16b, with the event device named by a parameter instead of the path.
    rules.push_back({"19c", [](const CompatRequest& r) { return route_is(r, "GET", "laps") && !r.has_id(); },
                     [](const CompatRequest& r) {
                         return route_of(compat_ops::laps(false), Json{{"eventDeviceId", r.param("eventdevice_id")}}, _laps_page_meta);
                     }});
    return rules;
}

std::vector<CompatRule> route_preset_rules() {
    std::vector<CompatRule> rules;
    // Common to create and update. isPrivate is only a placeholder here: both rules overwrite it,
    // as they treat a missing flag differently. The preview image goes out as two text variables,
    // name and data, and is not decoded into route.files as the device image is.
    auto preset_fields = [](const CompatRequest& r) {
        const Json& image_data = r.field("preset[preview_image_data]");
        return Json{{"name", route_field_text(r, "preset[name]")},
                    {"notes", route_field_text(r, "preset[notes]")},
                    {"presetData", route_field_text(r, "preset[preset_data]")},
                    {"presetTypeKey", route_field_text(r, "preset[type]")},
                    {"isPrivate", nullptr},
                    {"previewImageName", route_field_text(r, "preset[preview_image_name]")},
                    {"previewImageData", route_text_or_null(image_data)}};
    };
    rules.push_back({"20a", [](const CompatRequest& r) { return route_is(r, "GET", "presets") && r.has_id(); },
                     [](const CompatRequest& r) {
                         return route_of(compat_ops::by_id("PresetById", "presetById", compat_ops::PRESET_FIELDS), Json{{"id", r.id()}},
                                         route_record("presetById", _preset_to_legacy, "preset"));
                     }});
    rules.push_back({"20b", [](const CompatRequest& r) { return route_is(r, "GET", "presets") && !r.has_id(); },
                     [](const CompatRequest& r) {
                         RoutePaging p = route_paging(r, make_collection_uri("presets"));
                         Json variables = {{"presetTypeKey", r.param("type")}, {"search", r.param("search")}};
                         variables.update(p.variables);
                         return route_of(compat_ops::presets_query(compat_ops::PresetList::Shared), std::move(variables),
                                         [paging = p.paging](const Json& data) {
                                             return _legacy_presets_page(route_require(data, "presetsPaginated"), paging);
                                         });
                     }});
    rules.push_back({"20c", [](const CompatRequest& r) { return route_is(r, "DELETE", "presets") && r.has_id(); },
                     [](const CompatRequest& r) {
                         return route_of(compat_ops::delete_by_id("DeletePreset", "deletePreset", "ok"), Json{{"id", r.id()}},
                                         route_address(r));
                     }});
    // Refusing an id and a child keeps "presets/{id}/ratings" free for rule 23, which is a POST on
    // the same collection and stands later in the list.
    rules.push_back({"20d", [](const CompatRequest& r) { return route_is(r, "POST", "presets") && !r.has_id() && !r.has_child(); },
                     [preset_fields](const CompatRequest& r) {
                         Json variables = preset_fields(r);
                         variables["notes"] = route_field_or(r, "preset[notes]", "");
                         // A new preset without data gets the text "{}", an empty JSON object,
                         // instead of null. The update rule below keeps the null.
                         variables["presetData"] = route_field_or(r, "preset[preset_data]", "{}");
                         variables["isPrivate"] = _bool_string(r.field("preset[private]"));
                         return route_create(compat_ops::create_preset(), std::move(variables), "preset", [](const Json& data) {
                             return make_uri("presets", route_created_id(data, "createPreset", "preset"));
                         });
                     }});
    rules.push_back({"20e", [](const CompatRequest& r) { return route_is(r, "PUT", "presets") && r.has_id(); },
                     [preset_fields](const CompatRequest& r) {
                         Json variables = Json{{"id", r.id()}};
                         variables.update(preset_fields(r));
                         // Null for an absent flag, as in the event and device updates, because
                         // _bool_string alone would report it as false.
                         variables["isPrivate"] = r.body.contains("preset[private]") ? Json(_bool_string(r.field("preset[private]")))
                                                                                    : Json(nullptr);
                         return route_of(compat_ops::update_preset(), std::move(variables),
                                         [](const Json& data) { return route_require(data, "updatePreset"); });
                     }});
    // A GET that nevertheless creates something: "logfiles/new" asks the server for an upload
    // slot, which the mapper turns into the legacy form. Ids given as numbers are converted to
    // text, and absent ones go out as null.
    rules.push_back({"21a", [](const CompatRequest& r) { return route_is(r, "GET", "logfiles") && r.id_is("new"); },
                     [](const CompatRequest& r) {
                         return route_of(compat_ops::create_telemetry_import(),
                                         Json{{"deviceId", route_text_or_null(r.param("device_id"))},
                                              {"eventId", route_text_or_null(r.param("event_id"))},
                                              {"fileName", "velmor-upload.log"}},
                                         [](const Json& data) { return _upload_slot_to_legacy(route_require(data, "createTelemetryImport")); });
                     }});
    rules.push_back({"21b", [](const CompatRequest& r) { return route_is(r, "POST", "logfiles"); },
                     [](const CompatRequest& r) {
                         const Json key = route_field_text(r, "logfile[file_key]");
                         // The location is built from the file key that the caller sent, not from
                         // the answer: a key of "k1" gives make_uri("logfiles", "k1"), and a
                         // missing key gives "created" in its place.
                         const std::string id = key.is_string() ? key.get<std::string>() : std::string("created");
                         return route_create(compat_ops::logfile_create_compat(), Json::object(), "logfile",
                                             [id](const Json&) { return make_uri("logfiles", id); });
                     }});
    rules.push_back({"22", [](const CompatRequest& r) { return route_is(r, "POST", "friendships"); },
                     [](const CompatRequest& r) {
                         const Json slug = route_field_text(r, "friendship[user_id]");
                         // A separate copy for the location, which needs text and gets "" when the
                         // slug is missing. The variable keeps the null, so the server sees that
                         // no slug was given.
                         const std::string text = slug.is_string() ? slug.get<std::string>() : std::string();
                         return route_create(compat_ops::follow_user(), Json{{"slug", slug}}, "friendship",
                                             [text](const Json&) { return make_uri("users", text, "following"); });
                     }});
    rules.push_back({"23",
                     [](const CompatRequest& r) {
                         return r.method == "POST" && (r.collection() == "preset" || r.collection() == "presets") &&
                                r.child_is("ratings");
                     },
                     [](const CompatRequest& r) {
                         // Copied out of the request because the location lambda uses it after the
                         // request is gone. The location is made from the preset id alone, so both
                         // branches can share it.
                         const std::string id = r.id();
                         auto location = [id](const Json&) { return make_uri("preset_ratings", id); };
                         // The mere presence of a report decides, even if a rating was sent as
                         // well; the rating is then ignored. A report that is present but null is
                         // not treated as absent and throws in compat_whole_number.
                         if (r.body.contains("rating[report]"))
                             return route_create(compat_ops::report_preset(),
                                                 Json{{"presetId", id}, {"report", compat_whole_number(r.field("rating[report]"), "rating[report]")}},
                                                 "rating", location);
                         const Json& rating = r.field("rating[rating]");
                         return route_create(compat_ops::rate_preset(),
                                             Json{{"presetId", id},
                                                  {"rating", rating.is_null() ? 0 : compat_whole_number(rating, "rating[rating]")},
                                                  {"report", nullptr}},
                                             "rating", location);
                     }});
    return rules;
}

}  // namespace

// An absent field and one holding null look the same through this method; code that has to tell
// them apart asks body.contains(). The reference points into the request, or to the shared null,
// so it must be copied before the request goes away.
const Json& CompatRequest::field(const char* name) const {
    const auto it = body.find(name);
    return it == body.end() ? route_null() : *it;
}

// The counterpart of field() for the query parameters, with the same treatment of absence and the
// same lifetime.
const Json& CompatRequest::param(const char* name) const {
    const auto it = params.find(name);
    return it == params.end() ? route_null() : *it;
}

const std::vector<CompatRule>& compat_rules() {
    // Built once, at the first call, and then shared. Initialising a local static is thread-safe
    // in C++, and the list is const afterwards, so later calls merely read it.
    static const std::vector<CompatRule> rules = [] {
        std::vector<CompatRule> all = {login_rule(), account_rule()};
        // The order of the groups is part of the matching. For one, route_event_rules must come
        // before route_lap_rules, because rule 12 (the events of a venue) has to be tried before
        // 17a (any venue with an id).
        for (auto group : {route_user_rules, route_event_rules, route_device_rules, route_lap_rules, route_preset_rules})
            for (CompatRule& rule : group()) all.push_back(std::move(rule));
        return all;
    }();
    return rules;
}

CompatRequest compat_request(const std::string& endpoint, const std::string& method, const Json& body,
                             const Json& params) {
    CompatRequest request;
    request.address = endpoint;
    request.method = method;
    // The cast to unsigned char is required: std::toupper is undefined for a negative char value.
    // The upper case is what lets the rules compare with "GET" or "POST" directly.
    for (char& c : request.method) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    request.uri = parse_uri(endpoint);
    request.params = route_query_params(endpoint);
    // Parameters passed separately override those in the address: "?start=0" with {"start": 100}
    // gives 100. Merging in the other order would let the address win. A params value that is not
    // an object is ignored.
    if (params.is_object())
        for (const auto& [key, value] : params.items()) request.params[key] = value;
    request.body = route_request_body(body);
    // The rules know at most three levels: collection, id and child. "/api/v1/events/5/devices"
    // has exactly three and passes; one more segment sets the flag, and route() then refuses the
    // call.
    request.extra_segments = route_rest_segments(endpoint) > 3;
    return request;
}

// An empty result means that the address is too deep or that no rule fits. A request that does fit
// but carries a bad value, such as a per_page of "ten", throws ValueError from the builder
// instead, and a malformed body throws even before the rules are tried.
std::optional<CompatRoute> route(const std::string& endpoint, const std::string& method, const Json& body,
                                 const Json& params) {
    const CompatRequest request = compat_request(endpoint, method, body, params);
    // Checked before the rules, because several of them ignore what follows the parts they test
    // and would answer a deeper address with the wrong record.
    if (request.extra_segments) return std::nullopt;
    for (const CompatRule& rule : compat_rules()) {
        if (rule.matches(request)) return rule.build(request);
    }
    return std::nullopt;
}

// Accepts integers, floats without a fraction and decimal text, and throws ValueError naming the
// field for everything else, null and booleans included. Callers that want a default must
// therefore test for null first. The range is not limited beyond what fits a long long.
long long compat_whole_number(const Json& value, const char* name) {
    if (value.is_number_integer()) return value.get<long long>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // 250.0 becomes 250, while 2.5, infinity and NaN fall through to the error. The limit lies
        // below 2^53, up to which a double holds every whole number exactly, so the cast neither
        // rounds nor overflows.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15) return static_cast<long long>(d);
    }
    if (value.is_string()) {
        const std::string text = trimmed(value.get<std::string>());
        long long out = 0;
        const char* begin = text.data();
        const char* end = text.data() + text.size();
        // std::from_chars does not accept a leading plus, so it is stepped over by hand: " +42 "
        // is trimmed to "+42" and read as 42.
        if (!text.empty() && *begin == '+') ++begin;
        const auto [ptr, ec] = std::from_chars(begin, end, out);
        // The whole text has to be used up: "12a" stops at the "a" and is refused, as is "1e3". A
        // number too large for a long long sets ec and is refused too.
        if (ec == std::errc() && ptr == end && begin != end) return out;
    }
    throw ValueError(format("invalid literal for a whole number: {} = {}", name, to_compact_json(value)));
}

// Reads the few spellings of true that are accepted; everything else is false and nothing throws.
// The text must match exactly, so "TRUE", "yes" and " 1" are false, as is the number 2. Null is
// false too, which is why update rules check for presence before calling this.
bool _bool_string(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number_integer()) return value.get<long long>() == 1;
    if (value.is_number_float()) return value.get<double>() == 1.0;
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        return s == "true" || s == "True" || s == "1";
    }
    return false;
}

// The comparison ignores case and the result is in upper case: "past" gives "PAST". Text outside
// the three values and values that are not text give null instead of an error.
Json _event_time_filter(const Json& value) {
    if (!value.is_string()) return nullptr;
    std::string upper = value.get<std::string>();
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "UPCOMING" || upper == "PAST" || upper == "ALL") return upper;
    return nullptr;
}

// Splits at the first whitespace, so everything after the first word belongs to the last name:
// "One Two Three" gives "One" and "Two Three". A missing, blank or non-text name leaves both
// halves null.
Json _split_legacy_name(const Json& name) {
    Json out = {{"firstName", nullptr}, {"lastName", nullptr}};
    if (!name.is_string()) return out;
    const std::string text = trimmed(name.get<std::string>());
    if (text.empty()) return out;
    const auto space = text.find_first_of(" \t\r\n\f\v");
    if (space == std::string::npos) {
        out["firstName"] = text;
        // A single word sets the last name to "" and not to null, so that it counts as given and
        // empty.
        out["lastName"] = "";
        return out;
    }
    out["firstName"] = text.substr(0, space);
    // Trimmed because the cut keeps the separator: "One  Two" is split at index 3, leaving "
    // Two".
    out["lastName"] = trimmed(text.substr(space));
    return out;
}

// A form sends a single value bare and repeated ones as a list, so a lone value is wrapped: "x"
// gives ["x"]. Null gives an empty list, and the empty text is a value like any other and gives
// [""].
Json _list(const Json& value) {
    if (value.is_null()) return Json::array();
    if (value.is_array()) return value;
    return Json::array({value});
}

// Needs both a name and data; if either is missing, empty or not text there is simply no upload,
// and the caller's variable stays null. Data that is present but malformed is an error instead, so
// a broken image is not silently skipped.
std::optional<CompatUpload> _legacy_upload_file(const Json& name, const Json& data) {
    if (!name.is_string() || !data.is_string()) return std::nullopt;
    const std::string& file_name = name.get_ref<const std::string&>();
    const std::string& text = data.get_ref<const std::string&>();
    if (file_name.empty() || text.empty()) return std::nullopt;
    // By default Qt skips characters that are not base64 and returns whatever is left. This option
    // makes it report them, so the test below can refuse the data. The padding and alphabet are
    // those of standard base64.
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) throw ValueError(format("The image data of {} is not base64", file_name));
    // The content type is fixed and does not follow the extension of the file name.
    return CompatUpload{file_name, "image/jpeg", *decoded};
}

// The text for a call that route() gave no result for. Method and endpoint appear as they are
// passed in, without the upper-casing that compat_request() applies.
std::string no_route_text(const std::string& method, const std::string& endpoint) {
    return format("No GraphQL compatibility route for {} {}", method, endpoint);
}

}  // namespace velmor
