// The drawing kit's span parts: what each draws across its span is what the same part drawn by
// Qt's items inside a clipping window of that span draws (the look they replace), and parts of
// one look with different spans each draw their own.
#include "uix/kit/span_paint.h"

#include "support/look_window.h"
#include "support/shots.h"
#include "support/qtest_lean.h"
#include "support/test_main.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QQmlComponent>
#include <QSGRendererInterface>
#include <QTemporaryDir>

#include <memory>

using velmor::testing::LookWindow;
using velmor::uix::SpanFeed;
using velmor::uix::SpanPaint;
using velmor::uix::SpanPicture;

namespace {

// A picture with detail across and down (a sampling mistake shows), partly see-through.
QImage span_test_picture() {
    QImage image(60, 24, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    for (int x = 0; x < 60; x += 6) p.fillRect(x, 0, 3, 24, QColor::fromHsv(x * 6, 200, 255, 230));
    p.fillRect(0, 10, 60, 4, QColor(255, 255, 255, 120));
    return image;
}

QString span_data_url(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

// The largest difference of a colour channel between the two halves of a picture.
int span_halves_differ(const QImage& shot, int half, QPoint* where) {
    int worst = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < half; ++x) {
            const QColor a = shot.pixelColor(x, y), b = shot.pixelColor(x + half, y);
            const int d = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                    std::abs(a.blue() - b.blue())});
            if (d > worst) worst = d, *where = QPoint(x, y);
        }
    return worst;
}

// The columns of row y that differ from the background.
std::pair<int, int> span_ink_columns(const QImage& shot, int y, int from, int to) {
    const QColor background("#151515");
    int first = -1, last = -1;
    for (int x = from; x < to; ++x) {
        const QColor c = shot.pixelColor(x, y);
        if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                std::abs(c.blue() - background.blue()) > 30) {
            if (first < 0) first = x;
            last = x;
        }
    }
    return {first, last};
}

}  // namespace

class TestSpanPaint : public QObject {
    Q_OBJECT

    // Shows the QML body (Velmor.Uix.Impl as U) with every span part following feed and grabs
    // it: a null picture where the software renderer draws, which draws no custom geometry.
    static void draw(LookWindow& w, QQmlComponent& c, const QString& body, SpanFeed& feed, QImage* shot) {
        QQuickItem* root = w.add_uix_body(c, body);
        QVERIFY2(root, qPrintable(c.errorString()));
        for (SpanPaint* part : root->findChildren<SpanPaint*>()) part->set_feed(&feed);
        QVERIFY(w.exposed());
        QTest::qWait(50);
        *shot = w.draws_custom_nodes() ? w.get()->grabWindow() : QImage();
    }

private slots:
    void parts_draw_as_a_clipping_window_draws_data() {
        // The part as Qt's items draw it, in the old window's frame (PART_X: the window's x, so
        // that it stays put in the tile), and the span part of the same look.
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("part");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("width");
        const QString rect = "y: 10.3; width: 300; height: 20; color: '#30c060'";
        QTest::newRow("a plain bar") << "Rectangle { x: PART_X; " + rect + " }" << "U.SpanRect { " + rect + " }" << 40.6 << 160.2;
        const QString line = "y: 20.35; width: 300.5; height: 3.4; color: '#4fb0ff'; antialiasing: true";
        QTest::newRow("a smoothed line on fractional rows") << "Rectangle { x: PART_X; " + line + " }"
                                                            << "U.SpanRect { " + line + " }" << 0.0 << 123.4;
        // The window ends in the line's last pixel, short of its centre (and so does the half
        // window the case moves to): an end on a pixel's centre would leave that pixel to each
        // renderer's rounding.
        QTest::newRow("a smoothed line to its end") << "Rectangle { x: PART_X; " + line + " }"
                                                    << "U.SpanRect { " + line + " }" << 0.0 << 300.3;
        // The line over its glow, as two rectangles.
        const QString glow = "Rectangle { x: PART_X; y: 5.5; width: 300; height: 43.7; gradient: Gradient {"
                             " GradientStop { position: 0.0; color: 'transparent' }"
                             " GradientStop { position: 0.5; color: Qt.rgba(1, 0.5, 0.2, 0.45) }"
                             " GradientStop { position: 1.0; color: 'transparent' } } }"
                             " Rectangle { x: PART_X; y: 25.5; width: 300; height: 3.7; color: '#ff8030'; antialiasing: true }";
        QTest::newRow("a line over its glow")
            << glow << "U.SpanRect { y: 25.5; width: 300; height: 3.7; color: '#ff8030'; antialiasing: true;"
                       " glow_color: Qt.rgba(1, 0.5, 0.2, 0.45); glow_reach: 20 }"
            << 77.3 << 88.8;
        const QString url = span_data_url(span_test_picture());
        QTest::newRow("a picture across the span")
            << "Image { x: PART_X; width: 300; height: 60; source: '" + url + "' }"
            << "U.SpanPicture { width: 300; height: 60; source: '" + url + "' }" << 31.25 << 201.5;
    }

    // Each part drawn across a span is what the clipping window of that span showed.
    void parts_draw_as_a_clipping_window_draws() {
        QFETCH(QString, reference);
        QFETCH(QString, part);
        QFETCH(double, from);
        QFETCH(double, width);
        LookWindow w({800, 80});
        QQmlComponent c(&w.engine);
        const QString body = QString("Item {\n  width: 800; height: 80\n"
                                     "  Item { x: %1; width: %2; height: 80; clip: true\n    %3 }\n"
                                     "  Item { x: 400; width: 400; height: 80\n    %4 }\n}\n")
                                 .arg(from)
                                 .arg(width)
                                 .arg(QString(reference).replace("PART_X", QString::number(-from)), part);
        SpanFeed feed;
        feed.set(from, width);
        QImage shot;
        draw(w, c, body, feed, &shot);
        if (QTest::currentTestFailed()) return;
        if (shot.isNull()) QSKIP("no OpenGL here: the software renderer draws no custom geometry");
        if (const QString dir = velmor::testing::shots_dir(); !dir.isEmpty())
            shot.save(QDir(dir).filePath(QString("span_paint_%1.png").arg(QTest::currentDataTag()).replace(' ', '_')));
        QVERIFY(span_ink_columns(shot, 22, 400, 800).first >= 0);
        QPoint where;
        const int worst = span_halves_differ(shot, 400, &where);
        QVERIFY2(worst <= 2, qPrintable(QString("%1 at %2,%3").arg(worst).arg(where.x()).arg(where.y())));
        // A new span is drawn as the window moved there draws it.
        feed.set(from + 12.3, width / 2);
        auto* window = w.content()->childItems().at(0)->childItems().at(0);
        window->setX(from + 12.3);
        window->setWidth(width / 2);
        for (QQuickItem* held : window->childItems()) held->setX(-from - 12.3);
        QTest::qWait(50);
        shot = w.get()->grabWindow();
        const int moved = span_halves_differ(shot, 400, &where);
        QVERIFY2(moved <= 2, qPrintable(QString("moved: %1 at %2,%3").arg(moved).arg(where.x()).arg(where.y())));
    }

    // A needle centred on the span's x, fitted in its box with its aspect kept, is the picture
    // Qt's Image draws there.
    void a_centred_picture_draws_as_an_image_there() {
        LookWindow w({800, 80});
        QQmlComponent c(&w.engine);
        const QString url = span_data_url(span_test_picture());
        const double at = 140.3, box = 37.0;
        const QString body = QString("Item {\n  width: 800; height: 80\n"
                                     "  Item { id: needle; x: %1; y: 8; width: %2; height: 50\n"
                                     "    Image { anchors.fill: parent; source: '%3'; fillMode: Image.PreserveAspectFit; smooth: true } }\n"
                                     "  Item { x: 400; width: 400; height: 80\n"
                                     "    U.SpanPicture { y: 8; width: 300; height: 50; fit: U.SpanPicture.Centre;"
                                     " picture_width: %2; source: '%3' } }\n}\n")
                                 .arg(at - box / 2)
                                 .arg(box)
                                 .arg(url);
        SpanFeed feed;
        feed.set(at, 0);
        QImage shot;
        draw(w, c, body, feed, &shot);
        if (QTest::currentTestFailed()) return;
        if (shot.isNull()) QSKIP("no OpenGL here: the software renderer draws no custom geometry");
        if (const QString dir = velmor::testing::shots_dir(); !dir.isEmpty())
            shot.save(QDir(dir).filePath(QStringLiteral("span_paint_centred_picture.png")));
        QVERIFY(span_ink_columns(shot, 33, 400, 800).first >= 0);
        QPoint where;
        const int worst = span_halves_differ(shot, 400, &where);
        QVERIFY2(worst <= 2, qPrintable(QString("%1 at %2,%3").arg(worst).arg(where.x()).arg(where.y())));
    }

    // Parts of one look (same colour, size and kind) whose spans differ are not drawn with one
    // another's span, however their spans change.
    void parts_of_one_look_draw_their_own_spans() {
        LookWindow w({400, 120});
        QQmlComponent c(&w.engine);
        QString rows;
        for (int i = 0; i < 4; ++i)
            rows += QString("  U.SpanRect { y: %1; width: 400; height: 20; color: '#ffffff' }\n").arg(30 * i);
        QQuickItem* root = w.add_uix_body(c, "Item {\n  width: 400; height: 120\n" + rows + "}\n");
        QVERIFY2(root, qPrintable(c.errorString()));
        SpanFeed feeds[4];
        const QList<SpanPaint*> parts = root->findChildren<SpanPaint*>();
        QCOMPARE(parts.size(), 4);
        for (int i = 0; i < 4; ++i) {
            parts[i]->set_feed(&feeds[i]);
            feeds[i].set(10, 50);  // all alike first, then apart
        }
        QVERIFY(w.exposed());
        QTest::qWait(50);
        if (!w.draws_custom_nodes()) QSKIP("no OpenGL here: the software renderer draws no custom geometry");
        for (int i = 0; i < 4; ++i) feeds[i].set(20 + 40 * i, 30 + 20 * i);
        QTest::qWait(50);
        const QImage shot = w.get()->grabWindow();
        for (int i = 0; i < 4; ++i) {
            const auto [first, last] = span_ink_columns(shot, 30 * i + 10, 0, 400);
            QVERIFY2(first == 20 + 40 * i && last == 20 + 40 * i + 30 + 20 * i - 1,
                     qPrintable(QString("part %1 drawn over %2..%3").arg(i).arg(first).arg(last)));
        }
    }

    void picture_of_reads_image_urls_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QSize>("size");
        QTest::newRow("a data URL") << span_data_url(span_test_picture()) << QSize(60, 24);
        QTest::newRow("a file") << "FILE" << QSize(60, 24);
        QTest::newRow("a file URL") << "file://FILE" << QSize(60, 24);
        QTest::newRow("a data URL not in base64") << "data:image/png,abc" << QSize();
        QTest::newRow("a missing file") << "/nowhere/needle.png" << QSize();
        QTest::newRow("nothing") << "" << QSize();
    }

    // The picture of each URL a look gives a span part, or none.
    void picture_of_reads_image_urls() {
        QFETCH(QString, source);
        QFETCH(QSize, size);
        QTemporaryDir dir;
        const QString file = dir.filePath("needle.png");
        QVERIFY(span_test_picture().save(file));
        const QImage image = SpanPicture::picture_of(QString(source).replace("FILE", file));
        QCOMPARE(image.isNull() ? QSize() : image.size(), size);
    }
};

VELMOR_TEST_MAIN(TestSpanPaint)
#include "tst_span_paint.moc"
