// The request builders of users, follows, laps, log files, presets, ratings, venues and alert
// messages, with the sub-interfaces of the facade that forward to them: the wire form of every
// builder (method, path, parameters and form fields in order) as the devservice received it,
// each builder shape end to end against the devservice's demo data, and the failures that
// matter (refused forms, missing records, answers without the record key, errors raised before
// anything is sent).
#include "core/errors.h"
#include "devservice/vehicle_channels.h"
#include "devservice/http.h"
#include "service/api/api_errors.h"
#include "service/api/member_apis.h"
#include "service/api/registration.h"
#include "service/api/requests_members.h"
#include "service/api/token_holder.h"
#include "service/api/transport.h"
#include "support/net.h"
#include "support/request_recorder.h"
#include "support/service/service_test.h"
#include "support/testkit.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QThread>
#include "support/test_main.h"
#include <cmath>
#include <functional>
#include <memory>

using namespace velmor;

namespace {

using velmor::testing::settle_queued;

// What the callbacks of one request saw; the case's success callback writes the summary.
struct Probe : velmor::testing::RequestRecorder {
    // Stays a null string when a case passes no on_value or when the request fails, so comparing
    // it with a non-empty text also catches a missing success.
    QString summary;

    // Typed callbacks of a get one or a list; on_value writes the summary.
    template <typename Value>
    Callbacks<Value> cb(std::function<QString(const Value&)> on_value = {}) {
        // The callbacks capture this probe by pointer, so it has to stay alive until its request
        // has ended. That is why the tests wait for the final callback before the probe leaves its
        // scope.
        Callbacks<Value> c;
        c.success_callback = [this, on_value](const Value& value) {
            note();
            ++successes;
            // Without an on_value the success is still noted and counted, and only the summary is
            // left alone. The wire cases use this form, as they look at the request and not at the
            // answer.
            if (on_value) summary = on_value(value);
        };
        c.failure_callback = failure();
        return c;
    }
    // An update answers with the service's JSON and the address of the record instead of a typed
    // value, so it cannot go through cb and has its own callback pair. The counting is the same.
    UpdateCallbacks update(std::function<QString(const Json&, const std::string&)> on_value = {}) {
        UpdateCallbacks c;
        c.success_callback = [this, on_value](const Json& answer, const std::string& uri) {
            note();
            ++successes;
            if (on_value) summary = on_value(answer, uri);
        };
        c.failure_callback = failure();
        return c;
    }
    // A delete hands back only the address it was given, and that becomes the summary. A test then
    // compares it with the uri it asked to delete.
    DeleteCallbacks deleted() {
        return cb<std::string>([](const std::string& uri) { return QString::fromStdString(uri); });
    }
};

QString q(const std::string& text) { return QString::fromStdString(text); }
// An absent text reads as <null>, which keeps it apart from an empty one in a summary: an alert
// message without an ack_time ends in "ack <null>", one with an empty ack_time would end in "ack
// ".
QString q(const std::optional<std::string>& text) { return text ? QString::fromStdString(*text) : QStringLiteral("<null>"); }

// Decoded form fields as "name=value", in order.
QStringList fields_of(const Json& text) {
    // The recorder holds the query and the body as still encoded strings. Comparing decoded pairs
    // leaves the choice of escapes open but keeps order, repeats and empty values: two links give
    // two "user[links][]=..." entries, and an empty name gives "user[name]=".
    QStringList out;
    for (const auto& [name, value] : dev::parse_form(QByteArray::fromStdString(text.get<std::string>())))
        out << name + QLatin1Char('=') + value;
    return out;
}

// Picks one optional text member, passed as a pointer to member, out of each record of a page.
// Order and repeats are kept and a missing value shows as <null>, so two records of the same name
// stay two entries.
template <typename T>
QStringList names_of(const VelmorPagedResponse<T>& page, std::optional<std::string> T::*field) {
    QStringList out;
    for (const T& record : page.payload) out << q(record.*field);
    return out;
}

using Call = std::function<void(const TokenHolderPtr&, Probe&)>;

// One expected request. The call makes the request through a builder or a sub-interface, and the
// other fields are what the devservice must have recorded for it.
struct MemberWireCase {
    const char* name;
    Call call;
    const char* method;
    const char* path;
    // Query and body are compared as whole lists, so an extra field, a missing one or a changed
    // order fails the case. An empty list means that the request must carry no such fields at all.
    QStringList query;
    QStringList body;
};

// One case per builder form: the request as the devservice received it. The addresses follow
// the demo seed (user 1 is the login, preset 3 is another user's, event 1 runs now with the
// login's device 1 entered).
std::vector<MemberWireCase> wire_cases(const std::string& base) {
    // Captures base by value because the calls are kept in the returned list and run after this
    // function has ended, when a reference to the parameter could be dangling.
    const auto at = [base](const char* path) { return base + path; };
    std::vector<MemberWireCase> cases;
    // The empty options still put an expand field on the wire: for a user the default is False and
    // it is written out. Most of the other builders below default to True, so the default is
    // pinned for each record type.
    cases.push_back({"user get: expand False by default",
                     [at](const TokenHolderPtr& t, Probe& p) { make_user_get(t, at("/api/v1/users/me"), {}, p.cb<VelmorUser>()); },
                     "GET", "/api/v1/users/me", {"expand=False"}, {}});
    // Booleans in a query are spelled True and False with a capital letter, and quiet follows
    // expand.
    cases.push_back({"user get: expand and quiet given",
                     [at](const TokenHolderPtr& t, Probe& p) {
                         make_user_get(t, at("/api/v1/users/2"), {.expand = true, .quiet = true}, p.cb<VelmorUser>());
                     },
                     "GET", "/api/v1/users/2", {"expand=True", "quiet=True"}, {}});
    // Without send_cleared an empty description counts as not given and is dropped. The first link
    // holds "?" and "=" of its own, so the case also shows that a value is escaped and comes back
    // whole.
    cases.push_back({"user update: empty description left out, links repeated in order",
                     [at](const TokenHolderPtr& t, Probe& p) {
                         make_user_update(t, at("/api/v1/users/1"),
                                          {.name = "Demo Racer", .description = "",
                                           .links = std::vector<std::string>{"https://a.test/x?y=1", "https://b.test"}},
                                          p.update());
                     },
                     "PUT", "/api/v1/users/1", {},
                     {"user[name]=Demo Racer", "user[links][]=https://a.test/x?y=1", "user[links][]=https://b.test"}});
    // The same empty description as in the case above is sent here, because send_cleared is set.
    // An empty list of links becomes one "user[links]=" without the second pair of brackets; with
    // no entry to repeat, the field would otherwise vanish and the links could not be cleared.
    cases.push_back({"user update: cleared name, description and links sent when asked",
                     [at](const TokenHolderPtr& t, Probe& p) {
                         make_user_update(t, at("/api/v1/users/1"),
                                          {.username = "demo", .name = "", .description = "",
                                           .links = std::vector<std::string>{}, .send_cleared = true},
                                          p.update());
                     },
                     "PUT", "/api/v1/users/1", {},
                     {"user[username]=demo", "user[name]=", "user[description]=", "user[links]="}});
    // An image goes out only as a pair of name and data. avatar_name comes without avatar_data, so
    // neither appears, while the complete profile image sends both. The space in the password and
    // the "=" at the end of the image data have to survive the encoding. Only the request is
    // checked here, not whether the service accepts the password.
    cases.push_back({"user update: every field in its order, half an avatar pair left out",
                     [at](const TokenHolderPtr& t, Probe& p) {
                         make_user_update(t, at("/api/v1/users/1"),
                                          {.email = "new@velmor.test", .password = "p4ss word", .current_password = "wrong",
                                           .time_zone = "Europe/Madrid", .username = "demo2", .name = "D",
                                           .avatar_name = "a.png", .avatar_data = std::nullopt,
                                           .profile_image_name = "c.jpg", .profile_image_data = "Y292ZXI=",
                                           .description = "Club racer", .permalink = "demo2",
                                           .links = std::vector<std::string>{"https://c.test"}},
                                          p.update());
                     },
                     "PUT", "/api/v1/users/1", {},
                     {"user[email]=new@velmor.test", "user[password]=p4ss word", "user[current_password]=wrong",
                      "user[time_zone]=Europe/Madrid", "user[username]=demo2", "user[name]=D",
                      "user[profile_image_name]=c.jpg", "user[profile_image_data]=Y292ZXI=",
                      "user[description]=Club racer", "user[permalink]=demo2", "user[links][]=https://c.test"}});
    // A follow is read with expand=True when no options are given, unlike a user.
    cases.push_back({"friendship get",
                     [at](const TokenHolderPtr& t, Probe& p) {
                         make_friendship_get(t, at("/api/v1/friendships/1"), {}, p.cb<VelmorFriendship>());
                     },
                     "GET", "/api/v1/friendships/1", {"expand=True"}, {}});
    // A per_page above 100 is cut to 100 before it is sent, so 250 asks for 100. The start of 20
    // passes unchanged, and paging comes after expand.
    cases.push_back({"friendships list: expand True by default, per_page capped",
                     [at](const TokenHolderPtr& t, Probe& p) {
                         make_friendships_get(t, at("/api/v1/users/me/followers"), {.start = 20, .per_page = 250},
                                              p.cb<VelmorPagedResponse<VelmorUser>>());
                     },
                     "GET", "/api/v1/users/me/followers", {"expand=True", "start=20", "per_page=100"}, {}});
    // The wire test does not ask whether the request succeeded, so the address need not name an
    // existing follow. What counts is that a delete carries neither query nor body.
    cases.push_back({"friendship delete",
                     [at](const TokenHolderPtr& t, Probe& p) { make_friendship_delete(t, at("/api/v1/friendships/999"), p.deleted()); },
                     "DELETE", "/api/v1/friendships/999", {}, {}});
    // The create builders take no address of the record. Theirs is formed from the registered
    // application, which is why this lambda has no use for the address helper.
    cases.push_back({"friendship create",
                     [](const TokenHolderPtr& t, Probe& p) { make_friendship_create(t, 4, p.create()); },
                     "POST", "/api/v1/friendships", {}, {"friendship[user_id]=4"}});
    cases.push_back({"lap get",
                     [at](const TokenHolderPtr& t, Probe& p) { make_lap_get(t, at("/api/v1/laps/1"), {}, p.cb<VelmorLap>()); },
                     "GET", "/api/v1/laps/1", {"expand=True"}, {}});
    // The cap of 100 holds for laps as well, and a start that was not given sends no field instead
    // of a zero.
    cases.push_back({"laps list: per_page 1000 asks for 100",
                     [at](const TokenHolderPtr& t, Probe& p) {
                         make_laps_get(t, at("/api/v1/eventdevices/5/laps"), {.per_page = 1000},
                                       p.cb<VelmorPagedResponse<VelmorLap>>());
                     },
                     "GET", "/api/v1/eventdevices/5/laps", {"expand=True", "per_page=100"}, {}});
    // A null event id leaves event_id out altogether; it is not sent as an empty field.
    cases.push_back({"upload slot without an event",
                     [](const TokenHolderPtr& t, Probe& p) { make_logfile_new(t, 1, nullptr, p.cb<VelmorLogfile>()); },
                     "GET", "/api/v1/logfiles/new", {"device_id=1"}, {}});
    cases.push_back({"upload slot in an event",
                     [](const TokenHolderPtr& t, Probe& p) { make_logfile_new(t, 1, 3, p.cb<VelmorLogfile>()); },
                     "GET", "/api/v1/logfiles/new", {"device_id=1", "event_id=3"}, {}});
    // A start of 0 is a given value and is sent. Only an unset one is left out, so the first page
    // can be asked for explicitly.
    cases.push_back({"log files list: no quiet",
                     [](const TokenHolderPtr& t, Probe& p) {
                         make_logfiles_get(t, {.start = 0, .per_page = 5}, p.cb<VelmorPagedResponse<VelmorLogfile>>());
                     },
                     "GET", "/api/v1/logfiles", {"expand=True", "start=0", "per_page=5"}, {}});
    // Turning expand off sends expand=False. Leaving the field out takes an unset option, as the
    // preset case with endpoint and paging shows.
    cases.push_back({"log file get",
                     [at](const TokenHolderPtr& t, Probe& p) {
                         make_logfile_get(t, at("/api/v1/logfiles/1"), {.expand = false}, p.cb<VelmorLogfile>());
                     },
                     "GET", "/api/v1/logfiles/1", {"expand=False"}, {}});
    // The file key keeps its slashes after decoding, and the four fields keep the order of the
    // arguments.
    cases.push_back({"log file create",
                     [](const TokenHolderPtr& t, Probe& p) {
                         make_logfile_create(t, "uploads/2024/05/01/abc.csv", 6, "VBOX", "2.3.1", p.create());
                     },
                     "POST", "/api/v1/logfiles", {},
                     {"logfile[file_key]=uploads/2024/05/01/abc.csv", "logfile[eventdevice_id]=6",
                      "logfile[source]=VBOX", "logfile[source_ver]=2.3.1"}});
    // The type is an argument of its own and goes first, before the fields taken from the options.
    // The search text has a space in it, so its escaping is covered too.
    cases.push_back({"presets list: type, search, expand in that order",
                     [](const TokenHolderPtr& t, Probe& p) {
                         make_presets_get(t, VelmorPreset::MAPPING_TYPE_VELMOR_DASH, {.search = "endurance dash"},
                                          p.cb<VelmorPagedResponse<VelmorPreset>>());
                     },
                     "GET", "/api/v1/presets", {"type=velmor_dash", "search=endurance dash", "expand=True"}, {}});
    // The endpoint option replaces the default /api/v1/presets. With expand set to nullopt the
    // field disappears, while type still leads and paging still comes last.
    cases.push_back({"presets list: endpoint and paging",
                     [at](const TokenHolderPtr& t, Probe& p) {
                         make_presets_get(t, "can",
                                          {.start = 10, .per_page = 10, .endpoint = at("/api/v1/users/2/presets"),
                                           .expand = std::nullopt, .quiet = true},
                                          p.cb<VelmorPagedResponse<VelmorPreset>>());
                     },
                     "GET", "/api/v1/users/2/presets", {"type=can", "quiet=True", "start=10", "per_page=10"}, {}});
    // list_my takes no endpoint from the caller and goes to the login's own list. Its type,
    // default expand and paging are laid out as in the general preset list.
    cases.push_back({"my presets through the sub-interface",
                     [](const TokenHolderPtr& t, Probe& p) {
                         VelmorPresetsAPI(t).list_my("velmor_dash", {.start = 0, .per_page = 10},
                                                     p.cb<VelmorPagedResponse<VelmorPreset>>());
                     },
                     "GET", "/api/v1/users/me/presets", {"type=velmor_dash", "expand=True", "start=0", "per_page=10"}, {}});
    cases.push_back({"preset get",
                     [at](const TokenHolderPtr& t, Probe& p) { make_preset_get(t, at("/api/v1/presets/3"), {}, p.cb<VelmorPreset>()); },
                     "GET", "/api/v1/presets/3", {"expand=True"}, {}});
    // In a form body a boolean is 0 or 1, not the True or False of a query. The empty notes are
    // sent too: a create does not drop empty text.
    cases.push_back({"preset create: all seven fields, private as 0",
                     [](const TokenHolderPtr& t, Probe& p) {
                         make_preset_create(t, "Wet dash", "", "{\"pages\": []}", "velmor_dash", false, "wet.jpg",
                                            "/9j/4AA=", p.create());
                     },
                     "POST", "/api/v1/presets", {},
                     {"preset[name]=Wet dash", "preset[notes]=", "preset[preset_data]={\"pages\": []}",
                      "preset[type]=velmor_dash", "preset[private]=0", "preset[preview_image_name]=wet.jpg",
                      "preset[preview_image_data]=/9j/4AA="}});
    // An empty name is sent here without a flag, whereas the user update needs send_cleared for
    // that. A caller who wants the name untouched must leave the option unset.
    cases.push_back({"preset update: empty text sent, private false as 0, never the type",
                     [at](const TokenHolderPtr& t, Probe& p) {
                         make_preset_update(t, at("/api/v1/presets/1"), {.name = "", .private_ = false}, p.update());
                     },
                     "PUT", "/api/v1/presets/1", {}, {"preset[name]=", "preset[private]=0"}});
    // Three states matter for private_: true, false and unset. Unset must not turn into 0, as that
    // would change the preset's visibility in an update meant only for its notes and data.
    cases.push_back({"preset update: private null sends no private field",
                     [at](const TokenHolderPtr& t, Probe& p) {
                         make_preset_update(t, at("/api/v1/presets/1"),
                                            {.notes = "Shift light at 7000", .preset_data = "{}", .private_ = std::nullopt},
                                            p.update());
                     },
                     "PUT", "/api/v1/presets/1", {}, {"preset[notes]=Shift light at 7000", "preset[preset_data]={}"}});
    cases.push_back({"preset delete",
                     [at](const TokenHolderPtr& t, Probe& p) { make_preset_delete(t, at("/api/v1/presets/2"), p.deleted()); },
                     "DELETE", "/api/v1/presets/2", {}, {}});
    // The type is given as "Presets" and the path has "presets". Empty options send no report
    // field, so the form holds the rating alone.
    cases.push_back({"rating: the rateable type lower-cased into the path",
                     [](const TokenHolderPtr& t, Probe& p) { make_rating_create(t, "Presets", 3, 4, {}, p.create()); },
                     "POST", "/api/v1/presets/3/ratings", {}, {"rating[rating]=4"}});
    // The id is given as text here and as a number in the case above, and both end up in the path
    // in the same way. A rating of 0 is still sent, ahead of the report.
    cases.push_back({"rating: a report",
                     [](const TokenHolderPtr& t, Probe& p) {
                         VelmorRatingsAPI(t).create("presets", "4", 0, {.report = 1}, p.create());
                     },
                     "POST", "/api/v1/presets/4/ratings", {}, {"rating[rating]=0", "rating[report]=1"}});
    // Venues share the default of the user get: expand=False, both for one venue and for the list
    // below.
    cases.push_back({"venue get: expand False by default",
                     [at](const TokenHolderPtr& t, Probe& p) { make_venue_get(t, at("/api/v1/venues/3"), {}, p.cb<VelmorVenue>()); },
                     "GET", "/api/v1/venues/3", {"expand=False"}, {}});
    cases.push_back({"venues list: expand False by default",
                     [at](const TokenHolderPtr& t, Probe& p) {
                         make_venues_get(t, at("/api/v1/venues"), {.per_page = 100}, p.cb<VelmorPagedResponse<VelmorVenue>>());
                     },
                     "GET", "/api/v1/venues", {"expand=False", "per_page=100"}, {}});
    cases.push_back({"alert message get",
                     [at](const TokenHolderPtr& t, Probe& p) {
                         make_alertmessage_get(t, at("/api/v1/alertmessages/1"), {}, p.cb<VelmorAlertMessage>());
                     },
                     "GET", "/api/v1/alertmessages/1", {"expand=True"}, {}});
    // One id is a number and the other a text, and the path takes both. Event comes before device
    // in the path, as in the arguments.
    cases.push_back({"alert messages list from the ids",
                     [](const TokenHolderPtr& t, Probe& p) {
                         make_alertmessages_get(t, 1, "1", {}, p.cb<VelmorPagedResponse<VelmorAlertMessage>>());
                     },
                     "GET", "/api/v1/events/1/devices/1/alertmessages", {"expand=True"}, {}});
    // Null ids are accepted as long as an endpoint is given. Without one the same call raises an
    // error, which raised_before_sending covers.
    cases.push_back({"alert messages list at an endpoint, without ids",
                     [at](const TokenHolderPtr& t, Probe& p) {
                         make_alertmessages_get(t, nullptr, nullptr,
                                                {.start = 0, .endpoint = at("/api/v1/events/2/devices/3/alertmessages")},
                                                p.cb<VelmorPagedResponse<VelmorAlertMessage>>());
                     },
                     "GET", "/api/v1/events/2/devices/3/alertmessages", {"expand=True", "start=0"}, {}});
    // The "&" in the message separates fields in a form. Left unescaped it would cut the text
    // after "BOX " and add a stray field, so the body would no longer match the two expected
    // entries.
    cases.push_back({"alert message create",
                     [](const TokenHolderPtr& t, Probe& p) { make_alertmessage_create(t, 1, 1, "BOX & fuel", 2, p.create()); },
                     "POST", "/api/v1/events/1/devices/1/alertmessages", {},
                     {"alertmessage[message]=BOX & fuel", "alertmessage[priority]=2"}});
    return cases;
}

}  // namespace

// The demo car's vehicle sensors, in the order its rows carry them.
QStringList members_vehicle_names() {
    // Read from the devservice's own table, so the expected channel list of the lap samples
    // follows that table when a channel is added or moved.
    QStringList out;
    for (const auto& c : velmor::dev::vehicle_channels()) out << QString::fromStdString(c.name);
    return out;
}

// The tests write to the service: the wire case with a rating of 4 would leave preset 3 at 12 / 3
// = 4, yet get_one expects 4.33 afterwards. The expected values therefore hold only because
// prepare_service runs before each test and each data row. The same goes for the registered
// application, which some tests replace or remove, and for the request log, whose size is
// compared.
class TestRequestsMembers : public QObject, public velmor::testing::ServiceTest {
    Q_OBJECT
private:
    // A JSON array with one object per request, in order of arrival. The tests read method, path,
    // query, body and headers from it.
    Json received() const { return service().received(); }

    // Runs one request through its probe and waits for its one final callback.
    bool run(const Call& call, Probe& probe) {
        // An error raised while the request is prepared passes straight through here, so the tests
        // that expect one make the call themselves.
        call(token_, probe);
        // Waits for at least one final callback, not exactly one, so that a request which reports
        // twice also ends the wait and is turned down by the last check instead of running into
        // the timeout.
        if (!QTest::qWaitFor([&] { return probe.finals() >= 1; }, velmor::testing::wait_ms(15000))) return false;
        // Lets queued events run before the count is read again. A second callback that was
        // already on its way would otherwise go unnoticed.
        settle_queued();
        return probe.finals() == 1 && probe.on_gui_thread;
    }

    // Asks the service afresh for the login's follows and returns "username friendship_uri" for
    // each, so a test can look for a user together with the address that ends the follow.
    QStringList following() {
        Probe probe;
        QStringList names;
        make_friendships_get(token_, url("/api/v1/users/me/friendships"), {},
                             probe.cb<VelmorPagedResponse<VelmorUser>>([&](const auto& page) {
                                 // The names are collected through the capture. The summary is not
                                 // used here, hence the empty string returned to the probe.
                                 for (const VelmorUser& u : page.payload)
                                     names << q(u.username) + QLatin1Char(' ') + q(u.friendship_uri);
                                 return QString();
                             }));
        // A failed QTest check leaves its function with a plain return, which does not compile in
        // a function that returns a value. The void lambda takes that return; after a failed wait
        // the names are returned as they stand.
        [&] { WAIT_FOR_ONE_FINAL(probe); }();
        return names;
    }

private slots:
    void initTestCase() { start_service(); }
    // QTest calls this before each test function and again before each data row, so rows do not
    // depend on one another.
    void init() { prepare_service(); }
    void cleanupTestCase() { stop_service(); }

    // --- the wire form of every builder -----------------------------------------------------

    void wire_form_data() {
        QTest::addColumn<int>("index");
        // Only the names are used from this list, so the address passed here is never called.
        // wire_form builds the list again with the address of the running service.
        const auto cases = wire_cases("http://127.0.0.1");
        for (int i = 0; i < int(cases.size()); ++i) QTest::newRow(cases[size_t(i)].name) << i;
    }

    void wire_form() {
        QFETCH(int, index);
        // The row carries just an index, because the case itself holds a function. Both calls of
        // wire_cases must give the same cases in the same order, or a row would run under another
        // case's name.
        const MemberWireCase c = wire_cases(base())[size_t(index)];
        Probe probe;
        c.call(token_, probe);
        // Either outcome ends the wait and is accepted. Some cases name records that need not
        // exist, and the request is recorded all the same.
        WAIT_FOR_ONE_FINAL(probe);
        const Json all = received();
        // Exactly one: a builder that repeated its request or fetched something first would show
        // up here.
        QCOMPARE(int(all.size()), 1);
        const Json& r = all[0];
        QCOMPARE(q(r["method"].get<std::string>()), QString::fromLatin1(c.method));
        QCOMPARE(q(r["path"].get<std::string>()), QString::fromLatin1(c.path));
        QCOMPARE(fields_of(r["query"]), c.query);
        QCOMPARE(fields_of(r["body"]), c.body);
        // The token goes in the header of each builder's request, with the type spelled "Bearer".
        QCOMPARE(q(r["headers"]["Authorization"].get<std::string>()),
                 QStringLiteral("Bearer ") + service().valid_token());
        // The content type is only asked of requests with a form. The text is searched for and not
        // compared whole, so a charset after it does no harm.
        if (!c.body.isEmpty())
            QVERIFY(r["headers"]["Content-Type"].get<std::string>().find("application/x-www-form-urlencoded") !=
                    std::string::npos);
    }

    // --- get one ------------------------------------------------------------------------------

    void get_one_data() {
        // The index selects an entry of the calls in get_one. Rows and calls are matched by
        // position alone, so a new row needs its call at the same place.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected");
        QTest::newRow("user: the login") << 0 << "demo Demo Driver";
        QTest::newRow("user: by user name") << 1 << "kfarrow Kit Farrow";
        QTest::newRow("venue") << 2 << "Kestrel Ridge Raceway Full Course";
        QTest::newRow("lap") << 3 << "lap 1 of the live event";
        // The mean comes rounded to two decimals: three ratings that add up to 13 give 4.33.
        QTest::newRow("preset with its ratings") << 4 << "GT4 endurance dash velmor_dash 4.33 of 3 by 2";
        QTest::newRow("friendship") << 5 << "1 follows 2";
        QTest::newRow("alert message not yet acknowledged") << 6 << "BOX THIS LAP priority 3 ack <null>";
        QTest::newRow("log file") << 7 << "Harrowmere Club Track Day status 2 Caterham #17";
    }

    void get_one() {
        QFETCH(int, index);
        QFETCH(QString, expected);
        // Several entries go through a sub-interface and one uses the builder directly, so the
        // forwarding is run end to end along with the parsing of each record type.
        const std::vector<Call> calls = {
            [this](const TokenHolderPtr& t, Probe& p) {
                VelmorUsersAPI(t).get(url("/api/v1/users/me"), {}, p.cb<VelmorUser>([](const VelmorUser& u) {
                    return q(u.username) + QLatin1Char(' ') + q(u.name);
                }));
            },
            [this](const TokenHolderPtr& t, Probe& p) {
                make_user_get(t, url("/api/v1/users/kfarrow"), {}, p.cb<VelmorUser>([](const VelmorUser& u) {
                    return q(u.username) + QLatin1Char(' ') + q(u.name);
                }));
            },
            [this](const TokenHolderPtr& t, Probe& p) {
                VelmorVenuesAPI(t).get(url("/api/v1/venues/3"), {}, p.cb<VelmorVenue>([](const VelmorVenue& v) {
                    return q(v.name) + QLatin1Char(' ') + q(v.configuration);
                }));
            },
            [this](const TokenHolderPtr& t, Probe& p) {
                VelmorLapsAPI(t).get(url("/api/v1/laps/1"), {}, p.cb<VelmorLap>([](const VelmorLap& l) {
                    // The lap belongs to an event that is running, so its time is not fixed and
                    // only a range is checked. The unit is minutes: 1.5, or 90 seconds, passes,
                    // while 3.2 or a missing time turns the summary into "lap 1 of the ?" and
                    // fails the row.
                    const bool plausible = l.lap_time && *l.lap_time > 1.0 && *l.lap_time < 3.0 && l.aggregates.contains("Speed");
                    return QStringLiteral("lap %1 of the %2").arg(l.lap_number.value_or(-1)).arg(plausible ? "live event" : "?");
                }));
            },
            [this](const TokenHolderPtr& t, Probe& p) {
                VelmorPresetsAPI(t).get(url("/api/v1/presets/3"), {}, p.cb<VelmorPreset>([](const VelmorPreset& v) {
                    // A missing rating or count shows as -1 in the summary, which makes the
                    // mismatch readable where reading an empty optional would not be allowed.
                    return QStringLiteral("%1 %2 %3 of %4 by %5")
                        .arg(q(v.name), q(v.type))
                        .arg(v.rating.value_or(-1))
                        .arg(v.rating_count.value_or(-1))
                        .arg(q(id_text(v.user_id)));
                }));
            },
            [this](const TokenHolderPtr& t, Probe& p) {
                VelmorFriendshipsAPI(t).get(url("/api/v1/friendships/1"), {},
                                            p.cb<VelmorFriendship>([](const VelmorFriendship& f) {
                                                // The ids are held as JSON values; id_text turns
                                                // them into plain text for the comparison.
                                                return q(id_text(f.user_id)) + " follows " + q(id_text(f.friend_id));
                                            }));
            },
            [this](const TokenHolderPtr& t, Probe& p) {
                VelmorAlertMessagesAPI(t).get(url("/api/v1/alertmessages/3"), {},
                                              p.cb<VelmorAlertMessage>([](const VelmorAlertMessage& m) {
                                                  return QStringLiteral("%1 priority %2 ack %3")
                                                      .arg(q(m.message))
                                                      .arg(m.priority.value_or(-1))
                                                      .arg(q(m.ack_time));
                                              }));
            },
            [this](const TokenHolderPtr& t, Probe& p) {
                VelmorLogfilesAPI(t).get(url("/api/v1/logfiles/1"), {}, p.cb<VelmorLogfile>([](const VelmorLogfile& f) {
                    // The status is a JSON value and is dumped, so a number reads 2 and a text
                    // would show its quotes. The row thereby checks the type as well.
                    return QStringLiteral("%1 status %2 %3").arg(q(f.event_title), q(f.status.dump()), q(f.device_name));
                }));
            },
        };
        Probe probe;
        // run also fails on a second callback or one outside the GUI thread, so these rows check
        // more than the parsed record.
        QVERIFY(run(calls[size_t(index)], probe));
        QCOMPARE(probe.successes, 1);
        QCOMPARE(probe.summary, expected);
    }

    // --- lists --------------------------------------------------------------------------------

    void lists_data() {
        // The expected text is the total reported by the service followed by the names on the
        // page. The two are independent: a page that lost a record would still show the full total
        // but one name fewer.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected");
        QTest::newRow("users the login follows") << 0 << "2: kfarrow, lostberg";
        QTest::newRow("followers of the login") << 1 << "3: kfarrow, lostberg, rmacallan";
        QTest::newRow("followers of a user by name") << 2 << "3: demo, rmacallan, lostberg";
        QTest::newRow("shared dashes of others, private ones hidden") << 3 << "1: GT4 endurance dash";
        QTest::newRow("search in names and notes") << 4 << "1: Kart coaching analysis";
        QTest::newRow("the login's own presets, private ones too") << 5 << "2: Club race dash, Caterham CAN map";
        // Only the name is read, without the configuration, so two venues of one circuit look
        // alike here. Both must be listed.
        QTest::newRow("venues of the login's events") << 6 << "2: Harrowmere Circuit, Harrowmere Circuit";
        QTest::newRow("log files, newest first") << 7 << "4: Harrowmere Club Track Day, Valdemora Spring Sprint Round 2, "
                                                         "Harrowmere Private Test, Harrowmere Private Test";
        QTest::newRow("alert messages, newest first") << 8 << "3: BOX THIS LAP, Fuel: 3 laps, Sector 2: brake later into the hairpin";
    }

    void lists() {
        QFETCH(int, index);
        QFETCH(QString, expected);
        // Shared by the three lists of users. It captures nothing, and the entries below hand it
        // to cb, which keeps its own copy in the callback.
        const auto users = [](const VelmorPagedResponse<VelmorUser>& page) {
            return QString::number(page.total) + ": " + names_of(page, &VelmorUser::username).join(", ");
        };
        const auto presets = [](const VelmorPagedResponse<VelmorPreset>& page) {
            return QString::number(page.total) + ": " + names_of(page, &VelmorPreset::name).join(", ");
        };
        const std::vector<Call> calls = {
            [&](const TokenHolderPtr& t, Probe& p) {
                VelmorFriendshipsAPI(t).list(url("/api/v1/users/me/friendships"), {}, p.cb<VelmorPagedResponse<VelmorUser>>(users));
            },
            [&](const TokenHolderPtr& t, Probe& p) {
                make_friendships_get(t, url("/api/v1/users/1/followers"), {}, p.cb<VelmorPagedResponse<VelmorUser>>(users));
            },
            [&](const TokenHolderPtr& t, Probe& p) {
                make_friendships_get(t, url("/api/v1/users/kfarrow/followers"), {}, p.cb<VelmorPagedResponse<VelmorUser>>(users));
            },
            [&](const TokenHolderPtr& t, Probe& p) {
                VelmorPresetsAPI(t).list("velmor_dash", {}, p.cb<VelmorPagedResponse<VelmorPreset>>(presets));
            },
            [&](const TokenHolderPtr& t, Probe& p) {
                // The word searched for is not part of the expected preset's name, so the row
                // passes only if the service looks beyond the names.
                make_presets_get(t, "vx_analysis", {.search = "BRAKING"}, p.cb<VelmorPagedResponse<VelmorPreset>>(presets));
            },
            [&](const TokenHolderPtr& t, Probe& p) {
                // The list of the login's own presets is reached through the endpoint option here,
                // with an empty type. Both of the login's presets must come back.
                make_presets_get(t, "", {.endpoint = url("/api/v1/users/me/presets")},
                                 p.cb<VelmorPagedResponse<VelmorPreset>>(presets));
            },
            [&](const TokenHolderPtr& t, Probe& p) {
                VelmorVenuesAPI(t).list(url("/api/v1/users/me/venues"), {},
                                        p.cb<VelmorPagedResponse<VelmorVenue>>([](const auto& page) {
                                            return QString::number(page.total) + ": " +
                                                   names_of(page, &VelmorVenue::name).join(", ");
                                        }));
            },
            [&](const TokenHolderPtr& t, Probe& p) {
                VelmorLogfilesAPI(t).list({}, p.cb<VelmorPagedResponse<VelmorLogfile>>([](const auto& page) {
                    return QString::number(page.total) + ": " + names_of(page, &VelmorLogfile::event_title).join(", ");
                }));
            },
            [&](const TokenHolderPtr& t, Probe& p) {
                VelmorAlertMessagesAPI(t).list(1, 1, {}, p.cb<VelmorPagedResponse<VelmorAlertMessage>>([](const auto& page) {
                    return QString::number(page.total) + ": " + names_of(page, &VelmorAlertMessage::message).join(", ");
                }));
            },
        };
        Probe probe;
        QVERIFY(run(calls[size_t(index)], probe));
        QCOMPARE(probe.successes, 1);
        QCOMPARE(probe.summary, expected);
    }

    // The laps list follows next_uri of each page until it is null.
    void laps_follow_next_uri() {
        // The first address is built by the test, and the later ones are taken from the answers
        // without change.
        std::optional<std::string> next = url("/api/v1/eventdevices/5/laps");
        std::vector<long long> numbers;
        long long total = -1;
        int pages = 0;
        while (next) {
            // A new probe for each page, because the wait expects one final callback per probe and
            // a shared one would already be finished on the second round.
            Probe probe;
            VelmorPagedResponse<VelmorLap> page;
            // The page size is given only with the first request. After that next_uri has to carry
            // it: with 20 per page the 48 laps come as 20, 20 and 8, which makes the three pages
            // checked below. An address that lost the size could lead to another number of pages.
            VelmorLapsAPI(token_).list(*next, {.per_page = pages == 0 ? std::optional<long long>(20) : std::nullopt},
                                       probe.cb<VelmorPagedResponse<VelmorLap>>([&](const auto& p) {
                                           page = p;
                                           return QString();
                                       }));
            WAIT_FOR_ONE_FINAL(probe);
            QCOMPARE(probe.successes, 1);
            for (const VelmorLap& lap : page.payload) numbers.push_back(lap.lap_number.value_or(-1));
            // Each page reports the total of the whole list and not its own length, so the last
            // page, with 8 laps, must still say 48.
            total = page.total;
            next = page.next_uri;
            // Ends the test after ten pages, should next_uri never become null. The loop would
            // otherwise run on without an end.
            QVERIFY(++pages < 10);
        }
        QCOMPARE(pages, 3);
        QCOMPARE(total, 48);
        QCOMPARE(int(numbers.size()), 48);
        // Lap numbers have to run from 1 to 48 in order across the page borders. A lap repeated or
        // skipped between two pages shifts the numbers, and a missing number reads -1.
        for (int i = 0; i < 48; ++i) QCOMPARE(numbers[size_t(i)], i + 1);
    }

    // A lap's raw_data_uri answers its samples as JSON lines, one per 100 ms of the lap.
    void lap_samples_as_json_lines() {
        Probe read;
        VelmorLap lap;
        // The lap is read first because both the address of its samples and the time they are
        // measured against come from this record.
        make_lap_get(token_, url("/api/v1/laps/1"), {}, read.cb<VelmorLap>([&](const VelmorLap& l) {
            lap = l;
            return QString();
        }));
        WAIT_FOR_ONE_FINAL(read);
        // Both are optional and are dereferenced further down, so the test must stop here if
        // either is missing.
        QVERIFY(lap.raw_data_uri && lap.lap_time);

        // No member builder covers the samples, so this request is put together from the
        // transport's parts, with the login's token added to the headers by hand.
        RequestOptions options;
        options.header = get_json_header_token(*token_);
        std::string text;
        int answers = 0;
        // The answer arrives as one JSON string with the whole stream in it. It is one JSON text
        // per line and not a single document, so the test splits and parses it itself.
        options.success_callback = [&](const Json& result, RequestData&) {
            ++answers;
            text = result.get<std::string>();
        };
        // The request is kept because its response headers are read once the answer is in.
        const RequestPtr request = make_request_default(*lap.raw_data_uri, std::move(options));
        // There is no failure callback here, so a refused request shows as a timeout with answers
        // still at 0.
        QTRY_COMPARE_WITH_TIMEOUT(answers, 1, velmor::testing::wait_ms(15000));
        QCOMPARE(q(header_value(request->response_headers(), "content-type").value_or("")),
                 QStringLiteral("application/x-json-stream"));
        // Empty parts are skipped so that a line break at the end adds no line. A lap time of 1.5
        // minutes is 90000 ms and so should give about 900 lines; the check below allows ten more
        // or fewer.
        const QStringList lines = q(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The lap's rows are the lap timer's: from its start to its finish, within a second.
        QVERIFY2(std::abs(lines.size() - *lap.lap_time * 60000.0 / 100.0) <= 10.0, qPrintable(QString::number(lines.size())));
        const Json first = parse_json(lines.first().toStdString());
        // Interval counts from the start of the lap and not of the session, so the first line has
        // to read zero.
        QCOMPARE(first["values"][0], (Json{{"name", "Interval"}, {"value", 0.0}}));
        QStringList names;
        for (const Json& v : first["values"]) names << q(v["name"].get<std::string>());
        // The names are compared as a whole and in order: the fixed sensors, then the vehicle
        // channels from the devservice's table, then the timing values.
        QCOMPARE(names, (QStringList{"Interval", "Speed", "RPM", "Throttle", "Brake", "LateralAcc", "Latitude", "Longitude", "AccelX",
                                      "AccelY", "AccelZ", "Yaw", "Pitch", "Roll"} + members_vehicle_names() + QStringList{
                                      "ElapsedTime", "Distance", "LapTime", "CurrentLap", "LapCount", "Sector", "SectorTime",
                                      "SessionTime", "PredTime", "LapDelta", "Position"}));
        // Interval is in milliseconds and the lap time in minutes, hence the factor 60000. The
        // last sample may not lie after the finish.
        const Json last = parse_json(lines.last().toStdString());
        QVERIFY(last["values"][0]["value"].get<double>() <= *lap.lap_time * 60000.0);
    }

    // --- create, update, delete ---------------------------------------------------------------

    void follow_and_unfollow() {
        // User 4 is not among the login's two follows in the demo data, so the create is accepted
        // and the removal can be seen as a return to two.
        Probe created;
        VelmorFriendshipsAPI(token_).create(4, created.create());
        WAIT_FOR_ONE_FINAL(created);
        QCOMPARE(created.redirects.size(), size_t(1));
        const VelmorRedirect redirect = created.redirects[0];
        QCOMPARE(q(redirect.object_type), QStringLiteral("friendship"));
        // Port and id differ between runs, so only the shape of the address is fixed. It has to be
        // absolute, as it is passed back to the builders unchanged.
        QVERIFY2(QRegularExpression(QStringLiteral("^http://127\\.0\\.0\\.1:\\d+/api/v1/friendships/\\d+$"))
                     .match(q(redirect.location))
                     .hasMatch(),
                 redirect.location.c_str());
        // The followed user's row carries the follow's address, which ends the follow.
        QVERIFY(following().contains(QStringLiteral("rmacallan ") + q(redirect.location)));

        Probe removed;
        // The address from the create answer is used directly, without looking the follow up
        // again.
        VelmorFriendshipsAPI(token_).delete_(redirect.location, removed.deleted());
        WAIT_FOR_ONE_FINAL(removed);
        QCOMPARE(removed.summary, q(redirect.location));
        const QStringList after = following();
        // The two follows of the demo data must be left. The size alone would not tell which one
        // was removed, so the name is checked too.
        QCOMPARE(after.size(), 2);
        QVERIFY(!after.join(' ').contains(QStringLiteral("rmacallan")));
    }

    // One preset is taken through create, read, update, delete and a last read. The steps build on
    // each other through the uri from the create answer, so their order cannot be changed.
    void preset_lifecycle() {
        Probe created;
        VelmorPresetsAPI(token_).create("Wet race dash", "Bigger digits", "{\"pages\": [{\"name\": \"Rain\"}]}",
                                        VelmorPreset::MAPPING_TYPE_VELMOR_DASH, false, "wet.jpg", "/9j/4AAQ",
                                        created.create());
        WAIT_FOR_ONE_FINAL(created);
        QCOMPARE(created.redirects.size(), size_t(1));
        const std::string uri = created.redirects[0].location;
        QCOMPARE(q(created.redirects[0].object_type), QStringLiteral("preset"));

        Probe read;
        VelmorPreset preset;
        make_preset_get(token_, uri, {}, read.cb<VelmorPreset>([&](const VelmorPreset& p) {
            preset = p;
            return QString();
        }));
        WAIT_FOR_ONE_FINAL(read);
        QCOMPARE(q(preset.uri), q(uri));
        QCOMPARE(q(preset.name), QStringLiteral("Wet race dash"));
        // The content comes back as the very text that was sent, space after the colon included. A
        // service that parsed it and wrote it out again could change the spacing and fail here.
        QCOMPARE(q(preset.preset_data), QStringLiteral("{\"pages\": [{\"name\": \"Rain\"}]}"));
        // Sent as 0 in the form, private comes back as a JSON boolean. The comparison with
        // Json(false) would not accept a null.
        QCOMPARE(preset.private_, Json(false));
        QCOMPARE(q(id_text(preset.user_id)), QStringLiteral("1"));
        QVERIFY(q(preset.preview_image_url).endsWith(QStringLiteral("/wet.jpg")));
        // The picture uploaded with it is served at that address.
        QNetworkAccessManager net;
        // Declared after the network manager and so destroyed before it. The manager is the
        // reply's parent; in the other order it would delete the reply and the pointer would do so
        // a second time.
        std::unique_ptr<QNetworkReply> picture(net.get(QNetworkRequest(QUrl(q(preset.preview_image_url)))));
        QTRY_VERIFY_WITH_TIMEOUT(picture->isFinished(), velmor::testing::wait_ms(10000));
        QCOMPARE(picture->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        // The upload was base64 text, while the served picture must be the decoded bytes.
        QCOMPARE(picture->readAll(), QByteArray::fromBase64("/9j/4AAQ"));

        Probe updated;
        // Empty notes are sent as a change, so they overwrite "Bigger digits". The name is left
        // unset and no field is sent for it.
        VelmorPresetsAPI(token_).update(uri, {.notes = "", .private_ = true},
                                        updated.update([](const Json& answer, const std::string& at) {
                                            // The answer to an update wraps the record under its
                                            // own key. dump keeps the JSON spelling, so cleared
                                            // notes read as two quotes and the boolean as true,
                                            // not 1.
                                            return q(at) + " " + q(answer["preset"]["notes"].dump()) + " " +
                                                   q(answer["preset"]["private"].dump());
                                        }));
        WAIT_FOR_ONE_FINAL(updated);
        QCOMPARE(updated.summary, q(uri) + " \"\" true");

        Probe removed;
        VelmorPresetsAPI(token_).delete_(uri, removed.deleted());
        WAIT_FOR_ONE_FINAL(removed);
        QCOMPARE(removed.summary, q(uri));

        Probe gone;
        make_preset_get(token_, uri, {}, gone.cb<VelmorPreset>());
        WAIT_FOR_ONE_FINAL(gone);
        // The deleted preset is answered with a refusal by the service, which counts as "failure".
        // "error" is kept for requests that got no answer.
        QCOMPARE(gone.failure_types, std::vector<std::string>{"failure"});
    }

    // A new rating replaces the login's earlier one; a report is kept apart and counts for no
    // rating.
    void rating_replaces_earlier_rating() {
        // Reads the preset anew each time, as the create answer for a rating names only the new
        // record and not the resulting mean.
        const auto rating_of = [this](const char* path) {
            Probe probe;
            make_preset_get(token_, url(path), {}, probe.cb<VelmorPreset>([](const VelmorPreset& p) {
                return QStringLiteral("%1/%2").arg(p.rating.value_or(-1)).arg(p.rating_count.value_or(-1));
            }));
            // The wait sits in a void lambda for the same reason as in following: this function
            // returns a value.
            [&] { WAIT_FOR_ONE_FINAL(probe); }();
            return probe.summary;
        };
        // Three ratings adding up to 13, of which the login's own is a 5. Replacing it with a 1
        // gives 9 / 3 = 3 with the count still 3; adding the 1 as a fourth rating would give 14 /
        // 4 = 3.5.
        QCOMPARE(rating_of("/api/v1/presets/3"), QStringLiteral("4.33/3"));
        Probe rated;
        VelmorRatingsAPI(token_).create("Presets", 3, 1, {}, rated.create());
        WAIT_FOR_ONE_FINAL(rated);
        QCOMPARE(q(rated.redirects.at(0).object_type), QStringLiteral("rating"));
        QCOMPARE(rating_of("/api/v1/presets/3"), QStringLiteral("3/3"));

        Probe reported;
        // The report carries a rating of 0. If that counted, it would pull the mean from 3 to 8 /
        // 3 as a replacement or to 9 / 4 as a new rating, so an unchanged 3/3 shows that it is
        // kept out.
        make_rating_create(token_, "presets", 3, 0, {.report = 1}, reported.create());
        WAIT_FOR_ONE_FINAL(reported);
        QCOMPARE(reported.redirects.size(), size_t(1));
        QCOMPARE(rating_of("/api/v1/presets/3"), QStringLiteral("3/3"));
    }

    void user_update_changes_the_profile() {
        Probe updated;
        const std::string uri = url("/api/v1/users/1");
        // Links were sent as repeated form fields and come back as one JSON array, in the order
        // given.
        make_user_update(token_, uri,
                         {.name = "Demo Racer", .links = std::vector<std::string>{"https://a.test", "https://b.test"}},
                         updated.update([](const Json& answer, const std::string& at) {
                             return q(at) + " " + q(answer["user"]["name"].get<std::string>()) + " " +
                                    q(answer["user"]["links"].dump());
                         }));
        WAIT_FOR_ONE_FINAL(updated);
        QCOMPARE(updated.summary, q(uri) + " Demo Racer [\"https://a.test\",\"https://b.test\"]");
    }

    // The upload slot and the registration of the uploaded file, as the log uploader runs them.
    void upload_slot_and_registration() {
        Probe slot_probe;
        VelmorLogfile slot;
        // Device 1 and event 3 are given and the answer must name the entry that joins them, which
        // the registration then needs.
        VelmorLogfilesAPI(token_).new_(1, 3, slot_probe.cb<VelmorLogfile>([&](const VelmorLogfile& f) {
            slot = f;
            return QString();
        }));
        WAIT_FOR_ONE_FINAL(slot_probe);
        // A slot that has not been registered has the status -1. The same key reads 1 after the
        // registration below.
        QCOMPARE(slot.status, Json(-1));
        QCOMPARE(slot.eventdevice_id, Json(6));  // the login's device 1 entered in event 3
        QVERIFY(slot.file_key && slot.file_key->ends_with(".csv"));
        // The upload host is the service's own, on a port of its own.
        QVERIFY(slot.upload_url && slot.upload_url->starts_with("http://127.0.0.1:"));
        // The key is dereferenced here, which the check two lines up allows. The upload address
        // must end in that same key, since the key is what the registration refers to.
        QVERIFY(slot.upload_url->ends_with("/uploads/" + *slot.file_key));
        // The slash after the base matters: with the service on port 5000 and uploads on 50001,
        // the bare base would be a prefix of the upload address and the check would fail for no
        // reason.
        QVERIFY(!slot.upload_url->starts_with(base() + "/"));

        Probe registered;
        // Key and entry are passed on exactly as the slot gave them. A key that came from no slot
        // is refused, as the failures show.
        VelmorLogfilesAPI(token_).create(*slot.file_key, slot.eventdevice_id, "VBOX", "2.3.1", registered.create());
        WAIT_FOR_ONE_FINAL(registered);
        QCOMPARE(registered.redirects.size(), size_t(1));
        QCOMPARE(q(registered.redirects[0].object_type), QStringLiteral("logfile"));

        Probe read;
        make_logfile_get(token_, registered.redirects[0].location, {}, read.cb<VelmorLogfile>([](const VelmorLogfile& f) {
            return QStringLiteral("%1 %2 %3").arg(q(f.file_key), q(f.status.dump()), q(f.event_title));
        }));
        WAIT_FOR_ONE_FINAL(read);
        // The title is that of event 3, so the file is tied to the event through the entry alone;
        // the registration was never given the event id.
        QCOMPARE(read.summary, q(*slot.file_key) + " 1 Valdemora Spring Sprint Round 2");

        // A key can be registered once. The second attempt with the same values must be refused,
        // with the reason in the answer, and not create a second log file.
        Probe again;
        make_logfile_create(token_, *slot.file_key, slot.eventdevice_id, "VBOX", "2.3.1", again.create());
        WAIT_FOR_ONE_FINAL(again);
        QCOMPARE(again.failure_types, std::vector<std::string>{"failure"});
        QVERIFY(again.failure_result.dump().find("has already been registered") != std::string::npos);
    }

    // Slots outside any event put the device into one private uploads event of the login.
    void upload_slots_without_event_share_one_entry() {
        Json entries[2];
        // Taken by reference, so each round stores its entry id in the array for the comparison
        // after the loop.
        for (Json& entry : entries) {
            Probe probe;
            make_logfile_new(token_, "2", nullptr, probe.cb<VelmorLogfile>([&](const VelmorLogfile& f) {
                entry = f.eventdevice_id;
                return QString();
            }));
            WAIT_FOR_ONE_FINAL(probe);
            QCOMPARE(probe.successes, 1);
        }
        // Checked first because two null ids would also be equal, and the comparison below would
        // then prove nothing.
        QVERIFY(entries[0].is_number_integer());
        QCOMPARE(entries[1], entries[0]);
    }

    void alert_message_reaches_the_car() {
        Probe sent;
        // Event, device, text and priority, in that order. Both ids are numbers, so swapping event
        // and device would still compile.
        VelmorAlertMessagesAPI(token_).create(1, 1, "Pit in 2 laps", 2, sent.create());
        WAIT_FOR_ONE_FINAL(sent);
        QCOMPARE(q(sent.redirects.at(0).object_type), QStringLiteral("alertmessage"));

        Probe read;
        // The message is read at the address the create returned, which shows that it was stored
        // with its text, priority and sender and is addressed to device 1.
        make_alertmessage_get(token_, sent.redirects[0].location, {}, read.cb<VelmorAlertMessage>([](const VelmorAlertMessage& m) {
            return QStringLiteral("%1 %2 from %3 ack %4 %5")
                .arg(q(m.message))
                .arg(m.priority.value_or(-1))
                .arg(q(id_text(m.sender_id)), q(m.ack_time))
                .arg(q(m.device_uri).endsWith(QStringLiteral("/api/v1/devices/1")) ? "true" : "false");
        }));
        WAIT_FOR_ONE_FINAL(read);
        // The sender is user 1, the login, although the form never named one. The ack time must
        // still be null this soon after sending.
        QCOMPARE(read.summary, QStringLiteral("Pit in 2 laps 2 from 1 ack <null> true"));
    }

    // --- failures -----------------------------------------------------------------------------

    void failures_data() {
        // The text is a fragment that must occur in the dumped failure result, so each row fails
        // for its own reason and not merely somehow. As in get_one, rows and calls are matched by
        // position.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::newRow("following oneself") << 0 << "can't be yourself";
        QTest::newRow("following twice") << 1 << "is already followed";
        QTest::newRow("preset of an unknown type") << 2 << "is not a known preset type";
        QTest::newRow("preset content that is not JSON") << 3 << "is not valid JSON";
        QTest::newRow("another user's preset") << 4 << "Forbidden";
        QTest::newRow("a lap that does not exist") << 5 << "Not found";
        QTest::newRow("a follow list read as one follow") << 6 << "\"users\":";
        // The service answers this request with a list, so the request itself succeeds but the
        // expected record key is missing. That must end as a failure, and the result handed over
        // is the answer itself, in which the "users" key can be found.
        QTest::newRow("registering a file that was never given a slot") << 7 << "is not an upload of yours";
        QTest::newRow("a slot for another user's device") << 8 << "is not one of your devices";
        QTest::newRow("a rating out of range") << 9 << "must be between 1 and 5";
        QTest::newRow("the user update with a wrong current password") << 10 << "current_password";
        QTest::newRow("alert messages of a device not in the event") << 11 << "Not found";
    }

    void failures() {
        QFETCH(int, index);
        QFETCH(QString, text);
        // The refusals rest on the demo data: user 1 is the login, user 2 is already followed,
        // preset 3 and device 3 belong to someone else, and device 5 is not entered in event 1.
        const std::vector<Call> calls = {
            [](const TokenHolderPtr& t, Probe& p) { make_friendship_create(t, 1, p.create()); },
            [](const TokenHolderPtr& t, Probe& p) { make_friendship_create(t, "2", p.create()); },
            [](const TokenHolderPtr& t, Probe& p) { make_preset_create(t, "x", "", "{}", "gauge", false, "", "", p.create()); },
            [](const TokenHolderPtr& t, Probe& p) {
                // The content is cut off in the middle of an object. The builder sends it as it is
                // and the refusal comes from the service.
                make_preset_create(t, "x", "", "{pages:", "velmor_dash", true, "", "", p.create());
            },
            [this](const TokenHolderPtr& t, Probe& p) {
                make_preset_update(t, url("/api/v1/presets/3"), {.name = "Mine now"}, p.update());
            },
            [this](const TokenHolderPtr& t, Probe& p) { make_lap_get(t, url("/api/v1/laps/99999"), {}, p.cb<VelmorLap>()); },
            [this](const TokenHolderPtr& t, Probe& p) {
                make_friendship_get(t, url("/api/v1/users/me/friendships"), {}, p.cb<VelmorFriendship>());
            },
            [](const TokenHolderPtr& t, Probe& p) { make_logfile_create(t, "uploads/x.csv", 6, "VBOX", "2.3.1", p.create()); },
            [](const TokenHolderPtr& t, Probe& p) { make_logfile_new(t, 3, nullptr, p.cb<VelmorLogfile>()); },
            [](const TokenHolderPtr& t, Probe& p) { make_rating_create(t, "presets", 3, 7, {}, p.create()); },
            [this](const TokenHolderPtr& t, Probe& p) {
                // Both password fields are given, so the refusal is about the wrong current
                // password and not about a missing one.
                make_user_update(t, url("/api/v1/users/1"), {.password = "another-secret", .current_password = "nope"},
                                 p.update());
            },
            [](const TokenHolderPtr& t, Probe& p) {
                make_alertmessages_get(t, 1, 5, {}, p.cb<VelmorPagedResponse<VelmorAlertMessage>>());
            },
        };
        Probe probe;
        QVERIFY(run(calls[size_t(index)], probe));
        // Exactly one failure and no error: the service did answer, and it was the answer that
        // refused.
        QCOMPARE(probe.failure_types, std::vector<std::string>{"failure"});
        QVERIFY2(probe.failure_result.dump().find(text.toStdString()) != std::string::npos,
                 probe.failure_result.dump().c_str());
    }

    void unreachable_service_is_an_error() {
        // The application is registered again with a port on which nothing listens. The create
        // takes its address from this registration, so the connection itself fails.
        register_velmor_application("app", "", "http://127.0.0.1:" + std::to_string(testing::closed_port()), BACKEND_REST);
        Probe probe;
        VelmorFriendshipsAPI(token_).create(2, probe.create());
        WAIT_FOR_ONE_FINAL(probe);
        // With no answer at all the outcome is "error", which lets a caller tell an unreachable
        // service from a refused request.
        QCOMPARE(probe.failure_types, std::vector<std::string>{"error"});
    }

    // Errors found while a request is prepared reach the caller at once: nothing is sent and
    // no callback fires.
    void raised_before_sending_data() {
        // The kind is the name carried by the raised error. Each row expects its own one, so an
        // error raised for another reason does not pass.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("kind");
        QTest::newRow("alert messages without an endpoint or event id") << 0 << "NoEndpointOrIdsProvided";
        QTest::newRow("alert messages without an endpoint or device id") << 1 << "NoEndpointOrIdsProvided";
        QTest::newRow("no application registered") << 2 << "VelmorApplicationNotRegistered";
        QTest::newRow("no GraphQL form of the alert messages") << 3 << "NotImplementedError";
        QTest::newRow("no login token") << 4 << "ValueError";
    }

    void raised_before_sending() {
        QFETCH(int, index);
        QFETCH(QString, kind);
        const std::vector<Call> calls = {
            [](const TokenHolderPtr& t, Probe& p) {
                // The device id is there and the event id is missing; the next entry has it the
                // other way round, through the sub-interface. One id alone is not enough to form
                // the address.
                make_alertmessages_get(t, nullptr, 1, {}, p.cb<VelmorPagedResponse<VelmorAlertMessage>>());
            },
            [](const TokenHolderPtr& t, Probe& p) {
                VelmorAlertMessagesAPI(t).list(1, nullptr, {.per_page = 5}, p.cb<VelmorPagedResponse<VelmorAlertMessage>>());
            },
            [](const TokenHolderPtr& t, Probe& p) {
                // The rating builder needs the registered application for its address.
                // prepare_service has to bring the registration back for the tests that follow.
                unregister_velmor_application();
                VelmorRatingsAPI(t).create("presets", 3, 5, {}, p.create());
            },
            [this](const TokenHolderPtr& t, Probe& p) {
                // The address is valid and so is the token. Only the backend of the registered
                // application differs, and that alone makes the builder raise.
                register_velmor_application("app", "", url(""), BACKEND_GRAPHQL);
                make_alertmessage_get(t, url("/api/v1/alertmessages/1"), {}, p.cb<VelmorAlertMessage>());
            },
            [](const TokenHolderPtr&, Probe& p) { VelmorLapsAPI(nullptr).get("http://127.0.0.1:1/api/v1/laps/1", {}, p.cb<VelmorLap>()); },
        };
        Probe probe;
        QString raised;
        // Calls directly instead of through run, which would wait for a callback that must not
        // come. If nothing is raised, the text stays empty and the comparison with the kind fails.
        try {
            calls[size_t(index)](token_, probe);
        } catch (const Error& e) {
            raised = QString::fromLatin1(e.kind());
        }
        // Runs queued events first, so that a callback posted before the error was raised would be
        // counted.
        settle_queued();
        QCOMPARE(raised, kind);
        QCOMPARE(probe.finals(), 0);
        // The request log has to be empty, which proves that the error came before the sending and
        // not after it.
        QCOMPARE(int(received().size()), 0);
    }

    // The sub-interfaces hold the caller's token holder itself: a token replaced in place is
    // the one every later request sends.
    void sub_interfaces_share_the_token_holder() {
        // A token the service does not know, in a holder of its own, so the token_ shared by the
        // other tests is not touched.
        VelmorToken stale;
        stale.token = "stale-token";
        stale.token_type = "Bearer";
        auto holder = TokenHolder::make(stale);
        VelmorUsersAPI users(holder);
        VelmorPresetsAPI presets(holder);
        // Compares the pointers and not the tokens: a copy of the holder would hold an equal token
        // now but miss the replacement below.
        QCOMPARE(users.token.get(), holder.get());
        QCOMPARE(presets.token.get(), holder.get());

        Probe refused;
        users.get(url("/api/v1/users/me"), {}, refused.cb<VelmorUser>());
        WAIT_FOR_ONE_FINAL(refused);
        // An unknown token is answered by the service, so it counts as a failure and not as an
        // error.
        QCOMPARE(refused.failure_types, std::vector<std::string>{"failure"});

        // Replaces the token inside the holder after both sub-interfaces were made. Neither is
        // told about it.
        holder->set(token_->get());
        Probe accepted;
        // Goes through the other sub-interface, which has sent nothing so far, to show that the
        // new token reaches both and not just the one that was refused.
        presets.list_my("velmor_dash", {}, accepted.cb<VelmorPagedResponse<VelmorPreset>>());
        WAIT_FOR_ONE_FINAL(accepted);
        QCOMPARE(accepted.successes, 1);
        const Json all = received();
        // The log also holds the refused request, so the last entry is the one to look at.
        QCOMPARE(q(all.back()["headers"]["Authorization"].get<std::string>()),
                 QStringLiteral("Bearer ") + service().valid_token());
    }
};

// Q_OBJECT is used in a source file here, so the moc output has to be included after the class;
// without it the test's meta object would not be linked.
VELMOR_TEST_GUILESS_MAIN(TestRequestsMembers)
#include "tst_requests_members.moc"
