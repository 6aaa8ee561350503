// The live stream's event-bus form against the devservice's event bus on 127.0.0.1: the frames
// it writes, messages by address, the reconnect loop with its toast, the current token at every
// reconnect, and a recorded lap streamed at its rate. Waits run on a FakeClock.
#include "core/log.h"
#include "devservice/eventbus.h"
#include "devservice/live_replay.h"
#include "service/api/token_holder.h"
#include "service/live/velmor_livestream.h"
#include "livestream_events.h"
#include "support/fake_clock.h"
#include "support/testkit.h"

#include <QSignalSpy>
#include <QThread>
#include <QWebSocket>
#include "support/test_main.h"

using namespace velmor;
using velmor::testing::FakeClock;

namespace {

// The bus listens before the fixture names it as the live address the token may go to.
std::string bus_origin(dev::EventBus& bus) {
    if (!bus.listen(0))
        qFatal("cannot listen");
    return bus.url().toString().toStdString();
}

struct EventBusFixture {
    FakeClock clock;
    dev::EventBus bus{&clock};
    velmor::testing::LiveTokenDestinations destinations{{bus_origin(bus)}, BACKEND_REST};
    TokenHolderPtr token = TokenHolder::make(VelmorToken{"tok-1"});
    VelmorLivestream live{token};
    Json log = Json::array();
    int toasts = 0;
    bool off_thread = false;

    EventBusFixture() {
        bus.set_token(QStringLiteral("tok-1"));
        live.set_backend_selector([] { return false; });
        velmor::testing::record_livestream_events(live, log, off_thread);
        QObject::connect(&live, &VelmorLivestream::reconnect_toast, [this](const QString& text) {
            QCOMPARE(text, QStringLiteral("Reconnecting: Your local internet is unstable"));
            ++toasts;
        });
    }

    // Opens with the headers of the login (an older token than the holder's).
    bool open() {
        live.open_connection(bus.url().toString(), Headers{{"Authorization", "Bearer stale"}});
        return QTest::qWaitFor([&] { return count("open") == 1 && bus.frames().size() >= 2; }, velmor::testing::wait_ms(5000));
    }
    int count(const char* kind) const {
        int n = 0;
        for (const auto& entry : log)
            n += entry["e"] == kind ? 1 : 0;
        return n;
    }
    std::vector<Json> of(const char* kind) const {
        std::vector<Json> out;
        for (const auto& entry : log)
            if (entry["e"] == kind)
                out.push_back(entry);
        return out;
    }
    // Waits until the bus has received n frames.
    bool frames(int n) {
        return QTest::qWaitFor([&] { return bus.frames().size() >= n; }, velmor::testing::wait_ms(5000));
    }
};

bool log_has(const std::string& text) {
    for (const auto& r : LogBuffer::instance().records())
        if (r.text.find(text) != std::string::npos)
            return true;
    return false;
}

// The newest log record that starts with prefix ("" when none).
std::string last_record(const std::string& prefix) {
    const auto records = LogBuffer::instance().records();
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        if (it->text.starts_with(prefix))
            return it->text;
    return {};
}

}  // namespace

class TestEventBus : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { install_log_handler(); }
    void frames_of_one_connection();
    void messages_by_address_data();
    void messages_by_address();
    void drops_reconnect_after_one_second_with_the_toast_on_the_dashboard();
    void close_connection_ends_the_loop();
    void reconnect_presents_the_current_token();
    void frames_without_a_connection_are_dropped();
    void websocket_pings_find_a_dead_connection();
    void recorded_lap_streams_across_a_bus_restart();
    void alerts_and_long_frames_reach_the_log_cut();
    void oversized_frame_closes_and_reconnects();
    void clear_text_to_another_host_is_refused();
    void a_flood_of_samples_arrives_whole_and_in_order();
    void a_burst_over_the_limit_waits_in_the_socket_not_in_memory();
    void paced_batches_under_the_limit_keep_the_connection();
};

void TestEventBus::frames_of_one_connection() {
    EventBusFixture f;
    QVERIFY(f.open());
    QCOMPARE(f.bus.frames(), (QStringList{R"({"type":"register","address":"telemetryStreamStarted"})",
                                          R"({"type":"register","address":"telemetryStreamEnded"})"}));
    f.clock.advance(4.99);
    QCoreApplication::processEvents();
    QCOMPARE(f.bus.frames().size(), 2);
    f.clock.advance(0.01);
    QVERIFY(f.frames(3));
    QCOMPARE(f.bus.frames().last(), QStringLiteral(R"({ "type": "ping" })"));

    f.bus.clear_frames();
    f.live.register_sensor_data(42);
    f.live.unregister_sensor_data("42");
    f.live.list_telemetry_sessions();
    QVERIFY(f.frames(11));
    QStringList expected;
    for (const char* type : {"register", "unregister"})
        for (const char* prefix : {"event.", "sensorData.", "overviewData.", "alertmessage.", "alertmsgAck."})
            expected << QStringLiteral(R"({"type":"%1","address":"%2%3"})").arg(type, prefix, "42");
    expected << QStringLiteral(R"({"type":"send","address":"listTelemetryStreamSessions","body":{},"replyAddress":"%1"})")
                    .arg(f.live.reply_uuid());
    QCOMPARE(f.bus.frames(), expected);
    QVERIFY(!f.bus.registered().contains(QStringLiteral("event.42")));
    QTRY_COMPARE(f.count("sessions"), 1);  // the bus answered on the reply address
    QCOMPARE(to_compact_json(f.log.back()["data"]), R"({"values":[]})");
}

void TestEventBus::messages_by_address_data() {
    // A frame as the bus sends it ("<uuid>" stands for the client's reply address) and the event
    // it gives ("" for none).
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("event");
    QTest::newRow("sensor data unchanged") << R"({"type":"rec","address":"sensorData.7","body":{"eventDeviceId":7,"values":[{"name":"Speed","value":1.5}]}})"
                                           << R"({"e":"sensor","data":{"eventDeviceId":7,"values":[{"name":"Speed","value":1.5}]}})";
    QTest::newRow("event-device message") << R"({"address":"event.7","body":{"z":1,"a":2}})"
                                          << R"({"e":"eventdevice","data":{"z":1,"a":2}})";
    QTest::newRow("overview data: nothing") << R"({"address":"overviewData.7","body":{"a":1}})" << "";
    QTest::newRow("alert message: no event") << R"({"address":"alertmessage.7","body":{"text":"box"}})" << "";
    QTest::newRow("alert ack: no event") << R"({"address":"alertmsgAck.7","body":{"id":3}})" << "";
    QTest::newRow("stream started without device") << R"({"address":"telemetryStreamStarted","body":{"eventDeviceId":7}})"
                                                   << R"({"e":"started","id":7,"device":null})";
    QTest::newRow("stream ended") << R"({"address":"telemetryStreamEnded","body":{"eventDeviceId":"7","deviceId":3}})"
                                  << R"({"e":"ended","id":"7","device":3})";
    QTest::newRow("own reply address") << R"({"address":"<uuid>","body":{"values":[7,8]}})"
                                       << R"({"e":"sessions","data":{"values":[7,8]}})";
    QTest::newRow("another client's reply address") << R"({"address":"0123456789abcdef0123456789abcdef","body":{"values":[]}})" << "";
    QTest::newRow("null body is malformed") << R"({"address":"sensorData.7","body":null})" << "";
    QTest::newRow("no address is malformed") << R"({"body":{"a":1}})" << "";
    QTest::newRow("address nobody registered") << R"({"address":"somethingElse","body":{"a":1}})" << "";
    QTest::newRow("started body that is no map") << R"({"address":"telemetryStreamStarted","body":[7]})" << "error";
    QTest::newRow("frame that is no json") << R"(not json)" << "error";
    QTest::newRow("frame nested 100 000 deep")
        << QString::fromLatin1(R"({"address":"sensorData.7","body":)" + velmor::testing::nested_json(100000) + "}")
        << "error";
}

void TestEventBus::messages_by_address() {
    QFETCH(QString, frame);
    QFETCH(QString, event);
    EventBusFixture f;
    QVERIFY(f.open());
    f.log = Json::array();
    f.bus.send_raw(QString(frame).replace(QStringLiteral("<uuid>"), f.live.reply_uuid()));
    // A marker after it: everything before the marker is the frame's outcome.
    f.bus.send_raw(QStringLiteral(R"({"address":"sensorData.marker","body":{"marker":true}})"));
    QTRY_VERIFY(!f.log.empty() && f.log.back()["e"] == "sensor" && f.log.back()["data"].contains("marker"));
    f.log.erase(f.log.end() - 1);
    if (event.isEmpty()) {
        QCOMPARE(to_compact_json(f.log), "[]");
    } else if (event == QLatin1String("error")) {
        QCOMPARE(f.log.size(), size_t(1));
        QCOMPARE(f.log[0]["e"].get<std::string>(), "error");
    } else {
        QCOMPARE(f.log.size(), size_t(1));
        QCOMPARE(QString::fromStdString(to_compact_json(f.log[0])), event);
    }
    QCOMPARE(f.count("close"), 0);  // the connection stays open whatever came
    QCOMPARE(f.bus.connection_count(), 1);
}

void TestEventBus::drops_reconnect_after_one_second_with_the_toast_on_the_dashboard() {
    EventBusFixture f;
    QVERIFY(f.open());
    // Not on the dashboard: reconnect after 1.0 s, no toast.
    f.bus.drop_all();
    QTRY_COMPARE(f.count("close"), 1);
    f.clock.advance(0.99);
    QCoreApplication::processEvents();
    QCOMPARE(f.bus.handshakes().size(), size_t(1));
    f.clock.advance(0.01);
    QTRY_COMPARE(f.count("open"), 2);
    QCOMPARE(f.toasts, 0);
    // The new connection registers the two global addresses again.
    QTRY_COMPARE(f.bus.frames().size(), 4);
    QCOMPARE(f.bus.frames().mid(2), f.bus.frames().mid(0, 2));

    // On the dashboard: one toast per drop.
    f.live.set_is_on_dashboard_page(true);
    for (int drop = 1; drop <= 2; ++drop) {
        f.bus.drop_all();
        QTRY_COMPARE(f.count("close"), 1 + drop);
        QTRY_COMPARE(f.toasts, drop);
        f.clock.advance(1.0);
        QTRY_COMPARE(f.count("open"), 2 + drop);
    }
    QCOMPARE(f.toasts, 2);
    QVERIFY(!f.off_thread);
}

void TestEventBus::close_connection_ends_the_loop() {
    EventBusFixture f;
    f.live.set_is_on_dashboard_page(true);
    QVERIFY(f.open());
    f.live.close_connection();
    QTRY_COMPARE(f.count("close"), 1);
    QVERIFY(!f.live.running());
    f.clock.advance(10.0);
    QCoreApplication::processEvents();
    QCOMPARE(f.bus.handshakes().size(), size_t(1));
    QCOMPARE(f.toasts, 0);
    QTRY_COMPARE(f.bus.connection_count(), 0);
}

void TestEventBus::reconnect_presents_the_current_token() {
    EventBusFixture f;
    QVERIFY(f.open());
    QCOMPARE(f.bus.handshakes()[0]["Authorization"].get<std::string>(), "Bearer tok-1");
    f.token->set(VelmorToken{"tok-2"});
    f.bus.set_token(QStringLiteral("tok-2"));
    f.bus.drop_all();
    QTRY_COMPARE(f.count("close"), 1);
    f.clock.advance(1.0);
    QTRY_COMPARE(f.count("open"), 2);
    QCOMPARE(f.bus.handshakes()[1]["Authorization"].get<std::string>(), "Bearer tok-2");

    // A token the bus refuses: each run fails, is reported and ends, and the loop goes on.
    f.bus.set_token(QStringLiteral("tok-3"));
    f.bus.drop_all();
    QTRY_COMPARE(f.count("close"), 2);
    const int errors = f.count("error");
    for (int attempt = 1; attempt <= 2; ++attempt) {
        f.clock.advance(1.0);
        QTRY_COMPARE(f.count("close"), 2 + attempt);
        QCOMPARE(f.count("error"), errors + attempt);
    }
    QCOMPARE(f.count("open"), 2);
    QCOMPARE(f.bus.handshakes().size(), size_t(4));
    for (const auto& r : LogBuffer::instance().records())
        QVERIFY2(r.text.find("tok-") == std::string::npos, r.text.c_str());
}

void TestEventBus::frames_without_a_connection_are_dropped() {
    EventBusFixture f;
    LogBuffer::instance().clear();
    f.live.register_sensor_data(7);  // before any connection
    QVERIFY(log_has("could not send websocket message, websocket does not exist"));
    QVERIFY(f.open());
    f.bus.drop_all();
    QTRY_COMPARE(f.count("close"), 1);
    LogBuffer::instance().clear();
    f.live.list_telemetry_sessions();  // between connections
    QVERIFY(log_has("Web socket is closed"));
    f.clock.advance(1.0);
    QTRY_COMPARE(f.count("open"), 2);
    QVERIFY(f.frames(4));
    QCOMPARE(f.bus.frames().size(), 4);  // nothing of the dropped frames reached the bus
}

void TestEventBus::websocket_pings_find_a_dead_connection() {
    EventBusFixture f;
    QVERIFY(f.open());
    QSignalSpy pongs(f.live.eventbus_socket(), &QWebSocket::pong);
    // A ping every 10 s; the bus answers it, so the connection lives on.
    f.clock.advance(9.99);
    QCoreApplication::processEvents();
    QCOMPARE(pongs.count(), 0);
    f.clock.advance(0.01);
    QTRY_COMPARE(pongs.count(), 1);
    f.clock.advance(5.0);
    QCoreApplication::processEvents();
    QCOMPARE(f.count("close"), 0);
    // No pong within 5 s of the next ping (nothing runs the socket meanwhile): dead, and the
    // loop connects again.
    f.clock.advance(5.0);
    f.clock.advance(5.0);
    QTRY_COMPARE(f.count("close"), 1);
    f.clock.advance(1.0);
    QTRY_COMPARE(f.count("open"), 2);
}

void TestEventBus::recorded_lap_streams_across_a_bus_restart() {
    EventBusFixture f;
    // The dashboard registers its device at every open.
    QObject::connect(&f.live, &VelmorLivestream::on_connection_open, &f.live, [&f] { f.live.register_sensor_data(7); });
    QVERIFY(f.open());
    QTRY_VERIFY(f.bus.registered().contains(QStringLiteral("sensorData.7")));
    f.bus.start_replay(7, 3, dev::demo_recorded_lap(1.0, 10.0));
    QTRY_COMPARE(f.count("started"), 1);
    for (int i = 0; i < 12; ++i) {
        f.clock.advance(0.1);
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE(f.count("eventdevice"), 1);  // the lap notice at the end of the 1.0 s lap
    QTRY_VERIFY(f.count("sensor") >= 11);
    // The samples came in order: their "Interval" grows within the lap.
    std::vector<long long> intervals;
    for (const auto& e : f.log)
        if (e["e"] == "sensor")
            for (const auto& v : e["data"]["values"])
                if (v["name"] == "Interval")
                    intervals.push_back(v["value"].get<long long>());
    QCOMPARE(intervals.front(), 0LL);
    for (size_t i = 1; i < 10; ++i)
        QCOMPARE(intervals[i], static_cast<long long>(i * 100));

    const quint16 port = f.bus.port();
    f.bus.close();
    QTRY_COMPARE(f.count("close"), 1);
    QVERIFY(f.bus.listen(port));
    f.clock.advance(1.0);
    QTRY_COMPARE(f.count("open"), 2);
    QTRY_VERIFY(f.bus.registered().contains(QStringLiteral("sensorData.7")));
    const int before = f.count("sensor");
    f.clock.advance(0.1);
    f.clock.advance(0.1);
    QTRY_VERIFY(f.count("sensor") > before);

    f.live.list_telemetry_sessions();
    QTRY_COMPARE(f.count("sessions"), 1);
    for (const auto& e : f.log)
        if (e["e"] == "sessions")
            QCOMPARE(to_compact_json(e["data"]), R"({"values":[7]})");
}

void TestEventBus::alerts_and_long_frames_reach_the_log_cut() {
    EventBusFixture f;
    QVERIFY(f.open());
    // Alert bodies go through the logger (redacted, kept in the ring buffer), not to stdout.
    f.bus.send_raw(QStringLiteral(R"({"address":"alertmessage.7","body":{"text":"box"}})"));
    f.bus.send_raw(QStringLiteral(R"({"address":"alertmsgAck.7","body":{"id":3}})"));
    const std::string long_text(10000, 'x');
    f.bus.send_raw(QString::fromStdString(R"({"address":"alertmessage.7","body":{"text":")" + long_text + R"("}})"));
    f.bus.send_raw(QString::fromStdString(R"({"body":{"a":")" + long_text + R"("}})"));  // no address
    QTRY_VERIFY(!last_record("EventBusLivestreamTransport: Malformed message received: ").empty());
    QVERIFY(log_has(R"(EventBusLivestreamTransport: alertmessage {"text":"box"})"));
    QVERIFY(log_has(R"(EventBusLivestreamTransport: alertmessage ack {"id":3})"));
    for (const char* prefix : {"EventBusLivestreamTransport: alertmessage {\"text\":\"xxx",
                               "EventBusLivestreamTransport: Malformed message received: "}) {
        const std::string line = last_record(prefix);
        QVERIFY2(line.size() < 400, prefix);
        QVERIFY2(line.ends_with(" characters)"), line.c_str());
    }
}

void TestEventBus::oversized_frame_closes_and_reconnects() {
    EventBusFixture f;
    QVERIFY(f.open());
    // A sample that would be read whole without the limit: 9 MiB in one frame.
    const std::string huge(9 << 20, '1');
    f.bus.send_raw(QString::fromStdString(R"({"address":"sensorData.7","body":{"values":")" + huge + R"("}})"));
    // Refused before it is read: the client closes with "too much data" and reconnects as after
    // any drop.
    QTRY_COMPARE(f.count("close"), 1);
    QVERIFY(log_has("EventBusLivestreamTransport: Websocket closed with status 1009"));
    QCOMPARE(f.count("sensor"), 0);
    f.clock.advance(1.0);
    QTRY_COMPARE(f.count("open"), 2);
    f.bus.send_raw(QStringLiteral(R"({"address":"sensorData.7","body":{"values":[]}})"));
    QTRY_COMPARE(f.count("sensor"), 1);
}

// A burst far over the limit of waiting samples: the socket is read only as fast as the samples
// are delivered, so no more than the limit ever wait; every sample arrives once and in order,
// with the events between them in their place, and the connection stays open.
void TestEventBus::a_burst_over_the_limit_waits_in_the_socket_not_in_memory() {
    EventBusFixture f;
    f.live.set_pending_sample_limit(100);
    QVERIFY(f.open());
    f.log = Json::array();
    const int burst = 3000;
    Json expected = Json::array();
    for (int i = 0; i < burst; ++i) {
        f.bus.send_raw(QStringLiteral(R"({"address":"sensorData.7","body":{"n":%1}})").arg(i));
        expected.push_back(i);
        if (i == burst / 2) {
            f.bus.send_raw(QStringLiteral(R"({"address":"event.7","body":{"mid":true}})"));
            expected.push_back("event");
        }
    }
    QTRY_COMPARE(f.count("sensor"), burst);
    Json order = Json::array();
    for (const Json& e : f.log) {
        if (e["e"] == "sensor") order.push_back(e["data"]["n"]);
        else if (e["e"] == "eventdevice") order.push_back("event");
    }
    QVERIFY(order == expected);
    QCOMPARE(f.count("close"), 0);
    QCOMPARE(f.count("error"), 0);
    QVERIFY(f.live.most_waiting_samples() <= 100);
    QVERIFY(f.live.most_waiting_samples() > 1);  // the burst did wait: one read brought many
    f.bus.send_raw(QStringLiteral(R"({"address":"sensorData.7","body":{"n":"again"}})"));
    QTRY_VERIFY(f.log.back()["e"] == "sensor" && f.log.back()["data"]["n"] == "again");
}

// Samples that the GUI takes as they come leave the waiting count as they are delivered, however
// many a connection carries in all: batches under the limit, each delivered before the next.
void TestEventBus::paced_batches_under_the_limit_keep_the_connection() {
    EventBusFixture f;
    f.live.set_pending_sample_limit(100);
    QVERIFY(f.open());
    f.log = Json::array();
    for (int batch = 0; batch < 10; ++batch) {
        for (int i = 0; i < 60; ++i) f.bus.send_raw(QStringLiteral(R"({"address":"sensorData.7","body":{"n":%1}})").arg(i));
        QTRY_COMPARE(f.count("sensor"), 60 * (batch + 1));
    }
    QCOMPARE(f.count("close"), 0);
    QVERIFY(f.live.most_waiting_samples() <= 60);
}

VELMOR_TEST_GUILESS_MAIN(TestEventBus)
#include "tst_eventbus.moc"

// The bus carries registrations and telemetry: clear text to another host opens nothing, tells
// why with the request path's words once, and tries no more.
void TestEventBus::clear_text_to_another_host_is_refused() {
    EventBusFixture f;
    f.live.open_connection(QStringLiteral("ws://live.example:81/eventbus"), Json::object());
    QTRY_COMPARE(f.count("error"), 1);
    QCOMPARE(f.of("error")[0]["details"].get<std::string>(),
             std::string("Refused to send a request in clear text to live.example: the address must use https "
                         "(http only to this machine or a .local host)"));
    QCOMPARE(f.live.eventbus_socket(), nullptr);
    f.clock.advance(3.0);
    QCoreApplication::processEvents();
    QCOMPARE(f.count("error"), 1);
    QCOMPARE(f.count("open"), 0);
    // A secure address afterwards connects as ever.
    QVERIFY(f.open());
}

// A flood of frames read together reaches the receivers whole: every sample once, in the order
// sent, the events between samples in their place.
void TestEventBus::a_flood_of_samples_arrives_whole_and_in_order() {
    EventBusFixture f;
    QVERIFY(f.open());
    f.log = Json::array();
    const int flood = 5000;
    Json expected = Json::array();
    for (int i = 0; i < flood; ++i) {
        f.bus.send_raw(QStringLiteral(R"({"address":"sensorData.7","body":{"n":%1}})").arg(i));
        expected.push_back(i);
        if (i == flood / 2) {
            f.bus.send_raw(QStringLiteral(R"({"address":"sensorData.8","body":{"n":-1}})"));
            f.bus.send_raw(QStringLiteral(R"({"address":"event.7","body":{"mid":true}})"));
            expected.push_back(-1);
            expected.push_back("event");
        }
    }
    f.bus.send_raw(QStringLiteral(R"({"address":"telemetryStreamEnded","body":{"eventDeviceId":7}})"));
    f.bus.send_raw(QStringLiteral(R"({"address":"sensorData.7","body":{"n":"after"}})"));
    expected.push_back("ended");
    expected.push_back("after");
    QTRY_VERIFY(!f.log.empty() && f.log.back()["e"] == "sensor" && f.log.back()["data"]["n"] == "after");
    Json order = Json::array();
    for (const Json& e : f.log) {
        if (e["e"] == "sensor") order.push_back(e["data"]["n"]);
        else if (e["e"] == "eventdevice") order.push_back("event");
        else if (e["e"] == "ended") order.push_back("ended");
    }
    QCOMPARE(order.size(), expected.size());
    QVERIFY(order == expected);
    QCOMPARE(f.count("close"), 0);
    QCOMPARE(f.count("error"), 0);
}
