/*
 * Takes HTTP PUTs on a loopback port and reads each in pieces as its socket reports data. Every
 * readyRead goes through read_from to read_head until the header is complete, then to read_body,
 * which ends in an answer, a stall or a wait for more bytes. A Connection carries the progress
 * between those calls, and update_record copies it into received_ and bodies_ under mutex_, where
 * other threads can read it. A fault set beforehand is taken by the next request whose header
 * completes.
 */
#include "devservice/upload_server.h"

#include "core/log.h"
#include "devservice/http.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTimer>
#include <QMutexLocker>
#include <QTcpServer>
#include <QUrl>
#include <QTcpSocket>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

namespace velmor::dev {

namespace {

// Counts everything collected in head, including body bytes that arrived in the same read.
constexpr qsizetype kUploadHeadLimit = 64 * 1024;
constexpr qint64 kUploadReadBuffer = 256 * 1024;
// A throttled connection's buffers, so that the sender's progress follows the reading.
constexpr qint64 kThrottledBuffer = 8 * 1024;
// The system's receive buffer of every upload connection, set on the listening socket so that
// the connections start with it: what the host has not read holds the sender back soon.
constexpr int kSystemReceiveBuffer = 64 * 1024;
constexpr int kThrottleTickMs = 20;

}  // namespace

// The progress of one request, touched as its socket's signals and timers fire. It is held by
// unique_ptr, so its address stays the same while connections_ grows or shrinks around it.
struct UploadServer::Connection {
    QTcpSocket* socket = nullptr;
    QByteArray head;
    bool head_done = false;
    QString method;
    QString path;
    QByteArray content_type;
    // -1 while unknown, and also for a missing, negative or unreadable header, which is answered
    // 411.
    qint64 content_length = -1;
    bool authorization = false;
    qint64 received = 0;
    QCryptographicHash hash{QCryptographicHash::Sha256};
    QByteArray kept;
    bool hold_whole = false;  // the body is held whole for the upload handler
    QByteArray whole;
    // Null until the upload handler has run; update_record leaves out "import" as long as it is.
    Json imported;
    std::optional<Fault> fault;
    bool stalled = false;
    bool answered = false;
    QElapsedTimer throttle_clock;
    // Set while a timer is under way, so that readyRead signals in between do not start more of
    // them.
    bool throttle_pending = false;
    int status = 0;
    // -1 before the header is complete and again after clear_received; update_record then does
    // nothing.
    qsizetype record = -1;  // index in received_
};

UploadServer::UploadServer(QObject* parent) : QObject(parent) {}

UploadServer::~UploadServer() {
    // The sockets go with the server; their last signals must not reach the connections.
    for (auto& c : connections_) c->socket->disconnect(this);
    // The sockets are children of the server and go with it, while connections_ still exists.
    delete server_;
}

// Port 0 lets the system choose a free one, which port() reports afterwards. False when the
// address cannot be bound.
bool UploadServer::listen(quint16 port) {
    delete server_;
    server_ = new QTcpServer(this);
    connect(server_, &QTcpServer::newConnection, this, &UploadServer::accept_connections);
    if (!server_->listen(QHostAddress::LocalHost, port)) return false;
#ifdef Q_OS_UNIX
    // Must follow listen, since there is no socket descriptor before it.
    const int size = kSystemReceiveBuffer;
    ::setsockopt(int(server_->socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
#endif
    return true;
}

quint16 UploadServer::port() const { return server_ ? server_->serverPort() : 0; }

QString UploadServer::base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

// Takes no lock, and read_head calls the check on the server's thread: set it there or before
// uploads come.
void UploadServer::set_path_check(std::function<bool(const QString&)> check) { path_check_ = std::move(check); }

void UploadServer::set_upload_handler(qsizetype limit, UploadHandler handler) {
    upload_limit_ = limit;
    upload_handler_ = std::move(handler);
}

// There is a single slot for the next fault: a later fail_next, stall_next or throttle_next
// replaces one not yet taken.
void UploadServer::fail_next(int status, const QByteArray& body) {
    QMutexLocker lock(&mutex_);
    next_fault_ = Fault{status, body, -1};
}

// Negative counts become 0, because -1 in stall_after means no stall.
void UploadServer::stall_next(qint64 after_bytes) {
    QMutexLocker lock(&mutex_);
    next_fault_ = Fault{0, {}, std::max<qint64>(0, after_bytes)};
}

// At least 1, because 0 in bytes_per_second means no throttle.
void UploadServer::throttle_next(qint64 bytes_per_second) {
    QMutexLocker lock(&mutex_);
    next_fault_ = Fault{0, {}, -1, std::max<qint64>(1, bytes_per_second)};
}

Json UploadServer::received() const {
    QMutexLocker lock(&mutex_);
    return received_;
}

// The index is the same as in received(): both lists grow together in read_head and are cleared
// together.
QByteArray UploadServer::body(qsizetype index) const {
    QMutexLocker lock(&mutex_);
    return index >= 0 && index < qsizetype(bodies_.size()) ? bodies_[size_t(index)] : QByteArray();
}

void UploadServer::clear_received() {
    QMutexLocker lock(&mutex_);
    received_ = Json::array();
    bodies_.clear();
    // Uploads still running are cut off from the record; their old index would otherwise overwrite
    // the entry of a later upload.
    for (auto& c : connections_) c->record = -1;
}

void UploadServer::accept_connections() {
    // One newConnection signal can stand for several waiting sockets, so the queue is emptied.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        auto c = std::make_unique<Connection>();
        c->socket = socket;
        // What the host has not read stays in the system's buffers, so a stalled upload stops
        // its sender instead of filling this process.
        socket->setReadBufferSize(kUploadReadBuffer);
        Connection* raw = c.get();
        connections_.push_back(std::move(c));
        connect(socket, &QTcpSocket::readyRead, this, [this, raw] { read_from(*raw); });
        connect(socket, &QTcpSocket::disconnected, this, [this, raw] {
            // The signal comes from this very socket, so it is deleted later and not here. The
            // erase destroys the Connection; nothing may use raw after it.
            raw->socket->deleteLater();
            std::erase_if(connections_, [raw](const auto& p) { return p.get() == raw; });
        });
    }
}

// Entered from readyRead and from the throttle timer. A stalled upload returns here without
// reading, so the buffers fill and hold its sender back. After the header it goes straight on to
// read_body, since a short or empty body may bring no further signal.
void UploadServer::read_from(Connection& c) {
    if (c.stalled || c.answered) return;
    if (!c.head_done && !read_head(c)) return;
    read_body(c);
}

// True only when a body is to be read. False means that the header is still incomplete or that the
// request has been answered already.
bool UploadServer::read_head(Connection& c) {
    c.head += c.socket->read(kUploadHeadLimit - c.head.size());
    // Searched from the start each time, so a blank line split between two reads is still found.
    const qsizetype end = c.head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (c.head.size() >= kUploadHeadLimit) answer(c, 431, "Request header too large");
        return false;
    }
    const QByteArray rest = c.head.mid(end + 4);
    const QList<QByteArray> lines = c.head.left(end).split('\n');
    c.head_done = true;
    // value() gives an empty array for a missing part, so a garbled first line ends up as an empty
    // method and is answered 405.
    const QList<QByteArray> request_line = lines.value(0).trimmed().split(' ');
    c.method = QString::fromLatin1(request_line.value(0));
    // Drops the query and decodes escapes: "/uploads/a%20b?x=1" becomes "/uploads/a b".
    c.path = QUrl(QString::fromLatin1(request_line.value(1))).path(QUrl::FullyDecoded);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        // Header names are case-insensitive, so they are compared in lower case.
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            bool ok = false;
            const qint64 n = value.toLongLong(&ok);
            c.content_length = ok && n >= 0 ? n : -1;
        } else if (name == "content-type") {
            c.content_type = value;
        } else if (name == "authorization") {
            c.authorization = true;
        }
    }
    {
        // Taking the fault and adding the two entries happen under one lock, so clear_received or
        // fail_next on another thread falls wholly before or after them. Requests refused below,
        // such as a GET, also get an entry and use up the fault.
        QMutexLocker lock(&mutex_);
        c.fault = std::exchange(next_fault_, std::nullopt);
        c.record = qsizetype(received_.size());
        received_.push_back(Json::object());
        bodies_.emplace_back();
    }
    update_record(c);

    if (c.fault && c.fault->bytes_per_second > 0) {
        c.socket->setReadBufferSize(kThrottledBuffer);
        c.throttle_clock.start();
    }
    if (c.method != QLatin1String("PUT")) {
        answer(c, 405, "Only PUT is accepted here");
        return false;
    }
    if (c.content_length < 0) {
        answer(c, 411, "Content-Length is required");
        return false;
    }
    // A refused upload is still read to its end, so that its sender sees the answer.
    if (c.authorization)
        c.fault = Fault{400, "Requests to upload addresses carry no Authorization header", -1};
    else if (path_check_ && !path_check_(c.path))
        c.fault = Fault{403, "This address takes no upload", -1};
    c.hold_whole = upload_handler_ && !c.fault && c.content_length <= upload_limit_;
    // The declared length is at most upload_limit_ here, so a sender's claim cannot reserve more
    // than that.
    if (c.hold_whole) c.whole.reserve(c.content_length);
    if (!rest.isEmpty()) {
        // Bytes of the body that came with the header.
        const QByteArray part = rest.left(c.content_length);
        // The part is cut to the declared length, so received never passes content_length.
        c.received += part.size();
        c.hash.addData(part);
        c.kept += part.left(KEPT_BODY_BYTES);
        if (c.hold_whole) c.whole += part;
    }
    return true;
}

// Reads what the socket has and returns when it runs dry, when the throttle allows no more or when
// the stall point is reached; the next signal or tick resumes it. Only a whole body gets as far as
// the handler and the answer.
void UploadServer::read_body(Connection& c) {
    while (c.received < c.content_length) {
        // Not an equality, since bytes that came with the header may already be past the mark:
        // after stall_next(0), a header arriving with 1000 body bytes stalls at a size of 1000.
        if (c.fault && c.fault->stall_after >= 0 && c.received >= c.fault->stall_after) {
            c.stalled = true;
            update_record(c);
            return;
        }
        qint64 want = c.content_length - c.received;
        if (c.fault && c.fault->stall_after >= 0) want = std::min(want, c.fault->stall_after - c.received);
        if (c.fault && c.fault->bytes_per_second > 0) {
            // What the rate allows by now; the rest waits for a later tick.
            const qint64 allowed = c.fault->bytes_per_second * c.throttle_clock.elapsed() / 1000 + kThrottledBuffer;
            // At 100000 bytes a second, 58192 bytes are allowed after 500 ms (50000 + 8192). The
            // result is zero or negative when the upload is ahead of its rate, and then it waits.
            want = std::min(want, allowed - c.received);
            if (want <= 0) {
                if (!c.throttle_pending) {
                    c.throttle_pending = true;
                    // Looked up again when it fires: the connection may have closed by then.
                    QTimer::singleShot(kThrottleTickMs, c.socket, [this, socket = c.socket] {
                        for (auto& other : connections_) {
                            if (other->socket != socket) continue;
                            // Cleared before reading, so that read_from can start the next timer.
                            other->throttle_pending = false;
                            read_from(*other);
                            return;
                        }
                    });
                }
                return;
            }
        }
        const QByteArray part = c.socket->read(std::min<qint64>(want, 64 * 1024));
        // Nothing to read now; the next readyRead continues from received.
        if (part.isEmpty()) break;
        c.received += part.size();
        c.hash.addData(part);
        if (c.kept.size() < KEPT_BODY_BYTES) c.kept += part.left(KEPT_BODY_BYTES - c.kept.size());
        if (c.hold_whole) c.whole += part;
    }
    if (c.received < c.content_length) {
        if (c.fault && c.fault->stall_after >= 0 && c.received >= c.fault->stall_after) {
            c.stalled = true;
            update_record(c);
        }
        return;
    }
    if (c.fault && c.fault->stall_after >= 0) {  // stall after the whole body: no answer
        c.stalled = true;
        update_record(c);
        return;
    }
    // A failure is answered only now, with the body read to its end.
    if (c.fault && c.fault->status > 0) {
        answer(c, c.fault->status, c.fault->body);
        return;
    }
    if (upload_handler_) {
        // Processed before the answer, so that what the service makes of it is there once the
        // sender hears that the body was stored.
        const QByteArray body = std::exchange(c.whole, QByteArray());
        // Set before answer, which copies it into the record. The size is passed apart from the
        // body, because a body that was not held arrives here empty.
        c.imported = upload_handler_(c.path, c.hold_whole ? body : QByteArray(), c.received);
    }
    answer(c, 200, {});
}

// The record is updated before the reply is written, so whoever hears the answer finds its status
// in received(). Setting answered makes read_from ignore later bytes.
void UploadServer::answer(Connection& c, int status, const QByteArray& body) {
    c.answered = true;
    c.status = status;
    update_record(c);
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason_phrase(status) + "\r\n";
    out += "Content-Type: text/plain; charset=utf-8\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += body;
    c.socket->write(out);
    // Closes only after the written reply has gone out; each connection serves one request.
    c.socket->disconnectFromHost();
    if (status != 200) log_info("UploadServer: {} {} answered {}", c.method, c.path, status);
}

// Rewrites the whole entry from the connection, so it can be called at any stage.
void UploadServer::update_record(const Connection& c) {
    QMutexLocker lock(&mutex_);
    if (c.record < 0 || c.record >= qsizetype(received_.size())) return;
    Json& r = received_[size_t(c.record)];
    r["method"] = c.method.toStdString();
    r["path"] = c.path.toStdString();
    r["content_type"] = QString::fromLatin1(c.content_type).toStdString();
    r["content_length"] = c.content_length;
    r["authorization"] = c.authorization;
    r["size"] = c.received;
    // Given only for a whole body; a digest of part of one would look like a valid result.
    r["sha256"] = c.received == c.content_length ? std::string(c.hash.result().toHex().constData()) : std::string();
    r["stalled"] = c.stalled;
    r["status"] = c.status;
    if (!c.imported.is_null()) r["import"] = c.imported;
    bodies_[size_t(c.record)] = c.kept;
}

}  // namespace velmor::dev
