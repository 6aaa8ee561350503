// Pictures the QML engine fetches: which addresses a record's picture may load, and the engine's
// network access against hostile peers on 127.0.0.1 (a body past the size bound, one that never
// ends, a redirect to clear text elsewhere, a refusal without any connection).
#include "core/resources.h"
#include "support/canned_http_server.h"
#include "support/look_window.h"
#include "support/testkit.h"
#include "uix/host/picture_network.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QNetworkReply>
#include <QQmlComponent>
#include <QSignalSpy>
#include "support/test_main.h"

#include "uix/uix_plugins.h"

using namespace velmor;
using namespace velmor::uix;
using velmor::testing::CannedHttpServer;

namespace {

// Tests the rules for picture addresses and the limits on fetching them, at three levels. The
// address rows go through picture_source alone and compare the URL it returns. The request rows go
// through fetch, which runs one GET on a fresh PictureNetworkManager and hands back error and
// body; for peer rows, answer builds the raw response that a local CannedHttpServer sends. The
// last test loads a picture through a QML Image, so the engine's own manager factory is exercised
// too.
QByteArray png_bytes() {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The head carries the status line and headers without a final line break, since the blank line is
// added here. No Content-Length is supplied, so a row can leave it out or announce a false one.
QByteArray answer(const QByteArray& head, const QByteArray& body) { return "HTTP/1.1 " + head + "\r\n\r\n" + body; }

// Holds copies, because the reply and its manager are both gone once fetch returns.
struct Fetched {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QString text;
};

// One GET through a picture manager with these limits, waited for.
Fetched fetch(const QUrl& url, PictureLimits limits = {1024 * 1024, 2000}) {
    // Declared before the reply so that it is destroyed after it; a manager going first would
    // delete a reply it still parents, and the unique_ptr would then delete it again.
    PictureNetworkManager manager(limits);
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // A refused request can already be finished while its signal is still queued, so the wait is
    // skipped only when the spy has seen the signal as well.
    if (!reply->isFinished() || finished.isEmpty()) finished.wait(velmor::testing::wait_ms(10000));
    return {reply->error(), reply->readAll(), reply->errorString()};
}

}  // namespace

// Qt Test runs each slot once per row of the slot with the same name plus _data.
class TestPictureNetwork : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { set_base_dir(velmor::testing::build_base_dir()); }

    void picture_sources_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("source");  // "" for nothing, "<base>/" for under the base folder
        QTest::newRow("https anywhere") << "https://cdn.example/a.jpg" << "https://cdn.example/a.jpg";
        QTest::newRow("http to this machine") << "http://127.0.0.1:8080/a.jpg" << "http://127.0.0.1:8080/a.jpg";
        QTest::newRow("a shipped placeholder") << "resource/images/blank_avatar_image.jpg"
                                               << "<base>/resource/images/blank_avatar_image.jpg";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("clear text elsewhere") << "http://tracker.example/pixel.png" << "";
        QTest::newRow("a file address") << "file:///etc/passwd" << "";
        QTest::newRow("an absolute path") << "/etc/passwd" << "";
        // The first ".." cancels "resource"; the other two climb above the base folder.
        QTest::newRow("climbing out of the base folder") << "resource/../../../etc/passwd" << "";
        // Refused as a record's address, although the network manager itself loads data URLs, as
        // inline_pictures shows.
        QTest::newRow("a data address") << "data:image/png;base64,iVBORw0KGgo=" << "";
        QTest::newRow("another scheme") << "ftp://127.0.0.1/a.jpg" << "";
    }
    void picture_sources() {
        QFETCH(QString, address);
        QFETCH(QString, source);
        const QUrl url = picture_source(address);
        // mid(6) drops "<base>" but keeps the slash, giving base folder + "/resource/images/...".
        // The other rows compare text, where "" stands for an empty URL.
        if (source.startsWith(QLatin1String("<base>/")))
            QCOMPARE(url, QUrl::fromLocalFile(QDir::cleanPath(base_dir()) + source.mid(6)));
        else
            QCOMPARE(url.toString(), source);
    }

    // Refused before any connection: nothing reaches the peer.
    void refused_requests_go_nowhere_data() {
        QTest::addColumn<QString>("address");
        QTest::newRow("clear text elsewhere") << "http://tracker.example/pixel.png";
        QTest::newRow("a file address") << "file:///etc/passwd";
    }
    void refused_requests_go_nowhere() {
        QFETCH(QString, address);
        const Fetched got = fetch(QUrl(address));
        // This exact code tells a refusal from a failed lookup or connection, which would report
        // other errors.
        QCOMPARE(got.error, QNetworkReply::ContentAccessDenied);
        QVERIFY(got.body.isEmpty());
    }

    // Pictures written inline (the gauges' own, a style's custom picture) reach no network and
    // pass within the size bound.
    void inline_pictures_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("shown");
        QTest::newRow("a picture") << png_bytes() << true;
        // 2 MiB against fetch's default bound of 1 MiB. The bytes are no real PNG, but nothing
        // here decodes them, so only size counts.
        QTest::newRow("past the bound") << QByteArray(2 * 1024 * 1024, 'x') << false;
    }
    void inline_pictures() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, shown);
        const Fetched got = fetch(QUrl(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64())));
        QCOMPARE(got.error == QNetworkReply::NoError, shown);
        QCOMPARE(got.body, shown ? bytes : QByteArray());
    }

    void hostile_peers_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("hold_open");
        QTest::addColumn<bool>("shown");
        const QByteArray png = png_bytes();
        QTest::newRow("a picture") << answer("200 OK\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(png.size()), png)
                                   << false << true;
        // Only one byte is sent, so the received size can never trip the bound.
        QTest::newRow("a Content-Length past the bound")
            << answer("200 OK\r\nContent-Type: image/png\r\nContent-Length: 1700000000", "x") << true << false;
        // With no announced length, the excess shows only as bytes arrive.
        QTest::newRow("bytes past the bound without a length")
            << answer("200 OK\r\nContent-Type: image/png", QByteArray(2 * 1024 * 1024, 'x')) << false << false;
        // Three bytes stay far below the bound, so size cannot be what ends this fetch.
        QTest::newRow("a body that never ends") << answer("200 OK\r\nContent-Type: image/png", "abc") << true << false;
        QTest::newRow("a redirect to clear text elsewhere")
            << answer("302 Found\r\nLocation: http://tracker.example/p.png\r\nContent-Length: 0", "") << false << false;
    }
    void hostile_peers() {
        QFETCH(QByteArray, reply);
        QFETCH(bool, hold_open);
        QFETCH(bool, shown);
        CannedHttpServer peer(reply, hold_open);
        const Fetched got = fetch(QUrl(QStringLiteral("http://127.0.0.1:%1/a.png").arg(peer.port())), {1024 * 1024, 1500});
        QCOMPARE(got.error == QNetworkReply::NoError, shown);
        if (shown) QCOMPARE(got.body, png_bytes());
        // A failed fetch may keep part of the body here, but never more than the bound.
        QVERIFY(got.body.size() <= 1024 * 1024);
        // Exactly one connection shows that the request did reach the peer and was not repeated.
        QCOMPARE(peer.connections(), 1);
    }

    // An engine with the picture network: an Image whose peer announces 1.7 GB ends in an
    // error at once instead of waiting for the body.
    void engine_images_are_bounded() {
        CannedHttpServer peer(answer("200 OK\r\nContent-Type: image/png\r\nContent-Length: 1700000000", "x"), true);
        velmor::testing::LookWindow w({200, 200});
        QVERIFY(w.exposed());
        // Without this factory the Image would load through Qt's default manager and the test
        // would say nothing about the limits.
        QVERIFY(dynamic_cast<PictureNetworkFactory*>(w.engine.networkAccessManagerFactory()));
        QQmlComponent c(&w.engine);
        c.setData("import QtQuick\nImage { width: 50; height: 50; asynchronous: true }", QUrl("qrc:/test/Picture.qml"));
        // Declared after the window, so the item is destroyed first. setParentItem sets only the
        // visual parent, which leaves ownership here.
        std::unique_ptr<QQuickItem> image(qobject_cast<QQuickItem*>(c.create()));
        QVERIFY2(image, qPrintable(c.errorString()));
        image->setParentItem(w.content());
        image->setProperty("source", QUrl(QStringLiteral("http://127.0.0.1:%1/avatar.png").arg(peer.port())));
        QTRY_COMPARE_WITH_TIMEOUT(image->property("status").toInt(), 3, velmor::testing::wait_ms(10000));  // Image.Error
    }
};

VELMOR_TEST_MAIN(TestPictureNetwork)
#include "tst_picture_network.moc"
