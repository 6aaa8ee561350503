// The live stream's Socket.IO form: endpoint and header rules, payload conversion, the lap
// notices, and the client against the devservice's Socket.IO endpoint on 127.0.0.1 (events on
// the GUI thread in order, reconnection after a server restart, the current token at every
// reconnect). Waits run on a FakeClock.
#include "core/log.h"
#include "devservice/vehicle_channels.h"
#include "devservice/devservice.h"
#include "devservice/eventbus.h"
#include "devservice/live_replay.h"
#include "devservice/socketio_server.h"
#include "service/api/token_holder.h"
#include "service/live/velmor_livestream.h"
#include "livestream_events.h"
#include "service/net/socket_io_client.h"
#include "support/fake_clock.h"

#include <QSignalSpy>
#include <QThread>
#include "support/test_main.h"
#include "support/testkit.h"

using namespace velmor;
using velmor::dev::SocketIoServer;
using velmor::testing::FakeClock;

namespace {

std::optional<std::string> opt(const QString& s) {
    if (s == QLatin1String("<none>"))
        return std::nullopt;
    return s.toStdString();
}

// A Socket.IO endpoint and a client of one login on it, every event written to one log in
// arrival order (each checked to arrive on the GUI thread).
// The server listens before the fixture names it as the live address the token may go to.
std::string server_origin(SocketIoServer& server) {
    // Port 0 asks the system for a free port, so the address is known only from url() afterwards.
    // A failure ends the run through qFatal, since QVERIFY can't be used in a function that
    // returns a value.
    if (!server.listen(0))
        qFatal("cannot listen");
    return server.url().toString().toStdString();
}

// The members build on each other in declaration order: the server takes the clock's address, the
// destinations need a server that already listens, and the stream takes the token holder. Moving
// one changes the order of construction.
struct LivestreamFixture {
    FakeClock clock;
    SocketIoServer server{&clock};
    // Evaluating this initialiser is what starts the server, through server_origin. The port
    // exists from here on, and the constructor body can use server.url().
    velmor::testing::LiveTokenDestinations destinations{{server_origin(server)}};
    TokenHolderPtr token = TokenHolder::make(VelmorToken{"tok-1"});
    VelmorLivestream live{token};
    // Each entry is an object whose "e" names the kind of event. Other keys such as "id", "data"
    // or "details" depend on that kind.
    Json log = Json::array();
    bool off_thread = false;

    // The recorder is attached before open_connection, so the first "open" is in the log too. The
    // server's token matches the holder's, so a fixture left as it is gets accepted.
    LivestreamFixture() {
        server.set_token(QStringLiteral("tok-1"));
        // True selects the Socket.IO form; the tests that cover both forms return false here for
        // the event bus.
        live.set_backend_selector([] { return true; });
        // No override is set, so the endpoint comes from the address given to open_connection
        // below.
        live.set_socketio_environment(SocketIoEnvironment{});
        velmor::testing::record_livestream_events(live, log, off_thread);
        live.open_connection(server.url().toString(), Json::object());
    }

    // Scans the whole log at each call, which lets the QTRY macros poll it while events are still
    // arriving.
    int count(const char* kind) const {
        int n = 0;
        for (const auto& entry : log)
            n += entry["e"] == kind ? 1 : 0;
        return n;
    }
    // Returns copies, so the result stays valid when the log grows or is replaced.
    std::vector<Json> of(const char* kind) const {
        std::vector<Json> out;
        for (const auto& entry : log)
            if (entry["e"] == kind)
                out.push_back(entry);
        return out;
    }
    // Reduces the log to its kinds, so that one comparison checks both the order and that nothing
    // extra came in between.
    QStringList kinds() const {
        QStringList out;
        for (const auto& entry : log)
            out << QString::fromStdString(entry["e"].get<std::string>());
        return out;
    }
    // Registers a device and waits until it streams.
    bool connect_device(const Json& id) {
        // The count is taken before registering, so a "started" from an earlier device or
        // connection can't satisfy the wait. The result is false on timeout, and callers wrap it
        // in QVERIFY.
        const int started = count("started");
        live.register_sensor_data(id);
        return QTest::qWaitFor([&] { return count("started") > started; }, velmor::testing::wait_ms(5000));
    }
};

}  // namespace

// The demo car's vehicle sensors, in the order its rows carry them.
QStringList live_vehicle_names() {
    // The demo test places these names between "Roll" and "ElapsedTime" in the row it expects.
    QStringList out;
    for (const auto& c : velmor::dev::vehicle_channels()) out << QString::fromStdString(c.name);
    return out;
}

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data". The two names must be changed together, or the test loses its rows.
class TestLivestream : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { install_log_handler(); }
    void endpoint_data();
    void endpoint();
    void origin_data();
    void origin();
    void authorization_value_data();
    void authorization_value();
    void token_only_to_the_service_or_named_live_hosts_data();
    void token_only_to_the_service_or_named_live_hosts();
    void eventbus_headers_data();
    void eventbus_headers();
    void payload_values_data();
    void payload_values();
    void time_texts();

    void events_arrive_in_order_on_the_gui_thread();
    void lap_notices_data();
    void lap_notices();
    void lap_count_texts();
    void server_restart_reconnects_with_the_waits();
    void registering_again_on_open_loses_no_device();
    void reconnects_with_the_refreshed_token();
    void refused_token_is_reported_every_time();
    void registration_and_sessions_list();
    void clear_text_to_another_host_is_refused_data();
    void clear_text_to_another_host_is_refused();
    void a_record_naming_another_host_gets_no_token_data();
    void a_record_naming_another_host_gets_no_token();
    void unregister_during_a_wait_ends_the_attempts();
    void close_connection_ends_everything();
    void a_burst_over_the_limit_waits_in_the_socket_not_in_memory();
    void paced_batches_under_the_limit_keep_the_connection();
    void demo_service_streams_its_recorded_lap_in_both_forms_data();
    void demo_service_streams_its_recorded_lap_in_both_forms();
    void a_token_holder_set_later_is_the_one_both_forms_present_data();
    void a_token_holder_set_later_is_the_one_both_forms_present();
};

// ---------------------------------------------------------------------------------------------
// Pure rules.

void TestLivestream::endpoint_data() {
    QTest::addColumn<QString>("env_uri");
    QTest::addColumn<QString>("env_protocol");
    QTest::addColumn<QString>("env_host");
    QTest::addColumn<QString>("env_port");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("endpoint");
    // Marks a variable or host as unset. The base column uses an empty string instead, because the
    // function takes it as a plain string.
    const QString n = QStringLiteral("<none>");
    // The websocket schemes are turned into their HTTP counterparts, wss to https and ws to http.
    // The port is kept and the trailing slash goes.
    QTest::newRow("secure websocket override") << "wss://live.example:8443/" << n << n << n << "" << n << "https://live.example:8443";
    QTest::newRow("websocket override") << "ws://live.example:81" << n << n << n << "" << n << "http://live.example:81";
    QTest::newRow("base address without slashes") << n << n << n << n << "http://127.0.0.1:5000//" << n << "http://127.0.0.1:5000";
    QTest::newRow("override wins over base") << "https://a.example" << n << n << n << "http://b.example" << n << "https://a.example";
    QTest::newRow("other scheme falls through") << "ftp://x.example" << n << n << n << "" << n << "http://localhost:5000";
    // Without a scheme the host decides: an ordinary address gets https, while loopback and .local
    // names get http, as the rows further down show.
    QTest::newRow("ip and port without scheme") << n << n << n << n << "" << "192.168.1.20:5001" << "https://192.168.1.20:5001";
    QTest::newRow("host with http scheme") << n << n << n << n << "" << "http://broadcaster.example:6000" << "http://broadcaster.example:6000";
    QTest::newRow("host with wss scheme, no port") << n << n << n << n << "" << "wss://broadcaster.example" << "https://broadcaster.example:5000";
    QTest::newRow("no host at all") << n << n << n << n << "" << n << "http://localhost:5000";
    QTest::newRow("mdns host") << n << n << n << n << "" << "car17.local" << "http://car17.local:5000";
    QTest::newRow("broadcaster host and port") << n << n << "10.0.0.5" << "7000" << "" << n << "https://10.0.0.5:7000";
    QTest::newRow("device host before broadcaster") << n << n << "10.0.0.5" << "7000" << "" << "10.0.0.6" << "https://10.0.0.6:7000";
    QTest::newRow("protocol ws reads as http") << n << "ws" << n << n << "" << "10.0.0.5" << "http://10.0.0.5:5000";
    QTest::newRow("protocol wss reads as https") << n << "wss" << n << n << "" << "localhost" << "https://localhost:5000";
    QTest::newRow("loopback address") << n << n << n << n << "" << "127.0.0.1:5002" << "http://127.0.0.1:5002";
    // The colons inside the brackets belong to the address; only the one after the closing bracket
    // separates the port 5003.
    QTest::newRow("ipv6 loopback in brackets") << n << n << n << n << "" << "[::1]:5003" << "http://[::1]:5003";
}

void TestLivestream::endpoint() {
    QFETCH(QString, env_uri);
    QFETCH(QString, env_protocol);
    QFETCH(QString, env_host);
    QFETCH(QString, env_port);
    QFETCH(QString, base);
    QFETCH(QString, host);
    QFETCH(QString, endpoint);
    SocketIoEnvironment env;
    env.uri = opt(env_uri);
    env.protocol = opt(env_protocol);
    env.broadcaster_host = opt(env_host);
    env.broadcaster_port = opt(env_port);
    // Only the environment and the device host can be absent; the base is passed as it is, even
    // when empty.
    QCOMPARE(QString::fromStdString(socketio_endpoint(base.toStdString(), opt(host), env)), endpoint);
}

void TestLivestream::origin_data() {
    QTest::addColumn<QString>("env_origin");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("origin");
    // A loopback endpoint gives the local web origin, whatever web address the caller passes in;
    // any other endpoint here gives the passed one.
    QTest::newRow("local web application") << "<none>" << "http://127.0.0.1:5000" << "http://localhost:3000";
    QTest::newRow("service web application") << "<none>" << "https://live.example:443" << "https://web.example";
    QTest::newRow("environment") << "https://x.example" << "http://127.0.0.1:5000" << "https://x.example";
}

void TestLivestream::origin() {
    QFETCH(QString, env_origin);
    QFETCH(QString, endpoint);
    QFETCH(QString, origin);
    SocketIoEnvironment env;
    env.origin = opt(env_origin);
    QCOMPARE(QString::fromStdString(socketio_origin(endpoint.toStdString(), env, "https://web.example")), origin);
}

void TestLivestream::authorization_value_data() {
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("value");
    QTest::newRow("bearer") << "Bearer abc" << "abc";
    QTest::newRow("jwt") << "JWT abc" << "abc";
    // Both prefixes come off in turn and then the blanks: "Bearer JWT  abc " becomes "JWT  abc "
    // and then "abc".
    QTest::newRow("bearer then jwt, blanks") << "Bearer JWT  abc " << "abc";
    QTest::newRow("bare token") << "abc" << "abc";
    // A missing header gives an empty string, not an error.
    QTest::newRow("absent") << "<none>" << "";
}

void TestLivestream::authorization_value() {
    QFETCH(QString, header);
    QFETCH(QString, value);
    Headers headers = Json::object();
    if (header != QLatin1String("<none>"))
        headers["Authorization"] = header.toStdString();
    QCOMPARE(QString::fromStdString(socketio_authorization(headers)), value);
}

// The login token goes to the service and to the live hosts its deployment names (TLS on its
// domain; the named origin of a live server on this machine), whatever host a car's record
// names; never in clear text elsewhere.
void TestLivestream::token_only_to_the_service_or_named_live_hosts_data() {
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<bool>("sent");
    // The wildcard entry covers the host on any port as long as the scheme is https; port 5000
    // isn't named anywhere in the list.
    QTest::newRow("a named live host over tls") << "https://live-3.velmor.example:5000" << true;
    QTest::newRow("the service itself") << "https://api.velmor.example" << true;
    QTest::newRow("the named local live server") << "http://127.0.0.1:5000" << true;
    QTest::newRow("a named host in clear text") << "http://live-3.velmor.example:5000" << false;
    QTest::newRow("another host over tls") << "https://live.other.example:5000" << false;
    QTest::newRow("an attacker's address") << "https://attacker.example:443" << false;
    QTest::newRow("another loopback address") << "http://127.0.0.2:9000" << false;
    // For a destination named as an origin the port is part of the match, so 5001 is a different
    // server from 5000.
    QTest::newRow("another port of the local server") << "http://127.0.0.1:5001" << false;
    QTest::newRow("an mdns host in clear text") << "http://car.local:5000" << false;
    QTest::newRow("a lan address") << "http://192.168.1.20:5000" << false;
}

void TestLivestream::token_only_to_the_service_or_named_live_hosts() {
    QFETCH(QString, endpoint);
    QFETCH(bool, sent);
    // Held in a named variable so that the destinations are still in force when the headers are
    // built on the next line.
    const velmor::testing::LiveTokenDestinations destinations{{"*.velmor.example", "http://127.0.0.1:5000"}};
    const Headers headers = socketio_handshake_headers("secret-token", "42", endpoint.toStdString());
    // The header must be missing altogether when the token is held back, not present with an empty
    // value.
    QCOMPARE(headers.contains("Authorization"), sent);
    if (sent)
        QCOMPARE(headers["Authorization"].get<std::string>(), "JWT secret-token");
    // The device id is sent in either case; only the token depends on the destination.
    QCOMPARE(headers["X-Event-Device-ID"].get<std::string>(), "42");
}

void TestLivestream::eventbus_headers_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("authorization");
    QTest::newRow("current token replaces the login's") << "wss://bus.velmor.example/eventbus" << "new" << "Bearer new";
    // With no current token the header given at login is used, provided the destination may have
    // it.
    QTest::newRow("no holder keeps the given header") << "wss://bus.velmor.example/eventbus" << "<none>" << "Bearer old";
    QTest::newRow("the named local bus") << "ws://127.0.0.1:8080/eventbus" << "new" << "Bearer new";
    QTest::newRow("another local port gets no token") << "ws://127.0.0.1:8081/eventbus" << "new" << "<none>";
    QTest::newRow("remote without tls gets no token") << "ws://bus.velmor.example/eventbus" << "new" << "<none>";
    // Holding back the token also removes an Authorization header that came in with the given
    // ones. Merely not adding the current token would still send "Bearer old" in clear text.
    QTest::newRow("nor the given one") << "ws://bus.velmor.example/eventbus" << "<none>" << "<none>";
    QTest::newRow("a bus elsewhere gets no token") << "wss://bus.other.example/eventbus" << "new" << "<none>";
}

void TestLivestream::eventbus_headers() {
    QFETCH(QString, url);
    QFETCH(QString, token);
    QFETCH(QString, authorization);
    // The local bus is named with its port, 8080, which is why the row with port 8081 gets
    // nothing.
    const velmor::testing::LiveTokenDestinations destinations{{"bus.velmor.example", "ws://127.0.0.1:8080"}, BACKEND_REST};
    const Headers given{{"Content-Type", "application/x-www-form-urlencoded"}, {"Authorization", "Bearer old"}};
    const Headers headers = eventbus_handshake_headers(given, opt(token), QUrl(url));
    // Headers other than Authorization pass through unchanged, including when the token is held
    // back.
    QCOMPARE(headers["Content-Type"].get<std::string>(), "application/x-www-form-urlencoded");
    QCOMPARE(header_value(headers, "Authorization").value_or("<none>"), authorization.toStdString());
}

void TestLivestream::payload_values_data() {
    QTest::addColumn<QString>("raw");  // the payload as JSON
    QTest::addColumn<QString>("values");
    // Each member becomes a name and value pair in the order of the payload. GPSQual is null and
    // leaves no entry, so three members give two values.
    QTest::newRow("map, nulls skipped, order kept")
        << R"({"Speed": 88.2, "LapCount": 3, "GPSQual": null})"
        << R"([{"name":"Speed","value":88.2},{"name":"LapCount","value":3}])";
    // A "values" list is taken as the finished result and its siblings are dropped, so Speed
    // doesn't appear.
    QTest::newRow("values list passed on") << R"({"values": [{"name": "RPM", "value": 7000}], "Speed": 1})"
                                           << R"([{"name":"RPM","value":7000}])";
    QTest::newRow("values that is no list counts as a channel") << R"({"values": 5})" << R"([{"name":"values","value":5}])";
    QTest::newRow("list") << "[1, 2]" << "[]";
    QTest::newRow("number") << "12" << "[]";
    // The payload is a JSON string that itself holds JSON, so it is parsed a second time. Zeta
    // stays ahead of Alpha, which shows that keys aren't sorted on the way.
    QTest::newRow("json text") << R"("{\"Zeta\": 1, \"Alpha\": 2}")" << R"([{"name":"Zeta","value":1},{"name":"Alpha","value":2}])";
    // Text that can't be parsed is kept under the name "value" instead of being lost, while the
    // empty text in the next row gives no values at all.
    QTest::newRow("text that is not json") << R"("hello")" << R"([{"name":"value","value":"hello"}])";
    QTest::newRow("empty text") << R"("")" << "[]";
    QTest::newRow("false") << "false" << "[]";
    QTest::newRow("null") << "null" << "[]";
}

void TestLivestream::payload_values() {
    QFETCH(QString, raw);
    QFETCH(QString, values);
    // Conversion has two steps: parse_socketio_payload unwraps text or bytes into JSON, and
    // telemetry_values turns that into the list of pairs.
    const Json payload = parse_socketio_payload(Json::parse(raw.toStdString()));
    QCOMPARE(QString::fromStdString(to_compact_json(telemetry_values(payload))), values);
    // Bytes are read as the same text.
    const std::string text = Json::parse(raw.toStdString()).is_string() ? Json::parse(raw.toStdString()).get<std::string>()
                                                                         : raw.toStdString();
    const Json bytes = Json::binary(std::vector<std::uint8_t>(text.begin(), text.end()));
    QCOMPARE(QString::fromStdString(to_compact_json(telemetry_values(parse_socketio_payload(bytes)))), values);
}

void TestLivestream::time_texts() {
    const QString stamp = QString::fromStdString(iso_utc_now());
    // The fraction is optional, but when present it has exactly six digits. The Z marks UTC.
    QVERIFY2(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{6})?Z$)")).match(stamp).hasMatch(),
             qPrintable(stamp));
    // The reply address of each stream is a time-based UUID of its own.
    VelmorLivestream one, two;
    // The 32 hex digits are written without dashes. The thirteenth is the version, 1 for
    // time-based, and the seventeenth is the variant, one of 8, 9, a or b.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{12}1[0-9a-f]{3}[89ab][0-9a-f]{15}$")).match(one.reply_uuid()).hasMatch());
    QVERIFY(one.reply_uuid() != two.reply_uuid());
}

// ---------------------------------------------------------------------------------------------
// Against the devservice's endpoint.

void TestLivestream::events_arrive_in_order_on_the_gui_thread() {
    LivestreamFixture f;
    QTRY_COMPARE(f.count("open"), 1);  // the client itself opened
    QVERIFY(f.connect_device("7"));
    // The first "open" is the stream's own and needs no device. The second belongs to the
    // connection made for device 7, and "started" follows once that one is accepted.
    QCOMPARE(f.kinds(), (QStringList{"open", "open", "started"}));
    // Reading the log by index is sound only because the kinds were compared just before; the same
    // holds for the indexes further down.
    QCOMPARE(to_compact_json(f.log[2]), R"({"e":"started","id":"7","device":null})");
    QCOMPARE(f.server.handshakes().back()["headers"]["X-Event-Device-ID"].get<std::string>(), "7");
    QCOMPARE(f.server.handshakes().back()["headers"]["Authorization"].get<std::string>(), "JWT tok-1");

    // All messages go out without waiting in between, so the order in the log is the client's
    // doing and not a result of the test's pacing.
    f.server.send_topic("7", "telemetry", Json{{"Speed", 88.2}, {"LapCount", 3}});
    f.server.send_topic("7", "event", Json{{"kind", "pit"}});
    // A list can't take the eventDeviceId key, so it is expected to arrive unchanged as [1].
    f.server.send_topic("7", "event", Json::array({1}));
    f.server.send_topic("7", "alert_message", Json{{"text", "box"}});
    f.server.send_topic("7", "lap", Json{{"lapTime", 93.25}, {"aggregates", Json{{"Speed", Json{{"max", 212}}}}}});
    f.server.send_topic("8", "telemetry", Json{{"Speed", 1}});  // another device's topic
    // Sent last on the same connection, so once it is logged, everything sent before it has been
    // handled. A sample for device 8 would show up as an extra "sensor" in the comparison below.
    f.server.send_topic("7", "telemetry", Json{{"Speed", 90.0}});
    QTRY_COMPARE(f.count("sensor"), 2);
    f.live.list_telemetry_sessions();
    QTRY_COMPARE(f.count("sessions"), 1);
    QCOMPARE(f.kinds(), (QStringList{"open", "open", "started", "sensor", "eventdevice", "eventdevice", "eventdevice",
                                     "sensor", "sessions"}));
    QCOMPARE(to_compact_json(f.log[3]["data"]),
             R"({"eventDeviceId":"7","values":[{"name":"Speed","value":88.2},{"name":"LapCount","value":3}]})");
    // The device id is added after the message's own keys.
    QCOMPARE(to_compact_json(f.log[4]["data"]), R"({"kind":"pit","eventDeviceId":"7"})");
    QCOMPARE(to_compact_json(f.log[5]["data"]), "[1]");
    // A lap message is split: lapTime 93.25 becomes newLap.duration, and the aggregates go under
    // lapStats.
    const Json lap = f.log[6]["data"];
    QCOMPARE(to_compact_json(lap["newLap"]), R"({"duration":93.25})");
    QCOMPARE(to_compact_json(lap["lapStats"]), R"({"aggregates":{"Speed":{"max":212}}})");
    QStringList keys;
    for (const auto& [k, v] : lap.items())
        keys << QString::fromStdString(k);
    QCOMPARE(keys, (QStringList{"eventDeviceId", "newLap", "lapStats", "timestamp"}));
    // The time comes from the real clock, so only its form can be checked.
    QVERIFY(lap["timestamp"]["$date"].get<std::string>().ends_with("Z"));
    QCOMPARE(to_compact_json(f.log[8]["data"]), R"({"values":["7"]})");
    // Checked last, so that it covers every event recorded in this test.
    QVERIFY(!f.off_thread);
}

void TestLivestream::lap_notices_data() {
    // A script of steps: ["t", telemetry], ["lap", lap message], ["wait", seconds],
    // ["expect", lap notices so far].
    QTest::addColumn<QString>("script");
    // The first 3 only sets the count to compare with, and the second 3 is no change. The 4 starts
    // a wait of 1.0 s: nothing at 0.99, one notice at 1.00, and no repeat in the next 10 s.
    QTest::newRow("lap count 3, 3, 4: one fallback 1.0 s after the 4")
        << R"([["t",{"LapCount":3}],["t",{"LapCount":3}],["expect",0],["t",{"LapCount":4}],
              ["wait",0.99],["expect",0],["wait",0.01],["expect",1],["wait",10],["expect",1]])";
    // The lap message arrives while the fallback is still waiting. It gives the notice at once,
    // and the fallback due 0.6 s later adds none.
    QTest::newRow("lap message 0.4 s after the change: one notice at once")
        << R"([["t",{"LapCount":3}],["t",{"LapCount":4}],["wait",0.4],["lap",{"lap_time":91.5}],["expect",1],
              ["wait",10],["expect",1]])";
    // The lap message is at 0 s and the change at 2 s, so the fallback falls due at 3 s. That is
    // less than 5 s after the first notice, so it counts as the same lap.
    QTest::newRow("lap message 2 s before the change makes the fallback a duplicate")
        << R"([["t",{"LapCount":3}],["lap",{"lap_time":91.5}],["expect",1],["wait",2],["t",{"LapCount":4}],
              ["wait",1.0],["expect",1],["wait",10],["expect",1]])";
    // Together with the next row this brackets the 5 s within which a second notice is taken for
    // the same lap: 4.9 s is inside and 5.1 s is outside.
    QTest::newRow("two lap messages 4.9 s apart: one")
        << R"([["lap",{}],["wait",4.9],["lap",{}],["expect",1]])";
    QTest::newRow("two lap messages 5.1 s apart: two")
        << R"([["lap",{}],["wait",5.1],["lap",{}],["expect",2]])";
    // The change comes 5 s after the lap message and the fallback 1 s later, at 6 s. That is past
    // the 5 s, so both notices count.
    QTest::newRow("a fallback 6 s after a lap message counts")
        << R"([["lap",{}],["t",{"LapCount":1}],["wait",5],["t",{"LapCount":2}],["wait",1],["expect",2]])";
    // A dropped connection forgets the last count. The 4 becomes the new starting value instead of
    // a change from 3, since laps may have passed unseen.
    QTest::newRow("first count after a drop raises nothing")
        << R"([["t",{"LapCount":3}],["drop"],["t",{"LapCount":4}],["wait",2],["expect",0]])";
}

void TestLivestream::lap_notices() {
    QFETCH(QString, script);
    LivestreamFixture f;
    QVERIFY(f.connect_device("7"));
    int sent_samples = 0;
    // Only entries with newLap are counted, which leaves out the marker events that the "lap" step
    // sends.
    auto notices = [&] {
        int n = 0;
        for (const auto& e : f.of("eventdevice"))
            n += e["data"].contains("newLap") ? 1 : 0;
        return n;
    };
    for (const auto& step : Json::parse(script.toStdString())) {
        const std::string kind = step[0];
        if (kind == "t") {
            f.server.send_topic("7", "telemetry", step[1]);
            ++sent_samples;
            // The sample must reach the client before a later step moves the clock. Otherwise the
            // wait would start too late and the times in the script would be off.
            QTRY_COMPARE(f.count("sensor"), sent_samples);
        } else if (kind == "lap") {
            const int before = static_cast<int>(f.log.size());
            f.server.send_topic("7", "lap", step[1]);
            // A suppressed lap message logs nothing, so there would be nothing to wait for. The
            // marker follows it on the same connection, and its arrival shows that the lap has
            // been dealt with either way.
            f.server.send_topic("7", "event", Json{{"marker", true}});  // arrives after the lap's outcome
            QTRY_VERIFY(static_cast<int>(f.log.size()) > before &&
                        f.log.back()["e"] == "eventdevice" && f.log.back()["data"].contains("marker"));
        } else if (kind == "wait") {
            // Moving the clock fires what is due, and processEvents delivers what that queued.
            // Without it the "expect" step, which doesn't wait, could compare too early.
            f.clock.advance(step[1].get<double>());
            QCoreApplication::processEvents();
        } else if (kind == "drop") {
            f.server.drop_all();
            // The expected totals, one "ended" and two "started", allow a single drop per script.
            // The 1.0 s is the first reconnection wait.
            QTRY_COMPARE(f.count("ended"), 1);
            f.clock.advance(1.0);
            QTRY_COMPARE(f.count("started"), 2);
        } else if (kind == "expect") {
            QCOMPARE(notices(), step[1].get<int>());
        }
    }
}

void TestLivestream::lap_count_texts() {
    LivestreamFixture f;
    QVERIFY(f.connect_device("7"));
    auto sample = [&](Json lap_count) {
        const int before = f.count("sensor");
        f.server.send_topic("7", "telemetry", Json{{"LapCount", lap_count}});
        QTRY_COMPARE(f.count("sensor"), before + 1);
    };
    // Emptied so that the warning searched for below can only come from this test.
    LogBuffer::instance().clear();
    sample(3);
    sample("3.9");   // counts as 3: no change
    sample("soon");  // logged and ignored
    // Twice the fallback's wait of 1.0 s, so a notice started by mistake would have shown by now.
    f.clock.advance(2.0);
    QCoreApplication::processEvents();
    QCOMPARE(f.count("eventdevice"), 0);
    bool logged = false;
    for (const auto& r : LogBuffer::instance().records())
        logged = logged || r.text.find("could not parse LapCount soon") != std::string::npos;
    QVERIFY(logged);
    // The unreadable text left the last count at 3, so this 4 is a change and starts the fallback.
    sample("4.0");  // counts as 4: a change
    f.clock.advance(1.0);
    QTRY_COMPARE(f.count("eventdevice"), 1);
    // A fallback knows only that the count changed, not how long the lap took, so its duration is
    // null.
    QCOMPARE(to_compact_json(f.of("eventdevice")[0]["data"]["newLap"]), R"({"duration":null})");
}

void TestLivestream::server_restart_reconnects_with_the_waits() {
    LivestreamFixture f;
    // The replay runs on the fixture's clock, so samples come only when the test advances it.
    f.server.set_replay(dev::demo_recorded_lap(2.0, 10.0));
    QVERIFY(f.connect_device("7"));
    for (int i = 0; i < 5; ++i)
        f.clock.advance(0.1);
    QTRY_VERIFY(f.count("sensor") >= 5);

    // Kept before closing, because the restarted server must be found at the same address.
    const quint16 port = f.server.port();
    f.server.close();  // killed mid-stream
    QTRY_COMPARE(f.count("close"), 1);
    // Looks only at what follows the last sample, as the number of samples before the close isn't
    // fixed.
    QStringList tail = f.kinds().mid(f.kinds().lastIndexOf(QStringLiteral("sensor")) + 1);
    QCOMPARE(tail, (QStringList{"ended", "close"}));

    // 1 s later the first attempt fails: reported once; the next, 2 s later, only logged.
    const int handshakes = static_cast<int>(f.server.handshakes().size());
    // With the 0.01 below this adds up to the first wait of 1 s, so an attempt made too early
    // would be noticed.
    f.clock.advance(0.99);
    QCoreApplication::processEvents();
    QCOMPARE(f.count("error"), 0);
    f.clock.advance(0.01);
    QTRY_COMPARE(f.count("error"), 1);
    const QString error = QString::fromStdString(f.of("error")[0]["details"].get<std::string>());
    QVERIFY2(error.startsWith(QStringLiteral("Socket.IO error at %1: ConnectionError(").arg(f.server.url().toString())),
             qPrintable(error));
    f.clock.advance(2.0);
    // The second failure leaves no event, so the attempt counter is the only thing to wait on
    // before checking that the errors stay at one.
    QTRY_COMPARE(f.live.socketio_client("7")->attempts(), 2LL);
    QCOMPARE(f.count("error"), 1);

    // Restarted: the wait of 4 s brings the stream back.
    QVERIFY(f.server.listen(port));
    f.clock.advance(3.99);
    QCoreApplication::processEvents();
    // The server is up again, yet no handshake comes before the third wait of 4 s has run out: the
    // client follows its own schedule.
    QCOMPARE(static_cast<int>(f.server.handshakes().size()), handshakes);
    f.clock.advance(0.01);
    QTRY_COMPARE(f.count("started"), 2);
    // The outage leaves exactly one "error" between "close" and the new "open", although two
    // attempts failed.
    tail = f.kinds().mid(f.kinds().indexOf(QStringLiteral("close")) + 1, 3);
    QCOMPARE(tail, (QStringList{"error", "open", "started"}));
    const int before = f.count("sensor");
    f.clock.advance(0.1);
    f.clock.advance(0.1);
    // The replay goes on over the new connection without the device being registered again.
    QTRY_VERIFY(f.count("sensor") > before);
    QVERIFY(!f.off_thread);
}

void TestLivestream::registering_again_on_open_loses_no_device() {
    LivestreamFixture f;
    // The dashboard's way: every open registers its selected devices again.
    QObject::connect(&f.live, &VelmorLivestream::on_connection_open, &f.live, [&f] {
        f.live.register_sensor_data(7);
        f.live.register_sensor_data(Json("8"));
    });
    // Both clients must have heard the acceptance before the server goes: the server counts a
    // client as connected when it sends it, and closing then would end the attempt instead.
    QTRY_COMPARE(f.count("started"), 2);
    QCOMPARE(f.server.connected_count(), 2);
    // The number 7 and the text "8" are both kept as text ids, and the repeated registrations
    // leave no duplicates.
    QCOMPARE(f.live.registered_ids(), (std::vector<std::string>{"7", "8"}));
    const quint16 port = f.server.port();
    f.server.close();
    QTRY_COMPARE(f.count("ended"), 2);
    QVERIFY(f.server.listen(port));
    f.clock.advance(1.0);
    QTRY_COMPARE(f.server.connected_count(), 2);
    // Two devices, each started once before and once after the restart.
    QTRY_COMPARE(f.count("started"), 4);
    QCOMPARE(f.live.registered_ids(), (std::vector<std::string>{"7", "8"}));
    QCOMPARE(static_cast<int>(f.server.connects().size()), 4);  // no extra connection per open
    // The returned count of 1 means one connection receives the topic. A second connection for the
    // same device would raise it and double the samples.
    QCOMPARE(f.server.send_topic("7", "telemetry", Json{{"Speed", 1}}), 1);
    QCOMPARE(f.server.send_topic("8", "telemetry", Json{{"Speed", 2}}), 1);
    QTRY_COMPARE(f.count("sensor"), 2);
}

void TestLivestream::reconnects_with_the_refreshed_token() {
    LivestreamFixture f;
    QVERIFY(f.connect_device("7"));
    // The token is refreshed; the service accepts only the new one from now on.
    f.token->set(VelmorToken{"tok-2"});
    // From here the old token would be refused, so a second "started" can come only from a
    // reconnection that read the new one.
    f.server.set_token(QStringLiteral("tok-2"));
    // The connection has to be cut, because a token is presented only in the handshake and the
    // open connection wouldn't show which one is used.
    f.server.drop_all();
    QTRY_COMPARE(f.count("ended"), 1);
    f.clock.advance(1.0);
    QTRY_COMPARE(f.count("started"), 2);
    QCOMPARE(f.count("error"), 0);
    QCOMPARE(f.server.handshakes().back()["headers"]["Authorization"].get<std::string>(), "JWT tok-2");
    // Neither token may appear in any record held by the log, including those written while
    // connecting and reconnecting.
    for (const auto& r : LogBuffer::instance().records())
        QVERIFY2(r.text.find("tok-2") == std::string::npos && r.text.find("tok-1") == std::string::npos, r.text.c_str());
}

void TestLivestream::refused_token_is_reported_every_time() {
    LivestreamFixture f;
    f.server.set_token(QStringLiteral("another"));
    f.live.register_sensor_data("7");
    QTRY_COMPARE(f.count("error"), 2);  // the refusal, then the failed attempt
    const QString url = f.server.url().toString();
    QCOMPARE(QString::fromStdString(f.of("error")[0]["details"]),
             QStringLiteral(R"(Socket.IO connection error at %1: {"message":"not authorized"})").arg(url));
    QVERIFY(QString::fromStdString(f.of("error")[1]["details"]).startsWith(QStringLiteral("Socket.IO error at %1: ").arg(url)));
    // The second attempt is refused as well. It adds the refusal but not the general failure, so
    // two errors become three and not four.
    f.clock.advance(1.0);
    QTRY_COMPARE(f.count("error"), 3);  // each refusal again, the failure only once
    QCOMPARE(f.of("error")[2]["details"], f.of("error")[0]["details"]);
    QCOMPARE(f.count("started"), 0);
}

// Registrations, followed devices and telemetry are not the token, but they are the viewer's:
// a live-stream host elsewhere in clear text gets no connection at all, with the request path's
// words.
void TestLivestream::clear_text_to_another_host_is_refused_data() {
    QTest::addColumn<QString>("host");
    QTest::newRow("http form") << "http://live.example:81";
    QTest::newRow("ws form") << "ws://live.example:81";
}

void TestLivestream::clear_text_to_another_host_is_refused() {
    QFETCH(QString, host);
    LivestreamFixture f;
    SocketIoEnvironment env;
    // The override wins over the fixture's local address, so the registration below aims at the
    // remote host.
    env.uri = host.toStdString();  // the live-stream host the deployment names
    f.live.set_socketio_environment(env);
    f.live.register_sensor_data(Json("7"));
    QTRY_COMPARE(f.count("error"), 1);
    QCOMPARE(f.of("error")[0]["details"].get<std::string>(),
             std::string("Refused to send a request in clear text to live.example: the address must use https "
                         "(http only to this machine or a .local host)"));
    // The refusal comes before any client is made, so nothing is left behind that could retry.
    QCOMPARE(f.live.socketio_client("7"), nullptr);
    // Longer than the first reconnection wait of 1 s, so a retry would have added an error by now.
    f.clock.advance(2.0);
    QCoreApplication::processEvents();
    QCOMPARE(f.count("error"), 1);
    QCOMPARE(f.count("started"), 0);
}

// A car's record names its live host, and the client connects where it says, but the token
// goes with the handshake only to a host the deployment named; elsewhere the connection goes
// without it and the log says why.
void TestLivestream::a_record_naming_another_host_gets_no_token_data() {
    QTest::addColumn<QString>("host");  // %1: the server's port
    QTest::addColumn<bool>("sent");
    QTest::newRow("the named live server") << "127.0.0.1:%1" << true;
    QTest::newRow("another name for the same machine") << "localhost:%1" << false;
    QTest::newRow("an address of its own") << "http://localhost:%1/" << false;
}

void TestLivestream::a_record_naming_another_host_gets_no_token() {
    QFETCH(QString, host);
    QFETCH(bool, sent);
    LivestreamFixture f;
    // Opened again without a base address, because a base would decide the endpoint and the
    // device's own host would not be used.
    f.live.open_connection(QString(), Json::object());  // the GraphQL form: no base address
    const std::string named = host.arg(f.server.url().port()).toStdString();
    f.live.register_sensor_data(Json("7"), named);
    // Waits for the handshake and not for "started", because a handshake without the token is
    // recorded but isn't expected to be accepted.
    QTRY_VERIFY(!f.server.handshakes().empty());
    const Json headers = f.server.handshakes()[0]["headers"];
    QCOMPARE(headers.contains("Authorization"), sent);
    QCOMPARE(headers["X-Event-Device-ID"].get<std::string>(), "7");
    const auto records = LogBuffer::instance().records();
    // The port ties the line to this fixture's server, so records left by other rows don't match.
    const std::string line = format("SocketIoLivestreamTransport: connecting to http://localhost:{} without the login token",
                                    f.server.url().port());
    const bool logged = std::any_of(records.begin(), records.end(),
                                    [&](const auto& r) { return r.text.starts_with(line); });
    // The log line must appear exactly when the token was held back, and be missing when it was
    // sent.
    QCOMPARE(logged, !sent);
    if (sent)
        QTRY_COMPARE(f.count("started"), 1);
}

void TestLivestream::registration_and_sessions_list() {
    LivestreamFixture f;
    f.live.list_telemetry_sessions();
    QTRY_COMPARE(f.count("sessions"), 1);
    QCOMPARE(to_compact_json(f.of("sessions")[0]["data"]), R"({"values":[]})");

    QVERIFY(f.connect_device(42));
    // The number 42 and the text "42" name the same device, so these two calls add neither a
    // client nor a connection.
    f.live.register_sensor_data(42);  // twice: one client, one connection
    f.live.register_sensor_data("42");
    QVERIFY(f.connect_device("8"));
    QCOMPARE(static_cast<int>(f.server.handshakes().size()), 2);
    QCOMPARE(f.server.handshakes()[0]["headers"]["X-Event-Device-ID"].get<std::string>(), "42");

    f.server.close();  // listed whether connected or not
    QTRY_COMPARE(f.count("ended"), 2);
    f.live.list_telemetry_sessions();
    QTRY_COMPARE(f.count("sessions"), 2);
    // The ids come back as text and in the order of registration, although both connections are
    // down.
    QCOMPARE(to_compact_json(f.of("sessions")[1]["data"]), R"({"values":["42","8"]})");
}

void TestLivestream::unregister_during_a_wait_ends_the_attempts() {
    LivestreamFixture f;
    f.server.set_refusing(true);
    f.live.register_sensor_data("7");
    // Five refusals bring the wait to 30 s.
    for (double wait : {1.0, 2.0, 4.0, 8.0, 16.0}) {
        // Taken before the clock moves, so that each round can be seen to make exactly one new
        // connection.
        const int before = static_cast<int>(f.server.connects().size());
        // The refusal must have been handled and the wait begun before the clock moves. Advancing
        // too early would use up time that the wait never sees.
        QTRY_VERIFY(f.live.socketio_client("7")->state() == SocketIoClient::State::Waiting);
        f.clock.advance(wait);
        QTRY_COMPARE(static_cast<int>(f.server.connects().size()), before + 1);
    }
    QTRY_VERIFY(f.live.socketio_client("7")->state() == SocketIoClient::State::Waiting);
    // The first attempt plus one after each of the five waits.
    QCOMPARE(f.live.socketio_client("7")->attempts(), 6LL);
    // Stops partway through the running wait, so that unregistering has something to cancel.
    f.clock.advance(10.0);
    f.live.unregister_sensor_data("7");
    QVERIFY(!f.live.socketio_client("7"));
    const int handshakes = static_cast<int>(f.server.handshakes().size());
    // Four times the wait of 30 s, so a timer that outlived the client would have connected again.
    f.clock.advance(120.0);
    QCoreApplication::processEvents();
    QCOMPARE(static_cast<int>(f.server.handshakes().size()), handshakes);
    QVERIFY(f.live.registered_ids().empty());
}

void TestLivestream::close_connection_ends_everything() {
    LivestreamFixture f;
    QVERIFY(f.connect_device("7"));
    f.server.send_topic("7", "telemetry", Json{{"LapCount", 1}});
    f.server.send_topic("7", "telemetry", Json{{"LapCount", 2}});  // a fallback pending
    // Both samples must be in before closing; only then has the change from 1 to 2 started the
    // fallback.
    QTRY_COMPARE(f.count("sensor"), 2);
    f.live.close_connection();
    QVERIFY(!f.live.running());
    QVERIFY(f.live.registered_ids().empty());
    QTRY_COMPARE(f.server.connected_count(), 0);
    QTRY_COMPARE(f.count("ended"), 1);
    const int handshakes = static_cast<int>(f.server.handshakes().size());
    // Covers the fallback's 1 s as well as several reconnection waits, so neither may survive the
    // close.
    f.clock.advance(60.0);
    QCoreApplication::processEvents();
    QCOMPARE(static_cast<int>(f.server.handshakes().size()), handshakes);
    QCOMPARE(f.count("eventdevice"), 0);  // the pending fallback went with it
}

// Samples that the GUI takes as they come leave the waiting count as they are delivered, however
// many a connection carries in all: batches under the limit, each delivered before the next.
void TestLivestream::paced_batches_under_the_limit_keep_the_connection() {
    LivestreamFixture f;
    // Set before the device is registered, so that the limit holds from its first sample.
    f.live.set_pending_sample_limit(100);
    QVERIFY(f.connect_device("9"));
    f.log = Json::array();
    for (int batch = 0; batch < 10; ++batch) {
        for (int i = 0; i < 60; ++i) f.server.send_topic("9", "telemetry", Json{{"n", i}});
        // Waiting here empties the queue before the next batch. In all 600 samples pass, six times
        // the limit, but at most 60 can be waiting at once.
        QTRY_COMPARE(f.count("sensor"), 60 * (batch + 1));
    }
    QCOMPARE(f.count("close"), 0);
    // A count that grew with the total instead of falling on delivery would reach 600 here.
    QVERIFY(f.live.most_waiting_samples() <= 60);
}

// A burst of one device far over the limit of waiting samples: its socket is read only as fast
// as the samples are delivered, so no more than the limit ever wait; every sample arrives once
// and in order, and the device's connection stays open.
void TestLivestream::a_burst_over_the_limit_waits_in_the_socket_not_in_memory() {
    LivestreamFixture f;
    f.live.set_pending_sample_limit(100);
    QVERIFY(f.connect_device("9"));
    f.log = Json::array();
    const int burst = 3000;
    // Thirty times the limit, sent without letting the client take any in between.
    for (int i = 0; i < burst; ++i) f.server.send_topic("9", "telemetry", Json{{"n", i}});
    QTRY_COMPARE(f.count("sensor"), burst);
    std::vector<int> got;
    for (const Json& e : f.of("sensor")) got.push_back(e["data"]["values"][0]["value"].get<int>());
    // Comparing each position with its own number finds a lost, a repeated and a misplaced sample
    // alike.
    for (int i = 0; i < burst; ++i) QCOMPARE(got[i], i);
    QCOMPARE(f.count("close"), 0);
    QCOMPARE(f.count("error"), 0);
    QVERIFY(f.live.most_waiting_samples() <= 100);
    QVERIFY(f.live.most_waiting_samples() > 1);  // the burst did wait: one read brought many
    // Shows that reading went on after the burst. The value -1 can't be mistaken for one of the
    // burst's, which run from 0 to 2999.
    f.server.send_topic("9", "telemetry", Json{{"n", -1}});
    QTRY_VERIFY(f.log.back()["e"] == "sensor" && f.log.back()["data"]["values"][0]["value"] == -1);
}

void TestLivestream::demo_service_streams_its_recorded_lap_in_both_forms_data() {
    QTest::addColumn<bool>("socketio");
    QTest::newRow("socket.io") << true;
    QTest::newRow("event bus") << false;
}

void TestLivestream::demo_service_streams_its_recorded_lap_in_both_forms() {
    QFETCH(bool, socketio);
    // The devservice as the demo runs it, on its own thread and its own clock.
    dev::DevServiceThread service;
    const QString token = service.service().valid_token();
    const QString url = socketio ? service.service().socketio()->url().toString()
                                 : service.service().eventbus()->url().toString();
    // The destination carries the scheme and port of the form under test, as a local server must
    // be named by its origin.
    const velmor::testing::LiveTokenDestinations destinations{{url.toStdString()}};
    VelmorLivestream live(TokenHolder::make(VelmorToken{token.toStdString()}));
    live.set_backend_selector([socketio] { return socketio; });
    live.set_socketio_environment(SocketIoEnvironment{});
    std::vector<Json> samples;
    QObject::connect(&live, &VelmorLivestream::on_sensor_data, [&](const Json& d) { samples.push_back(d); });
    // In the Socket.IO form the device's own connection signals open too, so this registers device
    // 1 again; the repeat makes no further connection.
    QObject::connect(&live, &VelmorLivestream::on_connection_open, &live, [&live] { live.register_sensor_data(1); });
    live.open_connection(url);
    // The service runs on its own clock here, so this is a wait in real time and has a longer
    // limit than the other tests.
    QTRY_VERIFY_WITH_TIMEOUT(samples.size() >= 3, velmor::testing::wait_ms(10000));
    QStringList names;
    for (const auto& v : samples.back()["values"])
        names << QString::fromStdString(v["name"].get<std::string>());
    // The whole row is compared, so an added, missing or moved channel fails here. Clients see the
    // names in the same order in both forms.
    QCOMPARE(names, (QStringList{"Interval", "Speed", "RPM", "Throttle", "Brake", "LateralAcc", "Latitude", "Longitude", "AccelX",
                                      "AccelY", "AccelZ", "Yaw", "Pitch", "Roll"} + live_vehicle_names() + QStringList{
                                 "ElapsedTime", "Distance", "LapTime", "CurrentLap", "LapCount", "Sector", "SectorTime",
                                 "PredTime", "LapDelta"}));
    live.close_connection();
}

void TestLivestream::a_token_holder_set_later_is_the_one_both_forms_present_data() {
    QTest::addColumn<bool>("socketio");
    QTest::newRow("socket.io") << true;
    QTest::newRow("event bus") << false;
}

void TestLivestream::a_token_holder_set_later_is_the_one_both_forms_present() {
    QFETCH(bool, socketio);
    // The holder is shared by the facade with its transports: one replaced after they were made
    // is the one read at the first connect and at every reconnect.
    FakeClock clock;
    SocketIoServer sio{&clock};
    dev::EventBus bus{&clock};
    // Both servers exist, but only the one for the chosen form listens.
    QVERIFY(socketio ? sio.listen(0) : bus.listen(0));
    const velmor::testing::LiveTokenDestinations destinations{
        {(socketio ? sio.url() : bus.url()).toString().toStdString()}};
    VelmorLivestream live;
    live.set_backend_selector([socketio] { return socketio; });
    live.set_socketio_environment(SocketIoEnvironment{});
    Json log = Json::array();
    bool off_thread = false;
    velmor::testing::record_livestream_events(live, log, off_thread);
    auto count = [&](const char* kind) {
        int n = 0;
        for (const auto& entry : log)
            n += entry["e"] == kind ? 1 : 0;
        return n;
    };
    auto presented = [&] {
        const Json handshakes = socketio ? sio.handshakes() : bus.handshakes();
        // The two servers record handshakes differently: Socket.IO keeps the headers under
        // "headers", while the bus stores the headers object itself.
        const Json& headers = socketio ? handshakes.back()["headers"] : handshakes.back();
        return header_value(headers, "Authorization").value_or("<none>");
    };
    auto accept = [&](const char* token) {
        socketio ? sio.set_token(QString::fromLatin1(token)) : bus.set_token(QString::fromLatin1(token));
    };
    // The same token is presented under a different scheme in each form.
    const char* scheme = socketio ? "JWT " : "Bearer ";

    accept("tok-a");
    live.set_token_holder(TokenHolder::make(VelmorToken{"tok-a"}));
    // The stale header is there to be overridden. If it were used instead of the holder's token,
    // the check of what was presented would fail.
    live.open_connection(socketio ? sio.url().toString() : bus.url().toString(), Headers{{"Authorization", "Bearer stale"}});
    if (socketio)
        live.register_sensor_data("7");
    // In the Socket.IO form "open" is also signalled by the stream itself before any device
    // connects, so only "started" shows that the server accepted. The bus connects as part of
    // opening, so "open" is enough.
    const char* up = socketio ? "started" : "open";
    QTRY_COMPARE(count(up), 1);
    QCOMPARE(presented(), std::string(scheme) + "tok-a");

    accept("tok-b");
    // A new holder object and not a new token in the old one: a transport that had kept the first
    // holder would present tok-a again and be refused.
    live.set_token_holder(TokenHolder::make(VelmorToken{"tok-b"}));
    socketio ? sio.drop_all() : bus.drop_all();
    QTRY_COMPARE(count("close"), 1);
    clock.advance(1.0);
    QTRY_COMPARE(count(up), 2);
    // The reconnection took the token from the holder set while the stream was running.
    QCOMPARE(presented(), std::string(scheme) + "tok-b");  // and the service let it in
    live.close_connection();
}

VELMOR_TEST_GUILESS_MAIN(TestLivestream)
#include "tst_livestream.moc"
