#pragma once
// A hostile HTTP peer for tests (include only where QtNetwork is linked): a server on
// 127.0.0.1, on a thread of its own (so that a caller blocked on BlockingHttp does not starve
// it), that reads each request's head, answers every connection with the same bytes and then
// closes it, or with hold_open keeps it open without sending another byte.

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace velmor::testing {

class CannedHttpServer {
public:
    explicit CannedHttpServer(QByteArray answer, bool hold_open = false)
        : answer_(std::move(answer)), hold_open_(hold_open) {
        std::promise<quint16> port;
        std::future<quint16> listening = port.get_future();
        thread_ = std::thread([this, port = std::move(port)]() mutable { serve(port); });
        port_ = listening.get();
    }
    ~CannedHttpServer() {
        stop_ = true;
        thread_.join();
    }
    CannedHttpServer(const CannedHttpServer&) = delete;
    CannedHttpServer& operator=(const CannedHttpServer&) = delete;

    quint16 port() const { return port_; }
    // Connections accepted so far.
    int connections() const { return connections_; }

    // "HTTP/1.1 <status> X" with a JSON content type and a Content-Length of declared bytes,
    // followed by body (shorter than declared: the transfer is cut off when the peer closes).
    static QByteArray short_answer(int status, const QByteArray& body, int declared) {
        return "HTTP/1.1 " + QByteArray::number(status) +
               " X\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(declared) +
               "\r\n\r\n" + body;
    }

private:
    void serve(std::promise<quint16>& port) {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        port.set_value(server.serverPort());
        std::vector<std::unique_ptr<QTcpSocket>> held;
        while (!stop_) {
            // A short wait so that the destructor's stop is seen; nothing depends on its length.
            if (!server.waitForNewConnection(20)) continue;
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            if (!socket) continue;
            ++connections_;
            QByteArray head;
            while (!head.contains("\r\n\r\n") && socket->waitForReadyRead(5000)) head += socket->readAll();
            socket->write(answer_);
            socket->waitForBytesWritten(5000);
            if (hold_open_) {
                held.push_back(std::move(socket));
            } else {
                socket->disconnectFromHost();
                if (socket->state() != QAbstractSocket::UnconnectedState) socket->waitForDisconnected(5000);
            }
        }
    }

    QByteArray answer_;
    bool hold_open_;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

}  // namespace velmor::testing
