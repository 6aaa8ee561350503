// The live stream's Socket.IO form against an independent peer: the socket.io server from the
// npm registry (tests/package.json, tests/peers/socketio_server.js) on 127.0.0.1. Installs the
// peer with "npm ci --prefix tests" when it is missing; skips, saying why, when Node.js, npm or
// the registry cannot be reached.
#include "core/log.h"
#include "service/api/token_holder.h"
#include "service/live/velmor_livestream.h"
#include "livestream_events.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include "support/test_main.h"
#include "support/testkit.h"

using namespace velmor;

namespace {

// Runs the live stream against a real Socket.IO server in a child Node.js process and compares the
// signals it emits with what the server reports. Control goes to the peer as one JSON command per
// line on its standard input; its answers come back as lines on its standard output. The setup
// step finds Node.js and installs the peer's packages before a peer can be started. The single
// test then runs as one sequence over one peer and one stream object, so each stage relies on the
// connection and token left by the stage before.
QString tests_dir() { return QStringLiteral(VELMOR_SOURCE_DIR "/tests"); }

// One hit anywhere in the output is enough, and case matters. It is asked only after a failed
// install, to choose between a skip and a failure: output with ENOTFOUND skips, output with none
// of these words fails the run.
bool looks_like_network_failure(const QByteArray& output) {
    for (const char* code : {"ENOTFOUND", "ECONNREFUSED", "ECONNRESET", "ETIMEDOUT", "EAI_AGAIN", "ENETUNREACH",
                             "EHOSTUNREACH", "network", "proxy", "certificate"})
        if (output.contains(code))
            return true;
    return false;
}

// The peer process: its stdout lines are collected as they come.
struct Peer {
    QProcess process;
    // Grows for the life of the peer and is not cleared between stages, so repeats of a line can
    // be counted.
    QStringList lines;
    // Bytes after the last newline. A read may end mid-line: "listening 40" followed by "123\n"
    // becomes the one line "listening 40123". Decoding whole lines only also keeps a multi-byte
    // character from being split.
    QByteArray partial;
    quint16 port = 0;

    // Returns true only once the peer has announced a usable port; a process that does not start,
    // exits silently or opens with another line gives false.
    bool start(const QString& node, const QString& token, int ping_interval_ms) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PEER_TOKEN"), token);
        env.insert(QStringLiteral("PEER_PING_INTERVAL"), QString::number(ping_interval_ms));
        env.insert(QStringLiteral("PEER_PING_TIMEOUT"), QStringLiteral("5000"));
        process.setProcessEnvironment(env);
        // The peer's error output goes straight to the test's own, so it cannot mix with the lines
        // parsed here.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] {
            partial += process.readAllStandardOutput();
            qsizetype nl;
            while ((nl = partial.indexOf('\n')) >= 0) {
                lines << QString::fromUtf8(partial.left(nl));
                partial.remove(0, nl + 1);
            }
        });
        process.start(node, {tests_dir() + QStringLiteral("/peers/socketio_server.js")});
        if (!process.waitForStarted(velmor::testing::wait_ms(10000)))
            return false;
        // An early exit of the process also ends the wait, so a peer that dies at startup does not
        // use up the whole timeout.
        if (!QTest::qWaitFor([this] { return !lines.isEmpty() || process.state() == QProcess::NotRunning; }, velmor::testing::wait_ms(20000)))
            return false;
        if (lines.isEmpty() || !lines.first().startsWith(QLatin1String("listening ")))
            return false;
        // "listening " is 10 characters long, so "listening 40123" gives 40123. Text that is no
        // number converts to 0, which the return below reports as failure.
        port = static_cast<quint16>(lines.first().mid(10).toUInt());
        return port != 0;
    }
    // The newline ends the command. Compact JSON has no line breaks of its own, so one command
    // stays one line.
    void command(const Json& c) {
        process.write(QByteArray::fromStdString(to_compact_json(c) + "\n"));
    }
    // Matches the whole line, and returns at once if it arrived earlier. The wait runs the event
    // loop, which lets new output be collected meanwhile.
    bool wait_line(const QString& line, int timeout_ms = 10000) {
        return QTest::qWaitFor([&] { return lines.contains(line); }, timeout_ms);
    }
    // Ends the process while the members its output handler writes to still exist; kill is the
    // fallback when closing the input is not enough.
    ~Peer() {
        if (process.state() != QProcess::NotRunning) {
            process.closeWriteChannel();  // the peer exits at the end of its input
            if (!process.waitForFinished(velmor::testing::wait_ms(5000))) {
                process.kill();
                process.waitForFinished(velmor::testing::wait_ms(5000));
            }
        }
    }
};

}  // namespace

class TestSocketIoPeer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void streams_reconnects_and_presents_the_current_token();

private:
    QString node_;
};

// A skip here skips the whole class, so the test itself can rely on node_ being set and the
// packages being present.
void TestSocketIoPeer::initTestCase() {
    install_log_handler();
    node_ = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString npm = QStandardPaths::findExecutable(QStringLiteral("npm"));
    if (node_.isEmpty() || npm.isEmpty())
        QSKIP("Node.js or npm is not installed: the Socket.IO peer test needs both (apt-get install nodejs npm)");
    if (QFileInfo::exists(tests_dir() + QStringLiteral("/node_modules/socket.io/package.json")))
        return;
    QProcess install;
    // Merged so that npm's error output is also searched for network trouble and printed on
    // failure.
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(npm, {QStringLiteral("ci"), QStringLiteral("--prefix"), tests_dir(), QStringLiteral("--no-audit"),
                        QStringLiteral("--no-fund")});
    if (!install.waitForFinished(velmor::testing::wait_ms(100000))) {
        install.kill();
        install.waitForFinished();
        QSKIP("npm ci --prefix tests did not finish within 100 s: is the npm registry reachable?");
    }
    const QByteArray output = install.readAll();
    // The exit code means something only after a normal exit, so a crash is tested for separately.
    if (install.exitStatus() != QProcess::NormalExit || install.exitCode() != 0) {
        qWarning("npm ci --prefix tests failed:\n%s", output.constData());
        if (looks_like_network_failure(output))
            QSKIP("The npm registry cannot be reached: the socket.io peer could not be installed (npm ci --prefix tests)");
        QFAIL("npm ci --prefix tests failed (see the output above)");
    }
}

void TestSocketIoPeer::streams_reconnects_and_presents_the_current_token() {
    Peer peer;
    QVERIFY2(peer.start(node_, QStringLiteral("tok-1"), 100), qPrintable(peer.lines.join(QLatin1Char('\n'))));

    auto token = TokenHolder::make(VelmorToken{"tok-1"});
    VelmorLivestream live(token);
    live.set_backend_selector([] { return true; });
    live.set_socketio_environment(SocketIoEnvironment{});
    QStringList events;
    // Sensor and event device payloads share this array in order of arrival, hence the fixed
    // indexes below.
    Json payloads = Json::array();
    QObject::connect(&live, &VelmorLivestream::on_telemetry_stream_started, [&](const Json& id, const Json&) {
        events << QStringLiteral("started ") + QString::fromStdString(id.get<std::string>());
    });
    QObject::connect(&live, &VelmorLivestream::on_telemetry_stream_ended, [&](const Json&, const Json&) { events << "ended"; });
    QObject::connect(&live, &VelmorLivestream::on_connection_open, [&] { events << "open"; });
    QObject::connect(&live, &VelmorLivestream::on_connection_close, [&] { events << "close"; });
    QObject::connect(&live, &VelmorLivestream::on_connection_error, [&](const QString& d) { events << "error: " + d; });
    QObject::connect(&live, &VelmorLivestream::on_sensor_data, [&](const Json& d) {
        events << "sensor";
        payloads.push_back(d);
    });
    QObject::connect(&live, &VelmorLivestream::on_eventdevice, [&](const Json& d) {
        events << "eventdevice";
        payloads.push_back(d);
    });

    const QString url = QStringLiteral("http://127.0.0.1:%1").arg(peer.port);
    const velmor::testing::LiveTokenDestinations destinations{{url.toStdString()}};
    live.open_connection(url);
    live.register_sensor_data("7");
    QVERIFY(peer.wait_line(QStringLiteral("connected 7")));
    // The first connection reports "open" twice; the reconnection further down reports it once.
    QTRY_COMPARE(events, (QStringList{"open", "open", "started 7"}));

    // The null GPSQual is expected to be left out of the values, while Speed and LapCount keep
    // their order.
    peer.command(Json{{"cmd", "emit"}, {"id", "7"}, {"topic", "telemetry"}, {"payload", Json{{"Speed", 88.2}, {"LapCount", 3}, {"GPSQual", nullptr}}}});
    peer.command(Json{{"cmd", "emit_binary"}, {"id", "7"}, {"topic", "telemetry"}, {"text", R"({"Speed": 91.0})"}});
    // The lap and event topics both arrive through on_eventdevice: lap_time 92.5 becomes
    // newLap.duration, and text that is not JSON is wrapped as "value".
    peer.command(Json{{"cmd", "emit"}, {"id", "7"}, {"topic", "lap"}, {"payload", Json{{"lap_time", 92.5}}}});
    peer.command(Json{{"cmd", "emit"}, {"id", "7"}, {"topic", "event"}, {"payload", "not json"}});
    QTRY_COMPARE(payloads.size(), size_t(4));
    // Skips the three connection events compared above.
    QCOMPARE(events.mid(3), (QStringList{"sensor", "sensor", "eventdevice", "eventdevice"}));
    QCOMPARE(to_compact_json(payloads[0]),
             R"({"eventDeviceId":"7","values":[{"name":"Speed","value":88.2},{"name":"LapCount","value":3}]})");
    QCOMPARE(to_compact_json(payloads[1]), R"({"eventDeviceId":"7","values":[{"name":"Speed","value":91.0}]})");
    QCOMPARE(to_compact_json(payloads[2]["newLap"]), R"({"duration":92.5})");
    QCOMPARE(to_compact_json(payloads[3]), R"({"value":"not json","eventDeviceId":"7"})");

    // The peer pings every 100 ms: our pongs keep the connection.
    QVERIFY(peer.wait_line(QStringLiteral("pong 3")));
    QVERIFY(!peer.lines.filter(QStringLiteral("disconnected")).size());

    // The token is refreshed and the peer drops us: the reconnection presents the new token.
    token->set(VelmorToken{"tok-2"});
    peer.command(Json{{"cmd", "token"}, {"token", "tok-2"}});
    // The drop must wait for this answer, or the reconnection could meet a peer that still expects
    // tok-1.
    QVERIFY(peer.wait_line(QStringLiteral("done token")));
    events.clear();
    peer.command(Json{{"cmd", "drop"}});
    QVERIFY(peer.wait_line(QStringLiteral("disconnected 7 server_namespace_disconnect")));
    QTRY_VERIFY_WITH_TIMEOUT(events.size() >= 4, velmor::testing::wait_ms(10000));  // after the 1 s wait
    // "started 7" comes back without a second register_sensor_data call: the registration outlives
    // the connection.
    QCOMPARE(events, (QStringList{"ended", "close", "open", "started 7"}));
    QVERIFY(peer.wait_line(QStringLiteral("connected 7")));
    // The second count proves a new connection, since the first line is still in the list.
    QCOMPARE(peer.lines.count(QStringLiteral("connected 7")), 2);

    // A token the peer refuses is reported by its own message.
    peer.command(Json{{"cmd", "token"}, {"token", "other"}});
    QVERIFY(peer.wait_line(QStringLiteral("done token")));
    events.clear();
    peer.command(Json{{"cmd", "drop"}});
    QTRY_VERIFY_WITH_TIMEOUT(events.size() >= 4, velmor::testing::wait_ms(10000));
    // Only the first four events are checked, so later ones do not matter.
    QCOMPARE(events.mid(0, 2), (QStringList{"ended", "close"}));
    QCOMPARE(events[2], QStringLiteral(R"(error: Socket.IO connection error at %1: {"message":"not authorized"})").arg(url));
    QVERIFY(events[3].startsWith(QStringLiteral("error: Socket.IO error at %1: ").arg(url)));
    live.close_connection();
}

VELMOR_TEST_GUILESS_MAIN(TestSocketIoPeer)
#include "tst_socketio_peer.moc"
