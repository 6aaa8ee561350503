#include "uix/host/picture_network.h"

#include "core/input_limits.h"
#include "core/log.h"
#include "core/resources.h"
#include "service/net/address_rules.h"

#include <QDir>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>

namespace velmor::uix {

namespace {

constexpr const char* kLog = "Pictures";

// A request sent nowhere: it ends, on the next turn of its thread's loop, with the refusal.
class RefusedReply : public QNetworkReply {
public:
    RefusedReply(const QNetworkRequest& request, QNetworkAccessManager::Operation op, const QString& text, QObject* parent)
        : QNetworkReply(parent) {
        setRequest(request);
        setUrl(request.url());
        setOperation(op);
        setError(ContentAccessDenied, text);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        setFinished(true);
        QMetaObject::invokeMethod(
            this,
            [this] {
                emit errorOccurred(ContentAccessDenied);
                emit finished();
            },
            Qt::QueuedConnection);
    }
    void abort() override {}
    qint64 bytesAvailable() const override { return 0; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
};

void cut_off(QNetworkReply* reply, const char* why) {
    if (reply->isFinished()) return;
    log_warning("{}: {} aborted: {}", kLog, log_payload(reply->url().toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)), why);
    reply->abort();
}

}  // namespace

QUrl picture_source(const QString& address) {
    if (address.isEmpty()) return {};
    const QUrl url(address);
    // A one-letter "scheme" is a drive letter: a path.
    if (url.scheme().size() > 1) {
        if (const auto refusal = refuse_request_to(url)) {
            log_warning("{}: {} not shown: {}", kLog, log_payload(address), refusal->text);
            return {};
        }
        return url;
    }
    const QString base = QDir::cleanPath(base_dir());
    const QString path = QDir::cleanPath(QDir(base).filePath(address));
    if (QDir::isAbsolutePath(address) || !path.startsWith(base + QLatin1Char('/'))) {
        log_warning("{}: {} not shown: a picture path outside the application's folder", kLog, log_payload(address));
        return {};
    }
    return QUrl::fromLocalFile(path);
}

PictureLimits default_picture_limits() { return {MAX_PICTURE_BYTES, PICTURE_FETCH_TIMEOUT_MS}; }

PictureNetworkManager::PictureNetworkManager(PictureLimits limits, QObject* parent)
    : QNetworkAccessManager(parent), limits_(limits) {}

QNetworkReply* PictureNetworkManager::createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoing) {
    const QUrl url = request.url();
    // A picture written inline (a gauge's own picture, a style's custom picture) reaches no
    // network: it passes within the size bound (base64 takes four characters per three bytes).
    if (op == GetOperation && url.scheme() == QLatin1String("data")) {
        if (url.toEncoded().size() / 4 * 3 > limits_.max_bytes) {
            log_warning("{}: an inline picture refused: it is too large", kLog);
            return new RefusedReply(request, op, QStringLiteral("The picture is too large"), this);
        }
        return QNetworkAccessManager::createRequest(op, request, outgoing);
    }
    std::optional<AddressRefusal> refusal = refuse_request_to(url);
    if (!refusal && op != GetOperation) refusal = AddressRefusal{HttpError::InvalidUrl, "Only pictures are fetched here"};
    if (refusal) {
        log_warning("{}: {}", kLog, refusal->text);
        return new RefusedReply(request, op, QString::fromStdString(refusal->text), this);
    }
    QNetworkRequest checked(request);
    checked.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    checked.setMaximumRedirectsAllowed(5);
    checked.setTransferTimeout(limits_.timeout_ms);
    QNetworkReply* reply = QNetworkAccessManager::createRequest(op, checked, outgoing);
    const qint64 max_bytes = limits_.max_bytes;
    // The reader takes the body only once it has ended: a buffer one byte past the bound stops
    // the transfer there, so a longer body is seen (and aborted) before it has all arrived.
    reply->setReadBufferSize(max_bytes + 1);
    connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& target) {
        if (const auto refused = refuse_request_to(reply->url().resolved(target))) {
            log_warning("{}: redirect not followed: {}", kLog, refused->text);
            reply->abort();
            return;
        }
        emit reply->redirectAllowed();
    });
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, max_bytes] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > max_bytes) cut_off(reply, "the picture is too large");
    });
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, max_bytes](qint64 received, qint64) {
        if (received > max_bytes) cut_off(reply, "the picture is too large");
    });
    // Qt holds back progress signals that come close together (the last one only after the
    // reply has finished), so the bytes waiting to be read are counted as they come in too.
    connect(reply, &QIODevice::readyRead, reply, [reply, max_bytes] {
        if (reply->bytesAvailable() > max_bytes) cut_off(reply, "the picture is too large");
    });
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [reply] { cut_off(reply, "no whole picture in time"); });
    deadline->start(limits_.timeout_ms);
    return reply;
}

QNetworkAccessManager* PictureNetworkFactory::create(QObject* parent) { return new PictureNetworkManager(limits_, parent); }

void install_picture_network(QQmlEngine& engine) {
    // One factory for every engine; the engines never delete it.
    static PictureNetworkFactory factory(default_picture_limits());
    engine.setNetworkAccessManagerFactory(&factory);
}

}  // namespace velmor::uix
