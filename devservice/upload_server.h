#pragma once
// The upload host of the devservice: the addresses of upload slots ("/uploads/<file key>")
// take the body of a log with an HTTP PUT, on a port of its own on 127.0.0.1, without a login
// token (the address is the permission; a request that carries an Authorization header is
// refused with 400, as storage hosts refuse a second kind of credentials). The body is read as it
// arrives and kept only as its size, its SHA-256 and its first KEPT_BODY_BYTES bytes, so a large
// upload costs the service no memory. Every PUT is answered 200 with an empty body unless a test
// asked otherwise: the next upload may fail with a status and body (after its body arrived), or
// stall (the host stops reading after some bytes of the body and never answers). A body
// accepted at a slot's address is handed, before its 200 answer, to the upload handler when one is
// set (the service turns it into laps); only bodies up to the handler's limit are held whole for
// it, a larger one reaches it empty, with its size.
//
// Lives on the thread that made it (the DevService's); the knobs and the record are thread-safe.

#include "core/json.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace velmor::dev {

class UploadServer : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype KEPT_BODY_BYTES = 4 * 1024 * 1024;

    explicit UploadServer(QObject* parent = nullptr);
    ~UploadServer() override;

    bool listen(quint16 port = 0);
    quint16 port() const;
    // "http://127.0.0.1:<port>".
    QString base() const;

    // Whether a path names an address that takes a body (an upload slot handed out); a PUT to
    // any other path is answered 403. Called on the server's thread; null: every path.
    void set_path_check(std::function<bool(const QString& path)> check);

    // Called on the server's thread for a PUT about to be answered 200: the path, the whole body (empty
    // when it was larger than limit) and its size; what it returns is kept in the PUT's record
    // under "import".
    using UploadHandler = std::function<Json(const QString& path, const QByteArray& body, qint64 size)>;
    void set_upload_handler(qsizetype limit, UploadHandler handler);

    // The next PUT is answered with this status and body once its body has arrived.
    void fail_next(int status, const QByteArray& body);
    // The next PUT stops being read after this many bytes of its body (0: right after its
    // header) and is never answered.
    void stall_next(qint64 after_bytes);
    // The next PUT is read slowly but steadily, at about this many bytes a second, through
    // small buffers (a host behind a slow link), and answered as usual.
    void throttle_next(qint64 bytes_per_second);

    // The PUTs received so far, oldest first: {"method", "path", "content_type",
    // "content_length", "authorization" (whether one was sent), "size" (body bytes read),
    // "sha256" (hex, of the whole body), "status" (the answer; 0 while unanswered or stalled),
    // "import" (what the upload handler returned, once it ran)}.
    Json received() const;
    // The first KEPT_BODY_BYTES bytes of the index-th body.
    QByteArray body(qsizetype index) const;
    void clear_received();

private:
    struct Connection;
    struct Fault {
        int status = 0;
        QByteArray body;
        qint64 stall_after = -1;
        qint64 bytes_per_second = 0;  // 0: read as fast as it comes
    };

    void accept_connections();
    void read_from(Connection& c);
    bool read_head(Connection& c);
    void read_body(Connection& c);
    void answer(Connection& c, int status, const QByteArray& body);
    void update_record(const Connection& c);

    QTcpServer* server_ = nullptr;
    std::function<bool(const QString&)> path_check_;
    UploadHandler upload_handler_;
    qsizetype upload_limit_ = 0;
    std::vector<std::unique_ptr<Connection>> connections_;

    mutable QMutex mutex_;
    std::optional<Fault> next_fault_;
    Json received_ = Json::array();
    std::vector<QByteArray> bodies_;
};

}  // namespace velmor::dev
