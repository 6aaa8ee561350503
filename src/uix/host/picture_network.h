#pragma once
// Pictures the QML engine fetches follow the rule of every other connection (address_rules.h):
// https anywhere, http only to this machine or a ".local" host, nothing else. Service records
// name avatars, profile and cover pictures; picture_source turns such an address into what an
// Image may load, and the engine's network access (install_picture_network) refuses whatever
// else reaches it, bounds each picture's bytes and time, and follows a redirect only where the
// rule allows.

#include <QNetworkAccessManager>
#include <QQmlNetworkAccessManagerFactory>
#include <QString>
#include <QUrl>

class QQmlEngine;

namespace velmor::uix {

// What an Image loads for a picture address: an http or https address the rule allows, as it
// stands; a relative path (a shipped placeholder) as the file under the base folder, when it
// stays inside that folder. Empty (and logged) for anything else: file: and other schemes,
// absolute paths, clear text to another host, paths that climb out of the base folder.
QUrl picture_source(const QString& address);

struct PictureLimits {
    qint64 max_bytes = 0;   // of one picture's body
    int timeout_ms = 0;     // from the request to the last byte
};
// The limits of the engines' picture fetches (core/input_limits.h).
PictureLimits default_picture_limits();

// The network access of a QML engine: GET requests to addresses refuse_request_to allows,
// every other request ended at once as ContentAccessDenied with the refusal's text. An answer
// is aborted when its Content-Length or its bytes pass max_bytes or it has not ended after
// timeout_ms; a redirect is followed only to an address the rule allows.
class PictureNetworkManager : public QNetworkAccessManager {
    Q_OBJECT
public:
    explicit PictureNetworkManager(PictureLimits limits, QObject* parent = nullptr);

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoing) override;

private:
    PictureLimits limits_;
};

// Makes PictureNetworkManagers, from whatever thread the engine asks (its picture reader's).
class PictureNetworkFactory : public QQmlNetworkAccessManagerFactory {
public:
    explicit PictureNetworkFactory(PictureLimits limits) : limits_(limits) {}
    QNetworkAccessManager* create(QObject* parent) override;

private:
    PictureLimits limits_;
};

// Sets the one factory with the default limits on engine; before the engine loads anything.
void install_picture_network(QQmlEngine& engine);

}  // namespace velmor::uix
