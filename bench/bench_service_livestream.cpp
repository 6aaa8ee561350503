// The live stream from socket to on_sensor_data: a 50-channel telemetry message sent by a
// server on its own thread (127.0.0.1) and received by VelmorLivestream on the main thread, in
// both forms (Socket.IO and the event bus). Reports messages per second and CPU per message,
// of the receiving thread and of the whole process (the sender included). A third benchmark
// measures the conversion alone (packet decode, payload parse, values) without the socket, and
// a fourth a flood of 100 000 samples sent at once: the longest gap of the receiving thread's
// loop while they come in, how many arrive (all of them) and the most that waited for the
// receiving thread at once.
#include "service/live/velmor_livestream.h"
#include "service/net/socket_io_client.h"

#include <benchmark/benchmark.h>
#include "bench_wait.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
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

// A sender on its own thread and a live stream receiving from it on this thread, connected.
struct Pipeline {
    bool socketio;
    QThread thread;
    Sender* sender;
    VelmorLivestream live;
    long long received = 0;
    size_t values = 0;
    bool open = false;

    explicit Pipeline(bool sio) : socketio(sio) {
        const QString frame =
            socketio ? QString::fromStdString("42" + to_compact_json(Json::array({"7/telemetry", sample_50()})))
                     : QString::fromStdString(R"({"type":"rec","address":"sensorData.7","body":{"eventDeviceId":"7","values":)" +
                                              to_compact_json(telemetry_values(sample_50())) + "}}");
        sender = new Sender(socketio, frame);
        sender->moveToThread(&thread);
        thread.start();
        quint16 port = 0;
        QMetaObject::invokeMethod(sender, [&] { port = sender->start(); }, Qt::BlockingQueuedConnection);
        live.set_backend_selector([sio] { return sio; });
        live.set_socketio_environment(SocketIoEnvironment{});
        QObject::connect(&live, &VelmorLivestream::on_sensor_data, [this](const Json& d) {
            ++received;
            values += d["values"].size();
        });
        QObject::connect(&live, &VelmorLivestream::on_telemetry_stream_started, [this] { open = true; });
        QObject::connect(&live, &VelmorLivestream::on_connection_open, [this] {
            if (!socketio)
                open = true;
        });
        if (socketio) {
            live.open_connection(QStringLiteral("http://127.0.0.1:%1").arg(port));
            live.register_sensor_data("7");
        } else {
            live.open_connection(QStringLiteral("ws://127.0.0.1:%1/eventbus").arg(port));
        }
    }
    ~Pipeline() {
        live.close_connection();
        QMetaObject::invokeMethod(sender, [this] { sender->stop(); }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
        delete sender;
    }
    bool connected(benchmark::State& state) {
        return velmor::bench::wait_for(state, [this] { return open; }, "the live stream's connection");
    }
    void send(int n) {
        QMetaObject::invokeMethod(sender, [s = sender, n] { s->send(n); }, Qt::QueuedConnection);
    }
};

void run_pipeline(benchmark::State& state, bool socketio) {
    Pipeline p(socketio);
    if (!p.connected(state))
        return;
    double thread_cpu = 0, process_cpu = 0;
    for (auto _ : state) {
        const long long target = p.received + BATCH;
        const double t0 = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
        const double p0 = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
        p.send(BATCH);
        if (!velmor::bench::wait_for(state, [&] { return p.received >= target; }, "every sample sent")) break;
        thread_cpu += cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - t0;
        process_cpu += cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - p0;
    }
    const double messages = static_cast<double>(state.iterations()) * BATCH;
    state.SetItemsProcessed(static_cast<int64_t>(messages));
    state.counters["receiver_cpu_us_per_msg"] = thread_cpu / messages * 1e6;
    state.counters["process_cpu_us_per_msg"] = process_cpu / messages * 1e6;
    state.counters["channels"] = static_cast<double>(p.values) / std::max(1.0, static_cast<double>(p.received));
}

// 100 000 samples sent at once: the longest gap of this thread's loop (a 5 ms timer's ticks)
// until the flood has come in, and the most samples that waited for this thread at once.
void run_flood(benchmark::State& state, bool socketio) {
    constexpr int FLOOD = 100000;
    for (auto _ : state) {
        state.PauseTiming();
        Pipeline p(socketio);
        if (!p.connected(state))
            return;
        QElapsedTimer since;
        qint64 longest = 0;
        QTimer ticks;
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            longest = std::max(longest, since.restart());
        });
        state.ResumeTiming();
        since.start();
        ticks.start(5);
        p.send(FLOOD);
        const bool done = velmor::bench::wait_for(
            state, [&] { return p.received >= FLOOD; }, "the flood");
        state.PauseTiming();
        ticks.stop();
        state.counters["longest_gap_ms"] = static_cast<double>(longest);
        state.counters["received"] = static_cast<double>(p.received);
        state.counters["most_waiting"] = static_cast<double>(p.live.most_waiting_samples());
        state.ResumeTiming();
        if (!done)
            return;
    }
}

void BM_socketio_to_sensor_data_50ch(benchmark::State& state) { run_pipeline(state, true); }
void BM_eventbus_to_sensor_data_50ch(benchmark::State& state) { run_pipeline(state, false); }
void BM_socketio_flood_100k(benchmark::State& state) { run_flood(state, true); }
void BM_eventbus_flood_100k(benchmark::State& state) { run_flood(state, false); }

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
BENCHMARK(BM_socketio_flood_100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_eventbus_flood_100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
