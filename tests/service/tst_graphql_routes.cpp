// Every request builder on both forms of the devservice, which answers both from one store: the
// same records, field for field, once ids and record addresses are read as what they name (a
// REST id 3 and the GraphQL id ending in 3, an address of /api/v1/events/3 and velmor://events/<id>);
// lists followed page by page to their ends; edits read back through the records' own
// addresses. Then the edits the GraphQL form cannot carry, and answers it cannot map.
#include "core/errors.h"
#include "core/text.h"
#include "service/api/api.h"
#include "service/api/registration.h"
#include "service/api/requests_events.h"
#include "service/api/requests_members.h"
#include "service/api/uri.h"
#include "service/graphql/compat_mappers.h"
#include "service/graphql/compat_route.h"
#include "service/graphql/graphql_compat_request.h"
#include "service/util/url_request.h"
#include "devservice/devservice.h"
#include "support/log_capture.h"
#include "support/request_recorder.h"
#include "support/service/service_test.h"

#include <QRegularExpression>
#include <QSet>
#include <functional>
#include <map>
#include <set>
#include "support/test_main.h"
#include "support/testkit.h"

using namespace velmor;

namespace {

using RoutesRecorder = velmor::testing::RequestRecorder;

// The GraphQL id of a devservice row.
std::string routes_uuid(long long row) { return QStringLiteral("00000000-0000-4000-8000-%1").arg(row, 12, 10, QLatin1Char('0')).toStdString(); }

// ---- Records as JSON -------------------------------------------------------------------------

Json routes_v(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }
// An empty optional becomes JSON null under its key instead of a missing key, so routes_difference
// compares an absent value with the other form's value and doesn't report a missing member.
Json routes_v(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }
Json routes_v(const std::optional<long long>& v) { return v ? Json(*v) : Json(nullptr); }
// Fields that are JSON already pass through unchanged. Nested objects and arrays are then walked
// by routes_normal and routes_difference.
Json routes_v(const Json& v) { return v; }
// A plain int or double field would also choose this overload, because a built-in conversion to
// bool beats the user-defined ones to Json or optional, and would then be compared only as true or
// false. Wrap such a field in an optional or in Json first.
Json routes_v(bool v) { return v; }

// The JSON key is the C++ member name, not the service's own key. The rules of routes_normal
// depend on that: they look for private_, for the endings _id and _url, and for followers_uri and
// laps_uri.
#define ROUTES_FIELD(out, rec, name) out[#name] = routes_v(rec.name)

// The fields are listed by hand, and only listed ones are compared. A member added to the record
// stays untested until it gets an entry here.
Json routes_json(const VelmorEvent& r) {
    Json o;
    ROUTES_FIELD(o, r, event_id); ROUTES_FIELD(o, r, uri); ROUTES_FIELD(o, r, devices_uri); ROUTES_FIELD(o, r, title);
    ROUTES_FIELD(o, r, start_time); ROUTES_FIELD(o, r, end_time); ROUTES_FIELD(o, r, venue_uri); ROUTES_FIELD(o, r, venue_id);
    ROUTES_FIELD(o, r, private_); ROUTES_FIELD(o, r, user_uri); ROUTES_FIELD(o, r, user_avatar_url);
    return o;
}
// serial is part of the comparison for seeded devices. Only the scenario that creates a device
// takes it out again.
Json routes_json(const VelmorDevice& r) {
    Json o;
    ROUTES_FIELD(o, r, device_id); ROUTES_FIELD(o, r, uri); ROUTES_FIELD(o, r, serial); ROUTES_FIELD(o, r, name);
    ROUTES_FIELD(o, r, private_); ROUTES_FIELD(o, r, avatar_url);
    return o;
}
// The key laps_uri is what tells routes_normal that an object is an event device. It is written
// even when the field is empty, so the recognition doesn't depend on the data.
Json routes_json(const VelmorEventDevice& r) {
    Json o;
    ROUTES_FIELD(o, r, eventdevice_id); ROUTES_FIELD(o, r, uri); ROUTES_FIELD(o, r, channels); ROUTES_FIELD(o, r, name);
    ROUTES_FIELD(o, r, comp_number); ROUTES_FIELD(o, r, device_uri); ROUTES_FIELD(o, r, laps_uri); ROUTES_FIELD(o, r, user_uri);
    ROUTES_FIELD(o, r, event_uri); ROUTES_FIELD(o, r, avatar_url); ROUTES_FIELD(o, r, user_avatar_url);
    ROUTES_FIELD(o, r, event_title); ROUTES_FIELD(o, r, device_id); ROUTES_FIELD(o, r, event_id);
    ROUTES_FIELD(o, r, processor_instance_host);
    return o;
}
Json routes_json(const VelmorVenue& r) {
    Json o;
    ROUTES_FIELD(o, r, venue_id); ROUTES_FIELD(o, r, uri); ROUTES_FIELD(o, r, events_uri); ROUTES_FIELD(o, r, updated);
    ROUTES_FIELD(o, r, created); ROUTES_FIELD(o, r, name); ROUTES_FIELD(o, r, centerpoint); ROUTES_FIELD(o, r, country_code);
    ROUTES_FIELD(o, r, configuration); ROUTES_FIELD(o, r, track_map_array); ROUTES_FIELD(o, r, start_finish);
    ROUTES_FIELD(o, r, finish); ROUTES_FIELD(o, r, sector_points); ROUTES_FIELD(o, r, length);
    return o;
}
Json routes_json(const VelmorLap& r) {
    Json o;
    ROUTES_FIELD(o, r, uri); ROUTES_FIELD(o, r, raw_data_uri); ROUTES_FIELD(o, r, lap_number); ROUTES_FIELD(o, r, end_time);
    ROUTES_FIELD(o, r, aggregates); ROUTES_FIELD(o, r, lap_time);
    return o;
}
// The key followers_uri marks a user record for routes_normal. Don't add a key of that name to
// another record's JSON, or that record would lose its permalink, account_id and follow addresses
// before the comparison.
Json routes_json(const VelmorUser& r) {
    Json o;
    ROUTES_FIELD(o, r, user_id); ROUTES_FIELD(o, r, account_id); ROUTES_FIELD(o, r, uri); ROUTES_FIELD(o, r, username);
    ROUTES_FIELD(o, r, name); ROUTES_FIELD(o, r, description); ROUTES_FIELD(o, r, avatar_url); ROUTES_FIELD(o, r, profile_image_url);
    ROUTES_FIELD(o, r, permalink); ROUTES_FIELD(o, r, links); ROUTES_FIELD(o, r, friendships_uri); ROUTES_FIELD(o, r, followers_uri);
    ROUTES_FIELD(o, r, friendship_uri); ROUTES_FIELD(o, r, events_uri); ROUTES_FIELD(o, r, venues_uri);
    return o;
}
// A null rating under this key is read as 0 by routes_normal, while rating_count gets no such
// treatment and must agree as it stands.
Json routes_json(const VelmorPreset& r) {
    Json o;
    ROUTES_FIELD(o, r, preset_id); ROUTES_FIELD(o, r, uri); ROUTES_FIELD(o, r, name); ROUTES_FIELD(o, r, notes);
    ROUTES_FIELD(o, r, preset_data); ROUTES_FIELD(o, r, type); ROUTES_FIELD(o, r, private_); ROUTES_FIELD(o, r, rating);
    ROUTES_FIELD(o, r, rating_count); ROUTES_FIELD(o, r, user_uri); ROUTES_FIELD(o, r, user_id);
    ROUTES_FIELD(o, r, preview_image_url); ROUTES_FIELD(o, r, updated); ROUTES_FIELD(o, r, created);
    return o;
}
// Turns a page into JSON with the next and previous addresses reduced to whether they exist,
// because the two forms write those addresses differently. Their exact text on the GraphQL form is
// checked in paging_follows_the_list and event_pages_carry_the_request.
template <typename T>
Json routes_json(const VelmorPagedResponse<T>& page) {
    Json items = Json::array();
    // The overload for a record type has to be declared above this template. Ordinary lookup
    // happens where the template is defined, and the later argument-dependent lookup searches the
    // record's own namespace, not this unnamed one.
    for (const T& r : page.payload) items.push_back(routes_json(r));
    return Json{{"total", page.total}, {"items", items}, {"has_next", page.next_uri.has_value()},
                {"has_prev", page.prev_uri.has_value()}};
}

// ---- Reading both forms as one ---------------------------------------------------------------

// The users of the demo seed: slug to row id (GraphQL addresses name users by slug).
const std::map<std::string, std::string>& routes_slugs() {
    // Two names lead to row 1: "me" and the slug "demo". An address that uses either one therefore
    // compares equal to an address with the row number 1.
    static const std::map<std::string, std::string> slugs = {
        {"me", "1"}, {"demo", "1"}, {"kfarrow", "2"}, {"lostberg", "3"}, {"rmacallan", "4"}};
    return slugs;
}

// Brings an id of either form to the REST row id. 00000000-0000-4000-8000-000000000003 becomes
// "3", and 01234567-89ab-4cde-af01-234567000000 becomes "0123456789abcdef01234567".
std::string routes_row_of(const std::string& id) {
    static const QRegularExpression uuid(QStringLiteral("^00000000-0000-4000-8000-(\\d{12})$"));
    const auto m = uuid.match(QString::fromStdString(id));
    // Going through a number drops the leading zeros of the twelve digits: "000000000012" becomes
    // 12 and then "12", the text a REST row number gives.
    if (m.hasMatch()) return QString::number(m.captured(1).toLongLong()).toStdString();
    // A text row id (the shipped tracks' 24 hex digits) spread over a UUID's groups.
    static const QRegularExpression text_id(
        QStringLiteral("^([0-9a-f]{8})-([0-9a-f]{4})-4([0-9a-f]{3})-a([0-9a-f]{3})-([0-9a-f]{6})000000$"));
    const auto t = text_id.match(QString::fromStdString(id));
    // The five groups hold 8 + 4 + 3 + 3 + 6 = 24 digits. The fixed "4", the fixed "a" and the six
    // closing zeros are left out when they are joined.
    if (t.hasMatch()) return (t.captured(1) + t.captured(2) + t.captured(3) + t.captured(4) + t.captured(5)).toStdString();
    // An id of neither shape stays as it is: a REST row number, a slug, or an id the patterns
    // don't expect. The last of these then shows up as a difference and isn't hidden.
    return id;
}

// True for "id" and for keys such as "venue_id". The size check keeps the subtraction from
// wrapping around on short keys, and it also leaves out a bare "_id".
bool routes_is_id_key(const std::string& key) {
    return key == "id" || (key.size() > 3 && key.compare(key.size() - 3, 3, "_id") == 0);
}

// What both forms must agree on: ids as row numbers, record addresses as collection/row/child,
// blank images as null, times to the second, flags as booleans. The GraphQL form's own
// differences are read away here, each for its reason: it appends a "Position" channel when
// an event device has Latitude and Longitude; it gives an unrated preset the rating 0; it
// addresses a user's follows by slug or account (the follow scenarios prove those addresses
// by using them), gives the slug as permalink and names no account of a user it lists; and an
// event device carries no user of its own there.
Json routes_normal(const Json& value, const std::string& key = {}) {
    // The rules further down go by key, so each member is normalised together with its own key.
    // The rules for a whole record follow once its members are done.
    if (value.is_object()) {
        Json out = Json::object();
        for (const auto& [k, v] : value.items()) out[k] = routes_normal(v, k);
        // Runs after the members were normalised, so a null from either form ends as 0. An unrated
        // preset then agrees whether a form sends null or 0.
        if (out.contains("rating") && out["rating"].is_null()) out["rating"] = 0;
        // The marker is tested once, before the loop, which matters because followers_uri is
        // itself among the erased keys.
        if (out.contains("followers_uri"))
            for (const char* k : {"friendships_uri", "followers_uri", "friendship_uri", "permalink", "account_id"}) out.erase(k);
        // Both forms lose these two members, so a user address that only REST gives for an event
        // device is not reported as a difference.
        if (out.contains("laps_uri"))
            for (const char* k : {"user_uri", "user_avatar_url"}) out.erase(k);
        return out;
    }
    // Elements are normalised under the key of their array. That is how the channel rule
    // recognises its list, and how texts inside a list still get the rule of the list's key.
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json& v : value) {
            // The object check comes first because value() throws on JSON that is no object. Every
            // channel named "Position" is dropped on both sides, so the rest of the list must
            // agree in number and order.
            if (key == "channels" && v.is_object() && v.value("name", "") == "Position") continue;
            out.push_back(routes_normal(v, key));
        }
        return out;
    }
    // Number flags such as 0 and 1 become false and true. A JSON boolean doesn't count as a
    // number, so it skips this line and is returned unchanged a little further down.
    if (key == "private_" && value.is_number()) return value.get<double>() != 0;
    // A REST row number 3 becomes the text "3", the same result routes_row_of gives for the
    // GraphQL id. This has to come before the return for values that are no strings.
    if (value.is_number_integer() && routes_is_id_key(key)) return std::to_string(value.get<long long>());
    if (!value.is_string()) return value;
    const std::string text = value.get<std::string>();
    // Ids are settled before the rules that go by content, so a text under an id key is not
    // examined as an address or a time.
    if (routes_is_id_key(key)) return routes_row_of(text);
    if (key.size() > 4 && key.compare(key.size() - 4, 4, "_url") == 0 &&
        (text.empty() || text.rfind("resource/images/blank_", 0) == 0))
        return nullptr;
    // Addresses are recognised by their text and not by their key, so a record address is reduced
    // wherever it stands, including under a key ending in _url.
    if (text.rfind("velmor://", 0) == 0 || text.find("/api/v1/") != std::string::npos) {
        const CompatURI uri = parse_uri(text);
        std::string id = uri.object_id.value_or("");
        // Slugs are translated only for the users collection. The same word as an id in another
        // collection is left alone.
        if (uri.collection == "users" && routes_slugs().count(id)) id = routes_slugs().at(id);
        return "<" + uri.collection + "/" + routes_row_of(id) + (uri.child_collection ? "/" + *uri.child_collection : "") + ">";
    }
    // The fraction is cut off, not rounded: 2024-05-01T13:02:03.456Z becomes 2024-05-01T13:02:03Z.
    // A time with an offset in place of Z doesn't match and stays as it is, so it counts as a
    // difference.
    static const QRegularExpression time(QStringLiteral("^(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)(\\.\\d+)?Z$"));
    const auto m = time.match(QString::fromStdString(text));
    if (m.hasMatch()) return m.captured(1).toStdString() + "Z";
    return value;
}

// The first place where two values differ, as "path: a != b"; empty when equal.
std::string routes_difference(const Json& a, const Json& b, const std::string& path = "") {
    // The first argument must be the REST value and the second the GraphQL one, since the messages
    // name the two sides by position.
    if (a.is_object() && b.is_object()) {
        for (const auto& [k, v] : a.items()) {
            if (!b.contains(k)) return path + "/" + k + ": missing on GraphQL";
            // Recursion stops at the first difference found. The path grows by one key or index at
            // each level, as in "/result/0/items/2/title".
            if (auto d = routes_difference(v, b[k], path + "/" + k); !d.empty()) return d;
        }
        // The loop above sees only the members of the REST side, so members that exist only on the
        // GraphQL side need this second pass.
        for (const auto& [k, v] : b.items())
            if (!a.contains(k)) return path + "/" + k + ": missing on REST";
        return {};
    }
    if (a.is_array() && b.is_array()) {
        // Lengths are compared before elements. That gives a clear message for a missing record
        // and keeps b[i] below within range.
        if (a.size() != b.size()) return path + format(": {} elements on REST, {} on GraphQL", a.size(), b.size());
        // Elements are compared by position, so two lists with the same records in another order
        // are different.
        for (size_t i = 0; i < a.size(); ++i)
            if (auto d = routes_difference(a[i], b[i], path + "/" + std::to_string(i)); !d.empty()) return d;
        return {};
    }
    // Numbers are equal by value whatever their JSON type, so 4 and 4.0 agree. There is no
    // tolerance: doubles must match exactly.
    if (a == b || (a.is_number() && b.is_number() && a.get<double>() == b.get<double>())) return {};
    // Also reached when the two values are of different kinds, such as an object against null.
    return path + ": " + to_compact_json(a) + " (REST) != " + to_compact_json(b) + " (GraphQL)";
}

// One form of the service as a scenario sees it.
struct RoutesForm {
    // Selects how addresses and ids are written here. The form that really answers is chosen by
    // register_velmor_application, so the flag must agree with the current registration.
    bool graphql = false;
    // Start of the REST addresses. The GraphQL form uses it too, in the scenario that asks for the
    // own presets by their REST path.
    std::string base;
    TokenHolderPtr token;
    // run_on returns this list beside the scenario's result, so a failure on one form only, or of
    // another type, makes the two forms differ.
    Json failures = Json::array();  // the failure types met, in order

    // A record address: REST /api/v1/<collection>/<row>/<child>, or velmor://<collection>/<id>/<child>.
    std::string at(const std::string& collection, long long row = -1, const std::string& child = {}) const {
        // A negative row means the collection itself. Pass a child only together with a row:
        // without one, the GraphQL branch below returns the plain collection address.
        const std::string id = row < 0 ? std::string() : graphql ? routes_uuid(row) : std::to_string(row);
        if (graphql) return row < 0 ? make_collection_uri(collection) : make_uri(collection, id, child);
        return base + "/api/v1/" + collection + (row < 0 ? "" : "/" + id) + (child.empty() ? "" : "/" + child);
    }
    // A user by slug on both forms.
    std::string user(const std::string& slug) const {
        return graphql ? make_uri("users", slug) : base + "/api/v1/users/" + slug;
    }
    // The id as a request argument: a JSON text on GraphQL, a JSON number on REST. The scenarios
    // can then hand either one to the same builder.
    Json id(long long row) const { return graphql ? Json(routes_uuid(row)) : Json(row); }

    // Runs one builder and waits for its one final callback: the value, or {"failure": type}.
    template <typename V>
    std::optional<V> wait_value(const std::function<void(Callbacks<V>)>& start) {
        // The recorder and the value live in this stack frame while the callbacks point at them,
        // so the wait has to come before the return.
        RoutesRecorder rec;
        std::optional<V> value;
        start(rec.callbacks<V>(&value));
        wait(rec);
        // Empty when the request failed. The type of that failure is then the last entry of
        // failures.
        return value;
    }
    // A create ends in a redirect with the new record's type and address, not in the record
    // itself. Scenarios fetch the record from that address to see what was stored.
    std::optional<VelmorRedirect> wait_create(const std::function<void(CreateCallbacks)>& start) {
        RoutesRecorder rec;
        start(rec.create());
        wait(rec);
        return rec.redirects.empty() ? std::nullopt : std::optional<VelmorRedirect>(rec.redirects.front());
    }
    // Keeps only whether the update succeeded; the answer's content is ignored. What the edit did
    // is seen by reading the record again.
    bool wait_update(const std::function<void(UpdateCallbacks)>& start) {
        RoutesRecorder rec;
        UpdateCallbacks c;
        c.success_callback = [&rec](const Json&, const std::string&) { ++rec.successes; };
        c.failure_callback = rec.failure();
        start(std::move(c));
        wait(rec);
        return rec.successes == 1;
    }
    // A delete reports its success with a text, so the wait for one value serves here too. Only
    // the arrival of the text counts, not what it says.
    bool wait_delete(const std::function<void(DeleteCallbacks)>& start) {
        return wait_value<std::string>(start).has_value();
    }
    // Errors are thrown because Qt Test's check macros only return from the function they stand
    // in. Used here, they would leave wait but let the scenario run on with no result.
    void wait(RoutesRecorder& rec) {
        // Asks for at least one final callback, not exactly one, so that a request which calls
        // back twice ends the wait and is reported by the count below.
        if (!QTest::qWaitFor([&] { return rec.finals() >= 1; }, velmor::testing::wait_ms(15000))) throw RuntimeError("no final callback");
        // Runs what is still queued before counting again. A second final callback that was only
        // posted so far would otherwise be missed.
        velmor::testing::settle_queued();
        if (rec.finals() != 1) throw RuntimeError(format("{} final callbacks", rec.finals()));
        // Types are appended across the whole scenario, in the order in which its requests ended.
        for (const std::string& type : rec.failure_types) failures.push_back(type);
    }

    // Fetches one record and gives its JSON, or an object holding the failure type. Reads of a
    // deleted record can thus be compared like others.
    template <typename T>
    Json record(const std::function<void(Callbacks<T>)>& start) {
        const auto value = wait_value<T>(start);
        return value ? routes_json(*value) : Json{{"failure", failures.back()}};
    }
    // Every page of a list, from its first page through next_uri to the last.
    template <typename T>
    Json pages(const std::function<void(const std::optional<std::string>& endpoint, PageCallbacks<T>)>& start) {
        // The result is a list of pages and not one joined list, so both forms must also break the
        // list at the same places.
        Json out = Json::array();
        std::optional<std::string> endpoint;
        // The limit turns a next address that leads round in a circle into an error instead of an
        // endless test. A list checked here must fit in 20 pages.
        for (int page = 0; page < 20; ++page) {
            // On the first round endpoint is empty, which tells start to use its own first
            // address. Later rounds hand it the address the last page named.
            const auto value = wait_value<VelmorPagedResponse<T>>([&](PageCallbacks<T> c) { start(endpoint, std::move(c)); });
            // A failure on a later page replaces the pages read so far, so a list that breaks off
            // is not mistaken for a short one.
            if (!value) return Json{{"failure", failures.back()}};
            out.push_back(routes_json(*value));
            if (!value->next_uri) return out;
            // The address is used exactly as the service or the mapper wrote it. Following it
            // therefore tests that it can be requested again.
            endpoint = value->next_uri;
        }
        throw RuntimeError("the list never ended");
    }
};

using RoutesScenario = std::function<Json(RoutesForm&)>;

// The scenarios of the builder table by name, and which of them only read (those run on both
// forms against one seed: the seed places laps and events around the moment of seeding).
struct RoutesTable {
    // Kept sorted by name, which is also the order of the test rows. The name is the key by which
    // a row finds its scenario again.
    std::map<std::string, RoutesScenario> scenarios;
    std::set<std::string> reads;
};

// Built on the first call and kept for the whole run, so references into it stay valid. The
// scenarios capture the helper lambdas by value because those helpers are gone once the building
// function returns.
const RoutesTable& routes_table() {
    static const RoutesTable table = [] {
        RoutesTable t;
        std::map<std::string, RoutesScenario>& s = t.scenarios;
        // Gives the event as JSON or its failure type, which lets the delete scenario use the same
        // helper to show that the event is gone.
        auto event = [](RoutesForm& f, const std::string& uri) {
            return f.record<VelmorEvent>([&](auto c) { make_event_get(f.token, uri, {}, std::move(c)); });
        };
        // Returns the record and not its JSON, because most callers need the addresses inside it
        // for their next request.
        auto user = [](RoutesForm& f, const std::string& uri) {
            return f.wait_value<VelmorUser>([&](auto c) { make_user_get(f.token, uri, {}, std::move(c)); });
        };
        auto preset = [](RoutesForm& f, const std::string& uri) {
            return f.record<VelmorPreset>([&](auto c) { make_preset_get(f.token, uri, {}, std::move(c)); });
        };
        // first is used until a page names its successor; from then on next replaces it. With
        // first empty as well, no endpoint is given and the builder asks for its own list.
        auto events_at = [](RoutesForm& f, const std::optional<std::string>& first, long long per_page) {
            return f.pages<VelmorEvent>([&](const std::optional<std::string>& next, auto c) {
                make_events_get(f.token, {.per_page = per_page, .endpoint = next ? next : first, .public_events = true}, std::move(c));
            });
        };
        // Goes through the address in the user record instead of building one. routes_normal
        // removes these addresses from the comparison, so following them here is what shows that
        // they work.
        auto own_follows = [user](RoutesForm& f) {
            const std::string uri = *user(f, f.user("me"))->friendships_uri;
            return f.pages<VelmorUser>([&](const std::optional<std::string>& next, auto c) {
                make_friendships_get(f.token, next.value_or(uri), {}, std::move(c));
            });
        };

        // Reads.
        s["event of the login, live now"] = [event](RoutesForm& f) { return event(f, f.at("events", 1)); };
        s["private event of the login"] = [event](RoutesForm& f) { return event(f, f.at("events", 4)); };
        s["event of another user, no venue"] = [event](RoutesForm& f) { return event(f, f.at("events", 10)); };
        // Three a page makes the list span several requests, so the scenario tests the next
        // addresses as well as the records.
        s["all events, three a page"] = [events_at](RoutesForm& f) { return events_at(f, std::nullopt, 3); };
        s["events of the login by its user record"] = [user, events_at](RoutesForm& f) {
            return events_at(f, user(f, f.user("me"))->events_uri, 4);
        };
        s["events of another user"] = [user, events_at](RoutesForm& f) {
            return events_at(f, user(f, f.user("kfarrow"))->events_uri, 100);
        };
        s["events of a venue by its record"] = [events_at](RoutesForm& f) {
            const auto venue = f.wait_value<VelmorVenue>([&](auto c) { make_venue_get(f.token, f.at("venues", 1), {}, std::move(c)); });
            return events_at(f, venue->events_uri, 100);
        };
        // The event is read first for its devices_uri, and only the first page uses that address.
        // Later pages come from next.
        s["devices of an event by its record"] = [](RoutesForm& f) {
            const auto e = f.wait_value<VelmorEvent>([&](auto c) { make_event_get(f.token, f.at("events", 1), {}, std::move(c)); });
            return f.pages<VelmorEventDevice>([&](const std::optional<std::string>& next, auto c) {
                make_eventdevices_get(f.token, {.endpoint = next.value_or(*e->devices_uri)}, std::move(c));
            });
        };
        s["event device"] = [](RoutesForm& f) {
            return f.record<VelmorEventDevice>([&](auto c) { make_eventdevice_get(f.token, f.at("eventdevices", 3), {}, std::move(c)); });
        };
        s["event devices streaming now"] = [](RoutesForm& f) {
            return f.pages<VelmorEventDevice>([&](const std::optional<std::string>& next, auto c) {
                make_livestreams_get(f.token, {.endpoint = next}, std::move(c));
            });
        };
        s["devices of the login"] = [](RoutesForm& f) {
            return f.pages<VelmorDevice>([&](const std::optional<std::string>& next, auto c) {
                make_devices_get(f.token, {.endpoint = next}, std::move(c));
            });
        };
        s["device"] = [](RoutesForm& f) {
            return f.record<VelmorDevice>([&](auto c) { make_device_get(f.token, f.at("devices", 1), {}, std::move(c)); });
        };
        // Compares the whole list and then a single lap that is fetched by the address the list
        // gave for it.
        s["laps of an event device and one lap"] = [](RoutesForm& f) {
            const auto entry = f.wait_value<VelmorEventDevice>(
                [&](auto c) { make_eventdevice_get(f.token, f.at("eventdevices", 1), {}, std::move(c)); });
            Json laps = f.pages<VelmorLap>([&](const std::optional<std::string>& next, auto c) {
                make_laps_get(f.token, next.value_or(*entry->laps_uri), {.per_page = 100}, std::move(c));
            });
            // Read a second time as records, because pages returns only JSON and the lap's own
            // address is needed.
            const auto first = f.wait_value<VelmorPagedResponse<VelmorLap>>(
                [&](auto c) { make_laps_get(f.token, *entry->laps_uri, {.per_page = 100}, std::move(c)); });
            // at(2) throws if there are fewer than three laps, which ends the scenario with an
            // error instead of reading past the end.
            const std::string third = *first->payload.at(2).uri;
            return Json{{"laps", laps}, {"third", f.record<VelmorLap>([&](auto c) { make_lap_get(f.token, third, {}, std::move(c)); })}};
        };
        s["stage venue"] = [](RoutesForm& f) {
            return f.record<VelmorVenue>([&](auto c) { make_venue_get(f.token, f.at("venues", 6), {}, std::move(c)); });
        };
        // The service holds 14 venues, so four a page gives pages of 4, 4, 4 and 2. The shipped
        // tracks among them bring the ids that routes_row_of reads by its second pattern.
        s["all venues, four a page"] = [](RoutesForm& f) {
            return f.pages<VelmorVenue>([&](const std::optional<std::string>& next, auto c) {
                make_venues_get(f.token, next.value_or(f.at("venues")), {.per_page = 4}, std::move(c));
            });
        };
        s["venues of another user by its record"] = [user](RoutesForm& f) {
            const std::string uri = *user(f, f.user("kfarrow"))->venues_uri;
            return f.pages<VelmorVenue>([&](const std::optional<std::string>& next, auto c) {
                make_venues_get(f.token, next.value_or(uri), {}, std::move(c));
            });
        };
        s["signed-in user"] = [user](RoutesForm& f) { return routes_json(*user(f, f.user("me"))); };
        s["another user by slug"] = [user](RoutesForm& f) {
            return routes_json(*user(f, f.user("lostberg")));
        };
        s["follows of the login"] = [own_follows](RoutesForm& f) { return own_follows(f); };
        s["followers of another user"] = [user](RoutesForm& f) {
            const std::string uri = *user(f, f.user("kfarrow"))->followers_uri;
            return f.pages<VelmorUser>([&](const std::optional<std::string>& next, auto c) {
                make_friendships_get(f.token, next.value_or(uri), {}, std::move(c));
            });
        };
        s["shared presets of a type"] = [](RoutesForm& f) {
            return f.pages<VelmorPreset>([&](const std::optional<std::string>& next, auto c) {
                make_presets_get(f.token, "velmor_dash", {.endpoint = next}, std::move(c));
            });
        };
        s["own presets"] = [](RoutesForm& f) {
            return f.pages<VelmorPreset>([&](const std::optional<std::string>& next, auto c) {
                make_presets_get(f.token, "can", {.endpoint = next.value_or(f.base + "/api/v1/users/me/presets")}, std::move(c));
            });
        };
        s["shared preset"] = [preset](RoutesForm& f) { return preset(f, f.at("presets", 3)); };

        // Takes the names of the scenarios entered so far, so the position in this function
        // decides. One that edits must be added below this line: above it, the GraphQL run would
        // start from data the REST run has already changed.
        for (const auto& [name, run] : s) t.reads.insert(name);

        // Edits, read back through the records' own addresses.
        s["event created"] = [event](RoutesForm& f) {
            // Both forms create from a fresh seed. The new event's id therefore stays in the
            // comparison and must name the same row on both.
            const auto r = f.wait_create([&](CreateCallbacks c) {
                make_event_create(f.token, "Night Sprint", "2031-05-01T18:00:00Z", "2031-05-01T22:00:00Z",
                                  {.venue_id = f.id(2), .private_ = true}, std::move(c));
            });
            return Json{{"type", r->object_type}, {"event", event(f, r->location)}};
        };
        // The whole event is read back, not just the two changed fields, so an update that
        // disturbs another field on one form is found.
        s["event changed"] = [event](RoutesForm& f) {
            const bool ok = f.wait_update([&](UpdateCallbacks c) {
                make_event_update(f.token, f.at("events", 1), {.title = "Renamed Track Day", .private_ = true}, std::move(c));
            });
            return Json{{"updated", ok}, {"event", event(f, f.at("events", 1))}};
        };
        // The read after the delete is expected to fail. Its failure type enters the result, so
        // both forms must report the missing event in the same way.
        s["event deleted"] = [event](RoutesForm& f) {
            const bool ok = f.wait_delete([&](DeleteCallbacks c) { make_event_delete(f.token, f.at("events", 7), std::move(c)); });
            return Json{{"deleted", ok}, {"event", event(f, f.at("events", 7))}};
        };
        s["device created with an image"] = [](RoutesForm& f) {
            const auto r = f.wait_create([&](CreateCallbacks c) {
                make_device_create(f.token, "Spare logger", false, {.avatar_name = "spare.jpg", .avatar_data = "/9j/4AAQ"}, std::move(c));
            });
            // The address comes from the create's answer, so this also checks that the address
            // leads to the new device.
            Json d = f.record<VelmorDevice>([&](auto c) { make_device_get(f.token, r->location, {}, std::move(c)); });
            // The serial is the service's own numbering.
            d.erase("serial");
            return Json{{"type", r->object_type}, {"device", d}};
        };
        s["device changed"] = [](RoutesForm& f) {
            const bool ok = f.wait_update([&](UpdateCallbacks c) {
                make_device_update(f.token, f.at("devices", 1), {.name = "Caterham #71", .private_ = true}, std::move(c));
            });
            return Json{{"updated", ok},
                        {"device", f.record<VelmorDevice>([&](auto c) { make_device_get(f.token, f.at("devices", 1), {}, std::move(c)); })}};
        };
        // Reads the list after the delete, which shows both that the device is gone and that the
        // other devices are still there.
        s["device deleted"] = [](RoutesForm& f) {
            const bool ok = f.wait_delete([&](DeleteCallbacks c) { make_device_delete(f.token, f.at("devices", 2), std::move(c)); });
            return Json{{"deleted", ok}, {"devices", f.pages<VelmorDevice>([&](const std::optional<std::string>& next, auto c) {
                                              make_devices_get(f.token, {.endpoint = next}, std::move(c));
                                          })}};
        };
        s["device entered in an event"] = [](RoutesForm& f) {
            const auto r = f.wait_create([&](CreateCallbacks c) {
                // The name has to stay empty here. The GraphQL operation has no place for one and
                // a given name is refused, as dropped_fields_are_a_failure shows, while the
                // competition number is let through when joining.
                make_eventdevice_create(f.token, f.id(6), f.id(1), {.name = "", .comp_number = "5"}, std::move(c));
            });
            return Json{{"type", r->object_type},
                        {"entry", f.record<VelmorEventDevice>([&](auto c) { make_eventdevice_get(f.token, r->location, {}, std::move(c)); })}};
        };
        // Reads the entries of the event afterwards by event_id, where the read scenario goes by
        // the event's devices_uri. Both ways of asking for the list are used.
        s["entry withdrawn"] = [](RoutesForm& f) {
            const bool ok = f.wait_delete([&](DeleteCallbacks c) { make_eventdevice_delete(f.token, f.at("eventdevices", 1), std::move(c)); });
            return Json{{"deleted", ok}, {"entries", f.pages<VelmorEventDevice>([&](const std::optional<std::string>& next, auto c) {
                                              make_eventdevices_get(f.token, {.event_id = f.id(1), .endpoint = next}, std::move(c));
                                          })}};
        };
        s["preset created"] = [preset](RoutesForm& f) {
            const auto r = f.wait_create([&](CreateCallbacks c) {
                make_preset_create(f.token, "Wet dash", "Rain lights", R"({"pages": []})", "velmor_dash", false, "wet.jpg", "/9j/4AAQ",
                                   std::move(c));
            });
            Json p = preset(f, r->location);
            p.erase("created"), p.erase("updated");  // the moment of the edit
            return Json{{"type", r->object_type}, {"preset", p}};
        };
        s["preset changed"] = [preset](RoutesForm& f) {
            const bool ok = f.wait_update([&](UpdateCallbacks c) {
                // notes is given as an empty text, not left out, so both forms must agree on what
                // clearing a field does.
                make_preset_update(f.token, f.at("presets", 1), {.notes = "", .private_ = true}, std::move(c));
            });
            Json p = preset(f, f.at("presets", 1));
            // Only the time of the change is removed. created stays and must still agree after the
            // update.
            p.erase("updated");
            return Json{{"updated", ok}, {"preset", p}};
        };
        s["preset deleted"] = [preset](RoutesForm& f) {
            const bool ok = f.wait_delete([&](DeleteCallbacks c) { make_preset_delete(f.token, f.at("presets", 1), std::move(c)); });
            return Json{{"deleted", ok}, {"preset", preset(f, f.at("presets", 1))}};
        };
        s["preset rated"] = [preset](RoutesForm& f) {
            // The rating is read back through the preset, whose rating and rating_count show what
            // the vote did.
            const auto r = f.wait_create([&](CreateCallbacks c) { make_rating_create(f.token, "Presets", f.id(6), 1, {}, std::move(c)); });
            return Json{{"type", r->object_type}, {"preset", preset(f, f.at("presets", 6))}};
        };
        s["user followed"] = [own_follows](RoutesForm& f) {
            const auto r = f.wait_create([&](CreateCallbacks c) {
                // GraphQL follows a user by slug and REST by row number. "rmacallan" is row 4 in
                // routes_slugs, so both name the same user.
                make_friendship_create(f.token, f.graphql ? Json("rmacallan") : Json(4), std::move(c));
            });
            return Json{{"type", r->object_type}, {"follows", own_follows(f)}};
        };
        s["user unfollowed by the follow's address"] = [own_follows](RoutesForm& f) {
            const auto follows = f.wait_value<VelmorPagedResponse<VelmorUser>>([&](auto c) {
                // This inner request runs to its end before the outer one is sent, because the
                // outer wait begins only when this lambda returns. The two recorders therefore
                // don't mix.
                const auto me = f.wait_value<VelmorUser>([&](auto u) { make_user_get(f.token, f.user("me"), {}, std::move(u)); });
                make_friendships_get(f.token, *me->friendships_uri, {}, std::move(c));
            });
            // The follow's own address exists only in a user listed as a follow, so it has to be
            // taken from the list and can't be built from a row number.
            const std::string follow = *follows->payload.front().friendship_uri;
            const bool ok = f.wait_delete([&](DeleteCallbacks c) { make_friendship_delete(f.token, follow, std::move(c)); });
            return Json{{"deleted", ok}, {"follows", own_follows(f)}};
        };
        s["profile changed"] = [user](RoutesForm& f) {
            const bool ok = f.wait_update([&](UpdateCallbacks c) {
                // GraphQL is given the address in the user's own record, REST the "me" address.
                // The read below goes by "me" on both, which still works after the username has
                // changed.
                make_user_update(f.token, f.graphql ? *user(f, f.user("me"))->uri : f.user("me"),
                                 {.username = "demo2", .name = "Demo Racer Jr", .avatar_name = "me.jpg", .avatar_data = "/9j/4AAQ",
                                  .description = "Now on slicks", .links = std::vector<std::string>{"a", "b"}},
                                 std::move(c));
            });
            return Json{{"updated", ok}, {"user", routes_json(*user(f, f.user("me")))}};
        };
        s["upload slot and registration"] = [](RoutesForm& f) {
            // The slot supplies the file key and the event device for the registration that
            // follows, so the two calls can't change places.
            const auto slot = f.wait_value<VelmorLogfile>([&](auto c) { make_logfile_new(f.token, f.id(1), f.id(1), std::move(c)); });
            const auto r = f.wait_create([&](CreateCallbacks c) {
                make_logfile_create(f.token, *slot->file_key, slot->eventdevice_id, "VBOX", "2.3.1", std::move(c));
            });
            // The id is normalised here by hand under an id key. Its key in the result is "entry",
            // which routes_normal doesn't take for an id, so the GraphQL UUID would otherwise be
            // compared with a row number.
            return Json{{"entry", routes_normal(slot->eventdevice_id, "eventdevice_id")},
                        {"has_upload_url", slot->upload_url.has_value()},
                        {"type", r->object_type}};
        };
        return t;
    }();
    return table;
}

}  // namespace

// There is no init() here, so a test that talks to the devservice prepares it and registers the
// form it wants. The tests of route() and of the mappers call plain functions and need neither.
class TestGraphqlRoutes : public QObject, public velmor::testing::ServiceTest {
    Q_OBJECT

    Json run_on(bool graphql, const RoutesScenario& scenario, bool reseed = true) {
        // Without a new seed the scenario sees the data the previous run left, which is only right
        // for scenarios that change nothing.
        if (reseed) prepare_service();
        // The registration selects the form for the builders called afterwards, so it must come
        // before the scenario.
        register_velmor_application("app", "", base(), graphql ? BACKEND_GRAPHQL : BACKEND_REST, url("/graphql/"));
        RoutesForm form{graphql, base(), token_};
        Json out = scenario(form);
        // The failures are collected while the scenario runs, so they are read only after its
        // result is complete.
        return Json{{"result", out}, {"failures", form.failures}};
    }

private slots:
    void initTestCase() { start_service(); }
    void cleanupTestCase() { stop_service(); }

    // One row per scenario, so a difference is reported under the scenario's name and a single
    // scenario can be run by itself.
    void same_records_on_both_forms_data() {
        QTest::addColumn<QString>("scenario");
        for (const auto& [name, run] : routes_table().scenarios) QTest::newRow(name.c_str()) << QString::fromStdString(name);
    }
    void same_records_on_both_forms() {
        QFETCH(QString, scenario);
        const RoutesScenario& run = routes_table().scenarios.at(scenario.toStdString());
        // The REST run goes first because it always seeds. The GraphQL run after it may then share
        // that seed.
        const Json rest = routes_normal(run_on(false, run));
        // For a read the count is 1, so reseed is false and the seed stays. For an edit the count
        // is 0 and the service is prepared again, which undoes what the REST run changed.
        const Json graphql = routes_normal(run_on(true, run, !routes_table().reads.count(scenario.toStdString())));
        const std::string difference = routes_difference(rest, graphql);
        QVERIFY2(difference.empty(), (difference + "\nREST: " + to_compact_json(rest)).c_str());
        // Something was read: no scenario passes by failing alike on both forms, except reads
        // of what an edit removed.
        QVERIFY2(rest.dump().find("\"items\":[]") == std::string::npos || scenario.contains("deleted"), rest.dump().c_str());
    }

    // Paging emulation over the GraphQL form: the page that holds start, the addresses of the
    // next and previous pages and the ends of the list.
    void paging_follows_the_list_data() {
        // The expected addresses are spelled out in full, so the order of their query parameters
        // is part of what is tested.
        QTest::addColumn<qlonglong>("start");
        QTest::addColumn<qlonglong>("per_page");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("next");  // "" for none
        QTest::addColumn<QString>("prev");
        // Of the 14 venues, 0 to 3 are on this page. The next one starts at 0 + 4 = 4, and at
        // start 0 there is no previous page.
        QTest::newRow("first page") << 0LL << 4LL << 4 << "velmor://venues?start=4&per_page=4&expand=False" << "";
        // Venues 12 and 13 are left, so the page holds 2 and names no next. The previous page
        // starts at 12 - 4 = 8.
        QTest::newRow("last page, short") << 12LL << 4LL << 2 << "" << "velmor://venues?start=8&per_page=4&expand=False";
        // GraphQL knows only whole pages: 13 / 4 + 1 = 4, the page from 12 on, so two venues come
        // although only one lies at or after 13. The previous address still counts from the
        // requested start: 13 - 4 = 9.
        QTest::newRow("start inside a page") << 13LL << 4LL << 2 << "" << "velmor://venues?start=9&per_page=4&expand=False";
        // A start beyond the list is an empty page and not a failure. The previous address is 20 -
        // 4 = 16, which is itself past the end.
        QTest::newRow("past the end") << 20LL << 4LL << 0 << "" << "velmor://venues?start=16&per_page=4&expand=False";
        // With one record a page, start 2 is page 3 and its neighbours start at 3 and 1.
        QTest::newRow("one a page, middle") << 2LL << 1LL << 1 << "velmor://venues?start=3&per_page=1&expand=False"
                                            << "velmor://venues?start=1&per_page=1&expand=False";
    }
    void paging_follows_the_list() {
        QFETCH(qlonglong, start);
        QFETCH(qlonglong, per_page);
        QFETCH(int, count);
        QFETCH(QString, next);
        QFETCH(QString, prev);
        prepare_service();
        register_velmor_application("app", "", base(), BACKEND_GRAPHQL, url("/graphql/"));
        RoutesForm form{true, base(), token_};
        const auto page = form.wait_value<VelmorPagedResponse<VelmorVenue>>([&](auto c) {
            make_venues_get(token_, "velmor://venues", {.start = start, .per_page = per_page}, std::move(c));
        });
        QVERIFY(page);
        QCOMPARE(int(page->payload.size()), count);
        // The total is that of the whole list and doesn't depend on the page, which the row past
        // the end confirms.
        QCOMPARE(page->total, 14LL);  // the service's six venues and the eight shipped tracks
        QCOMPARE(QString::fromStdString(page->next_uri.value_or("")), next);
        QCOMPARE(QString::fromStdString(page->prev_uri.value_or("")), prev);
        // The service was asked for the page that holds start.
        const Json sent = parse_json(last_received()["body"].get<std::string>())["variables"];
        // Compares the whole object, so an extra variable fails too. Pages count from 1 and the
        // division drops the remainder: start 13 with 4 a page asks for page 4.
        QCOMPARE(sent, (Json{{"rowsPerPage", per_page}, {"page", start / per_page + 1}}));
    }

    void event_pages_carry_the_request() {
        prepare_service();
        register_velmor_application("app", "", base(), BACKEND_GRAPHQL, url("/graphql/"));
        RoutesForm form{true, base(), token_};
        const auto page = form.wait_value<VelmorPagedResponse<VelmorEvent>>([&](auto c) {
            // Start 2 with two a page is the second page. The three matching events leave one for
            // it, so there is no next page and the previous one starts at 0.
            make_events_get(token_, {.start = 2, .per_page = 2, .title = "Harrowmere", .public_events = true}, std::move(c));
        });
        QVERIFY(page);
        // Harrowmere events visible to the login: the track day, the private test and the trophy.
        QCOMPARE(page->total, 3LL);
        QCOMPARE(page->payload.size(), size_t(1));
        QVERIFY(!page->next_uri);
        // The filters have to be repeated in the address. Without title and public_events, a
        // caller who follows it would land in a different list.
        QCOMPARE(page->prev_uri.value_or(""),
                 std::string("velmor://events?start=0&per_page=2&expand=True&title=Harrowmere&public_events=True"));
    }

    // Edits whose fields the GraphQL operation has no place for: nothing is sent, and the one
    // failure names every such field.
    void dropped_fields_are_a_failure_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("fields");  // "" when the edit goes through
        QTest::newRow("entry's competition number") << "comp number" << "eventdevice[comp_number]";
        // Both fields are named in one failure. The order is part of the expectation, because the
        // test joins the names as they come.
        QTest::newRow("entry's name and device") << "name and device" << "eventdevice[device_id], eventdevice[name]";
        QTest::newRow("joining under a name") << "join named" << "eventdevice[name]";
        // A competition number is given here as well and doesn't stop the join, although the same
        // field is refused when an entry is changed.
        QTest::newRow("joining with an empty name") << "join" << "";
        // The edit also changes the name, which GraphQL could carry. It is still refused as a
        // whole, so no half of an edit is sent.
        QTest::newRow("e-mail and time zone") << "email" << "user[email], user[time_zone]";
        QTest::newRow("permalink") << "permalink" << "user[permalink]";
        QTest::newRow("profile fields it carries") << "profile" << "";
    }
    void dropped_fields_are_a_failure() {
        QFETCH(QString, edit);
        QFETCH(QString, fields);
        prepare_service();
        register_velmor_application("app", "", base(), BACKEND_GRAPHQL, url("/graphql/"));
        // Clears the record of requests just before the edit, since the checks below count exactly
        // what this one edit sent.
        service().clear_received();
        RoutesRecorder rec;
        UpdateCallbacks update;
        update.success_callback = [&rec](const Json&, const std::string&) { ++rec.successes; };
        update.failure_callback = rec.failure();
        const std::string entry = make_uri("eventdevices", routes_uuid(1));
        const std::string me = make_uri("users", routes_uuid(1));
        // One of these lines applies per row: the text in the edit column has to match one of
        // them, or no request starts and the wait below fails.
        if (edit == "comp number") make_eventdevice_update(token_, entry, {.comp_number = "9"}, update);
        if (edit == "name and device") make_eventdevice_update(token_, entry, {.device_id = routes_uuid(2), .name = "Other"}, update);
        if (edit == "join named") make_eventdevice_create(token_, routes_uuid(6), routes_uuid(1), {.name = "Mine", .comp_number = "3"}, rec.create());
        if (edit == "join") make_eventdevice_create(token_, routes_uuid(6), routes_uuid(1), {.comp_number = "3"}, rec.create());
        if (edit == "email") make_user_update(token_, me, {.email = "new@velmor.test", .time_zone = "CET", .name = "Demo Driver"}, update);
        if (edit == "permalink") make_user_update(token_, me, {.permalink = "fast-demo"}, update);
        if (edit == "profile") make_user_update(token_, me, {.name = "Demo Driver", .description = "Same"}, update);
        WAIT_FOR_ONE_FINAL(rec);
        // An empty fields column means the edit must go through: no failure and exactly one
        // request to the service.
        if (fields.isEmpty()) {
            QCOMPARE(rec.failure_types.size(), size_t(0));
            QCOMPARE(service().received().size(), size_t(1));
            return;
        }
        QCOMPARE(rec.failure_types, std::vector<std::string>{"failure"});
        QStringList named;
        // Reads the names from the errors list of the failure, where each entry holds its field.
        for (const Json& e : rec.failure_result["errors"]) named << QString::fromStdString(e["field"].get<std::string>());
        QCOMPARE(named.join(", "), fields);
        QVERIFY(VelmorAPI::extract_api_error(rec.failure_result).find("cannot be changed") != std::string::npos);
        // Shows that the refusal happens before anything is sent, so the record on the service
        // can't have changed.
        QVERIFY(service().received().empty());
    }

    // Answers the mappers cannot read end with one failure and a log line naming the
    // operation, never with a success or with silence.
    void unmappable_answers_fail_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("answer");
        // The answers come with status 200, so the transport reports success and only the mapping
        // can turn them into a failure.
        QTest::newRow("record not found") << "event" << R"({"data": {"eventById": null}})";
        QTest::newRow("record of the wrong type") << "event" << R"({"data": {"eventById": [1, 2]}})";
        QTest::newRow("data not an object") << "event" << R"({"data": "eventById"})";
        QTest::newRow("page items not a list") << "events" << R"({"data": {"myEvents": {"items": {"a": 1}}}})";
        // The total of a venue page is read from its metadata, so an empty list without metadata
        // is an error and not an empty page.
        QTest::newRow("venue page without metadata") << "venues" << R"({"data": {"venues": {"items": []}}})";
        // Laps are ordered by lapNumber, so a lap without one can't be placed.
        QTest::newRow("lap without lapNumber") << "laps" << R"({"data": {"laps": [{"id": "x"}]}})";
        // The service says the create worked, but without an id there is no address to redirect
        // to. That must not be reported as a success.
        QTest::newRow("create without the new id") << "create" << R"({"data": {"createEvent": {"ok": true, "errors": []}}})";
        QTest::newRow("list of devices is null") << "devices" << R"({"data": {"myDevices": null, "other": 1}})";
    }
    void unmappable_answers_fail() {
        QFETCH(QString, request);
        QFETCH(QString, answer);
        prepare_service();
        register_velmor_application("app", "", base(), BACKEND_GRAPHQL, url("/graphql/"));
        // Set after prepare_service and before the request. It replaces the answer of the GraphQL
        // address with the row's text.
        service().force_error("/graphql", 200, parse_json(answer.toStdString()));
        // Must exist before the request starts, so that the log line written while mapping is
        // captured.
        velmor::testing::LogCapture capture;
        RoutesRecorder rec;
        // The recorder gets no place for a value, since none is expected. Only the kind and number
        // of the callbacks matter.
        if (request == "event") make_event_get(token_, make_uri("events", routes_uuid(1)), {}, rec.callbacks<VelmorEvent>());
        if (request == "events") make_events_get(token_, {}, rec.callbacks<VelmorPagedResponse<VelmorEvent>>());
        if (request == "venues") make_venues_get(token_, "velmor://venues", {}, rec.callbacks<VelmorPagedResponse<VelmorVenue>>());
        if (request == "laps")
            make_laps_get(token_, make_uri("eventdevices", routes_uuid(1), "laps"), {}, rec.callbacks<VelmorPagedResponse<VelmorLap>>());
        if (request == "create") make_event_create(token_, "T", "2031-01-01T00:00:00Z", "2031-01-01T01:00:00Z", {}, rec.create());
        if (request == "devices") make_devices_get(token_, {}, rec.callbacks<VelmorPagedResponse<VelmorDevice>>());
        WAIT_FOR_ONE_FINAL(rec);
        // Exactly one failure of the general type. A second one, or another type, makes the lists
        // unequal.
        QCOMPARE(rec.failure_types, std::vector<std::string>{"failure"});
        QVERIFY2(!routes_log_lines("could not be mapped").isEmpty(), qPrintable(velmor::testing::LogCapture::captured().join("\n")));
    }

    // The blocking fetch answers velmor:// addresses through the route table once the
    // application is registered on the GraphQL form.
    void blocking_fetch_uses_the_routes() {
        prepare_service();
        register_velmor_application("app", "", base(), BACKEND_GRAPHQL, url("/graphql/"));
        // The answer has the REST shape, with the record under "venue", although it was fetched
        // over GraphQL.
        const Json venue = execute_compat_sync(make_uri("venues", routes_uuid(6)), "GET", nullptr, nullptr, token_->get().token);
        QCOMPARE(venue["venue"]["name"], Json("Col de Vaux Hillclimb"));
        // A field without a place in the operation is thrown here as ValueError, since a blocking
        // call has no failure callback. It is the same field that dropped_fields_are_a_failure has
        // refused.
        QVERIFY_THROWS_EXCEPTION(ValueError, execute_compat_sync(make_uri("eventdevices", routes_uuid(1)), "PUT",
                                                                 Json{{"eventdevice[comp_number]", "4"}}));
    }

    // The variables a request becomes, by the value rules of the route table.
    void route_variables_data() {
        // Address, method and body go straight to route(), so hosts such as "h" are never
        // contacted.
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("body");    // JSON, null for none
        QTest::addColumn<QString>("params");  // JSON, null for none
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("variables");  // the members that must be sent so
        // The start becomes a page counted from 1: 40 / 20 + 1 = 3. The missing title gives a null
        // search instead of leaving the variable out.
        QTest::newRow("own presets: the page holding start") << "GET" << "velmor://users/me/presets" << "null"
            << R"({"start": 40, "per_page": 20, "type": "velmor_dash"})" << "Presets"
            << R"({"presetTypeKey": "velmor_dash", "search": null, "rowsPerPage": 20, "page": 3})";
        // The type comes from the address's query here and not from params. Without per_page the
        // page size is 100.
        QTest::newRow("own presets by the REST path") << "GET" << "https://h/api/v1/users/me/presets?type=can" << "null" << "null"
            << "Presets" << R"({"presetTypeKey": "can", "rowsPerPage": 100, "page": 1})";
        // per_page 0 is raised to 1, which also avoids a division by zero. The start is text from
        // the address and is read as a number: 7 / 1 + 1 = 8.
        QTest::newRow("per_page 0 asks for 1, start as text") << "GET" << "velmor://venues?start=7" << "null" << R"({"per_page": 0})"
            << "Venues" << R"({"rowsPerPage": 1, "page": 8})";
        // The shape of the id selects the operation. Capital letters are accepted, and the id is
        // sent on as it was written.
        QTest::newRow("user by UUID") << "GET" << "velmor://users/0A1B2C3D-0000-4000-8000-00000000000F" << "null" << "null"
            << "UserById" << R"({"id": "0A1B2C3D-0000-4000-8000-00000000000F"})";
        QTest::newRow("user by slug") << "GET" << "velmor://users/kit" << "null" << "null" << "UserBySlug" << R"({"slug": "kit"})";
        // In a change, a missing field is sent as null. An empty venue_id becomes null as well,
        // not an empty id.
        QTest::newRow("event change without private") << "PUT" << "velmor://events/e1" << R"({"event[title]": "T", "event[venue_id]": ""})"
            << "null" << "UpdateEvent" << R"({"id": "e1", "name": "T", "notes": null, "isPrivate": null, "venueId": null})";
        // The text "1" is read as true.
        QTest::newRow("event change private 1") << "PUT" << "velmor://events/e1" << R"({"event[private]": "1", "event[venue_id]": "v"})"
            << "null" << "UpdateEvent" << R"({"isPrivate": true, "venueId": "v", "name": null})";
        // The text "yes" gives false and not null: a flag that is present is always decided one
        // way or the other.
        QTest::newRow("event change private yes") << "PUT" << "velmor://events/e1" << R"({"event[private]": "yes"})" << "null"
            << "UpdateEvent" << R"({"isPrivate": false})";
        // A create fills in what a change leaves null: missing notes become an empty text and a
        // missing flag becomes false.
        QTest::newRow("event created without notes") << "POST" << "https://h/api/v1/events"
            << R"({"event[title]": "T", "event[start_time]": "a", "event[end_time]": "b"})" << "null" << "CreateEvent"
            << R"({"name": "T", "notes": "", "isPrivate": false, "venueId": null})";
        // The presence of the report field decides and not its value, so 0 still makes it a
        // report, even with a rating beside it.
        QTest::newRow("report 0 is a report") << "POST" << "https://h/api/v1/presets/p9/ratings" << R"({"rating[rating]": 0, "rating[report]": 0})"
            << "null" << "ReportPreset" << R"({"presetId": "p9", "report": 0})";
        // The collection may be written "preset" or "presets", and a rating given as text is sent
        // as a number.
        QTest::newRow("rating, singular collection") << "POST" << "https://h/api/v1/preset/p9/ratings" << R"({"rating[rating]": "4"})"
            << "null" << "RatePreset" << R"({"presetId": "p9", "rating": 4, "report": null})";
        // The body is a list of pairs because an object can't hold user[links][] twice. The name
        // is trimmed and split after its first word, so the rest, "van Dam", is the last name.
        QTest::newRow("two links in order, the name split") << "PUT" << "velmor://users/me"
            << R"([["user[name]", "  Jo  van Dam "], ["user[links][]", "a"], ["user[links][]", "b"]])" << "null" << "UpdateUserMe"
            << R"({"firstName": "Jo", "lastName": "van Dam", "links": ["a", "b"], "avatar": null, "bio": null})";
        // A single link must still arrive as a list. The name is absent from the body, so both of
        // its parts are null.
        QTest::newRow("one link, a list of one") << "PUT" << "velmor://users/me" << R"([["user[links][]", "a"]])" << "null"
            << "UpdateUserMe" << R"({"links": ["a"], "firstName": null, "lastName": null})";
        // An empty text clears a field, while an absent field is null and stays out of the edit.
        // For the links, cleared means an empty list.
        QTest::newRow("cleared name, description and links") << "PUT" << "velmor://users/me"
            << R"([["user[name]", ""], ["user[description]", ""], ["user[links]", ""]])" << "null" << "UpdateUserMe"
            << R"({"firstName": "", "lastName": "", "bio": "", "links": []})";
        // public_events selects the Events operation. The title goes out as the search text, and
        // the time filter is put into capitals.
        QTest::newRow("events: public and a time filter") << "GET" << "https://h/api/v1/events" << "null"
            << R"({"public_events": "True", "time_filter": "past", "title": "x"})" << "Events"
            << R"({"search": "x", "timeFilter": "PAST", "rowsPerPage": 100, "page": 1})";
        // An unknown time filter becomes null and doesn't fail the request, unlike a paging value
        // that is no number.
        QTest::newRow("events: unknown time filter") << "GET" << "velmor://venues/v1/events" << "null" << R"({"time_filter": "soon"})"
            << "VenueEvents" << R"({"venueId": "v1", "timeFilter": null})";
        // The device alone is enough. A file name is filled in, because the REST address has no
        // parameter for one.
        QTest::newRow("upload slot without an event") << "GET" << "https://h/api/v1/logfiles/new?device_id=d1" << "null" << "null"
            << "CreateTelemetryImport" << R"({"deviceId": "d1", "eventId": null, "fileName": "velmor-upload.log"})";
        // The value under friendship[user_id] is sent as a slug, which is why the follow scenario
        // passes "rmacallan" on GraphQL and a row number on REST.
        QTest::newRow("follow by slug") << "POST" << "https://h/api/v1/friendships" << R"({"friendship[user_id]": "kit"})" << "null"
            << "FollowUser" << R"({"slug": "kit"})";
        // The request names only the entry. Which lap has the wanted number is decided from the
        // answer, as tested with lap_id_by_number below.
        QTest::newRow("lap data by number") << "GET" << "velmor://eventdevices/ed/laps?lap_number=3&data=true" << "null" << "null"
            << "Laps" << R"({"eventDeviceId": "ed"})";
        QTest::newRow("live streams by any method") << "DELETE" << "velmor://livestreams" << "null" << "null"
            << "ActiveEventDevices" << "{}";
    }
    void route_variables() {
        QFETCH(QString, method);
        QFETCH(QString, endpoint);
        QFETCH(QString, body);
        QFETCH(QString, params);
        QFETCH(QString, operation);
        QFETCH(QString, variables);
        // Calls route() directly, so nothing is sent and no registration is needed. An empty
        // result would mean that no rule matches.
        const auto found = route(endpoint.toStdString(), method.toStdString(), parse_json(body.toStdString()),
                                 parse_json(params.toStdString()));
        QVERIFY(found);
        // The word boundary after the name keeps an operation whose name merely begins the same
        // way from passing.
        QVERIFY2(QString::fromStdString(found->query).contains(QRegularExpression("^(query|mutation) " + operation + "\\b")),
                 found->query.c_str());
        const Json wanted = parse_json(variables.toStdString());
        // The wanted members are a subset, so further variables are allowed here;
        // operations_are_well_formed checks the complete set. Asking contains first separates a
        // missing variable from one sent as null, and a const object must not be indexed by a
        // missing key.
        for (const auto& [key, value] : wanted.items())
            QVERIFY2(found->variables.contains(key) && found->variables[key] == value,
                     (key + ": " + to_compact_json(found->variables.value(key, Json("<absent>")))).c_str());
        QVERIFY(found->files.empty());
    }

    void route_uploads_and_refusals() {
        // An image name without its data is no upload: a plain JSON request.
        auto r = route("velmor://users/me", "PUT", Json{{"user[avatar_name]", "a.jpg"}, {"user[avatar_data]", ""}});
        QVERIFY(r && r->files.empty());
        // Both images: avatar first, whatever the name says the type is image/jpeg.
        r = route("velmor://users/me", "PUT",
                  Json{{"user[profile_image_name]", "p.png"}, {"user[profile_image_data]", "UA=="},
                       {"user[avatar_name]", "a.jpg"}, {"user[avatar_data]", "QQ=="}});
        QVERIFY(r);
        // The profile image comes first in the body, yet the avatar has to be first in files. The
        // order is the route's own.
        QCOMPARE(r->files.size(), size_t(2));
        // The first half of a pair is the GraphQL variable the file belongs to, so it must match
        // the name in the operation.
        QCOMPARE(r->files[0].first, std::string("avatar"));
        // The base64 text of the body arrives decoded: "QQ==" is the single byte "A".
        QCOMPARE(r->files[0].second.bytes, QByteArray("A"));
        QCOMPARE(r->files[1].first, std::string("profilePicture"));
        QCOMPARE(r->files[1].second.content_type, std::string("image/jpeg"));
        // A paging value that is no whole number fails the route at once.
        QVERIFY_THROWS_EXCEPTION(ValueError, route("velmor://venues", "GET", nullptr, Json{{"start", "ten"}}));
        // A rating has to be a whole number. "4.5" is refused and not rounded.
        QVERIFY_THROWS_EXCEPTION(ValueError, route("https://h/api/v1/presets/p/ratings", "POST", Json{{"rating[rating]", "4.5"}}));
        // The login rule takes any host; a GET of it is no route.
        QVERIFY(route("https://elsewhere.test/oauth/token", "post", Json{{"username", "u"}, {"password", "p"}}));
    }

    // The answer mappers on the shapes the GraphQL form sends.
    void mapper_values() {
        // GeoJSON puts the longitude first, and the REST form the latitude. The pair is swapped
        // and the height 400 dropped.
        QCOMPARE(_legacy_point(parse_json(R"({"type": "Point", "coordinates": [8.5, 47.3, 400]})")), parse_json("[47.3, 8.5]"));
        // A plain list is taken to be in the REST order already and must not be swapped.
        QCOMPARE(_legacy_point(parse_json("[47.3, 8.5]")), parse_json("[47.3, 8.5]"));
        // Only the first ring of the polygon is used, with each pair swapped. The second ring,
        // with [9, 9], is left out.
        QCOMPARE(_legacy_point_list(parse_json(R"({"type": "Polygon", "coordinates": [[[1, 2], [3, 4]], [[9, 9]]]})")),
                 parse_json("[[2, 1], [4, 3]]"));
        // A polygon without rings gives an empty list, so the first ring must not be read
        // unconditionally.
        QCOMPARE(_legacy_point_list(parse_json(R"({"type": "Polygon", "coordinates": []})")), Json::array());
        QCOMPARE(_legacy_datetime("2024-05-01T13:02:03.456Z"), Json("2024-05-01T13:02:03Z"));
        // The offset is worked into the time: 15:02:03 at +02:00 is 13:02:03 in UTC.
        QCOMPARE(_legacy_datetime("2024-05-01T15:02:03+02:00"), Json("2024-05-01T13:02:03Z"));
        // A time without a zone is read as UTC, not as the local time of the machine running the
        // test.
        QCOMPARE(_legacy_datetime("2024-05-01T13:02:03"), Json("2024-05-01T13:02:03Z"));
        // Text that is no time comes back unchanged instead of failing the whole record, and the
        // number below does too.
        QCOMPARE(_legacy_datetime("next Tuesday"), Json("next Tuesday"));
        QCOMPARE(_legacy_datetime(17), Json(17));
        // The "urn:uuid:" prefix and the braces are accepted around the digits.
        QVERIFY(_is_uuid("urn:uuid:{0A1B2C3D-0000-4000-8000-00000000000F}"));
        // The last group has 11 digits instead of 12, so this would be taken for a slug.
        QVERIFY(!_is_uuid("0A1B2C3D-0000-4000-8000-00000000000"));
        QVERIFY(!_is_uuid("demo"));
    }

    void mapper_records() {
        // An event device: the name of the device when the metadata is text, channels by either key.
        Json ed = _eventdevice_to_legacy(parse_json(R"({"id": "e", "metadata": "x", "device": {"id": "d", "name": "Kart"}})"));
        // The metadata is a text here and not an object, so it can supply no name and the device's
        // name is used.
        QCOMPARE(ed["name"], Json("Kart"));
        QCOMPARE(ed["comp_number"], Json());
        QCOMPARE(ed["channels"], Json::array());
        QCOMPARE(ed["event_uri"], Json());
        ed = _eventdevice_to_legacy(parse_json(
            R"({"id": "e", "metadata": {"channels": [{"nm": "Latitude", "ut": "deg"}, {"units": "x"}, {"name": "Longitude"}]}})"));
        // Three channels go in and three come out, but not the same ones: the channel without a
        // name is dropped, and "Position" is added because Latitude and Longitude are both there.
        QCOMPARE(ed["channels"].size(), size_t(3));
        // The short keys "nm" and "ut" are read like "name" and "units".
        QCOMPARE(ed["channels"][0]["units"], Json("deg"));
        QCOMPARE(ed["channels"][2]["name"], Json("Position"));
        // A shared preset with isPrivate null and no ratings.
        const Json preset = _preset_to_legacy(parse_json(R"({"id": 5, "isPrivate": null, "rating": null, "presetType": {"typeKey": "can"}})"));
        // The REST form has a number here, so a null flag becomes 0 and not false. The comparison
        // with Json(0) would not accept a boolean.
        QCOMPARE(preset["private"], Json(0));
        QCOMPARE(preset["rating"], Json(0));
        QCOMPARE(preset["type"], Json("can"));
        // A numeric id is written into the address as text.
        QCOMPARE(preset["URI"], Json("velmor://presets/5"));
        // A system preset whose data is text holding an object, or text that is none.
        QCOMPARE(_preset_to_legacy_mapping(Json{{"id", "m"}, {"presetData", to_compact_json(Json{{"a", 1}})}})["mapping"], (Json{{"a", 1}}));
        // The text is valid JSON but holds a list. A mapping has to be an object, so an empty one
        // is used instead.
        QCOMPARE(_preset_to_legacy_mapping(parse_json(R"({"id": "m", "presetData": "[1]", "notes": null})"))["mapping"], Json::object());
        // A public user: addresses by slug; without one, by id.
        QCOMPARE(_public_user_to_legacy(parse_json(R"({"id": "u", "slug": " jo "})"))["followers_uri"], Json("velmor://users/jo/followers"));
        // An empty slug can't form an address, so the id takes its place. In the line above, the
        // blanks around "jo" are trimmed first.
        QCOMPARE(_public_user_to_legacy(parse_json(R"({"id": "u", "slug": ""})"))["URI"], Json("velmor://users/u"));
    }

    void mapper_pages_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("root");
        QTest::addColumn<qlonglong>("start");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("prev");
        QTest::addColumn<qlonglong>("total");
        // 99 items with a comma after them and one without make 100, a full page for the page size
        // used in mapper_pages.
        const QString hundred = QStringLiteral("\"items\": [") + QStringLiteral("{\"id\": 1},").repeated(99) + QStringLiteral("{\"id\": 1}]");
        // A full first page of 250 records: the next starts at 0 + 100 = 100, and nothing comes
        // before start 0.
        QTest::newRow("venues, first of three") << "venues" << "{" + hundred + R"(, "metadata": {"totalCount": 250}})" << 0LL
            << "velmor://venues?start=100&per_page=100&expand=1" << "" << 250LL;
        // 200 + 1 reaches the total of 201, so there is no next page. The previous one starts at
        // 200 - 100 = 100.
        QTest::newRow("venues, last") << "venues" << R"({"items": [{"id": 1}], "metadata": {"totalCount": 201}})" << 200LL
            << "" << "velmor://venues?start=100&per_page=100&expand=1" << 201LL;
        // By the count, eight more events would follow, but the explicit flag is believed. The
        // total is still reported as 9.
        QTest::newRow("events, hasNextPage false wins") << "events" << R"({"items": [{"id": 1}], "metadata": {"totalCount": 9, "hasNextPage": false}})"
            << 0LL << "" << "" << 9LL;
        // An empty page names no next although the count says 9. The previous start would be 3 -
        // 100 and is held at 0.
        QTest::newRow("events, no items, no next") << "events" << R"({"items": [], "metadata": {"totalCount": 9}})" << 3LL << ""
            << "velmor://events?start=0&per_page=100&expand=1" << 9LL;
        // A count of 0 beside one received item can't be right, so the total is raised to 1.
        QTest::newRow("events, flags missing") << "events" << R"({"items": [{"id": 1}], "metadata": {"totalCount": 0}})" << 0LL << ""
            << "" << 1LL;
        // Without metadata the total is taken from the items on the page: 0 + 2 = 2.
        QTest::newRow("presets, total from the count") << "presets" << R"({"items": [{"id": 1}, {"id": 2}], "metadata": null})" << 0LL
            << "" << "" << 2LL;
        // The next start is 1 + 1 = 2: it moves on by the items received and not by the page size
        // of 100. One that went by per_page would skip the third preset.
        QTest::newRow("presets, more to come") << "presets" << R"({"items": [{"id": 1}], "metadata": {"totalCount": 3}})" << 1LL
            << "velmor://events?start=2&per_page=100&expand=1" << "velmor://events?start=0&per_page=100&expand=1" << 3LL;
        // A null in place of the page is read as an empty list with total 0, where the venue pages
        // are strict about what is missing.
        QTest::newRow("presets, null page") << "presets" << "null" << 0LL << "" << "" << 0LL;
        // If an empty page named a next one, a caller who follows the addresses could go on
        // without receiving anything. The previous address is still given, to lead back into the
        // list.
        QTest::newRow("venues, an empty page names no next") << "venues" << R"({"items": [], "metadata": {"totalCount": 250}})"
            << 100LL << "" << "velmor://venues?start=0&per_page=100&expand=1" << 250LL;
        QTest::newRow("presets, an empty page names no next") << "presets" << R"({"items": [], "metadata": {"totalCount": 5}})"
            << 1LL << "" << "velmor://events?start=0&per_page=100&expand=1" << 5LL;
    }
    void mapper_pages() {
        QFETCH(QString, kind);
        QFETCH(QString, root);
        QFETCH(qlonglong, start);
        QFETCH(QString, next);
        QFETCH(QString, prev);
        QFETCH(qlonglong, total);
        // What a request would have collected is filled in by hand, so the mappers are tested
        // without a route or a service.
        CompatPaging paging;
        paging.start = start;
        paging.per_page = 100;
        paging.list_address = kind == "venues" ? "velmor://venues" : "velmor://events";
        paging.params = Json{{"expand", "1"}};
        paging.expand = "1";
        const Json data = parse_json(root.toStdString());
        const Json page = kind == "venues" ? _legacy_venues_page(data, paging)
                          : kind == "events" ? _legacy_events_page(data, paging)
                                             : _legacy_presets_page(data, paging);
        QCOMPARE(page["total"].get<long long>(), total);
        // A missing address is null in the page and an empty text in the table, so the null is
        // translated before comparing.
        QCOMPARE(QString::fromStdString(page["nextURI"].is_null() ? "" : page["nextURI"].get<std::string>()), next);
        QCOMPARE(QString::fromStdString(page["prevURI"].is_null() ? "" : page["prevURI"].get<std::string>()), prev);
        // The venue pages read the count as it stands: no metadata is an unreadable answer.
        QVERIFY_THROWS_EXCEPTION(KeyError, _legacy_venues_page(parse_json(R"({"items": []})"), paging));
    }

    // Laps get their place in the ordered list as number, whatever the service sent, so gaps and
    // repeated numbers disappear.
    void laps_numbered_by_position() {
        const Json data = parse_json(R"({"laps": [{"id": "c", "lapNumber": 9}, {"id": "b", "lapNumber": 9}, {"id": "a", "lapNumber": 1}]})");
        const Json page = _laps_page_meta(data);
        QCOMPARE(page["total"], Json(3));
        QStringList order;
        for (const Json& lap : page["laps"])
            order << QString::fromStdString(lap["URI"].get<std::string>() + "=" + std::to_string(lap["lap_number"].get<long long>()));
        // a has the lowest lapNumber and becomes 1. b and c both claim 9 and become 2 and 3, with
        // b first although c stands first in the answer.
        QCOMPARE(order, (QStringList{"velmor://laps/a=1", "velmor://laps/b=2", "velmor://laps/c=3"}));
        // The number means the new position, not the lapNumber sent, so 2 finds b. A text such as
        // "2.0" is accepted as the whole number 2.
        QCOMPARE(lap_id_by_number(data, "2.0"), std::string("b"));
        // There are three laps, so 4 is an error and not an empty id that would be requested
        // later.
        QVERIFY_THROWS_EXCEPTION(ValueError, lap_id_by_number(data, 4));
        QVERIFY_THROWS_EXCEPTION(KeyError, _laps_page_meta(parse_json(R"({"laps": [{"id": "x"}]})")));
    }

    // A lap's samples through the blocking fetch: the REST form's JSON lines, and the same lines
    // from the GraphQL form's MCAP, by the lap's data address and by its number.
    void lap_data_lines_match() {
        prepare_service();
        const std::string bearer = "Bearer " + token_->get().token;
        // The same request on both forms, by the entry's laps address. The third lap is the one
        // with number 3, which the request by number below relies on.
        auto third_lap = [&](RoutesForm& f) {
            const auto laps = f.wait_value<VelmorPagedResponse<VelmorLap>>([&](auto c) {
                make_laps_get(f.token, f.at("eventdevices", 1, "laps"), {.per_page = 100}, std::move(c));
            });
            return laps->payload.at(2);
        };
        RoutesForm rest{false, base(), token_};
        const VelmorLap rest_lap = third_lap(rest);
        // The fetch can return several kinds of result. std::get throws if it isn't JSON lines, so
        // a wrong content type can't pass unnoticed.
        const auto rest_lines = std::get<JsonLines>(synchronous_url_request(*rest_lap.raw_data_uri, Json{{"Authorization", bearer}}));
        // Makes sure there is something to compare. Two empty results would be equal too.
        QVERIFY(rest_lines.size() > 100);

        // Switches the form only after the REST lines were fetched. They are kept and serve as the
        // expectation for both GraphQL fetches.
        register_velmor_application("app", "", base(), BACKEND_GRAPHQL, url("/graphql/"));
        RoutesForm graphql{true, base(), token_};
        const VelmorLap lap = third_lap(graphql);
        const auto by_address = std::get<JsonLines>(synchronous_url_request(*lap.raw_data_uri, Json{{"Authorization", bearer}}));
        // The count and the first line are compared separately before the whole, because these two
        // checks print their values when they fail and the whole comparison doesn't.
        QCOMPARE(by_address.size(), rest_lines.size());
        QCOMPARE(QString::fromUtf8(by_address.front()), QString::fromUtf8(rest_lines.front()));
        QVERIFY(by_address == rest_lines);
        // Asks by entry and lap number and needs no lap id. It must find the same lap as the data
        // address did.
        const auto by_number = std::get<JsonLines>(synchronous_url_request(
            make_uri("eventdevices", routes_uuid(1), "laps") + "?lap_number=3&data=true", Json{{"Authorization", bearer}}));
        QVERIFY(by_number == rest_lines);
        // A lap that is not there is a failed fetch, not an empty lap.
        QVERIFY_THROWS_EXCEPTION(FetchError, synchronous_url_request(make_uri("eventdevices", routes_uuid(1), "laps") +
                                                                         "?lap_number=999&data=true",
                                                                     Json{{"Authorization", bearer}}));
    }

    // Every operation the table sends is well formed: braces and parentheses balance, every
    // variable it uses is declared and every declared one used, and the route's variables are
    // exactly those declared.
    void operations_are_well_formed_data() {
        // The body column holds JSON, with "null" for a request without one. Operations that take
        // images get a body with an image, so that their file variables are covered.
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("body");
        // A new rule in the route table needs a row here, or its operation is not checked.
        const char* const rows[][3] = {
            {"POST", "https://h/oauth/token", R"({"username": "u", "password": "p"})"},
            {"GET", "https://h/api/v1/account", "null"},
            {"GET", "velmor://users/me/presets", "null"},
            {"GET", "velmor://users/kit/following", "null"},
            {"GET", "velmor://users/kit/followers", "null"},
            {"GET", "velmor://users/me/events", "null"},
            {"GET", "velmor://users/kit/events", "null"},
            {"GET", "velmor://users/me/venues", "null"},
            {"GET", "velmor://users/kit/venues", "null"},
            {"GET", "velmor://users/me", "null"},
            {"GET", "velmor://users/kit", "null"},
            {"GET", "velmor://users/0a1b2c3d-0000-4000-8000-00000000000f", "null"},
            {"PUT", "velmor://users/me", R"({"user[avatar_name]": "a.jpg", "user[avatar_data]": "QQ=="})"},
            {"GET", "velmor://accounts/a/following", "null"},
            {"GET", "velmor://accounts/a/followers", "null"},
            {"DELETE", "velmor://users/kit/following", "null"},
            {"GET", "velmor://events/e", "null"},
            {"GET", "velmor://events?public_events=True", "null"},
            {"GET", "velmor://events", "null"},
            {"POST", "https://h/api/v1/events", "null"},
            {"PUT", "velmor://events/e", "null"},
            {"DELETE", "velmor://events/e", "null"},
            {"GET", "velmor://venues/v/events", "null"},
            {"GET", "velmor://venues/v/events?public_events=1", "null"},
            {"GET", "velmor://devices/d", "null"},
            {"GET", "velmor://devices", "null"},
            {"POST", "https://h/api/v1/devices", R"({"device[avatar_name]": "a.jpg", "device[avatar_data]": "QQ=="})"},
            {"PUT", "velmor://devices/d", "null"},
            {"DELETE", "velmor://devices/d", "null"},
            {"GET", "velmor://events/e/devices", "null"},
            {"POST", "velmor://events/e/devices", "null"},
            {"GET", "velmor://livestreams", "null"},
            {"GET", "velmor://eventdevices/ed/laps?lap_number=1&data=true", "null"},
            {"GET", "velmor://eventdevices/ed/laps", "null"},
            {"GET", "velmor://eventdevices/ed", "null"},
            {"GET", "velmor://eventdevices?event_id=e", "null"},
            {"PUT", "velmor://eventdevices/ed", "null"},
            {"DELETE", "velmor://eventdevices/ed", "null"},
            {"GET", "velmor://venues/v", "null"},
            {"GET", "velmor://venues", "null"},
            {"GET", "velmor://mappings/m", "null"},
            {"GET", "velmor://mappings", "null"},
            {"GET", "velmor://laps/l/data", "null"},
            {"GET", "velmor://laps/l", "null"},
            {"GET", "velmor://laps?eventdevice_id=ed", "null"},
            {"GET", "velmor://presets/p", "null"},
            {"GET", "velmor://presets", "null"},
            {"DELETE", "velmor://presets/p", "null"},
            {"POST", "https://h/api/v1/presets", "null"},
            {"PUT", "velmor://presets/p", "null"},
            {"GET", "https://h/api/v1/logfiles/new?device_id=d", "null"},
            {"POST", "https://h/api/v1/logfiles", "null"},
            {"POST", "https://h/api/v1/friendships", "null"},
            {"POST", "https://h/api/v1/presets/p/ratings", R"({"rating[report]": 1})"},
            {"POST", "https://h/api/v1/presets/p/ratings", R"({"rating[rating]": 3})"},
        };
        // The body is part of the row's name because some rows differ in nothing else, such as the
        // two for ratings.
        for (const auto& row : rows)
            QTest::newRow((std::string(row[0]) + " " + row[1] + " " + row[2]).c_str()) << row[0] << row[1] << row[2];
    }
    void operations_are_well_formed() {
        QFETCH(QString, method);
        QFETCH(QString, endpoint);
        QFETCH(QString, body);
        const auto found = route(endpoint.toStdString(), method.toStdString(), parse_json(body.toStdString()));
        QVERIFY(found);
        const QString query = QString::fromStdString(found->query);
        // Only the counts are compared, which finds a bracket lost while putting the text together
        // but not one in the wrong place.
        QCOMPARE(query.count('{'), query.count('}'));
        QCOMPARE(query.count('('), query.count(')'));
        QVERIFY(QRegularExpression("^(query|mutation) [A-Z]\\w* ?(\\(|\\{)").match(query).hasMatch());
        // Declared: "$name: Type" inside the first parentheses when they come before the first brace.
        QSet<QString> declared, used;
        const qsizetype brace = query.indexOf('{');
        const qsizetype paren = query.indexOf('(');
        // A parenthesis after the first brace belongs to a field's arguments, so such an operation
        // declares nothing and head stays empty.
        const QString head = paren >= 0 && paren < brace ? query.mid(paren, query.indexOf(')') - paren) : QString();
        // Also matches list and required types, as in "$links: [String!]". Only the name is
        // captured.
        static const QRegularExpression declaration("\\$(\\w+)\\s*:\\s*\\[?\\w+!?\\]?!?");
        for (const auto& m : declaration.globalMatch(head)) declared << m.captured(1);
        // A use is an argument that takes its value from a variable, as in "id: $id". The search
        // starts at the first brace, so the declarations are left out.
        static const QRegularExpression use("\\w+:\\s*\\$(\\w+)");
        for (const auto& m : use.globalMatch(query.mid(brace))) used << m.captured(1);
        // GraphQL rejects an operation that uses an undeclared variable and also one that declares
        // a variable without using it, so the two sets must be equal.
        QCOMPARE(used, declared);
        QSet<QString> sent;
        for (const auto& [name, value] : found->variables.items()) sent << QString::fromStdString(name);
        // Variables without a value have to be sent as null rather than left out, or this
        // comparison fails.
        QCOMPARE(sent, declared);
        // A file is attached to a variable, so its name must be among the declared ones.
        for (const auto& [name, file] : found->files) QVERIFY(declared.contains(QString::fromStdString(name)));
    }

    // Requests the GraphQL form has no operation for, and addresses beyond a rule's shape.
    void requests_without_a_route_data() {
        // The addresses are well formed and mostly name known collections. What is missing is an
        // operation that could answer them.
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("endpoint");
        QTest::newRow("alert messages of an entry") << "GET" << "http://h/api/v1/events/1/devices/2/alertmessages";
        QTest::newRow("an alert message sent") << "POST" << "http://h/api/v1/events/1/devices/2/alertmessages";
        QTest::newRow("log-file list") << "GET" << "http://h/api/v1/logfiles";
        QTest::newRow("one log file") << "GET" << "velmor://logfiles/abc";
        QTest::newRow("exports") << "GET" << "velmor://telemetry_exports";
    }
    void requests_without_a_route() {
        QFETCH(QString, method);
        QFETCH(QString, endpoint);
        // No route is an empty result and not an exception. A ValueError, by contrast, means that
        // a rule matched but a value in the request was unusable.
        QVERIFY(!route(endpoint.toStdString(), method.toStdString()).has_value());
    }

private:
    // Filters the captured lines by a fixed piece of text. It reads them through a static
    // function, so the caller doesn't have to pass its LogCapture along.
    static QStringList routes_log_lines(const char* words) {
        QStringList out;
        for (const QString& line : velmor::testing::LogCapture::captured())
            if (line.contains(QLatin1String(words))) out << line;
        return out;
    }
};

VELMOR_TEST_GUILESS_MAIN(TestGraphqlRoutes)
#include "tst_graphql_routes.moc"
