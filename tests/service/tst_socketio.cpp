// The Socket.IO client layer: packets, back-off, and a client against the devservice's
// Socket.IO endpoint on 127.0.0.1 (handshake, events, binary attachments, ping and pong,
// refusals and reconnection). Waits and pings run on a FakeClock.
#include "devservice/socketio_server.h"
#include "support/fake_clock.h"
#include "support/net.h"
#include "support/testkit.h"
#include "service/net/socket_io_client.h"

#include <QSignalSpy>
#include "support/test_main.h"
#include <limits>

using namespace velmor;
using velmor::dev::SocketIoServer;
using velmor::testing::FakeClock;

// Lets a Packet travel in a QVariant, which addColumn<Packet> and QFETCH need to carry the
// expected value from packet_roundtrip_data to packet_roundtrip.
Q_DECLARE_METATYPE(velmor::socketio::Packet)

class TestSocketIo : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as test functions. A slot named like another plus "_data" is
    // not a test itself: it fills the table, and its partner then runs once for each row.
    void packet_roundtrip_data();
    void packet_roundtrip();
    void malformed_packets_data();
    void malformed_packets();
    void backoff_data();
    void backoff();
    void websocket_url_data();
    void websocket_url();

    // From here on the tests need a running event loop and real sockets. Only time is faked, so a
    // test waits for traffic with QTRY_COMPARE and for delays with the clock's advance().
    void connects_with_fresh_headers_and_receives_events();
    void binary_attachment_arrives_as_bytes();
    void attachments_of_a_packet_are_bounded_together_data();
    void attachments_of_a_packet_are_bounded_together();
    void answers_pings_and_notices_a_silent_server();
    void refusals_back_off_and_reset_after_connect();
    void close_stops_every_attempt();

    void placeholders_are_filled_at_any_depth();
    void deep_packets_are_dropped_and_the_connection_stays_data();
    void deep_packets_are_dropped_and_the_connection_stays();
    void oversized_frame_closes_and_reconnects();
};

// ---------------------------------------------------------------------------------------------

void TestSocketIo::packet_roundtrip_data() {
    using socketio::Packet;
    using socketio::PacketType;
    QTest::addColumn<QString>("text");
    QTest::addColumn<Packet>("packet");
    QTest::newRow("connect") << "0" << Packet{PacketType::Connect};
    QTest::newRow("connect answer") << R"(0{"sid":"abc"})" << Packet{PacketType::Connect, "/", std::nullopt, Json{{"sid", "abc"}}};
    // Speed stands before Alpha, so a JSON type that sorted its keys would write the text back
    // differently and fail the encode half of the round trip.
    QTest::newRow("event keeps key order")
        << R"(2["7/telemetry",{"Speed":88.2,"Alpha":1}])"
        << Packet{PacketType::Event, "/", std::nullopt, Json::array({"7/telemetry", Json{{"Speed", 88.2}, {"Alpha", 1}}})};
    // A namespace ends at its comma, and the digits between it and the data are the ack id:
    // "/live", then 12, then the array.
    QTest::newRow("namespace and ack id")
        << R"(2/live,12["hello"])" << Packet{PacketType::Event, "/live", 12, Json::array({"hello"})};
    QTest::newRow("connect error") << R"(4{"message":"not authorized"})"
                                   << Packet{PacketType::ConnectError, "/", std::nullopt, Json{{"message", "not authorized"}}};
    // In "51-" the 5 is the type, 1 the number of attachments and the dash ends that number. The
    // same count is the last field of the expected Packet, and the placeholder stays an ordinary
    // object at this stage.
    QTest::newRow("binary event")
        << R"(51-["x",{"_placeholder":true,"num":0}])"
        << Packet{PacketType::BinaryEvent, "/", std::nullopt, Json::array({"x", Json{{"_placeholder", true}, {"num", 0}}}), 1};
    // The comma closes the namespace even though no data follows it.
    QTest::newRow("disconnect of a namespace") << "1/live," << Packet{PacketType::Disconnect, "/live"};
    // A number as data is set apart from what stands before it, so that it is not read as the id.
    QTest::newRow("number after an id") << "41 7" << Packet{PacketType::ConnectError, "/", 1, Json(7)};
    // The space is all that tells data from an id here: "47" would read as id 7 without data.
    QTest::newRow("number without an id") << "4 7" << Packet{PacketType::ConnectError, "/", std::nullopt, Json(7)};
    QTest::newRow("fraction after an id") << "41 1.5" << Packet{PacketType::ConnectError, "/", 1, Json(1.5)};
    QTest::newRow("number after a namespace") << "0/live, 3" << Packet{PacketType::Connect, "/live", std::nullopt, Json(3)};
    // A minus sign cannot belong to an id, so it parts the two numbers by itself and encode writes
    // no space.
    QTest::newRow("negative number after an id") << "41-7" << Packet{PacketType::ConnectError, "/", 1, Json(-7)};
}

void TestSocketIo::packet_roundtrip() {
    QFETCH(QString, text);
    QFETCH(socketio::Packet, packet);
    const auto decoded = socketio::decode(text.toStdString());
    // QVERIFY leaves the function when it fails, so the lines below never dereference an empty
    // result.
    QVERIFY(decoded);
    QCOMPARE(to_compact_json(decoded->data), to_compact_json(packet.data));
    QVERIFY(*decoded == packet);
    // The way back must give the very same text, so each row has to be written in the exact form
    // encode chooses, spaces included.
    QCOMPARE(QString::fromStdString(socketio::encode(packet)), text);
}

void TestSocketIo::malformed_packets_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("unknown type") << "9[]";
    QTest::newRow("event without name") << "2[]";
    QTest::newRow("event whose name is a number") << "2[5,1]";
    QTest::newRow("event that is no list") << R"(2{"a":1})";
    QTest::newRow("broken json") << R"(2["a",)";
    // A binary event needs its attachment count and dash before the data, as in "51-[...]";
    // without them the receiver could not tell how many binary frames belong to it.
    QTest::newRow("binary without count") << R"(5["a"])";
    // An ack answers a particular event by its id, so without one it answers nothing.
    QTest::newRow("ack without id") << "3[]";
    // The event's own array wraps nested_json(MAX_JSON_DEPTH), which takes the whole packet beyond
    // the depth limit.
    QTest::newRow("event nested past the limit")
        << QString::fromLatin1(R"(2["a",)" + velmor::testing::nested_json(MAX_JSON_DEPTH) + "]");
}

void TestSocketIo::malformed_packets() {
    QFETCH(QString, text);
    QVERIFY(!socketio::decode(text.toStdString()));
}

void TestSocketIo::backoff_data() {
    QTest::addColumn<long long>("attempt");
    QTest::addColumn<double>("delay");
    QTest::newRow("1") << 1LL << 1.0;
    QTest::newRow("2") << 2LL << 2.0;
    QTest::newRow("3") << 3LL << 4.0;
    QTest::newRow("4") << 4LL << 8.0;
    QTest::newRow("5") << 5LL << 16.0;
    // The delay doubles from 1 s with each attempt, as 2^(attempt - 1): the sixth would be 32 s,
    // and the cap holds it at 30.
    QTest::newRow("6 is capped") << 6LL << 30.0;
    QTest::newRow("7") << 7LL << 30.0;
    // 2^1024 is just beyond the largest finite double, so this is the first attempt whose uncapped
    // delay can no longer be represented.
    QTest::newRow("1025 does not overflow") << 1025LL << 30.0;
    QTest::newRow("largest count") << std::numeric_limits<long long>::max() << 30.0;
    // Put into the doubling rule as it is, 0 would give half a second; the result must not fall
    // below the first delay.
    QTest::newRow("0 counts as the first") << 0LL << 1.0;
}

void TestSocketIo::backoff() {
    QFETCH(long long, attempt);
    QFETCH(double, delay);
    // 1.0 is the first delay and 30.0 the cap, both in seconds.
    QCOMPARE(socketio::backoff_delay(attempt, 1.0, 30.0), delay);
}

void TestSocketIo::websocket_url_data() {
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("url");
    QTest::newRow("http") << "http://127.0.0.1:5000" << "ws://127.0.0.1:5000/socket.io/?EIO=4&transport=websocket";
    // The slash at the end of the endpoint must not be doubled before "socket.io", https turns
    // into wss, and a port that was written out stays, even the default one.
    QTest::newRow("https with slash") << "https://live.example:443/" << "wss://live.example:443/socket.io/?EIO=4&transport=websocket";
    // A ws or wss scheme is kept, and the endpoint's own path goes in front of "/socket.io/".
    QTest::newRow("wss with a path") << "wss://live.example/base" << "wss://live.example/base/socket.io/?EIO=4&transport=websocket";
}

void TestSocketIo::websocket_url() {
    QFETCH(QString, endpoint);
    QFETCH(QString, url);
    QCOMPARE(socketio::websocket_url(QUrl(endpoint)).toString(), url);
}

// ---------------------------------------------------------------------------------------------

namespace {

// A server and a client of it on a FakeClock.
struct SocketIoFixture {
    // The order of the members matters: the server takes the clock's address, so the clock is
    // built before it and destroyed after it. The client comes last and therefore goes first,
    // while server and clock still exist. It is not handed the clock, yet its waits follow
    // advance().
    FakeClock clock;
    SocketIoServer server{&clock};
    std::unique_ptr<SocketIoClient> client;

    // Port 0 lets the system pick a free port. The address is known only once the server listens,
    // which is why the client is made in the body and not as a member initialiser. The client is
    // not opened here, so a test can first set the headers, the server's behaviour and its spies.
    explicit SocketIoFixture(SocketIoOptions options = {}) {
        if (!server.listen(0))
            qFatal("cannot listen");
        client = std::make_unique<SocketIoClient>(server.url(), options);
    }
};

}  // namespace

void TestSocketIo::connects_with_fresh_headers_and_receives_events() {
    SocketIoFixture f;
    int asked = 0;
    // The counter makes each call return a different token: "JWT token-1" first, then "JWT
    // token-2". That shows whether the client asks again or reuses old headers.
    f.client->set_header_provider([&asked] {
        ++asked;
        return Headers{{"Authorization", "JWT token-" + std::to_string(asked)}, {"X-Event-Device-ID", "7"}};
    });
    f.server.set_token(QStringLiteral("token-1"));
    QSignalSpy connected(f.client.get(), &SocketIoClient::connected);
    QSignalSpy events(f.client.get(), &SocketIoClient::event_received);
    QSignalSpy dropped(f.client.get(), &SocketIoClient::disconnected);
    f.client->open();
    // QTRY_COMPARE keeps the event loop running until the count is reached or its time is up.
    // Client and server share this thread, so a plain QCOMPARE here would look before either had
    // handled the handshake.
    QTRY_COMPARE(connected.count(), 1);
    // The server knows the device by the X-Event-Device-ID header, and the send_topic calls below
    // address it by that id.
    QCOMPARE(f.server.connected_devices(), QStringList{"7"});
    const Json handshake = f.server.handshakes().back();
    QCOMPARE(handshake["path"].get<std::string>(), "/socket.io/");
    QCOMPARE(handshake["query"].get<std::string>(), "EIO=4&transport=websocket");

    QCOMPARE(f.server.send_topic("7", "telemetry", Json{{"Speed", 88.2}, {"LapCount", 3}}), 1);
    QCOMPARE(f.server.send_topic("7", "lap", "text payload"), 1);
    QTRY_COMPARE(events.count(), 2);
    QCOMPARE(events[0][0].toString(), QStringLiteral("7/telemetry"));
    // The second signal argument is the event's array without its name: one object for the first
    // event, one string for the second. The keys again keep the order in which they were sent.
    QCOMPARE(to_compact_json(events[0][1].value<Json>()), R"([{"Speed":88.2,"LapCount":3}])");
    QCOMPARE(to_compact_json(events[1][1].value<Json>()), R"(["text payload"])");

    // A drop, then the reconnection asks for the headers again: the new token is presented.
    f.server.set_token(QStringLiteral("token-2"));
    f.server.drop_all();
    QTRY_COMPARE(dropped.count(), 1);
    QCOMPARE(dropped[0][0].toString(), QStringLiteral("transport close"));
    // The drop has to be seen before the clock moves, because the reconnection wait begins with
    // it. One second is the first back-off delay.
    f.clock.advance(1.0);
    QTRY_COMPARE(connected.count(), 2);
    // Exactly two calls for two connections: the provider is asked once for each attempt.
    QCOMPARE(asked, 2);
    QCOMPARE(f.server.handshakes().back()["headers"]["Authorization"].get<std::string>(), "JWT token-2");
}

void TestSocketIo::binary_attachment_arrives_as_bytes() {
    SocketIoFixture f;
    f.client->set_header_provider([] { return Headers{{"X-Event-Device-ID", "9"}}; });
    QSignalSpy connected(f.client.get(), &SocketIoClient::connected);
    QSignalSpy events(f.client.get(), &SocketIoClient::event_received);
    f.client->open();
    QTRY_COMPARE(connected.count(), 1);
    f.server.send_topic_binary("9", "telemetry", QByteArray(R"({"Speed": 12.5})"));
    // Sent straight after the binary event, whose attachment travels in a frame of its own. It
    // must not overtake the event still waiting for that frame.
    f.server.send_topic("9", "event", Json{{"after", true}});
    QTRY_COMPARE(events.count(), 2);
    const Json first = events[0][1].value<Json>();
    // The placeholder has been replaced by the attachment's bytes. They look like JSON but are
    // handed on unparsed, so the comparison below is byte for byte.
    QVERIFY(first[0].is_binary());
    const auto& bytes = first[0].get_binary();
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())),
             QByteArray(R"({"Speed": 12.5})"));
    QCOMPARE(events[1][0].toString(), QStringLiteral("9/event"));  // order kept across the attachment
}

void TestSocketIo::answers_pings_and_notices_a_silent_server() {
    SocketIoFixture f;
    // Milliseconds: a ping every 1 s and 0.5 s of grace. It is set before open() because the
    // server announces both values in the handshake, and the client derives its own deadline from
    // them.
    f.server.set_ping(1000, 500);
    f.client->set_header_provider([] { return Headers{{"X-Event-Device-ID", "3"}}; });
    QSignalSpy connected(f.client.get(), &SocketIoClient::connected);
    QSignalSpy dropped(f.client.get(), &SocketIoClient::disconnected);
    f.client->open();
    QTRY_COMPARE(connected.count(), 1);
    // Each second brings one ping. Waiting for its pong before the next step matters: the clock
    // jumps while the sockets need the event loop, so several steps at once could pass a deadline
    // with an answer still on its way.
    for (int i = 1; i <= 3; ++i) {
        f.clock.advance(1.0);
        QTRY_COMPARE(f.server.pongs_received(), i);
    }
    f.clock.advance(0.4);  // the server's pong deadline passed without a drop
    QCOMPARE(dropped.count(), 0);
    QCOMPARE(f.server.connected_count(), 1);

    // A server that stops pinging is dead after the interval plus the time-out.
    f.server.set_silent(true);
    // The last ping came at 3.0 s, so the client gives up at 3.0 + 1.0 + 0.5 = 4.5 s. The clock
    // stood at 3.4 and now reaches 4.4, still just inside; the next 0.2 takes it to 4.6.
    f.clock.advance(1.0);
    QCOMPARE(dropped.count(), 0);
    f.clock.advance(0.2);
    // No QTRY is needed: the deadline is a timer on the fake clock, and advance() runs it before
    // returning.
    QCOMPARE(dropped.count(), 1);
    QCOMPARE(dropped[0][0].toString(), QStringLiteral("ping timeout"));
}

void TestSocketIo::refusals_back_off_and_reset_after_connect() {
    SocketIoFixture f;
    f.client->set_header_provider([] { return Headers{{"X-Event-Device-ID", "5"}}; });
    // The server still accepts the WebSocket and records a handshake, but answers with a connect
    // error. So handshakes() counts the attempts even though none succeeds.
    f.server.set_refusing(true);
    QSignalSpy refused(f.client.get(), &SocketIoClient::connect_error);
    QSignalSpy failed(f.client.get(), &SocketIoClient::connect_failed);
    QSignalSpy waits(f.client.get(), &SocketIoClient::reconnect_scheduled);
    QSignalSpy connected(f.client.get(), &SocketIoClient::connected);
    f.client->open();
    const std::vector<double> expected = {1, 2, 4, 8, 16, 30, 30};
    for (size_t i = 0; i < expected.size(); ++i) {
        // Each round starts once the next wait is scheduled. By then both failure signals for that
        // attempt have been emitted, so they can be compared directly.
        QTRY_COMPARE(waits.count(), static_cast<int>(i + 1));
        QCOMPARE(waits.last()[0].toDouble(), expected[i]);
        QCOMPARE(failed.count(), static_cast<int>(i + 1));
        QCOMPARE(refused.count(), static_cast<int>(i + 1));
        QCOMPARE(refused.last()[0].value<Json>()["message"].get<std::string>(), "Connection refused");
        // Nothing happens before the wait is over.
        const int handshakes = static_cast<int>(f.server.handshakes().size());
        // The clock stops 0.01 s short of the delay, for instance at 3.99 of 4 s. Events are then
        // processed so that an attempt made too early would have a chance to show up in the count.
        f.clock.advance(expected[i] - 0.01);
        QCoreApplication::processEvents();
        QCOMPARE(static_cast<int>(f.server.handshakes().size()), handshakes);
        f.clock.advance(0.01);
        QTRY_COMPARE(static_cast<int>(f.server.handshakes().size()), handshakes + 1);
    }
    // Seven rounds used up seven waits, and the attempt at the end of the seventh round schedules
    // the eighth. This has to be settled before the server stops refusing, or that attempt could
    // succeed.
    QTRY_COMPARE(waits.count(), 8);  // the attempt made after the last wait is refused too
    QCOMPARE(waits.last()[0].toDouble(), 30.0);
    f.server.set_refusing(false);
    f.clock.advance(30.0);
    QTRY_COMPARE(connected.count(), 1);
    // The connect has cleared the count of failed attempts, and the delay is computed from that
    // count.
    QCOMPARE(f.client->attempts(), 0);

    // After a connect the sequence starts over at 1 s.
    f.server.drop_all();
    // Eight waits came from the refusals and the ninth from this drop. Without the reset it would
    // be 30 s again.
    QTRY_COMPARE(waits.count(), 9);
    QCOMPARE(waits.last()[0].toDouble(), 1.0);
}

void TestSocketIo::close_stops_every_attempt() {
    const quint16 port = velmor::testing::closed_port();
    // Declared before the client, so it is in place when the first wait is scheduled and outlives
    // the client. The fixture does not fit here because it always starts a server.
    FakeClock clock;
    SocketIoClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    QSignalSpy failed(&client, &SocketIoClient::connect_failed);
    QSignalSpy waits(&client, &SocketIoClient::reconnect_scheduled);
    client.open();
    QTRY_COMPARE(failed.count(), 1);  // nothing listens there
    // With no server to answer, the failure comes from the transport and carries this fixed text.
    QCOMPARE(failed[0][0].toString(), QStringLiteral("ConnectionError"));
    QCOMPARE(waits.count(), 1);
    // Called while the first reconnection wait is still running, so close() has to cancel a
    // pending timer and not just a socket.
    client.close();
    QCOMPARE(client.state(), SocketIoClient::State::Closed);
    // Sixty seconds is twice the longest delay, so a wait that had survived would run out here and
    // give a second failure.
    clock.advance(60.0);
    QCoreApplication::processEvents();
    QCOMPARE(failed.count(), 1);
    // No timer is left on the clock at all, neither a reconnection nor a ping deadline.
    QCOMPARE(clock.pending(), 0);
}

void TestSocketIo::placeholders_are_filled_at_any_depth() {
    // A value built in code may nest deeper than any parsed one: the walk keeps its own stack.
    Json root = Json::array();
    // Points at the innermost array. emplace_back returns the new element, and no outer array
    // grows again after that, so the pointer stays valid down to the last level and through the
    // pushes below.
    Json* inner = &root;
    for (int i = 0; i < 200000; ++i)
        inner = &inner->emplace_back(Json::array());
    inner->push_back(Json{{"_placeholder", true}, {"num", 1}});
    // "num" is an index from 0: 1 picks "bc", hence the size of 2 checked below.
    QVERIFY(socketio::fill_placeholders(root, {QByteArray("a"), QByteArray("bc")}));
    QVERIFY((*inner)[0].is_binary());
    QCOMPARE((*inner)[0].get_binary().size(), size_t(2));
    // With a single attachment only 0 is a valid index, so 2 must make the call fail. The first
    // placeholder was already replaced by bytes and can no longer be the cause.
    inner->push_back(Json{{"_placeholder", true}, {"num", 2}});
    QVERIFY(!socketio::fill_placeholders(root, {QByteArray("a")}));
}

void TestSocketIo::deep_packets_are_dropped_and_the_connection_stays_data() {
    using velmor::testing::nested_json;
    // The whole WebSocket text as sent: the leading 4 marks an Engine.IO message, and the
    // Socket.IO packet begins after it.
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("attachments");
    // 400 KB of brackets: a recursive copy or walk of the value overflows the stack.
    QTest::newRow("text event") << R"(42["9/telemetry",)" + nested_json(200000) + "]" << 0;
    // The client has to take the attachment off the stream together with the dropped packet; left
    // over, it would disturb the event that follows.
    QTest::newRow("binary event")
        << R"(451-["9/telemetry",)" + nested_json(200000, R"({"_placeholder":true,"num":0})") + "]" << 1;
}

void TestSocketIo::deep_packets_are_dropped_and_the_connection_stays() {
    QFETCH(QByteArray, frame);
    QFETCH(int, attachments);
    SocketIoFixture f;
    f.client->set_header_provider([] { return Headers{{"X-Event-Device-ID", "9"}}; });
    QSignalSpy connected(f.client.get(), &SocketIoClient::connected);
    QSignalSpy events(f.client.get(), &SocketIoClient::event_received);
    QSignalSpy dropped(f.client.get(), &SocketIoClient::disconnected);
    f.client->open();
    QTRY_COMPARE(connected.count(), 1);
    // send_raw takes the finished frame text, so the server does not have to build such a value
    // itself. For the text row the list of attachments is empty.
    QCOMPARE(f.server.send_raw("9", frame, QList<QByteArray>(attachments, QByteArray("{}"))), 1);
    // Frames arrive in order, so once this event is there the deep packet has already been dealt
    // with. One event in total, and this one, proves that the deep packet was dropped and not
    // merely late.
    f.server.send_topic("9", "event", Json{{"after", true}});
    QTRY_COMPARE(events.count(), 1);
    QCOMPARE(events[0][0].toString(), QStringLiteral("9/event"));
    QCOMPARE(dropped.count(), 0);
    QVERIFY(f.client->is_connected());
}

void TestSocketIo::oversized_frame_closes_and_reconnects() {
    SocketIoFixture f;
    f.client->set_header_provider([] { return Headers{{"X-Event-Device-ID", "9"}}; });
    QSignalSpy connected(f.client.get(), &SocketIoClient::connected);
    QSignalSpy events(f.client.get(), &SocketIoClient::event_received);
    QSignalSpy dropped(f.client.get(), &SocketIoClient::disconnected);
    f.client->open();
    QTRY_COMPARE(connected.count(), 1);
    // 9 MiB in one frame, text or attachment: refused before it is read, the connection closes
    // ("too much data") and comes back as after any drop.
    const QByteArray huge(9 << 20, '1');
    f.server.send_raw("9", R"(42["9/telemetry",")" + huge + R"("])");
    QTRY_COMPARE(dropped.count(), 1);
    QCOMPARE(dropped[0][0].toString(), QStringLiteral("transport close"));
    f.clock.advance(1.0);
    QTRY_COMPARE(connected.count(), 2);
    // This time the text frame is small and valid, and only the attachment is too large. The limit
    // must therefore hold for binary frames as well as for text.
    f.server.send_raw("9", R"(451-["9/telemetry",{"_placeholder":true,"num":0}])", {huge});
    QTRY_COMPARE(dropped.count(), 2);
    // The connect in between has reset the back-off, so the wait is 1 s again and 2 s is more than
    // enough.
    f.clock.advance(2.0);
    QTRY_COMPARE(connected.count(), 3);
    f.server.send_topic("9", "event", Json{{"after", true}});
    // The count covers all three connections: neither oversized message was delivered, not even in
    // part, and the last connection works.
    QTRY_COMPARE(events.count(), 1);
    QCOMPARE(events[0][0].toString(), QStringLiteral("9/event"));
}

// Each attachment fits a frame, but a packet's attachments are kept until the last arrives:
// together they may hold no more than one message, else the packet is dropped and the
// connection stays.
void TestSocketIo::attachments_of_a_packet_are_bounded_together_data() {
    QTest::addColumn<int>("attachments");
    QTest::addColumn<bool>("delivered");
    // Two make 6 MiB and pass, three make 9 MiB and do not, so the limit for the sum lies between
    // them while each 3 MiB frame is acceptable alone.
    QTest::newRow("two of 3 MiB") << 2 << true;
    QTest::newRow("three of 3 MiB") << 3 << false;
}

void TestSocketIo::attachments_of_a_packet_are_bounded_together() {
    QFETCH(int, attachments);
    QFETCH(bool, delivered);
    SocketIoFixture f;
    f.client->set_header_provider([] { return Headers{{"X-Event-Device-ID", "9"}}; });
    QSignalSpy connected(f.client.get(), &SocketIoClient::connected);
    QSignalSpy events(f.client.get(), &SocketIoClient::event_received);
    QSignalSpy dropped(f.client.get(), &SocketIoClient::disconnected);
    f.client->open();
    QTRY_COMPARE(connected.count(), 1);
    // Writes the count, the dash and then one placeholder for each attachment, numbered from 0.
    // For two the text is 2-["9/telemetry",{...0},{...1}], and the "45" added on sending makes it
    // a binary event message.
    QByteArray text = QByteArray::number(attachments) + R"(-["9/telemetry")";
    for (int i = 0; i < attachments; ++i) text += R"(,{"_placeholder":true,"num":)" + QByteArray::number(i) + "}";
    text += "]";
    f.server.send_raw("9", "45" + text, QList<QByteArray>(attachments, QByteArray(3 << 20, 'x')));
    f.server.send_topic("9", "event", Json{{"after", true}});
    // The small event arrives in both rows. It is the second after a delivered packet and the only
    // one after a dropped packet.
    QTRY_COMPARE(events.count(), delivered ? 2 : 1);
    QCOMPARE(events.last()[0].toString(), QStringLiteral("9/event"));
    if (delivered) QCOMPARE(events[0][0].toString(), QStringLiteral("9/telemetry"));
    // Unlike a single oversized frame, too large a sum costs only the packet: the connection must
    // not be closed.
    QCOMPARE(dropped.count(), 0);
    QVERIFY(f.client->is_connected());
}

// The Q_OBJECT class is defined in this .cpp and not in a header, so its moc output has to be
// included below, after the class. Without it the meta-object would be missing when linking.
VELMOR_TEST_GUILESS_MAIN(TestSocketIo)
#include "tst_socketio.moc"
