// Request builders of events, event devices, live streams and devices: the wire form of every
// builder (method, path, query, form fields in order) as the devservice receives it, and each
// builder shape end to end, including the failures that must reach the caller exactly once.
#include "support/net.h"
#include "core/text.h"
#include "core/errors.h"
#include "service/api/api_errors.h"
#include "service/api/registration.h"
#include "service/api/requests_events.h"
#include "service/api/token_holder.h"
#include "support/request_recorder.h"
#include "support/service/service_test.h"
#include "support/testkit.h"

#include <QThread>
#include "support/test_main.h"
#include <set>

using namespace velmor;

namespace {

using velmor::testing::settle_queued;

// What the callbacks of one request saw, with the answer and address of an update.
struct EventsRecorder : velmor::testing::RequestRecorder {
    // Both targets are optional and are written only on success, so after a failure they keep
    // their old values. The callbacks capture this and the raw pointers, so the recorder and both
    // targets must stay alive until the request has ended. Failures and redirects go to the base
    // recorder, so an unexpected ending is still counted.
    UpdateCallbacks update(Json* answer = nullptr, std::string* uri = nullptr) {
        UpdateCallbacks c;
        c.success_callback = [this, answer, uri](const Json& a, const std::string& u) {
            note();
            ++successes;
            if (answer) *answer = a;
            if (uri) *uri = u;
        };
        c.failure_callback = failure();
        c.redirect_callback = plain_redirect();
        return c;
    }
};

// The callback that must end the request. In the table the create rows end in Redirect, because
// the service answers them with the address of the new record, and the other rows end in Success.
enum class Final { Success, Redirect };

// One builder call and the request it must put on the wire.
struct EventWireCase {
    // Used as the tag of the data row, so it is what a failing row is reported by.
    const char* name;
    // The base address is passed in at call time because the table is static while the address
    // belongs to the running service. The recorder is passed in too, so that each row counts its
    // own callbacks.
    std::function<RequestPtr(const TokenHolderPtr&, const std::string& base, EventsRecorder&)> call;
    const char* method;
    const char* path;   // below the service address
    // Compared both with the address of the built request and with what the service received. It
    // is empty for the POST and PUT rows, which carry their values in the body.
    const char* query;  // without "?"
    const char* body;   // encoded form
    Final final;
};

// Built once, on the first call, and returned by reference. wire_form_data() turns positions into
// rows and wire_form() looks the case up by the same position, so the order must not change during
// a run. The lambdas take auto parameters, which makes r a dependent type; that is why callbacks
// needs the template keyword before it.
const std::vector<EventWireCase>& wire_cases() {
    // Demo seed: events 1 and 7 and devices 1 and 2 belong to the login; event device 1 is
    // device 1 in event 1, event device 8 is device 2 in event 4; device 2 is not in event 7.
    static const std::vector<EventWireCase> cases = {
        {"events list, defaults",
         [](auto& t, auto&, auto& r) { return make_events_get(t, {}, r.template callbacks<VelmorPagedResponse<VelmorEvent>>()); },
         "GET", "/api/v1/events", "expand=True", "", Final::Success},
        {"events list, paging capped, title, no GraphQL-only parameters on REST",
         [](auto& t, auto&, auto& r) {
             // A per_page of 250 goes out as 100. public_events and time_filter are set here but
             // must not show up in the query. The parameters keep the builder's order, not that of
             // the options: quiet comes before start.
             return make_events_get(t, {.start = 20, .per_page = 250, .quiet = false, .title = "Track day",
                                        .public_events = true, .time_filter = "past"},
                                    r.template callbacks<VelmorPagedResponse<VelmorEvent>>());
         },
         "GET", "/api/v1/events", "expand=True&quiet=False&start=20&per_page=100&title=Track+day", "", Final::Success},
        {"events list, endpoint with a query",
         [](auto& t, auto& base, auto& r) {
             // The endpoint already has a query, so the parameters are joined to it with "&"
             // instead of a second "?", and start=0 from the endpoint stays in front.
             return make_events_get(t, {.endpoint = base + "/api/v1/users/me/events?start=0", .expand = false},
                                    r.template callbacks<VelmorPagedResponse<VelmorEvent>>());
         },
         "GET", "/api/v1/users/me/events", "start=0&expand=False", "", Final::Success},
        {"event get",
         [](auto& t, auto& base, auto& r) {
             return make_event_get(t, base + "/api/v1/events/1", {}, r.template callbacks<VelmorEvent>());
         },
         "GET", "/api/v1/events/1", "expand=True", "", Final::Success},
        {"event get, expand false and quiet",
         [](auto& t, auto& base, auto& r) {
             // quiet is sent only when it is set, while expand is sent even at its default. Query
             // flags are written True and False with a capital, unlike the flags in the form
             // bodies.
             return make_event_get(t, base + "/api/v1/events/1", {.expand = false, .quiet = true},
                                   r.template callbacks<VelmorEvent>());
         },
         "GET", "/api/v1/events/1", "expand=False&quiet=True", "", Final::Success},
        {"event create, no venue and no private flag",
         [](auto& t, auto&, auto& r) {
             // Options that are not set leave no trace in the form: neither venue_id nor private
             // is sent. Brackets, colons and spaces are encoded, so event[title] becomes
             // event%5Btitle%5D and "Club day" becomes Club+day.
             return make_event_create(t, "Club day", "2030-05-01T09:00:00Z", "2030-05-01T17:00:00Z", {}, r.create());
         },
         "POST", "/api/v1/events", "",
         "event%5Btitle%5D=Club+day&event%5Bstart_time%5D=2030-05-01T09%3A00%3A00Z"
         "&event%5Bend_time%5D=2030-05-01T17%3A00%3A00Z",
         Final::Redirect},
        {"event create, venue and private false",
         [](auto& t, auto&, auto& r) {
             // A private flag of false is still sent, because what counts is whether it is set and
             // not its value. Events write it as the word false, devices as 0.
             return make_event_create(t, "Club day", "2030-05-01T09:00:00Z", "2030-05-01T17:00:00Z",
                                      {.venue_id = 3, .private_ = false}, r.create());
         },
         "POST", "/api/v1/events", "",
         "event%5Btitle%5D=Club+day&event%5Bstart_time%5D=2030-05-01T09%3A00%3A00Z"
         "&event%5Bend_time%5D=2030-05-01T17%3A00%3A00Z&event%5Bvenue_id%5D=3&event%5Bprivate%5D=false",
         Final::Redirect},
        {"event update, title only: the venue is sent empty",
         [](auto& t, auto& base, auto& r) {
             // An update without a venue still sends event[venue_id] with no value, and the
             // service takes that as clearing the venue. A caller who wants to keep the venue has
             // to pass it again.
             return make_event_update(t, base + "/api/v1/events/1", {.title = "Renamed"}, r.update());
         },
         "PUT", "/api/v1/events/1", "", "event%5Btitle%5D=Renamed&event%5Bvenue_id%5D=", Final::Success},
        {"event update, every field",
         [](auto& t, auto& base, auto& r) {
             // The venue is given as text here and as the number 5 in
             // update_passes_the_answer_and_the_address(); the builder takes both.
             return make_event_update(t, base + "/api/v1/events/7",
                                      {.title = "Summer Trophy", .start_time = "2030-06-01T09:00:00Z",
                                       .end_time = "2030-06-01T18:00:00Z", .venue_id = "2", .private_ = true},
                                      r.update());
         },
         "PUT", "/api/v1/events/7", "",
         "event%5Btitle%5D=Summer+Trophy&event%5Bstart_time%5D=2030-06-01T09%3A00%3A00Z"
         "&event%5Bend_time%5D=2030-06-01T18%3A00%3A00Z&event%5Bvenue_id%5D=2&event%5Bprivate%5D=true",
         Final::Success},
        {"event delete",
         [](auto& t, auto& base, auto& r) {
             // The success value of a delete is a string, the address that was passed in, and not
             // a record.
             return make_event_delete(t, base + "/api/v1/events/7", r.template callbacks<std::string>());
         },
         "DELETE", "/api/v1/events/7", "", "", Final::Success},
        {"event devices of an event",
         [](auto& t, auto&, auto& r) {
             // The event id becomes part of the path: 1 gives /api/v1/events/1/devices.
             return make_eventdevices_get(t, {.event_id = 1},
                                          r.template callbacks<VelmorPagedResponse<VelmorEventDevice>>());
         },
         "GET", "/api/v1/events/1/devices", "expand=True", "", Final::Success},
        {"event devices at an endpoint, with paging",
         [](auto& t, auto& base, auto& r) {
             // When both are given the endpoint wins: event 99 appears nowhere in the request. A
             // start of 0 is a set value and is sent, so zero must not be treated as "not given".
             return make_eventdevices_get(t,
                                          {.event_id = 99, .endpoint = base + "/api/v1/events/4/devices",
                                           .start = 0, .per_page = 5, .quiet = true},
                                          r.template callbacks<VelmorPagedResponse<VelmorEventDevice>>());
         },
         "GET", "/api/v1/events/4/devices", "expand=True&quiet=True&start=0&per_page=5", "", Final::Success},
        {"live streams",
         [](auto& t, auto&, auto& r) {
             // Live streams have their own path but come back as pages of event devices, hence the
             // record type of the callbacks.
             return make_livestreams_get(t, {}, r.template callbacks<VelmorPagedResponse<VelmorEventDevice>>());
         },
         "GET", "/api/v1/livestreams", "expand=True", "", Final::Success},
        {"event device get",
         [](auto& t, auto& base, auto& r) {
             return make_eventdevice_get(t, base + "/api/v1/eventdevices/1", {},
                                         r.template callbacks<VelmorEventDevice>());
         },
         "GET", "/api/v1/eventdevices/1", "expand=True", "", Final::Success},
        {"event device create, no name or number: both sent empty",
         [](auto& t, auto&, auto& r) { return make_eventdevice_create(t, 7, 2, {}, r.create()); },
         "POST", "/api/v1/events/7/devices", "",
         "eventdevice%5Bdevice_id%5D=2&eventdevice%5Bname%5D=&eventdevice%5Bcomp_number%5D=", Final::Redirect},
        {"event device create, text ids, name and number",
         [](auto& t, auto&, auto& r) {
             // Text ids give the same path and the same device_id field as the numbers 7 and 2 in
             // the row above. The "#" in the name has to be encoded as %23.
             return make_eventdevice_create(t, "7", "2", {.name = "Garage #9", .comp_number = "9"}, r.create());
         },
         "POST", "/api/v1/events/7/devices", "",
         "eventdevice%5Bdevice_id%5D=2&eventdevice%5Bname%5D=Garage+%239&eventdevice%5Bcomp_number%5D=9",
         Final::Redirect},
        {"event device update, name only",
         [](auto& t, auto& base, auto& r) {
             // Unlike the create, which sends name and number even when they are empty, the update
             // leaves out what is not set, so the number of the entry is not touched.
             return make_eventdevice_update(t, base + "/api/v1/eventdevices/1", {.name = "Renamed"}, r.update());
         },
         "PUT", "/api/v1/eventdevices/1", "", "eventdevice%5Bname%5D=Renamed", Final::Success},
        {"event device update, every field",
         [](auto& t, auto& base, auto& r) {
             return make_eventdevice_update(t, base + "/api/v1/eventdevices/1",
                                            {.device_id = 1, .name = "Caterham", .comp_number = "18"}, r.update());
         },
         "PUT", "/api/v1/eventdevices/1", "",
         "eventdevice%5Bdevice_id%5D=1&eventdevice%5Bname%5D=Caterham&eventdevice%5Bcomp_number%5D=18",
         Final::Success},
        {"event device delete",
         [](auto& t, auto& base, auto& r) {
             return make_eventdevice_delete(t, base + "/api/v1/eventdevices/8", r.template callbacks<std::string>());
         },
         "DELETE", "/api/v1/eventdevices/8", "", "", Final::Success},
        {"devices list, no per_page sent",
         [](auto& t, auto&, auto& r) {
             return make_devices_get(t, {}, r.template callbacks<VelmorPagedResponse<VelmorDevice>>());
         },
         "GET", "/api/v1/devices", "expand=True", "", Final::Success},
        {"devices list, per_page 250 asks for 100",
         [](auto& t, auto&, auto& r) {
             // The cap of 100 holds for devices as it does for events.
             return make_devices_get(t, {.per_page = 250}, r.template callbacks<VelmorPagedResponse<VelmorDevice>>());
         },
         "GET", "/api/v1/devices", "expand=True&per_page=100", "", Final::Success},
        {"device get",
         [](auto& t, auto& base, auto& r) {
             return make_device_get(t, base + "/api/v1/devices/1", {}, r.template callbacks<VelmorDevice>());
         },
         "GET", "/api/v1/devices/1", "expand=True", "", Final::Success},
        {"device create, private false as 0",
         [](auto& t, auto&, auto& r) { return make_device_create(t, "Logger 3", false, {}, r.create()); },
         "POST", "/api/v1/devices", "", "device%5Bname%5D=Logger+3&device%5Bprivate%5D=0", Final::Redirect},
        {"device create, private and an image",
         [](auto& t, auto&, auto& r) {
             // The image name and its data travel as a pair. The "=" that pads the Base64 text
             // must be encoded as %3D, or it would look like a separator in the form.
             return make_device_create(t, "Logger 3", true, {.avatar_name = "car.png", .avatar_data = "aGVsbG8="},
                                       r.create());
         },
         "POST", "/api/v1/devices", "",
         "device%5Bname%5D=Logger+3&device%5Bprivate%5D=1&device%5Bavatar_name%5D=car.png"
         "&device%5Bavatar_data%5D=aGVsbG8%3D",
         Final::Redirect},
        {"device update, an image name without data sends neither half",
         [](auto& t, auto& base, auto& r) {
             // The name of the image is given without its data, so the pair is dropped as a whole
             // and only the device name is sent.
             return make_device_update(t, base + "/api/v1/devices/1", {.name = "Caterham", .avatar_name = "c.png"},
                                       r.update());
         },
         "PUT", "/api/v1/devices/1", "", "device%5Bname%5D=Caterham", Final::Success},
        {"device update, private false as 0, empty image data",
         [](auto& t, auto& base, auto& r) {
             // The image pair is dropped here as well, while the private flag is still sent as 0
             // because it was set.
             return make_device_update(t, base + "/api/v1/devices/1",
                                       {.private_ = false, .avatar_name = "c.png", .avatar_data = ""}, r.update());
         },
         "PUT", "/api/v1/devices/1", "", "device%5Bprivate%5D=0", Final::Success},
        {"device update, image pair",
         [](auto& t, auto& base, auto& r) {
             return make_device_update(t, base + "/api/v1/devices/2",
                                       {.avatar_name = "g.png", .avatar_data = "aGk="}, r.update());
         },
         "PUT", "/api/v1/devices/2", "", "device%5Bavatar_name%5D=g.png&device%5Bavatar_data%5D=aGk%3D",
         Final::Success},
        {"device delete",
         [](auto& t, auto& base, auto& r) {
             return make_device_delete(t, base + "/api/v1/devices/2", r.template callbacks<std::string>());
         },
         "DELETE", "/api/v1/devices/2", "", "", Final::Success},
    };
    return cases;
}

}  // namespace

// Qt Test runs the private slots as tests in the order they are declared, and a slot whose name
// ends in _data supplies the rows of the test it is named after. QObject has to stay the first
// base class, as moc requires.
class TestRequestsEvents : public QObject, public velmor::testing::ServiceTest {
    Q_OBJECT
private slots:
    // Runs once before the first test, so all tests share one running service.
    void initTestCase() { start_service(); }
    // Runs before every test and before every data row, and the tests depend on that. One wire row
    // deletes event 7 and later rows add devices to event 7, so the seed must be back in place.
    // errors_before_sending_reach_the_caller() expects an empty list of received requests after
    // many earlier tests have sent some.
    void init() { prepare_service("app", "secret"); }
    void cleanupTestCase() { stop_service(); }

    // --- the wire form of every builder ------------------------------------------------------

    void wire_form_data() {
        QTest::addColumn<int>("index");
        // Only the position goes into the data table; the case itself, with its callable, stays in
        // wire_cases().
        for (size_t i = 0; i < wire_cases().size(); ++i) QTest::newRow(wire_cases()[i].name) << int(i);
    }
    // Checks each case twice: first the request object the builder returns, then what the service
    // received. A difference between the two points at the sending side, not at the builder.
    void wire_form() {
        QFETCH(int, index);
        const EventWireCase& c = wire_cases()[size_t(index)];
        EventsRecorder rec;
        const RequestPtr request = c.call(token_, base(), rec);
        const std::string query = c.query;
        QCOMPARE(request->method(), std::string(c.method));
        // The "?" is added only for a non-empty query. Path /api/v1/events with expand=True must
        // give the service address followed by /api/v1/events?expand=True, and a bare path must
        // not end in "?".
        QCOMPARE(request->url(), url(c.path) + (query.empty() ? "" : "?" + query));
        QCOMPARE(request->body().toStdString(), std::string(c.body));
        // The wait has to come before last_received(): once the answer is here, the service has
        // surely seen the request.
        WAIT_FOR_ONE_FINAL(rec);
        if (c.final == Final::Success) {
            QCOMPARE(rec.successes, 1);
        } else {
            // The redirect is handed to the caller and not followed. Had the client gone on to the
            // new address, that request would be the last one received, and the method and path
            // below would not match.
            QCOMPARE(rec.redirects.size(), size_t(1));
        }
        const Json sent = last_received();
        QCOMPARE(sent["method"], Json(c.method));
        QCOMPARE(sent["path"], Json(c.path));
        QCOMPARE(sent["query"], Json(c.query));
        QCOMPARE(sent["body"], Json(c.body));
        QCOMPARE(sent["headers"]["Authorization"], Json("Bearer " + token_->token_text()));
        // The form content type is expected on every row, including the GET and DELETE rows whose
        // body is empty.
        QCOMPARE(sent["headers"]["Content-Type"], Json("application/x-www-form-urlencoded"));
    }

    // Calls the parameter function directly, since the two extra parameters do not appear in a
    // REST request.
    void graphql_only_parameters_follow_the_list_parameters() {
        const EventsListOptions options{.start = 0, .per_page = 500, .title = "Sprint", .public_events = true,
                                        .time_filter = "upcoming"};
        // Comparing the JSON as text also fixes the order of the keys: public_events and
        // time_filter must come after title. The start of 0 is kept and the 500 becomes 100.
        QCOMPARE(to_compact_json(events_list_params(options, true)),
                 std::string(R"({"expand":true,"start":0,"per_page":100,"title":"Sprint","public_events":true,)"
                             R"("time_filter":"upcoming"})"));
        // With the same options and false as the second argument, just the two extra parameters
        // disappear.
        QCOMPARE(to_compact_json(events_list_params(options, false)),
                 std::string(R"({"expand":true,"start":0,"per_page":100,"title":"Sprint"})"));
    }

    // --- the five shapes end to end -------------------------------------------------------------

    void get_one_builds_the_record() {
        EventsRecorder rec;
        std::optional<VelmorEvent> event;
        // The returned request is not kept, so the callbacks must arrive even though the caller
        // holds no handle to it. The optional is filled only on success, and the record type
        // follows from the pointer.
        make_event_get(token_, url("/api/v1/events/1"), {}, rec.callbacks(&event));
        WAIT_FOR_ONE_FINAL(rec);
        QVERIFY(event);
        QCOMPARE(event->title.value_or(""), std::string("Harrowmere Club Track Day"));
        QCOMPARE(event->uri.value_or(""), url("/api/v1/events/1"));

        EventsRecorder dev_rec;
        std::optional<VelmorEventDevice> entry;
        make_eventdevice_get(token_, url("/api/v1/eventdevices/1"), {}, dev_rec.callbacks(&entry));
        WAIT_FOR_ONE_FINAL(dev_rec);
        QVERIFY(entry);
        // comp_number is held as Json, and the service gives it as text: the number 17 would not
        // compare equal to "17".
        QCOMPARE(entry->comp_number, Json("17"));
        QCOMPARE(entry->event_uri.value_or(""), url("/api/v1/events/1"));
    }

    // Walks the list the way a caller would: the first round has no endpoint and uses the default
    // address, and each later round asks for the next_uri of the page before.
    void list_pages_follow_next_uri() {
        std::vector<std::string> titles;
        std::optional<std::string> endpoint;
        long long total = -1;
        int pages = 0;
        do {
            // A new recorder for each page, because the wait below expects exactly one final
            // callback per recorder.
            EventsRecorder rec;
            std::optional<VelmorPagedResponse<VelmorEvent>> page;
            make_events_get(token_, {.per_page = 4, .endpoint = endpoint}, rec.callbacks(&page));
            WAIT_FOR_ONE_FINAL(rec);
            QVERIFY(page);
            QCOMPARE(page->payload_name, std::string("events"));
            QVERIFY(page->payload.size() <= 4);
            total = page->total;
            for (const auto& e : page->get("events")) titles.push_back(e.title.value_or(""));
            endpoint = page->next_uri;
            // Stops a next_uri that never runs out: the tenth page fails the test instead of
            // letting the loop go on forever.
            QVERIFY(++pages < 10);
        } while (endpoint);
        // Nine events are visible to the login (another user's private event is not).
        QCOMPARE(total, 9LL);
        QCOMPARE(titles.size(), size_t(9));
        // Nine titles alone would also fit one event given twice and another skipped. Nine
        // different titles rule that out.
        QCOMPARE(std::set<std::string>(titles.begin(), titles.end()).size(), size_t(9));
        // Nine events at four a page make pages of 4, 4 and 1.
        QCOMPARE(pages, 3);
    }

    void list_of_devices_and_live_streams() {
        EventsRecorder rec;
        std::optional<VelmorPagedResponse<VelmorDevice>> devices;
        make_devices_get(token_, {}, rec.callbacks(&devices));
        WAIT_FOR_ONE_FINAL(rec);
        QVERIFY(devices);
        QCOMPARE(devices->payload.size(), size_t(2));  // the login's own devices only
        // Relies on the order of the list as well as on its content: the private device has to be
        // the second one.
        QCOMPARE(devices->payload[1].private_, true);

        EventsRecorder live_rec;
        std::optional<VelmorPagedResponse<VelmorEventDevice>> live;
        make_livestreams_get(token_, {}, live_rec.callbacks(&live));
        WAIT_FOR_ONE_FINAL(live_rec);
        QVERIFY(live);
        QCOMPARE(live->payload_name, std::string("eventdevices"));
        // A set, because several live entries may belong to the same event; only which events are
        // live matters here.
        std::set<std::string> events;
        for (const auto& d : live->payload) events.insert(d.event_uri.value_or(""));
        QCOMPARE(events, (std::set<std::string>{url("/api/v1/events/1"), url("/api/v1/events/2")}));
    }

    void create_gives_one_redirect_and_no_success_data() {
        QTest::addColumn<QString>("type");
        QTest::newRow("event") << "event";
        QTest::newRow("eventdevice") << "eventdevice";
        QTest::newRow("device") << "device";
    }
    // The type of the row picks the builder and is also the object_type the redirect has to
    // report.
    void create_gives_one_redirect_and_no_success() {
        QFETCH(QString, type);
        EventsRecorder rec;
        if (type == "event")
            make_event_create(token_, "Club day", "2030-05-01T09:00:00Z", "2030-05-01T17:00:00Z", {}, rec.create());
        else if (type == "eventdevice")
            make_eventdevice_create(token_, 7, 2, {.comp_number = "5"}, rec.create());
        else
            make_device_create(token_, "Logger 3", false, {}, rec.create());
        WAIT_FOR_ONE_FINAL(rec);
        QCOMPARE(rec.redirects.size(), size_t(1));
        QCOMPARE(rec.redirects[0].object_type, type.toStdString());
        const std::string location = rec.redirects[0].location;
        // An event device is created below /events/7/devices, but its own address is below
        // /eventdevices/, so the collection cannot be taken from the path of the request.
        const std::string collection = type == "event" ? "events" : type == "device" ? "devices" : "eventdevices";
        QVERIFY2(location.starts_with(url("/api/v1/" + collection + "/")), location.c_str());

        // The new record is where the redirect says.
        EventsRecorder read;
        std::optional<VelmorEventDevice> entry;
        // Only the event device is read back. Its name was sent empty, so the read shows what the
        // service filled in.
        if (type == "eventdevice") {
            make_eventdevice_get(token_, location, {}, read.callbacks(&entry));
            WAIT_FOR_ONE_FINAL(read);
            QVERIFY(entry);
            QCOMPARE(entry->comp_number, Json("5"));
            QCOMPARE(entry->name.value_or(""), std::string("Garage logger"));  // no name: the device's
        }
    }

    void create_refused_by_the_service_is_one_failure() {
        EventsRecorder rec;
        // Device 3 belongs to another user.
        make_eventdevice_create(token_, 7, 3, {}, rec.create());
        WAIT_FOR_ONE_FINAL(rec);
        // A refusal is of type "failure", since the service did answer. "error" is what
        // refused_connection_is_an_error() expects when there is no answer at all.
        QCOMPARE(rec.failure_types, std::vector<std::string>{"failure"});
        // The caller gets the service's answer with its reasons listed by field, here under
        // device_id.
        QCOMPARE(rec.failure_result["errors"]["device_id"][0], Json("is not one of your devices"));
    }

    void update_passes_the_answer_and_the_address() {
        EventsRecorder rec;
        Json answer;
        std::string uri;
        make_event_update(token_, url("/api/v1/events/1"), {.title = "Renamed", .venue_id = 5}, rec.update(&answer, &uri));
        WAIT_FOR_ONE_FINAL(rec);
        // The second argument of the success callback is the address the update was sent to.
        QCOMPARE(uri, url("/api/v1/events/1"));
        QCOMPARE(answer["event"]["title"], Json("Renamed"));
        QCOMPARE(answer["event"]["venue_id"], Json(5));

        // Without a venue the update clears it.
        EventsRecorder again;
        // Empty options are not an empty request: the venue field is still sent, without a value.
        // answer is overwritten by the second success.
        make_event_update(token_, url("/api/v1/events/1"), {}, again.update(&answer, &uri));
        WAIT_FOR_ONE_FINAL(again);
        QCOMPARE(answer["event"]["venue_id"], Json(nullptr));
        // The title was not part of the second form, so the service keeps the value from the first
        // update.
        QCOMPARE(answer["event"]["title"], Json("Renamed"));
    }

    // The key differs by builder: updates report their address as updated_uri and deletes as
    // deleted_uri.
    void update_and_delete_carry_their_address_along_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key");
        // Event 2 belongs to another user (403); event 99 does not exist (404).
        QTest::newRow("update refused") << "update" << "/api/v1/events/2" << "updated_uri";
        QTest::newRow("delete of a missing record") << "delete" << "/api/v1/events/99" << "deleted_uri";
    }
    void update_and_delete_carry_their_address_along() {
        QFETCH(QString, shape);
        QFETCH(QString, path);
        QFETCH(QString, key);
        const std::string uri = url(path.toStdString());
        EventsRecorder rec;
        if (shape == "update")
            make_event_update(token_, uri, {.title = "Mine now"}, rec.update());
        else
            make_event_delete(token_, uri, rec.callbacks<std::string>());
        WAIT_FOR_ONE_FINAL(rec);
        QCOMPARE(rec.failure_types, std::vector<std::string>{"failure"});
        // The answer to a refused request need not name the record, so the address goes along in
        // the extra data and the caller can tell which update or delete went wrong.
        QCOMPARE(rec.failure_extra[key.toStdString()], Json(uri));
    }

    void delete_gives_exactly_the_address_passed() {
        EventsRecorder rec;
        std::optional<std::string> deleted;
        const std::string uri = url("/api/v1/devices/2");
        make_device_delete(token_, uri, rec.callbacks(&deleted));
        WAIT_FOR_ONE_FINAL(rec);
        // The string handed over is the one the caller passed in, unchanged, so it can be used to
        // look up the caller's own copy of the record.
        QCOMPARE(deleted.value_or(""), uri);

        EventsRecorder read;
        // Reading the same address again must fail, which shows that the record is really gone and
        // not just reported as deleted.
        make_device_get(token_, uri, {}, read.callbacks<VelmorDevice>());
        WAIT_FOR_ONE_FINAL(read);
        QCOMPARE(read.failure_types, std::vector<std::string>{"failure"});
    }

    // --- malformed answers and errors before sending --------------------------------------------

    void answer_without_the_record_key_or_payload_fails_once_data() {
        // The rows cover a key of another name, a value that is a list and not an object, a record
        // without an id, a page with only a total, and a page whose list belongs to another kind
        // of record. The last one must fail even though its total is 0 and its list is empty.
        QTest::addColumn<QString>("builder");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("event without key") << "event" << "/api/v1/events/1" << QByteArray(R"({"events": {"id": 1}})");
        QTest::newRow("device of the wrong kind") << "device" << "/api/v1/devices/1" << QByteArray(R"({"device": [1]})");
        QTest::newRow("event device without id") << "eventdevice" << "/api/v1/eventdevices/1"
                                                 << QByteArray(R"({"eventdevice": {"URI": "x"}})");
        QTest::newRow("page without payload") << "events" << "/api/v1/events" << QByteArray(R"({"total": 3})");
        QTest::newRow("page of another payload") << "devices" << "/api/v1/devices"
                                                 << QByteArray(R"({"total": 0, "events": []})");
    }
    void answer_without_the_record_key_or_payload_fails_once() {
        QFETCH(QString, builder);
        QFETCH(QString, path);
        QFETCH(QByteArray, answer);
        const Json body = parse_json(answer.toStdString());
        // The status is 200, so nothing but the content of the answer can make the request fail.
        service().force_error(path, 200, body);
        EventsRecorder rec;
        const std::string uri = url(path.toStdString());
        if (builder == "event") make_event_get(token_, uri, {}, rec.callbacks<VelmorEvent>());
        if (builder == "device") make_device_get(token_, uri, {}, rec.callbacks<VelmorDevice>());
        if (builder == "eventdevice") make_eventdevice_get(token_, uri, {}, rec.callbacks<VelmorEventDevice>());
        // The list builders get no address: their default path is the path of the row, for which
        // the answer was set.
        if (builder == "events") make_events_get(token_, {}, rec.callbacks<VelmorPagedResponse<VelmorEvent>>());
        if (builder == "devices") make_devices_get(token_, {}, rec.callbacks<VelmorPagedResponse<VelmorDevice>>());
        WAIT_FOR_ONE_FINAL(rec);
        QCOMPARE(rec.successes, 0);
        QCOMPARE(rec.failure_types, std::vector<std::string>{"failure"});
        // The caller receives the whole answer, so it can see what the service sent in place of
        // the record.
        QCOMPARE(rec.failure_result, body);
    }

    void errors_before_sending_reach_the_caller_data() {
        QTest::addColumn<QString>("situation");
        QTest::newRow("event devices without event or endpoint") << "no ids";
        QTest::newRow("no registered application") << "unregistered";
        QTest::newRow("no token holder") << "no token";
        QTest::newRow("GraphQL backend without a route") << "graphql";
        QTest::newRow("identifier that is not one") << "bad id";
    }
    // These errors are raised by the builder call itself and do not go through the callbacks: the
    // caller has to catch them.
    void errors_before_sending_reach_the_caller() {
        QFETCH(QString, situation);
        EventsRecorder rec;
        auto page = rec.callbacks<VelmorPagedResponse<VelmorEventDevice>>();
        if (situation == "no ids") {
            // A start alone does not say which event is meant. Without an event id or an endpoint
            // there is no address to build.
            QVERIFY_THROWS_EXCEPTION(NoEndpointOrIdsProvided, make_eventdevices_get(token_, {.start = 0}, page));
        } else if (situation == "unregistered") {
            unregister_velmor_application();
            QVERIFY_THROWS_EXCEPTION(VelmorApplicationNotRegistered, make_devices_get(token_, {}, {}));
            QVERIFY_THROWS_EXCEPTION(VelmorApplicationNotRegistered,
                                     make_event_delete(token_, url("/api/v1/events/1"), {}));
        } else if (situation == "no token") {
            QVERIFY_THROWS_EXCEPTION(ValueError, make_event_get(nullptr, url("/api/v1/events/1"), {}, {}));
        } else if (situation == "graphql") {
            register_velmor_application("app", "secret", std::string(), BACKEND_GRAPHQL);
            // Caught by hand because the message matters too: it has to name the method and the
            // path that have no route.
            try {
                make_events_get(token_, {.endpoint = "/api/v1/telemetry_exports", .public_events = true, .time_filter = "upcoming"}, {});
                QFAIL("no error raised");
            } catch (const NotImplementedError& e) {
                QCOMPARE(std::string(e.what()), std::string("No GraphQL compatibility route for GET /api/v1/telemetry_exports"));
            }
        } else if (situation == "bad id") {
            // Ids may be numbers or text, as the wire cases show. A list as the event id and a
            // null as the device id are both refused before anything is sent.
            QVERIFY_THROWS_EXCEPTION(ValueError, make_eventdevice_create(token_, Json::array(), 2, {}, {}));
            QVERIFY_THROWS_EXCEPTION(ValueError, make_eventdevice_create(token_, 7, nullptr, {}, {}));
        }
        // Callbacks may still be queued at this point. Without letting them run first, a count of
        // zero would prove nothing.
        settle_queued();
        QCOMPARE(rec.finals(), 0);
        // No request may have reached the service in any of the situations.
        QVERIFY(service().received().empty());
    }

    // With no answer from a service there is no status or body to report, so the type is "error"
    // and the result describes the cause in its kind.
    void refused_connection_is_an_error() {
        // The service address of a port where nothing listens.
        register_velmor_application("app", "secret", format("http://127.0.0.1:{}", velmor::testing::closed_port()),
                                    BACKEND_REST);
        EventsRecorder rec;
        make_devices_get(token_, {}, rec.callbacks<VelmorPagedResponse<VelmorDevice>>());
        WAIT_FOR_ONE_FINAL(rec);
        QCOMPARE(rec.failure_types, std::vector<std::string>{"error"});
        QCOMPARE(rec.failure_result["kind"], Json("connection_refused"));
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// here, after the class.
VELMOR_TEST_GUILESS_MAIN(TestRequestsEvents)
#include "tst_requests_events.moc"
