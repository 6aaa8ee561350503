#pragma once
// Network helpers for tests that talk to local servers (include only where QtNetwork is linked).

#include <QByteArray>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <zlib.h>

namespace velmor::testing {

// data in gzip form (the strongest compression), as a service sends a compressed answer.
inline QByteArray gzip_bytes(const QByteArray& data) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size())) + 32), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// A port on 127.0.0.1 where nothing listens (refused connections).
inline quint16 closed_port() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// An HTTP server on 127.0.0.1 that answers every request with bytes of the test's choosing, for
// answers no well-behaved server gives: head is the status line and headers (without the empty
// line), then body as it is, and the connection closes. With stream_bytes set, that many bytes of
// 'x' follow in chunked form as the peer takes them, and then the server falls silent with the
// connection open: a body that never ends, so only a limit on its size ends the transfer before
// the time-out. With trickle_ms set instead, those bytes follow one a chunk every trickle_ms: a
// body that never falls silent for long, so only a limit on its whole time ends the transfer.
class RawHttpServer : public QTcpServer {
public:
    RawHttpServer(QByteArray head, QByteArray body, qint64 stream_bytes = 0, int trickle_ms = 0)
        : head_(std::move(head)), body_(std::move(body)), stream_bytes_(stream_bytes), trickle_ms_(trickle_ms) {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        });
    }

    QString url(const QString& path = QStringLiteral("/")) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }

private:
    void answer(QTcpSocket* socket) {
        if (!socket->property("answered").isNull()) return;
        if (!socket->readAll().contains("\r\n\r\n")) return;  // the whole request head first
        socket->setProperty("answered", true);
        socket->write(head_ + "\r\n\r\n" + body_);
        if (stream_bytes_ <= 0) {
            socket->disconnectFromHost();
            return;
        }
        auto left = std::make_shared<qint64>(stream_bytes_);
        if (trickle_ms_ > 0) {
            auto* timer = new QTimer(socket);
            connect(timer, &QTimer::timeout, socket, [socket, left, timer] {
                if (*left <= 0) return timer->stop();
                socket->write("1\r\nx\r\n");
                --*left;
            });
            timer->start(trickle_ms_);
            return;
        }
        auto more = [socket, left] {
            // Keep a few chunks queued; the rest follows as the peer reads.
            while (*left > 0 && socket->bytesToWrite() < 4 * kChunk) {
                const qint64 n = std::min(*left, kChunk);
                socket->write(QByteArray::number(n, 16) + "\r\n" + QByteArray(n, 'x') + "\r\n");
                *left -= n;
            }
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
    }

    static constexpr qint64 kChunk = 1 << 20;
    QByteArray head_;
    QByteArray body_;
    qint64 stream_bytes_;
    int trickle_ms_;
};

}  // namespace velmor::testing
