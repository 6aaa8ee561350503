// The live stream from socket to on_sensor_data: a 50-channel telemetry message sent by a
// server on its own thread (127.0.0.1) and received by VelmorLivestream on the main thread, in
// both forms (Socket.IO and the event bus). Reports messages per second and CPU per message,
// of the receiving thread and of the whole process (the sender included). A third benchmark
// measures the conversion alone (packet decode, payload parse, values) without the socket.
#include "service/live/velmor_livestream.h"
#include "service/net/socket_io_client.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QThread>
#include <QWebSocket>
#include <QWebSocketServer>
#include <ctime>
#include <memory>

using namespace velmor;

namespace {

constexpr int CHANNELS = 50;
constexpr int BATCH = 200;  // messages per iteration (a 20 Hz stream of 10 s)

Json sample_50() {
    Json s = Json::object();
    for (int c = 1; c <= CHANNELS; ++c)
        s[QStringLiteral("Channel%1").arg(c, 2, 10, QLatin1Char('0')).toStdString()] = 1000.0 + c * 1.25;
    return s;
}

double cpu_seconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// A minimal sender on its own thread: Engine.IO open and namespace accept for Socket.IO
// clients, nothing for event-bus clients; send(n) writes the prepared frame n times to every
// connection.
class Sender : public QObject {
public:
    Sender(bool socketio, QString frame) : socketio_(socketio), frame_(std::move(frame)) {}

    quint16 start() {
        server_ = new QWebSocketServer(QStringLiteral("bench"), QWebSocketServer::NonSecureMode, this);
        server_->listen(QHostAddress::LocalHost, 0);
        connect(server_, &QWebSocketServer::newConnection, this, [this] {
            while (server_->hasPendingConnections()) {
                QWebSocket* s = server_->nextPendingConnection();
                s->setParent(this);
                sockets_.push_back(s);
                if (socketio_) {
                    s->sendTextMessage(QStringLiteral(R"(0{"sid":"b","upgrades":[],"pingInterval":600000,"pingTimeout":600000})"));
                    connect(s, &QWebSocket::textMessageReceived, s, [s](const QString& text) {
                        if (text.startsWith(QLatin1String("40")))
                            s->sendTextMessage(QStringLiteral(R"(40{"sid":"n"})"));
                    });
                }
            }
        });
        return server_->serverPort();
    }
    void send(int n) {
        for (QWebSocket* s : sockets_)
            for (int i = 0; i < n; ++i)
                s->sendTextMessage(frame_);
    }
    void stop() {
        delete server_;
        for (QWebSocket* s : sockets_)
            delete s;
        sockets_.clear();
    }

private:
    bool socketio_;
    QString frame_;
    QWebSocketServer* server_ = nullptr;
    std::vector<QWebSocket*> sockets_;
};

void run_pipeline(benchmark::State& state, bool socketio) {
    const std::string payload = to_compact_json(sample_50());
    const QString frame = socketio
                              ? QString::fromStdString("42" + to_compact_json(Json::array({"7/telemetry", sample_50()})))
                              : QString::fromStdString(R"({"type":"rec","address":"sensorData.7","body":{"eventDeviceId":"7","values":)" +
                                                       to_compact_json(telemetry_values(sample_50())) + "}}");
    QThread thread;
    auto* sender = new Sender(socketio, frame);
    sender->moveToThread(&thread);
    thread.start();
    quint16 port = 0;
    QMetaObject::invokeMethod(sender, [&] { port = sender->start(); }, Qt::BlockingQueuedConnection);

    VelmorLivestream live;
    live.set_backend_selector([socketio] { return socketio; });
    live.set_socketio_environment(SocketIoEnvironment{});
    long long received = 0;
    size_t values = 0;
    QObject::connect(&live, &VelmorLivestream::on_sensor_data, [&](const Json& d) {
        ++received;
        values += d["values"].size();
    });
    bool open = false;
    QObject::connect(&live, &VelmorLivestream::on_telemetry_stream_started, [&] { open = true; });
    QObject::connect(&live, &VelmorLivestream::on_connection_open, [&] {
        if (!socketio)
            open = true;
    });
    if (socketio) {
        live.open_connection(QStringLiteral("http://127.0.0.1:%1").arg(port));
        live.register_sensor_data("7");
    } else {
        live.open_connection(QStringLiteral("ws://127.0.0.1:%1/eventbus").arg(port));
    }
    while (!open)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    double thread_cpu = 0, process_cpu = 0;
    for (auto _ : state) {
        const long long target = received + BATCH;
        const double t0 = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
        const double p0 = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
        QMetaObject::invokeMethod(sender, [sender] { sender->send(BATCH); }, Qt::QueuedConnection);
        while (received < target)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        thread_cpu += cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - t0;
        process_cpu += cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - p0;
    }
    const double messages = static_cast<double>(state.iterations()) * BATCH;
    state.SetItemsProcessed(static_cast<int64_t>(messages));
    state.counters["receiver_cpu_us_per_msg"] = thread_cpu / messages * 1e6;
    state.counters["process_cpu_us_per_msg"] = process_cpu / messages * 1e6;
    state.counters["channels"] = static_cast<double>(values) / std::max(1.0, static_cast<double>(received));
    benchmark::DoNotOptimize(payload);

    live.close_connection();
    QMetaObject::invokeMethod(sender, [sender] { sender->stop(); }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    delete sender;
}

void BM_socketio_to_sensor_data_50ch(benchmark::State& state) { run_pipeline(state, true); }
void BM_eventbus_to_sensor_data_50ch(benchmark::State& state) { run_pipeline(state, false); }

// The conversion of one Socket.IO telemetry frame alone: decode, payload, values.
void BM_socketio_convert_50ch(benchmark::State& state) {
    const std::string frame = "2" + to_compact_json(Json::array({"7/telemetry", sample_50()}));
    for (auto _ : state) {
        auto packet = socketio::decode(frame);
        const Json& raw = packet->data[1];  // a map is read where it is, as the client does
        Json values = raw.is_object() ? telemetry_values(raw) : telemetry_values(parse_socketio_payload(raw));
        benchmark::DoNotOptimize(values);
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_socketio_to_sensor_data_50ch)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_eventbus_to_sensor_data_50ch)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_socketio_convert_50ch)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
